/*
 * Hashes bytes with SHA-256, makes random UUID text and converts bytes to and from Base64, with
 * OpenSSL supplying the digest and the first choice of random bytes. The hexadecimal digest is the
 * raw digest passed through the general hex writer. Base64 encoding and decoding mirror each other
 * through one alphabet, so its table and the reverse lookup must change together.
 */
#include "platform/foundation/crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/random.h>

namespace tolvane {

namespace Crypto {

std::array<uint8_t, 32> sha256(std::string_view bytes) {
    std::array<uint8_t, 32> digest{};
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
    return digest;
}

std::string sha256Hex(std::string_view bytes) {
    auto digest = sha256(bytes);
    return hex(digest.data(), digest.size());
}

std::string hex(const uint8_t* bytes, size_t size) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return text;
}

std::string uuidString() {
    uint8_t bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        // The kernel's generator is the fallback should OpenSSL's ever fail.
        size_t filled = 0;
        // getrandom may deliver fewer bytes than asked or be interrupted by a signal, so the loop
        // counts what arrived and asks for the rest.
        while (filled < sizeof bytes) {
            ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
            if (got > 0) filled += static_cast<size_t>(got);
        }
    }
    bytes[6] = static_cast<uint8_t>((bytes[6] & 0x0f) | 0x40);  // version 4
    // The top two bits become 10, so the fourth group starts with 8, 9, A or B.
    bytes[8] = static_cast<uint8_t>((bytes[8] & 0x3f) | 0x80);  // RFC 4122 variant
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes before these bytes give groups of 8-4-4-4-12 digits: 32 digits and 4 dashes fill
        // the 36 reserved.
        if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 0x0f]);
    }
    return text;
}

}  // namespace Crypto

namespace Base64 {

namespace {
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int valueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

std::string encode(std::string_view bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // Going through uint8_t keeps a negative char from sign-extending over the other bytes'
        // bits.
        uint32_t n = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) |
                     uint8_t(bytes[i + 2]);
        text.push_back(kAlphabet[(n >> 18) & 63]);
        text.push_back(kAlphabet[(n >> 12) & 63]);
        text.push_back(kAlphabet[(n >> 6) & 63]);
        text.push_back(kAlphabet[n & 63]);
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        // The missing low bytes count as zero: "M" (0x4D) gives values 19 and 16, hence "TQ==".
        uint32_t n = uint32_t(uint8_t(bytes[i])) << 16;
        if (rest == 2) n |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        text.push_back(kAlphabet[(n >> 18) & 63]);
        text.push_back(kAlphabet[(n >> 12) & 63]);
        text.push_back(rest == 2 ? kAlphabet[(n >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

std::optional<std::string> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    size_t padding = 0;
    // A non-empty text has at least four characters after the length check, so size - 2 stays in
    // range.
    if (!text.empty() && text.back() == '=') padding = (text[text.size() - 2] == '=') ? 2 : 1;
    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        bool last = i + 4 == text.size();
        int v[4];
        for (int k = 0; k < 4; ++k) {
            char c = text[i + k];
            // An '=' anywhere else reaches valueOf, gets -1 and rejects the whole text, as in
            // "TQ=A".
            if (last && c == '=' && k >= 4 - static_cast<int>(padding)) {
                v[k] = 0;
                continue;
            }
            v[k] = valueOf(c);
            if (v[k] < 0) return std::nullopt;
        }
        uint32_t n = (uint32_t(v[0]) << 18) | (uint32_t(v[1]) << 12) | (uint32_t(v[2]) << 6) |
                     uint32_t(v[3]);
        bytes.push_back(static_cast<char>((n >> 16) & 0xff));
        // Padded places yield no bytes: "TQ==" has padding 2, so only 0x4D is kept.
        if (!last || padding < 2) bytes.push_back(static_cast<char>((n >> 8) & 0xff));
        if (!last || padding < 1) bytes.push_back(static_cast<char>(n & 0xff));
    }
    return bytes;
}

}  // namespace Base64
}  // namespace tolvane
