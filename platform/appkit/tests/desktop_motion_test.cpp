/*
 * Checks how the desktop's "no animations" settings reach Motion::reduced. DesktopMotion combines
 * up to three switches: the settings portal, GSettings and KDE's kdeglobals file. The early tests
 * use fakes to fix the rule that combines them; the later ones take one real switch at a time and
 * feed it answers, change signals or files. Each switch gives true, false or no value, and "no
 * value" has to stay distinct from false, because it leaves the decision to the others. Motion
 * keeps the followed desktop in static state, so a test that sets it must also clear it.
 */
#include "platform/appkit/desktop_motion.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <vector>

#include "gsettings_memory.h"
#include "platform/appkit/gsettings_motion_switch.h"
#include "platform/appkit/motion.h"
#include "platform/appkit/portal_motion_switch.h"
#include "platform/appkit/testing/offscreen_application.h"
#include "platform/foundation/testing/temp_home.h"

namespace tolvane {
namespace {

// A place that says what the test tells it.
class FakeSwitch : public MotionSwitch {
  public:
    explicit FakeSwitch(std::optional<bool> enabled) : enabled_(enabled) {}
    std::optional<bool> animationsEnabled() const override { return enabled_; }
    // Public so that a test can change the answer after the switch was handed over.
    std::optional<bool> enabled_;
};

// A settings portal whose answers and change signals the test sends.
class FakePortal : public SettingsPortal {
  public:
    // Keeps the callback instead of calling it, so the test decides when the answer arrives, even
    // after a change signal.
    void read(const QString& group, const QString& key, Answer answer) override {
        asked.push_back(group + " " + key);
        pending = std::move(answer);
    }
    // The parameter hides the member of the same name, hence this->.
    void onChange(Changed changed) override { this->changed = std::move(changed); }

    std::vector<QString> asked;
    Answer pending;
    Changed changed;
};

// The portal's Read wraps its value in one more variant than the change signal.
QVariant asRead(const QVariant& value) {
    return QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(value))));
}

TEST(DesktopMotionTest, EitherDesktopsSwitchTurnsMotionOffAndThePortalSpeaksForGnome) {
    const std::optional<bool> none;
    struct Case {
        std::optional<bool> portal, gsettings, kde;
        bool off;
    };
    // The portal's value is used for GNOME if there is one, otherwise that of GSettings; motion is
    // off if GNOME's value or KDE's is false. For {true, false, none} the portal's true hides the
    // false of GSettings, so motion stays on. For {true, true, false} KDE alone turns it off.
    const std::vector<Case> cases = {
        {none, none, none, false},   // nothing says anything: motion as the style has it
        {true, none, none, false},   //
        {false, none, none, true},   // GNOME's switch off, through the portal
        {none, false, none, true},   // no portal: GSettings speaks for GNOME
        {true, false, none, false},  // the portal answered: it is the session's word
        {false, true, none, true},   //
        {none, none, false, true},   // KDE's animation speed "instant"
        {true, true, false, true},   //
        {none, true, true, false},   //
    };
    for (const Case& c : cases) {
        DesktopMotion::Switches switches;
        switches.portal = std::make_unique<FakeSwitch>(c.portal);
        switches.gsettings = std::make_unique<FakeSwitch>(c.gsettings);
        switches.kde = std::make_unique<FakeSwitch>(c.kde);
        EXPECT_EQ(DesktopMotion(std::move(switches)).animationsOff(), c.off)
            << c.portal.value_or(-1) << c.gsettings.value_or(-1) << c.kde.value_or(-1);
    }
    // All three pointers are null here: a missing switch counts as one that has no say.
    EXPECT_FALSE(DesktopMotion({}).animationsOff()) << "no places at all";
}

TEST(DesktopMotionTest, ReducedFollowsTheDesktopAsWellAsTheStyle) {
    test_support::ensureOffscreenApplication();
    QWidget widget;
    auto kde = std::make_unique<FakeSwitch>(true);
    // The DesktopMotion owns the switch from here on. This pointer is good until
    // followDesktop(nullptr) below and is not used after it.
    FakeSwitch* speed = kde.get();
    DesktopMotion::Switches switches;
    switches.kde = std::move(kde);
    Motion::followDesktop(std::make_unique<DesktopMotion>(std::move(switches)));
    EXPECT_FALSE(Motion::reduced(&widget));
    speed->enabled_ = false;  // the user set the animation speed to instant
    EXPECT_TRUE(Motion::reduced(&widget));
    // Without a widget the desktop's answer still holds.
    EXPECT_TRUE(Motion::reduced(nullptr));
    speed->enabled_ = true;
    EXPECT_FALSE(Motion::reduced(&widget)) << "read again at every question";
    // The followed desktop is shared by the whole process, so leaving the fake in place would
    // change the answers in later tests.
    Motion::followDesktop(nullptr);
    EXPECT_FALSE(Motion::reduced(&widget));
}

