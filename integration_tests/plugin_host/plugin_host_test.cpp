// The plug-in loaded with dlopen into this process, hosted as the mail client hosts it: decodes
// on a worker thread, the views on this (the user-interface) thread, reloads through the host's
// manager. The plug-in keeps its process-wide objects once made, so each test expects a process
// of its own (as CTest runs them).
#include <dlfcn.h>

#include <QAbstractButton>
#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/app_group_container.h"
#include "platform/foundation/testing/temp_home.h"
#include "platform/mailkit/extension_entry.h"
#include "shared/translation_settings.h"
#include "shared/translation_storage.h"

namespace tolvane {
namespace {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
}

std::string demo(const std::string& name) {
    return readFile(fs::path(TOLVANE_SOURCE_DIR) / "resources/mail" / name);
}

mailkit::Data toData(const std::string& bytes) {
    return mailkit::Data(bytes.begin(), bytes.end());
}

bool modelInstalled() {
    return fs::exists(fs::path(TOLVANE_PLUGIN_MODULE).parent_path() / "Resources/lid.176.ftz");
}

bool enginesInstalled() {
    return modelInstalled() && fs::exists("/usr/share/apertium/modes/spa-eng.mode");
}

// The host's side: counts reload requests and completes them at once.
class Host final : public mailkit::ExtensionManager {
  public:
    void reloadVisibleMessages(ReloadCompletion completion) override {
        ++reloads;
        if (completion) completion(std::nullopt);
    }
    std::atomic<int> reloads{0};
};

// One module opened with dlopen and its principal object. The module stays loaded: work it
// started may still run when the test ends.
class LoadedPlugin {
  public:
    explicit LoadedPlugin(const char* path) {
        module_ = dlopen(path, RTLD_NOW | RTLD_LOCAL);
        if (!module_) return;
        create_ = reinterpret_cast<mailkit::CreateExtensionFunction>(
            dlsym(module_, mailkit::kCreateExtensionSymbol));
        destroy_ = reinterpret_cast<mailkit::DestroyExtensionFunction>(
            dlsym(module_, mailkit::kDestroyExtensionSymbol));
        if (create_ && destroy_) extension_ = create_(&host);
    }
    ~LoadedPlugin() {
        if (extension_) destroy_(extension_);
    }

    bool loaded() const { return extension_ != nullptr; }
    std::shared_ptr<mailkit::MessageSecurityHandler> handler() {
        return extension_->handlerForMessageSecurity();
    }
    template <class Function>
    Function symbol(const char* name) const {
        return reinterpret_cast<Function>(dlsym(module_, name));
    }

    // Decodes on a worker thread, as the mail client does, while this thread runs the events.
    std::optional<mailkit::DecodedMessage> decode(const std::string& bytes) {
        auto answer = std::async(std::launch::async, [handler = handler(), data = toData(bytes)] {
            return handler->decodedMessageForMessageData(data);
        });
        while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            QApplication::processEvents();
        }
        return answer.get();
    }

    // Decodes as the mail client shows a message it asked to translate: while the answer is the
    // original or "Translating…" (the real engines ran past the plug-in's time, as on a busy
    // machine), the plug-in's next reload request shows the message again.
    std::optional<mailkit::DecodedMessage> decodeUntilTranslated(const std::string& bytes) {
        for (int shown = 1;; ++shown) {
            const int reloads = host.reloads.load();
            auto answer = decode(bytes);
            const bool waiting = !answer || (answer->banner() && answer->banner()->title.rfind(
                                                                     "Translating from", 0) == 0);
            if (!waiting || shown == 5) return answer;
            if (!QTest::qWaitFor([&] { return host.reloads.load() > reloads; }, 30000))
                return answer;
        }
    }

    Host host;

  private:
    void* module_ = nullptr;
    mailkit::CreateExtensionFunction create_ = nullptr;
    mailkit::DestroyExtensionFunction destroy_ = nullptr;
    mailkit::Extension* extension_ = nullptr;
};

