#pragma once

#include <string>
#include <string_view>

namespace tolvane {

namespace Ed25519Signature {

// True when `signatureBase64` is a valid Ed25519 signature of `message` under the 32-byte public
// key `publicKeyBase64`. Malformed keys or signatures are simply not valid.
bool verify(const std::string& publicKeyBase64, const std::string& signatureBase64,
            std::string_view message);

}  // namespace Ed25519Signature
}  // namespace tolvane