TEST(DesktopMotionTest, ThePortalSwitchIsAskedOnceAndFollowsTheChangeSignal) {
    test_support::ensureOffscreenApplication();
    auto portal = std::make_shared<FakePortal>();
    PortalMotionSwitch portalSwitch(portal);
    // The question goes out from the constructor, before anyone asks the switch for its value.
    ASSERT_EQ(portal->asked,
              (std::vector<QString>{"org.gnome.desktop.interface enable-animations"}));
    EXPECT_EQ(portalSwitch.animationsEnabled(), std::nullopt) << "not answered yet";
    // The answer arrives in the doubly wrapped form of Read, while the change signals below carry
    // the bare value. Both have to be understood.
    portal->pending(asRead(false));
    EXPECT_EQ(portalSwitch.animationsEnabled(), false);

    portal->changed("org.gnome.desktop.interface", "enable-animations", true);
    EXPECT_EQ(portalSwitch.animationsEnabled(), true);
    // The right group with another key, then the right key in another group: both parts have to
    // match.
    portal->changed("org.gnome.desktop.interface", "gtk-theme", QString("Adwaita-dark"));
    portal->changed("org.gnome.desktop.a11y", "enable-animations", false);
    EXPECT_EQ(portalSwitch.animationsEnabled(), true) << "other settings change nothing";
    portal->changed("org.gnome.desktop.interface", "enable-animations", false);
    EXPECT_EQ(portalSwitch.animationsEnabled(), false);
    // A value of the wrong type clears the earlier false instead of leaving it in force.
    portal->changed("org.gnome.desktop.interface", "enable-animations", QString("no"));
    EXPECT_EQ(portalSwitch.animationsEnabled(), std::nullopt) << "not a switch: no say";
}

TEST(DesktopMotionTest, APortalWithoutTheSettingHasNoSayAndALateAnswerDoesNotUndoAChange) {
    test_support::ensureOffscreenApplication();
    {
        auto portal = std::make_shared<FakePortal>();
        PortalMotionSwitch portalSwitch(portal);
        portal->pending(std::nullopt);  // no portal, or no such setting
        EXPECT_EQ(portalSwitch.animationsEnabled(), std::nullopt);
    }
    {
        auto portal = std::make_shared<FakePortal>();
        PortalMotionSwitch portalSwitch(portal);
        // The signal comes before the first answer, so it is the newer word and the true that
        // arrives later is dropped.
        portal->changed("org.gnome.desktop.interface", "enable-animations", false);
        portal->pending(asRead(true));  // the answer was on its way before the change
        EXPECT_EQ(portalSwitch.animationsEnabled(), false);
    }
    // One level of wrapping is accepted too. A number is not: 0 does not count as false, although
    // a QVariant could convert it.
    EXPECT_EQ(PortalMotionSwitch::fromValue(QVariant::fromValue(QDBusVariant(true))), true);
    EXPECT_EQ(PortalMotionSwitch::fromValue(QVariant(0)), std::nullopt);
    EXPECT_EQ(PortalMotionSwitch::fromValue(QVariant()), std::nullopt);
}

TEST(DesktopMotionTest, KdeglobalsAnimationSpeed) {
    const std::optional<bool> none;
    // A factor of 0 means off and a larger one on; a missing or unreadable factor gives no value.
    // In the last case the group ends at [WM], so the 1 below that header does not replace KDE's
    // 0.
    const std::vector<std::pair<std::string, std::optional<bool>>> cases = {
        {"", none},
        {"[KDE]\nAnimationDurationFactor=0\n", false},
        {"[KDE]\nAnimationDurationFactor=0.0\n", false},
        {"[KDE]\nAnimationDurationFactor=0.5\n", true},
        {"[KDE]\nAnimationDurationFactor=1\n", true},
        {"[General]\nAnimationDurationFactor=0\n", none},             // not the KDE group
        {"[KDE][$i]\r\nAnimationDurationFactor[$i] = 0\r\n", false},  // locked by the system
        {"[KDE Action Restrictions]\nAnimationDurationFactor=0\n", none},
        {"[KDE]\nAnimationDurationFactor=fast\n", none},
        {"[KDE]\nSingleClick=false\n# AnimationDurationFactor=0\n", none},
        {"[KDE]\nAnimationDurationFactor=0\nAnimationDurationFactor=1\n", true},  // the last counts
        {"[General]\nColorScheme=Breeze\n\n[KDE]\nLookAndFeelPackage=x\nAnimationDurationFactor=0\n"
         "[WM]\nAnimationDurationFactor=1\n",
         false},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(KdeMotionSwitch::fromText(text), expected) << text;
    }
}