std::string bannerTitle(const std::optional<mailkit::DecodedMessage>& answer) {
    return answer && answer->banner() ? answer->banner()->title : std::string();
}

std::string buttonTitle(const std::optional<mailkit::DecodedMessage>& answer) {
    return answer && answer->banner() ? answer->banner()->primaryActionTitle : std::string();
}

std::string bytesOf(const std::optional<mailkit::DecodedMessage>& answer) {
    return answer ? std::string(answer->rawData().begin(), answer->rawData().end()) : std::string();
}

// True when `view` is the options popup: its fixed width, and the choices for the message.
::testing::AssertionResult isOptionsPopup(mailkit::ExtensionViewController* view) {
    if (!view) return ::testing::AssertionFailure() << "no view";
    view->loadViewIfNeeded();
    if (view->preferredContentSize().width() != 540) {
        return ::testing::AssertionFailure() << "width " << view->preferredContentSize().width();
    }
    const int height = view->preferredContentSize().height();
    if (height < 220 || height > 700) return ::testing::AssertionFailure() << "height " << height;
    auto* choices = view->findChild<QWidget*>(QStringLiteral("emailChoiceSegments"));
    if (!view->findChild<QWidget*>(QStringLiteral("translationOptionsView")) || !choices ||
        choices->findChildren<QAbstractButton*>().size() != 3) {
        return ::testing::AssertionFailure() << "no per-message choice";
    }
    return ::testing::AssertionSuccess();
}

class PluginHost : public ::testing::Test {
  protected:
    void SetUp() override {
        // The mail client's banner and its button, rather than the banner inside the message:
        // the user switched the banner inside the message off.
        ASSERT_TRUE(TranslationSettings::sharedDefaults()->set(BannerSettings::defaultsKey,
                                                               PropertyValue(false)));
    }

    void saveSettings(const std::vector<std::string>& translate) {
        TranslationSettings settings = TranslationSettings::defaultValue();
        settings.baseLanguage = "en";
        settings.translateLanguages = translate;
        TranslationSettings::save(settings, *TranslationSettings::sharedDefaults(),
                                  [](const std::string&) { return true; });
    }

    // Runs the events until `done` holds (bounded: a broken test fails instead of hanging).
    static bool pumpUntil(const std::function<bool()>& done) {
        return QTest::qWaitFor(done, 30000);
    }

    test_support::TemporaryHome home_;
};

TEST_F(PluginHost, TheHeaderIconAndTheOptionsButtonShowTheOptionsPopupAndChangeNothing) {
    if (!enginesInstalled()) GTEST_SKIP() << "language model or apertium spa-eng missing";
    saveSettings({"es"});
    LoadedPlugin plugin(TOLVANE_PLUGIN_MODULE);
    ASSERT_TRUE(plugin.loaded()) << dlerror();
    auto answer = plugin.decode(demo("01-es-huerta-html.eml"));
    ASSERT_TRUE(answer);
    ASSERT_TRUE(answer->context());
    EXPECT_EQ(buttonTitle(answer), "Options");

    auto handler = plugin.handler();
    auto fromIcon = handler->extensionViewControllerForMessageContext(*answer->context());
    EXPECT_TRUE(isOptionsPopup(fromIcon.get()));

    std::unique_ptr<mailkit::ExtensionViewController> fromButton;
    bool called = false;
    bool onInterfaceThread = false;
    handler->primaryActionClickedForMessageContext(
        *answer->context(), [&](std::unique_ptr<mailkit::ExtensionViewController> view) {
            called = true;
            onInterfaceThread = QThread::currentThread() == qApp->thread();
            fromButton = std::move(view);
        });
    EXPECT_FALSE(called) << "the action returns at once; the view comes later";
    ASSERT_TRUE(pumpUntil([&] { return called; }));
    EXPECT_TRUE(onInterfaceThread);
    EXPECT_TRUE(isOptionsPopup(fromButton.get()));
    // "Options" opens the popup and saves nothing, so nothing is reloaded.
    QApplication::processEvents();
    EXPECT_EQ(plugin.host.reloads.load(), 0);

    // Any record the host hands back, even none, still gives a popup.
    std::unique_ptr<mailkit::ExtensionViewController> forEmpty;
    handler->primaryActionClickedForMessageContext(
        {}, [&](std::unique_ptr<mailkit::ExtensionViewController> view) {
            forEmpty = std::move(view);
        });
    ASSERT_TRUE(pumpUntil([&] { return forEmpty != nullptr; }));
    forEmpty->loadViewIfNeeded();
    EXPECT_EQ(forEmpty->preferredContentSize().width(), 540);
}

