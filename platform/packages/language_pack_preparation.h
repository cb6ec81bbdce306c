#pragma once

#include <QObject>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/liveness.h"
#include "platform/packages/download_prompt.h"
#include "platform/packages/language_pack_error.h"
#include "platform/packages/package_installer.h"

namespace tolvane {

class TranslationService;

// Prepares a language pair for translation: asks the user once with the download prompt and, on
// "Download", starts one install of every language pack the pair's route still lacks (both legs'
// when it goes through a second language). The completion is called once, on the event loop's
// thread and never before prepareTranslation() returns: with no error once the install is under
// way, or at once when nothing is missing (the pair is ready when LanguagePacks::isInstalled says
// so, which needs every leg; callers poll), or with the error when the user cancelled, the
// authorization was refused, the package service is missing or the install could not start.
// Every error carries the packages the request was for. For an install that got under way, `ended`
// (when given) is called once more when it is over: no error when every package is installed, else
// the package service's reason.
//
// One request is handled at a time: its prompt, then the start of its install. Later requests
// wait their turn in the order they came.
class LanguagePackPreparation {
  public:
    using Completion = std::function<void(std::optional<LanguagePackError>)>;
    using Ticket = std::uint64_t;

    // `service` names the packages a route lacks; it must be given.
    LanguagePackPreparation(std::shared_ptr<DownloadPromptPresenter> presenter,
                            std::shared_ptr<PackageInstaller> installer,
                            std::shared_ptr<TranslationService> service);
    ~LanguagePackPreparation();
    LanguagePackPreparation(const LanguagePackPreparation&) = delete;
    LanguagePackPreparation& operator=(const LanguagePackPreparation&) = delete;

    // `source` and `target` are language identifiers. A pair without a route, or whose route
    // cannot be mended by an install, completes with `unavailable` without a prompt.
    Ticket prepareTranslation(const std::string& source, const std::string& target,
                              Completion completion, Completion ended = nullptr);

    // Withdraws a request: a waiting one leaves the queue, a shown prompt is taken away; its
    // completion is called at once with `cancelled`. An install that the user already confirmed
    // goes on; only its start is no longer reported (its end still is). Unknown or finished tickets
    // are ignored.
    void cancel(Ticket ticket);

    // Requests not finished yet, the one in hand included.
    size_t pendingCount() const;

  private:
    struct Request {
        Ticket ticket;
        std::string source;
        std::string target;
        std::vector<std::string> packages;  // the missing ones, in leg order
        Completion completion;
        Completion ended;
    };
    enum class Stage { idle, prompting, installing };

    void scheduleNext();
    void startNext();
    void answered(Ticket ticket, bool download);
    void installStarted(Ticket ticket, std::optional<LanguagePackError> error);
    void finishCurrent(std::optional<LanguagePackError> error);

    std::shared_ptr<DownloadPromptPresenter> presenter_;
    std::shared_ptr<PackageInstaller> installer_;
    std::shared_ptr<TranslationService> service_;
    std::deque<Request> waiting_;
    std::optional<Request> current_;
    Stage stage_ = Stage::idle;
    Ticket nextTicket_ = 1;
    bool scheduled_ = false;
    // Deferred calls run in this object's context, so none runs after the preparation is gone.
    std::unique_ptr<QObject> context_;
    Liveness liveness_;
};

}  // namespace tolvane
