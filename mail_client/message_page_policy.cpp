/*
 * Sorts URLs by scheme without keeping state: loading weighs the scheme and the reader's consent,
 * opening outside also validity and host.
 */
#include "mail_client/message_page_policy.h"

#include <QString>

namespace tolvane::mail_client {
namespace MessagePagePolicy {
namespace {

bool schemeIs(const QUrl& url, const char* scheme) {
    return url.scheme().compare(QLatin1String(scheme), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool isRemote(const QUrl& url) {
    return schemeIs(url, "http") || schemeIs(url, "https");
}

Load decide(const QUrl& url, bool remoteContentAllowed) {
    if (schemeIs(url, bodyScheme) || schemeIs(url, partScheme) || schemeIs(url, "data")) {
        return Load::allow;
    }
    if (isRemote(url) && remoteContentAllowed) return Load::allow;
    // An empty URL, whose scheme matches none, ends here too.
    return Load::block;
}

bool opensOutside(const QUrl& url) {
    if (!url.isValid()) return false;
    // A web link without a host, such as "http:a", is refused; mailto links have none, so they
    // skip this test.
    if (isRemote(url)) return !url.host().isEmpty();
    return schemeIs(url, "mailto");
}

}  // namespace MessagePagePolicy
}  // namespace tolvane::mail_client