TEST_F(PluginHost, TheTranslateButtonTranslatesTheMessageAtOnceAndAsksForAReload) {
    if (!enginesInstalled()) GTEST_SKIP() << "language model or apertium spa-eng missing";
    saveSettings({});  // Spanish is translated on request only
    LoadedPlugin plugin(TOLVANE_PLUGIN_MODULE);
    ASSERT_TRUE(plugin.loaded()) << dlerror();
    const std::string input = demo("01-es-huerta-html.eml");
    auto untouched = plugin.decode(input);
    ASSERT_TRUE(untouched);
    EXPECT_EQ(bytesOf(untouched), input);
    ASSERT_EQ(buttonTitle(untouched), "Translate") << bannerTitle(untouched);

    std::unique_ptr<mailkit::ExtensionViewController> popup;
    plugin.handler()->primaryActionClickedForMessageContext(
        *untouched->context(),
        [&](std::unique_ptr<mailkit::ExtensionViewController> view) { popup = std::move(view); });
    ASSERT_TRUE(pumpUntil([&] { return popup != nullptr; }));
    EXPECT_TRUE(isOptionsPopup(popup.get()));
    ASSERT_TRUE(pumpUntil([&] { return plugin.host.reloads.load() == 1; }));

    // The mail client reloads: the message is now translated.
    auto translated = plugin.decodeUntilTranslated(input);
    ASSERT_TRUE(translated);
    EXPECT_NE(bytesOf(translated), input);
    EXPECT_EQ(bannerTitle(translated).rfind("Translated from Spanish", 0), 0u)
        << bannerTitle(translated);
}

// The test build of the plug-in: the shipped decode path on a fake clock and a translation
// service that holds its batches until released.
using HoldFunction = void (*)(int);
using ReleaseFunction = void (*)();
using WaitForTimerFunction = int (*)(double);
using AdvanceFunction = void (*)(double);

TEST_F(PluginHost, ASlowTranslationIsAnsweredAsTranslatingAndTheBackgroundRunReloads) {
    if (!modelInstalled()) GTEST_SKIP() << "language model missing";
    saveSettings({"es"});
    LoadedPlugin plugin(TOLVANE_TESTING_PLUGIN_MODULE);
    ASSERT_TRUE(plugin.loaded()) << dlerror();
    auto hold = plugin.symbol<HoldFunction>("tolvane_testing_hold_translations");
    auto release = plugin.symbol<ReleaseFunction>("tolvane_testing_release_translations");
    auto waitForTimer = plugin.symbol<WaitForTimerFunction>("tolvane_testing_wait_for_timer");
    auto advance = plugin.symbol<AdvanceFunction>("tolvane_testing_advance_clock");
    ASSERT_TRUE(hold && release && waitForTimer && advance);

    const std::string input = demo("02-es-asturias-plain.eml");
    hold(1);
    auto handler = plugin.handler();
    auto first = std::async(std::launch::async, [handler, data = toData(input)] {
        return handler->decodedMessageForMessageData(data);
    });
    // The translation has begun its 3.0 s wait; the batch is held, so the time runs out.
    ASSERT_EQ(waitForTimer(3.0), 1);
    advance(3.0);
    auto translating = first.get();
    ASSERT_TRUE(translating);
    EXPECT_EQ(bytesOf(translating), input);
    EXPECT_EQ(bannerTitle(translating), "Translating from Spanish…");

    // Opened again while the background run is held: the same answer at once.
    auto again = plugin.decode(input);
    EXPECT_EQ(bannerTitle(again), "Translating from Spanish…");
    EXPECT_EQ(plugin.host.reloads.load(), 0);

    release();
    ASSERT_TRUE(pumpUntil([&] { return plugin.host.reloads.load() == 1; }));
    auto translated = plugin.decode(input);
    ASSERT_TRUE(translated);
    EXPECT_NE(bytesOf(translated), input);
    EXPECT_EQ(bannerTitle(translated).rfind("Translated from Spanish", 0), 0u)
        << bannerTitle(translated);
}

