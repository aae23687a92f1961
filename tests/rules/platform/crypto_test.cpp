/*
 * Checks the AES-256-CBC, HMAC-SHA256, SHA-256 and hex functions, first against published vectors
 * and then against each other. The one-shot calls are tied to the vectors, and the streams and the
 * into-buffer form must give the same bytes as those calls. Encryption adds no padding, so input
 * must come in whole 16-byte blocks and padding is the caller's work. Sizes that do not fit are
 * reported through the return value.
 */
#include <gtest/gtest.h>

#include "platform/crypto.h"

using namespace veltmar::platform;

namespace {

std::string unhex(std::string_view text) {
    BytesResult r = hex_decode(text);
    // EXPECT is needed here, since ASSERT returns without a value and works only in a void
    // function.
    EXPECT_TRUE(r.ok) << text;
    return r.bytes;
}

}  // namespace

// NIST SP 800-38A, F.2.5 and F.2.6 (CBC-AES256).
TEST(Crypto, Aes256CbcMatchesNistVectors) {
    const std::string key =
        unhex("603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4");
    const std::string iv = unhex("000102030405060708090a0b0c0d0e0f");
    const std::string plain = unhex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    const std::string cipher = unhex(
        "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
        "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b");

    BytesResult enc = aes256_cbc_encrypt(key, iv, plain);
    ASSERT_TRUE(enc.ok) << enc.reason;
    EXPECT_EQ(hex_encode(enc.bytes), hex_encode(cipher));  // no padding block appended

    BytesResult dec = aes256_cbc_decrypt(key, iv, cipher);
    ASSERT_TRUE(dec.ok) << dec.reason;
    EXPECT_EQ(dec.bytes, plain);
    std::string in_place = plain;
    ASSERT_TRUE(aes256_cbc_encrypt_in_place(key, iv, in_place.data(), in_place.size()));
    EXPECT_EQ(in_place, cipher);
    EXPECT_FALSE(aes256_cbc_encrypt_in_place(key, iv, in_place.data(), 15));
    // With padding off, a wrong key still "decrypts": the caller's padding check catches it.
    EXPECT_EQ(aes256_cbc_decrypt(std::string(32, 'k'), iv, cipher).bytes.size(), 64u);
}

TEST(Crypto, Aes256CbcRefusesBadSizes) {
    const std::string key(32, 'k'), iv(16, 'i');
    struct Case {
        std::string key, iv, input;
    } cases[] = {
        {key, iv, std::string(15, 'x')},
        {key, iv, std::string(17, 'x')},
        {std::string(31, 'k'), iv, std::string(16, 'x')},
        {key, std::string(8, 'i'), std::string(16, 'x')},
    };
    // The cases are an input one byte short of a block, one byte over, a key of 31 bytes instead
    // of 32 and an iv of 8 instead of 16.
    for (const Case& c : cases) {
        EXPECT_FALSE(aes256_cbc_encrypt(c.key, c.iv, c.input).ok);
        EXPECT_FALSE(aes256_cbc_decrypt(c.key, c.iv, c.input).ok);
    }
    // Zero bytes are zero whole blocks, so empty input succeeds with empty output.
    BytesResult none = aes256_cbc_encrypt(key, iv, "");
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.bytes.empty());
}

// Fed in parts of any length, the streams give what the one-shot calls give.
TEST(Crypto, StreamsInUnevenPartsMatchTheWholeCalls) {
    const std::string key(32, 'k'), iv(16, 'i');
    std::string plain;
    for (int i = 0; i < 1000; ++i) plain.push_back(static_cast<char>(i * 7));
    plain.resize(992);  // whole blocks
    const std::string cipher = aes256_cbc_encrypt(key, iv, plain).bytes;
    // The cuts give parts of 0, 1, 14, 1, 1, 283 and 691 bytes, and the update after the loop adds
    // the last one. They cover an empty part, a block completed by a single byte and a part that
    // spans many blocks.
    const size_t cuts[] = {0, 1, 15, 16, 17, 300, 991};
    for (bool encrypt : {true, false}) {
        const std::string& in = encrypt ? plain : cipher;
        Aes256CbcStream stream;
        ASSERT_TRUE(stream.begin(encrypt, key, iv));
        std::string out(in.size() + 16, '\0');
        size_t at = 0, from = 0;
        for (size_t cut : cuts) {
            const long n = stream.update(in.data() + from, cut - from, out.data() + at);
            ASSERT_GE(n, 0);
            // Output advances by what was written and input by what was fed. The two differ while
            // part of a block is held back.
            at += static_cast<size_t>(n);
            from = cut;
        }
        const long n = stream.update(in.data() + from, in.size() - from, out.data() + at);
        ASSERT_GE(n, 0);
        out.resize(at + static_cast<size_t>(n));
        EXPECT_TRUE(stream.finish());
        EXPECT_EQ(out, encrypt ? cipher : plain);
    }
    Aes256CbcStream partial;
    ASSERT_TRUE(partial.begin(true, key, iv));
    char out[32];
    // Of 20 bytes, 16 make a block and come out. The other 4 are held back, and finish reports
    // them as a failure.
    EXPECT_EQ(partial.update(plain.data(), 20, out), 16);
    EXPECT_FALSE(partial.finish()) << "a partial block left over";
    // This stream was working with a good key before. The failed begin must not leave that key in
    // use.
    EXPECT_FALSE(partial.begin(true, std::string(31, 'k'), iv));
    EXPECT_EQ(partial.update(plain.data(), 16, out), -1) << "no use after a failed begin";

    HmacSha256Stream mac;
    ASSERT_TRUE(mac.begin(key));
    // The parts are 333, 333 and 326 bytes long, none a multiple of SHA-256's 64-byte block.
    for (size_t from = 0; from < plain.size(); from += 333) mac.update(plain.substr(from, 333));
    EXPECT_EQ(mac.finish(), hmac_sha256(key, plain));
    EXPECT_EQ(mac.finish(), "") << "finished once";
    // A new begin makes a finished stream usable again, here with an empty key.
    ASSERT_TRUE(mac.begin(""));
    EXPECT_EQ(mac.finish(), hmac_sha256("", ""));
}

