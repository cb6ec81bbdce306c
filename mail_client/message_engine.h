#pragma once

namespace tolvane::mail_client {

// The browser engine that draws message bodies, made ready once per process: the schemes of a
// message's body and parts, contexts shared as the engine asks, pages composed in software, and,
// for root only, the engine's sandbox off (it refuses to start as root otherwise; continuous
// integration runs as root).
namespace MessageEngine {

// Best called before the QApplication is made (then the engine's contexts can be shared); later
// calls do nothing. Message views call it too, so it is never missed.
void prepare();

}  // namespace MessageEngine
}  // namespace tolvane::mail_client
