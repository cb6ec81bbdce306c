/*
 * Checks the hashing, hex, UUID and Base64 helpers against fixed answers and against properties
 * that must hold for random data. The hashes and encodings are pure functions compared with
 * literals, while UUIDs can only be checked for shape and repetition. Decoding returns an
 * optional, so a refused text is told apart from one that decodes to nothing.
 */
#include "platform/foundation/crypto.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <set>

namespace tolvane {
namespace {

TEST(CryptoTest, Sha256KnownVectors) {
    EXPECT_EQ(Crypto::sha256Hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Crypto::sha256Hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // These 56 bytes need 9 more for the padding byte and length, 65 in all, so the hash runs over
    // into a second 64-byte block.
    EXPECT_EQ(Crypto::sha256Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    EXPECT_EQ(Crypto::sha256Hex(std::string(1000000, 'a')),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // The explicit length keeps the zero byte; built from the literal alone, the string would be
    // empty and hash like the first vector.
    EXPECT_EQ(Crypto::sha256Hex(std::string("\0", 1)),
              "6e340b9cffb37a989ca544e6bb780a2c78901d3fb33738768511a30617afa01d");
    auto digest = Crypto::sha256("abc");
    EXPECT_EQ(digest[0], 0xba);
    EXPECT_EQ(digest[31], 0xad);
    const uint8_t bytes[] = {0x00, 0x0f, 0xa0, 0xff};
    EXPECT_EQ(Crypto::hex(bytes, 4), "000fa0ff");
}

TEST(CryptoTest, UuidsAreRandomVersionFourInUpperCase) {
    // The fixed 4 is the version digit, and 8, 9, A or B carries the two variant bits.
    const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) {
        auto uuid = Crypto::uuidString();
        EXPECT_TRUE(std::regex_match(uuid, shape)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Base64Test, KnownValuesAndRoundTripOfEveryLength) {
    const std::vector<std::pair<std::string, std::string>> known = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xff\xfe\xfd", "//79"},
        {"\xfb\xff", "+/8="},
    };
    for (const auto& [plain, encoded] : known) {
        EXPECT_EQ(Base64::encode(plain), encoded);
        EXPECT_EQ(Base64::decode(encoded), plain) << encoded;
    }
    std::mt19937 random(7);
    // Lengths 0 to 299 cover each remainder modulo 3, and so each amount of padding.
    for (size_t size = 0; size < 300; ++size) {
        std::string bytes(size, '\0');
        for (auto& b : bytes) b = static_cast<char>(random());
        EXPECT_EQ(Base64::decode(Base64::encode(bytes)), bytes) << size;
    }
}

TEST(Base64Test, RejectsAnythingButStrictPaddedStandardBase64) {
    for (const char* text : {"Zg", "Zg=", "Zm9", "Zm9v\n", " Zm9v", "Zm9v=", "Zg==Zg==", "Z===",
                             "====", "Zm-v", "Zm_v", "Zm9v YmFy", "=Zm9", "Zg=a"}) {
        EXPECT_FALSE(Base64::decode(text).has_value()) << text;
    }
    // Eight characters pass a multiple-of-four check, so the zero bytes themselves must be
    // refused. The explicit length carries them past the point where a C string would end.
    EXPECT_FALSE(Base64::decode(std::string("Zm8=\0\0\0\0", 8)).has_value());
}

}  // namespace
}  // namespace tolvane