// Decrypted into a buffer, the bytes are the one-shot call's.
TEST(Crypto, DecryptionIntoABufferMatchesTheWholeCall) {
    const std::string key(32, 'k'), iv(16, 'i');
    for (size_t size : {size_t{0}, size_t{16}, size_t{4096}}) {
        SCOPED_TRACE(size);
        std::string plain(size, '\0');
        // i * 131 alone repeats after 256 bytes. The shifted term adds 1 from byte 2048 on, so the
        // two halves of the 4096-byte text differ and a misplaced half would show.
        for (size_t i = 0; i < size; ++i) plain[i] = static_cast<char>(i * 131 + (i >> 11));
        const std::string cipher = aes256_cbc_encrypt(key, iv, plain).bytes;
        // The spare byte keeps the buffer from being empty at size 0 and is dropped before the
        // comparison.
        std::string out(size + 1, '\0');
        ASSERT_TRUE(aes256_cbc_decrypt_to(key, iv, cipher, out.data()));
        out.pop_back();
        EXPECT_TRUE(out == plain);
    }
    char out[32];
    EXPECT_FALSE(aes256_cbc_decrypt_to(key, iv, std::string(17, 'x'), out));
    EXPECT_FALSE(aes256_cbc_decrypt_to(std::string(31, 'k'), iv, std::string(16, 'x'), out));
    EXPECT_FALSE(aes256_cbc_decrypt_to(key, std::string(8, 'i'), std::string(16, 'x'), out));
}

// RFC 4231, test cases 1-4, 6 and 7 (case 5 is a truncated tag).
TEST(Crypto, HmacSha256MatchesRfc4231) {
    struct Case {
        std::string key, data, tag;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There",
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {"Jefe", "what do ya want for nothing?",
         "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
        {std::string(20, '\xaa'), std::string(50, '\xdd'),
         "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
        {unhex("0102030405060708090a0b0c0d0e0f10111213141516171819"), std::string(50, '\xcd'),
         "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
        {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {std::string(131, '\xaa'),
         "This is a test using a larger than block-size key and a larger than block-size data. "
         "The key needs to be hashed before being used by the HMAC algorithm.",
         "9b09ffa71b942fcb27635fbcd5b0e944bfdc63644f0713938a7f51535c3a35e2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hex_encode(hmac_sha256(c.key, c.data)), c.tag);
        // Fed in parts, empty ones included, the tag is the whole text's.
        const std::string_view d = c.data;
        // The split relies on data of at least three bytes, since substr throws when it starts
        // past the end.
        EXPECT_EQ(hex_encode(hmac_sha256_parts(c.key, {d.substr(0, 3), "", d.substr(3)})), c.tag);
    }
    EXPECT_EQ(hmac_sha256("", "").size(), 32u);
}

TEST(Crypto, Sha256Digests) {
    EXPECT_EQ(sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sha256("abc").size(), 32u);
}

TEST(Crypto, HexRoundTripAndRefusals) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // All 256 byte values make the trip, NUL and those above 127 included.
    EXPECT_EQ(unhex(hex_encode(all)), all);
    EXPECT_EQ(hex_decode("ABcd").bytes, "\xab\xcd");
    // Refused are an odd number of digits, letters outside a to f, and a space.
    for (const char* bad : {"abc", "zz", "0g", " 0"}) EXPECT_FALSE(hex_decode(bad).ok) << bad;
}

TEST(Crypto, ConstantTimeEqualsAndRandom) {
    EXPECT_TRUE(constant_time_equals("same bytes", "same bytes"));
    EXPECT_FALSE(constant_time_equals("same bytes", "same byteS"));
    EXPECT_FALSE(constant_time_equals("Same bytes", "same bytes"));
    EXPECT_FALSE(constant_time_equals("short", "shorter"));
    // The explicit length keeps the leading NUL in the strings. A comparison that stopped at a NUL
    // would take the next pair for equal.
    EXPECT_TRUE(constant_time_equals(std::string("\0a", 2), std::string("\0a", 2)));
    EXPECT_FALSE(constant_time_equals(std::string("\0a", 2), std::string("\0b", 2)));

    std::string a = secure_random_bytes(32), b = secure_random_bytes(32);
    EXPECT_EQ(a.size(), 32u);
    // Two draws of 32 random bytes match with a chance of 1 in 2^256, so equal results would mean
    // that the source repeats itself.
    EXPECT_NE(a, b);
}