// The desktop turned its animations off (KDE's animation speed set to instant): the popup's saved
// note appears and goes without a fade. The plug-in holds its own copy of the screens' motion
// rules, which the host's following of the desktop does not reach.
TEST_F(PluginHost, ThePopupsSavedNoteAppearsAndGoesWithoutAFadeWhenTheDesktopWantsNoMotion) {
    if (!modelInstalled()) GTEST_SKIP() << "language model missing";
    std::ofstream(UserPaths::configHome() / "kdeglobals") << "[KDE]\nAnimationDurationFactor=0\n";
    saveSettings({"es"});
    LoadedPlugin plugin(TOLVANE_TESTING_PLUGIN_MODULE);
    ASSERT_TRUE(plugin.loaded()) << dlerror();
    auto advance = plugin.symbol<AdvanceFunction>("tolvane_testing_advance_clock");
    ASSERT_TRUE(advance);
    auto answer = plugin.decode(demo("02-es-asturias-plain.eml"));
    ASSERT_TRUE(answer && answer->context());
    auto popup = plugin.handler()->extensionViewControllerForMessageContext(*answer->context());
    ASSERT_TRUE(isOptionsPopup(popup.get()));
    auto* note = popup->findChild<QLabel*>(QStringLiteral("savedNote"));
    auto* choices = popup->findChild<QWidget*>(QStringLiteral("emailChoiceSegments"));
    ASSERT_TRUE(note && choices);
    auto* opacity = qobject_cast<QGraphicsOpacityEffect*>(note->graphicsEffect());
    ASSERT_TRUE(opacity);
    EXPECT_EQ(opacity->opacity(), 0.0);

    for (QAbstractButton* segment : choices->findChildren<QAbstractButton*>()) {
        if (segment->isChecked()) continue;
        segment->click();
        break;
    }
    ASSERT_FALSE(note->text().isEmpty()) << "the choice was saved";
    EXPECT_EQ(opacity->opacity(), 1.0) << "shown at once";

    // The note goes after its three seconds, at once too.
    advance(3.0);
    ASSERT_TRUE(pumpUntil([&] { return opacity->opacity() < 1.0; }));
    EXPECT_EQ(opacity->opacity(), 0.0);
    EXPECT_TRUE(note->text().isEmpty());
}

// What this process writes to its standard error, read line by line while the object lives (and
// passed on): the plug-in logs through its own copy of the logger, which a capture of this
// process's copy does not see.
class StandardErrorLines {
  public:
    StandardErrorLines() {
        int ends[2];
        if (::pipe(ends) != 0) return;
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(ends[1], STDERR_FILENO);
        ::close(ends[1]);
        reader_ = std::thread([this, fd = ends[0]] {
            std::string line;
            char c;
            while (::read(fd, &c, 1) == 1) {
                [[maybe_unused]] auto n = ::write(saved_, &c, 1);
                if (c != '\n') {
                    line += c;
                    continue;
                }
                {
                    std::lock_guard lock(mutex_);
                    lines_.push_back(std::exchange(line, {}));
                }
                changed_.notify_all();
            }
            ::close(fd);
        });
    }
    ~StandardErrorLines() {
        ::dup2(saved_, STDERR_FILENO);  // closes the pipe's last writer: the reader ends
        if (reader_.joinable()) reader_.join();
        ::close(saved_);
    }
    // Waits until a line holds `text`, or `stop` holds; true for the line.
    bool waitFor(const std::string& text, const std::function<bool()>& stop) {
        std::unique_lock lock(mutex_);
        bool found = false;
        changed_.wait(lock, [&] {
            for (const auto& line : lines_) found = found || line.find(text) != std::string::npos;
            return found || stop();
        });
        return found;
    }
    void poke() {
        { std::lock_guard lock(mutex_); }
        changed_.notify_all();
    }

