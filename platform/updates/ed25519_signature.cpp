/*
 * Checks a detached Ed25519 signature over a message with OpenSSL, taking key and signature as
 * base64 text.
 */
#include "platform/updates/ed25519_signature.h"

#include <openssl/evp.h>

#include <memory>

#include "platform/foundation/crypto.h"

namespace tolvane::Ed25519Signature {

bool verify(const std::string& publicKeyBase64, const std::string& signatureBase64,
            std::string_view message) {
    auto key = Base64::decode(publicKeyBase64);
    auto signature = Base64::decode(signatureBase64);
    // Checks the decoded sizes: a raw Ed25519 key has 32 bytes and a signature 64.
    if (!key || key->size() != 32 || !signature || signature->size() != 64) return false;
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                    reinterpret_cast<const unsigned char*>(key->data()),
                                    key->size()),
        EVP_PKEY_free);
    if (!publicKey) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                    EVP_MD_CTX_free);
    // No digest is named because Ed25519 does its own hashing; OpenSSL therefore takes the whole
    // message in one call.
    if (!context ||
        EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1)
        return false;
    // Only 1 means a match. A mismatch gives 0 and other errors may be negative, so a plain truth
    // test would accept some failures.
    return EVP_DigestVerify(
               context.get(), reinterpret_cast<const unsigned char*>(signature->data()),
               signature->size(), reinterpret_cast<const unsigned char*>(message.data()),
               message.size()) == 1;
}

}  // namespace tolvane::Ed25519Signature
