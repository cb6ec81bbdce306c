/*
 * Maps a quit setting's text to a behaviour by exact, case-sensitive matching; empty text and
 * "prompt" both give the defaults, no refusal and no delay.
 */
#include "mail_client/quit_behaviour.h"

#include <cmath>

namespace tolvane::mail_client {

std::optional<QuitBehaviour> QuitBehaviour::parse(const QString& text) {
    QuitBehaviour behaviour;
    if (text.isEmpty() || text == QLatin1String("prompt")) return behaviour;
    if (text == QLatin1String("refuse")) {
        behaviour.refuse = true;
        return behaviour;
    }
    if (text == QLatin1String("slow")) {
        behaviour.delaySeconds = 3.0;
        return behaviour;
    }
    if (text.startsWith(QLatin1String("slow:"))) {
        bool ok = false;
        const double seconds = text.mid(5).toDouble(&ok);
        // NaN would slip through both range comparisons, hence the finiteness test. "slow:0" and
        // "slow:3600" pass; "slow:" and "slow:-1" give nothing.
        if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 3600) return std::nullopt;
        behaviour.delaySeconds = seconds;
        return behaviour;
    }
    return std::nullopt;
}

}  // namespace tolvane::mail_client