  private:
    int saved_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
};

// The mail client's manager while the mail client ends: a reload is held inside it until the
// plug-in is being destroyed, and what reaches it after the host let it go is counted.
class EndingHost final : public mailkit::ExtensionManager {
  public:
    void reloadVisibleMessages(ReloadCompletion completion) override {
        if (givenUp) ++callsAfterDestruction;
        ++underWay;
        entered = true;
        entered.notify_all();
        holdUntilDestroying();
        if (givenUp) ++callsAfterDestruction;
        --underWay;
        if (completion) completion(mailkit::MailKitError{"The mail client is closing."});
    }
    std::function<void()> holdUntilDestroying;
    std::atomic<bool> entered{false};
    std::atomic<int> underWay{0};
    std::atomic<bool> givenUp{false};
    std::atomic<int> callsAfterDestruction{0};
};

// The mail client quits while a background translation that has just finished asks it to reload:
// destroying the principal object gives the manager back only once that call has left it, so the
// mail client may destroy the manager then. Before, destroy returned at once and the call went on
// into a manager that was gone.
TEST_F(PluginHost, ADestroyedExtensionWaitsForItsCallsIntoTheHostAndMakesNoMore) {
    if (!modelInstalled()) GTEST_SKIP() << "language model missing";
    saveSettings({"es"});
    void* module = dlopen(TOLVANE_TESTING_PLUGIN_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_TRUE(module) << dlerror();
    auto create = reinterpret_cast<mailkit::CreateExtensionFunction>(
        dlsym(module, mailkit::kCreateExtensionSymbol));
    auto destroy = reinterpret_cast<mailkit::DestroyExtensionFunction>(
        dlsym(module, mailkit::kDestroyExtensionSymbol));
    auto hold = reinterpret_cast<HoldFunction>(dlsym(module, "tolvane_testing_hold_translations"));
    auto release =
        reinterpret_cast<ReleaseFunction>(dlsym(module, "tolvane_testing_release_translations"));
    auto waitForTimer =
        reinterpret_cast<WaitForTimerFunction>(dlsym(module, "tolvane_testing_wait_for_timer"));
    auto advance =
        reinterpret_cast<AdvanceFunction>(dlsym(module, "tolvane_testing_advance_clock"));
    ASSERT_TRUE(create && destroy && hold && release && waitForTimer && advance);

    StandardErrorLines errors;
    EndingHost host;
    std::atomic<bool> destroyReturned{false};
    int underWayWhenGivenBack = -1;
    host.holdUntilDestroying = [&] {
        // Held until the plug-in waits for this call, or (as before) has let the manager go.
        errors.waitFor("Waiting for 1 calls into the mail client to finish",
                       [&] { return destroyReturned.load(); });
    };
    mailkit::Extension* extension = create(&host);
    ASSERT_TRUE(extension);

    hold(1);
    auto handler = extension->handlerForMessageSecurity();
    auto first =
        std::async(std::launch::async, [handler, data = toData(demo("02-es-asturias-plain.eml"))] {
            return handler->decodedMessageForMessageData(data);
        });
    ASSERT_EQ(waitForTimer(3.0), 1);
    advance(3.0);
    ASSERT_TRUE(first.get());
    handler.reset();
    release();  // the background run finishes and asks for a reload
    host.entered.wait(false);

    // The mail client quits: it destroys the principal object, then its manager.
    std::thread quitting([&] {
        destroy(extension);
        underWayWhenGivenBack = host.underWay;
        host.givenUp = true;
        destroyReturned = true;
        errors.poke();
    });
    quitting.join();
    EXPECT_EQ(underWayWhenGivenBack, 0) << "the manager was given back with a call still in it";
    EXPECT_EQ(host.callsAfterDestruction, 0);
}

}  // namespace
}  // namespace tolvane
