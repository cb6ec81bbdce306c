// A small extension for the mail client's tests, loaded through dlopen exactly like the real one.
// It answers every message by upper-casing its body, except a message carrying the header
// "X-Fake-Extension: no-answer", which it leaves alone. Its banner counts the decodes, so a test
// sees a reload decode what is on screen again.
#include <QApplication>
#include <QLabel>
#include <QMetaObject>
#include <QString>
#include <QThread>
#include <QVBoxLayout>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "platform/mailkit/extension_entry.h"

namespace {

using namespace tolvane::mailkit;

// The counters are atomic because reloads and decodes may be reported from different threads. They
// belong to the loaded module and not to a handler, so they add up over all handlers.
std::atomic<int> reloadsCompleted{0};
std::atomic<int> decodes{0};
std::atomic<int> decodesOnInterfaceThread{0};
// A message with "X-Fake-Extension: wait" is answered only once the test lets it go.
std::mutex waitMutex;
std::condition_variable waitRelease;
// Guarded by waitMutex. Nothing sets it back to false, so after one release later "wait" messages
// pass straight through while the module stays loaded.
bool released = false;

// One class serves the signers, context and options views. The name becomes the label's object
// name, by which a test can find it, and also decides whether a reload changes the text.
class TextController : public ExtensionViewController {
  public:
    TextController(std::string name, std::string text, QSize size)
        : name_(std::move(name)), text_(std::move(text)), size_(size) {}

  protected:
    void loadView() override {
        label_ = new QLabel(QString::fromStdString(text_), this);
        label_->setObjectName(QString::fromStdString(name_));
        label_->setWordWrap(true);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(label_);
        setPreferredContentSize(size_);
    }

    // The context view shows the record of the message's latest decode.
    void messageReloaded(const Data& context) override {
        // The label is null until loadView() has run, so an earlier reload is ignored. The text
        // takes the same "Context: " form as the handler gives a new context view.
        if (label_ && name_ == "fakeContextLabel")
            label_->setText(
                QString::fromStdString("Context: " + std::string(context.begin(), context.end())));
    }

  private:
    std::string name_;
    std::string text_;
    QSize size_;
    QLabel* label_ = nullptr;
};

std::string text(const Data& data) {
    return std::string(data.begin(), data.end());
}

class FakeHandler : public MessageSecurityHandler {
  public:
    explicit FakeHandler(ExtensionManager* manager) : manager_(manager) {}

    std::unique_ptr<ExtensionViewController> extensionViewControllerForMessageSigners(
        const std::vector<MessageSigner>&) override {
        return std::make_unique<TextController>("fakeSignersLabel", "No signers", QSize(300, 80));
    }

    std::unique_ptr<ExtensionViewController> extensionViewControllerForMessageContext(
        const Data& context) override {
        return std::make_unique<TextController>("fakeContextLabel", "Context: " + text(context),
                                                QSize(320, 140));
    }

    // Like the real extension: the view is made on the user-interface thread, but the answer comes
    // from elsewhere, after the button's click has returned. Then the visible messages reload.
    void primaryActionClickedForMessageContext(const Data& context,
                                               ViewControllerCompletion completion) override {
        // Copied to a local so that the detached thread does not capture this and can outlive the
        // handler. The manager itself must still exist when the thread reaches the reload.
        ExtensionManager* manager = manager_;
        std::thread([context, completion, manager] {
            std::unique_ptr<ExtensionViewController> view;
            // Widgets must be made on the application's thread. The blocking call keeps view and
            // context alive while the lambda uses them by reference; it would deadlock if made
            // from the application's own thread, which is why a separate thread makes it.
            QMetaObject::invokeMethod(
                qApp,
                [&view, &context] {
                    view = std::make_unique<TextController>(
                        "fakeOptionsLabel", "Options for " + text(context), QSize(360, 220));
                },
                Qt::BlockingQueuedConnection);
            // The view is handed over before the reload is requested, and the reload is counted
            // only if it reports no error.
            completion(std::move(view));
            manager->reloadVisibleMessages([](std::optional<MailKitError> error) {
                if (!error) ++reloadsCompleted;
            });
        }).detach();
    }

    void getEncodingStatusForMessage(const Message&, const ComposeContext&,
                                     EncodingStatusCompletion completion) override {
        // Answers before returning, on the caller's thread, with a default result: the fake adds
        // nothing to outgoing mail.
        completion(OutgoingMessageEncodingStatus{});
    }

    void encodeMessage(const Message&, const ComposeContext&,
                       EncodingCompletion completion) override {
        completion(MessageEncodingResult{});
    }

