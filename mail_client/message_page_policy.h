#pragma once

#include <QUrl>

namespace tolvane::mail_client {

// What the message view lets a message's page load and open. Kept apart from the engine so the
// rules read (and are tested) on their own.
namespace MessagePagePolicy {

// The scheme of the page that shows the body ("x-tolvane-message:body"): relative references in the
// message resolve against it and find nothing.
inline constexpr const char* bodyScheme = "x-tolvane-message";
// The scheme of the message's own parts, by Content-ID.
inline constexpr const char* partScheme = "cid";

enum class Load { allow, block };

// Whether the page may load `url` as part of the message: its own body and parts and data: URLs
// always; web resources (images, style sheets, fonts, frames) only when the reader asked for
// remote content; nothing else (local files, other schemes) ever.
Load decide(const QUrl& url, bool remoteContentAllowed);
// Whether `url` would fetch something from outside the computer (what the reader is asked about).
bool isRemote(const QUrl& url);
// Whether a link the reader clicked may be handed to the desktop's browser or mail program:
// web and mail links only, never a local file or a program's own scheme.
bool opensOutside(const QUrl& url);

}  // namespace MessagePagePolicy
}  // namespace tolvane::mail_client
