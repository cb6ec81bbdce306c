#pragma once

#include <QString>
#include <optional>

namespace tolvane::mail_client {

// How the instance answers a polite quit over its control socket. A real user's client always
// quits at once; the other two exist for the application's tests of a client that refuses or
// takes its time (--quit-test or TOLVANE_MAIL_QUIT_TEST: "refuse", "slow" or "slow:SECONDS").
struct QuitBehaviour {
    bool refuse = false;
    double delaySeconds = 0;

    // Nothing for a text that is none of the forms above.
    static std::optional<QuitBehaviour> parse(const QString& text);
};

}  // namespace tolvane::mail_client