    std::optional<DecodedMessage> decodedMessageForMessageData(const Data& data) override {
        // Counted before any early return, so messages left unanswered count too. Keeping the
        // incremented value gives concurrent decodes different numbers.
        const int decode = ++decodes;
        if (qApp && QThread::currentThread() == qApp->thread()) ++decodesOnInterfaceThread;
        std::string message = text(data);
        // The headers end at the first blank line. CRLF is tried first, with 4 bytes to skip, then
        // bare LF with 2; a message with neither has no body to change and gets no answer.
        size_t split = message.find("\r\n\r\n");
        size_t skip = 4;
        if (split == std::string::npos) {
            split = message.find("\n\n");
            skip = 2;
        }
        if (split == std::string::npos) return std::nullopt;
        const std::string headers = message.substr(0, split);
        if (headers.find("X-Fake-Extension: no-answer") != std::string::npos) return std::nullopt;
        if (headers.find("X-Fake-Extension: wait") != std::string::npos) {
            std::unique_lock<std::mutex> lock(waitMutex);
            // Blocks the decoding thread until the test releases it. The predicate covers a
            // release that came before the wait as well as spurious wake-ups.
            waitRelease.wait(lock, [] { return released; });
        }
        // Every line but the multipart delimiters, whose boundary must keep its case.
        std::string decoded = message.substr(0, split + skip);
        // Starts at the first body byte, so headers and blank line are copied unchanged. Each step
        // takes one line with its line feed, or the rest if there is none: "hi\n--Ab\nyo" becomes
        // "HI\n--Ab\nYO". An empty body skips the loop.
        size_t position = split + skip;
        while (position < message.size()) {
            size_t end = message.find('\n', position);
            end = end == std::string::npos ? message.size() : end + 1;
            const std::string line = message.substr(position, end - position);
            if (line.compare(0, 2, "--") == 0) {
                decoded += line;
            } else {
                // Going through QString upper-cases letters outside ASCII too, provided the line
                // is valid UTF-8.
                decoded += QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()))
                               .toUpper()
                               .toStdString();
            }
            position = end;
        }
        message = decoded;
        // The size is that of the message as received, not of the decoded one. A 120-byte message
        // decoded third gives {"message":{"plan":"fake","bytes":120,"decode":3}}, and the banner
        // shows the same 3.
        const std::string context =
            "{\"message\":{\"plan\":\"fake\",\"bytes\":" + std::to_string(data.size()) +
            ",\"decode\":" + std::to_string(decode) + "}}";
        DecodedMessageBanner banner{"Upper-cased by Fake (decode " + std::to_string(decode) + ")",
                                    "Options", false};
        return DecodedMessage(Data(message.begin(), message.end()),
                              MessageSecurityInformation::empty(),
                              Data(context.begin(), context.end()), banner);
    }

  private:
    ExtensionManager* manager_;
};

class FakeExtension : public Extension {
  public:
    explicit FakeExtension(ExtensionManager* manager) : manager_(manager) {}
    std::shared_ptr<MessageSecurityHandler> handlerForMessageSecurity() override {
        // Each call makes a new handler; what must outlast one is kept at namespace level.
        return std::make_shared<FakeHandler>(manager_);
    }

  private:
    ExtensionManager* manager_;
};

}  // namespace

extern "C" {

Extension* tolvane_mailkit_create_extension(ExtensionManager* manager) {
    // The caller owns the result and must give it back to tolvane_mailkit_destroy_extension, so
    // that the module that allocated it also frees it.
    return new FakeExtension(manager);
}

void tolvane_mailkit_destroy_extension(Extension* extension) {
    delete extension;
}

// For the tests only: what the fake saw.
TOLVANE_MAILKIT_EXPORT int fake_extension_reloads_completed() {
    return reloadsCompleted.load();
}
TOLVANE_MAILKIT_EXPORT int fake_extension_decodes() {
    return decodes.load();
}
TOLVANE_MAILKIT_EXPORT int fake_extension_release_waiting() {
    {
        // Setting the flag under the lock keeps a decode from missing the release between its
        // check and its sleep. The lock is dropped before notifying, so woken threads can take it
        // at once.
        std::lock_guard<std::mutex> lock(waitMutex);
        released = true;
    }
    waitRelease.notify_all();
    return 0;
}
TOLVANE_MAILKIT_EXPORT int fake_extension_decodes_on_interface_thread() {
    return decodesOnInterfaceThread.load();
}

}  // extern "C"