TEST(DesktopMotionTest, KdeglobalsIsReadAtStartAndAgainWhenItChanges) {
    test_support::TemporaryHome home;
    const std::filesystem::path file = home.root() / "kdeglobals";
    std::function<void()> changed;
    int watches = 0;
    // Stands in for the file watcher: it keeps the callback so that the test can announce a change
    // itself. The handle it returns is empty, so the switch must not depend on it.
    auto watch = [&](const std::filesystem::path& watched, std::function<void()> callback) {
        EXPECT_EQ(watched, file);
        ++watches;
        changed = std::move(callback);
        return std::shared_ptr<void>();
    };
    // The stream is a temporary and closes at the end of the statement, so the text is in the file
    // before changed() is called.
    auto write = [&](const std::string& text) { std::ofstream(file) << text; };

    KdeMotionSwitch absent(file, watch);
    EXPECT_EQ(absent.animationsEnabled(), std::nullopt);
    write("[KDE]\nAnimationDurationFactor=0\n");
    EXPECT_EQ(absent.animationsEnabled(), std::nullopt) << "nothing said it changed yet";
    changed();
    EXPECT_EQ(absent.animationsEnabled(), false);

    // This construction overwrites "changed", so from here on the calls reach the second switch
    // and no longer the first.
    KdeMotionSwitch present(file, watch);
    EXPECT_EQ(present.animationsEnabled(), false) << "read at start";
    write("[KDE]\nAnimationDurationFactor=1\n");
    changed();
    EXPECT_EQ(present.animationsEnabled(), true);
    std::filesystem::remove(file);
    changed();
    // A removed file takes its setting with it: the switch does not hold on to the last value it
    // read.
    EXPECT_EQ(present.animationsEnabled(), std::nullopt);
    // One watch per switch: reading the file again does not set up another.
    EXPECT_EQ(watches, 2);
}

// Runs the events until `done` holds or five seconds passed: file-system notices come from the
// kernel, on no clock a test can drive.
bool eventsUntil(const std::function<bool()>& done) {
    QDeadlineTimer deadline(5000);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // Asked once more, so a change handled in the last round before the deadline still counts.
    return done();
}

// A session that starts without ~/.config (a new account): the file KDE writes later, in folders
// made later, is followed all the same, also when KDE then replaces it.
TEST(DesktopMotionTest, AKdeglobalsWrittenLaterInFoldersMadeLaterIsFollowed) {
    test_support::ensureOffscreenApplication();
    test_support::TemporaryHome home;
    const std::filesystem::path config = home.root() / "new" / "config";
    const std::filesystem::path file = config / "kdeglobals";
    // The real watcher this time, on a path whose last two folders do not exist yet.
    KdeMotionSwitch kde(file, &KdeMotionSwitch::watchFile);
    EXPECT_EQ(kde.animationsEnabled(), std::nullopt);

    std::filesystem::create_directories(config);
    std::ofstream(file) << "[KDE]\nAnimationDurationFactor=0\n";
    // An optional without a value is not equal to false, so this waits until the file was really
    // read.
    EXPECT_TRUE(eventsUntil([&] { return kde.animationsEnabled() == false; }));

    // KDE writes a new file and renames it over the old one.
    std::ofstream(config / "kdeglobals.new") << "[KDE]\nAnimationDurationFactor=1\n";
    // The rename puts a different file under the same name, so a watch bound to the old file alone
    // would miss it.
    std::filesystem::rename(config / "kdeglobals.new", file);
    EXPECT_TRUE(eventsUntil([&] { return kde.animationsEnabled() == true; }));

    // The folders removed and made again: still followed.
    std::filesystem::remove_all(home.root() / "new");
    // Waiting for the removal to be noticed makes the next step start from "no value", so the
    // false after it can come only from the new file.
    EXPECT_TRUE(eventsUntil([&] { return kde.animationsEnabled() == std::nullopt; }));
    std::filesystem::create_directories(config);
    std::ofstream(file) << "[KDE]\nAnimationDurationFactor=0.0\n";
    EXPECT_TRUE(eventsUntil([&] { return kde.animationsEnabled() == false; }));
}

TEST(DesktopMotionTest, GSettingsIsReadAtEveryQuestion) {
    // Comes before the first use of GSettings, which picks its backend once for the process.
    test_support::useMemoryGSettings();
    if (!test_support::gnomeInterfaceSchemaInstalled()) {
        GTEST_SKIP() << "org.gnome.desktop.interface is not installed";
    }
    auto reader = GSettingsMotionSwitch::open();
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->animationsEnabled(), true) << "the schema's default";
    // Written through a separate GSettings object: the reader sees it at its next question, with
    // no event loop run in between.
    test_support::setGnomeAnimations(false);
    EXPECT_EQ(reader->animationsEnabled(), false);
    test_support::setGnomeAnimations(true);
    EXPECT_EQ(reader->animationsEnabled(), true);
}

}  // namespace
}  // namespace tolvane
