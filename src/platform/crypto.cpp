/*
 * Wraps libcrypto for AES-256-CBC, HMAC-SHA256, SHA-256 and random octets, and adds hex conversion
 * and a comparison without early exit. The one-shot functions check sizes, set up a context, run
 * it and free it on return. The two stream classes keep their context between calls and need
 * begin, then update, then finish. The CBC paths share start_cbc, so padding is off in each of
 * them and output is as long as input. Failure shows as false, -1, an empty string or a
 * BytesResult with a reason, depending on the function.
 */
#include "platform/crypto.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <openssl/rand.h>

#include <climits>
#include <memory>

namespace veltmar::platform {

namespace {

const unsigned char* octets(std::string_view s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

// Deleters let unique_ptr free the library's objects on early returns too; unique_ptr does not
// call them for a null pointer.
struct CipherCtxFree {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
// EVP_MAC is reference counted and a context made from it holds its own reference, so either may
// be freed first.
struct MacFree {
    void operator()(EVP_MAC* m) const { EVP_MAC_free(m); }
};
struct MacCtxFree {
    void operator()(EVP_MAC_CTX* c) const { EVP_MAC_CTX_free(c); }
};

// AES-256-CBC without the library's padding: the save pads its own plaintext.
bool start_cbc(EVP_CIPHER_CTX* ctx, bool encrypt, std::string_view key, std::string_view iv) {
    // The library takes bare pointers here and reads 32 key and 16 IV octets, so callers must
    // check both sizes first. Padding is switched off after the init, once the context has its
    // cipher.
    return EVP_CipherInit_ex(ctx, EVP_aes_256_cbc(), nullptr, octets(key), octets(iv),
                             encrypt ? 1 : 0) == 1 &&
           EVP_CIPHER_CTX_set_padding(ctx, 0) == 1;
}

// A started context, or null when the library gives none or refuses the set-up.
std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> started_cbc(bool encrypt, std::string_view key,
                                                           std::string_view iv) {
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (ctx && !start_cbc(ctx.get(), encrypt, key, iv)) ctx.reset();
    return ctx;
}

// A failed result: ok keeps its default of false and bytes stays empty, so no partial output
// travels with a reason.
BytesResult refuse(const char* why) {
    BytesResult r;
    r.reason = why;
    return r;
}

BytesResult aes256_cbc(bool encrypt, std::string_view key, std::string_view iv,
                       std::string_view input) {
    if (key.size() != AES256_KEY_BYTES) return refuse("key must be 32 bytes");
    if (iv.size() != AES_BLOCK_BYTES) return refuse("iv must be 16 bytes");
    if (input.size() % AES_BLOCK_BYTES != 0) return refuse("input is not whole blocks");
    // The library counts in int. Leaving one block of headroom keeps the length cast exact and
    // lets written + tail fit an int as well.
    if (input.size() > static_cast<size_t>(INT_MAX) - AES_BLOCK_BYTES)
        return refuse("input too large");
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
    if (!ctx) return refuse("cipher context unavailable");
    if (!start_cbc(ctx.get(), encrypt, key, iv)) return refuse("cipher set-up failed");
    BytesResult r;
    // One block more than the input, the most the library may write in an update. With padding
    // off, 32 octets in give a 48-octet buffer, written = 32 and tail = 0, and the resize below
    // cuts it back to 32.
    r.bytes.resize(input.size() + AES_BLOCK_BYTES);
    auto* out = reinterpret_cast<unsigned char*>(r.bytes.data());
    int written = 0;
    int tail = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &written, octets(input), static_cast<int>(input.size())) !=
            1 ||
        EVP_CipherFinal_ex(ctx.get(), out + written, &tail) != 1)
        return refuse("cipher failed");
    r.bytes.resize(static_cast<size_t>(written + tail));
    r.ok = true;
    return r;
}

bool init_hmac_sha256(EVP_MAC_CTX* ctx, std::string_view key) {
    // The parameter takes a non-const char pointer, hence a local array. The length 0 passed with
    // it makes the library measure the text itself.
    char digest_name[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest_name, 0),
        OSSL_PARAM_construct_end(),
    };
    // An empty key is legal for HMAC; hand the library a valid pointer for it.
    static const unsigned char no_key = 0;
    // An empty string_view may hold a null pointer, which EVP_MAC_init takes to mean that no key
    // is being given.
    const unsigned char* key_bytes = key.empty() ? &no_key : octets(key);
    return EVP_MAC_init(ctx, key_bytes, key.size(), params) == 1;
}

// The value 0 to 15, or -1 for any other character: 'b' gives 'b' - 'a' + 10 = 11.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string secure_random_bytes(size_t count) {
    std::string out(count, '\0');
    // Asking for nothing succeeds with an empty string, so an empty result means failure only for
    // a count above zero.
    if (count == 0) return out;
    if (count > static_cast<size_t>(INT_MAX)) return {};
    if (RAND_bytes(reinterpret_cast<unsigned char*>(out.data()), static_cast<int>(count)) != 1)
        return {};
    return out;
}

BytesResult aes256_cbc_encrypt(std::string_view key, std::string_view iv,
                               std::string_view plaintext) {
    return aes256_cbc(true, key, iv, plaintext);
}

BytesResult aes256_cbc_decrypt(std::string_view key, std::string_view iv,
                               std::string_view ciphertext) {
    return aes256_cbc(false, key, iv, ciphertext);
}

// Needs room in `out` for exactly the ciphertext's size, as no padding block is added. After a
// false result `out` may already hold some output and must not be used.
bool aes256_cbc_decrypt_to(std::string_view key, std::string_view iv, std::string_view ciphertext,
                           char* out) {
    if (key.size() != AES256_KEY_BYTES || iv.size() != AES_BLOCK_BYTES) return false;
    const size_t size = ciphertext.size();
    if (size % AES_BLOCK_BYTES != 0 || size > static_cast<size_t>(INT_MAX)) return false;
    const auto ctx = started_cbc(false, key, iv);
    if (!ctx) return false;
    auto* to = reinterpret_cast<unsigned char*>(out);
    int written = 0;
    int tail = 0;
    // With no blocks the update is skipped; the final call then writes nothing and the size check
    // compares 0 with 0.
    if (size > 0 &&
        EVP_CipherUpdate(ctx.get(), to, &written, octets(ciphertext), static_cast<int>(size)) != 1)
        return false;
    if (EVP_CipherFinal_ex(ctx.get(), to + written, &tail) != 1) return false;
    // A short count is a failure too, so true means that the whole of `out` was filled.
    return static_cast<size_t>(written + tail) == size;
}

bool aes256_cbc_encrypt_in_place(std::string_view key, std::string_view iv, char* data,
                                 size_t size) {
    if (key.size() != AES256_KEY_BYTES || iv.size() != AES_BLOCK_BYTES) return false;
    if (size % AES_BLOCK_BYTES != 0 || size > static_cast<size_t>(INT_MAX)) return false;
    const auto ctx = started_cbc(true, key, iv);
    if (!ctx) return false;
    auto* bytes = reinterpret_cast<unsigned char*>(data);
    int written = 0;
    int tail = 0;
    // Input and output are the same pointer, which the library allows; buffers that overlap only
    // in part are refused. After a failure `data` may be partly encrypted, so the caller can no
    // longer treat it as the plaintext.
    if (EVP_CipherUpdate(ctx.get(), bytes, &written, bytes, static_cast<int>(size)) != 1 ||
        EVP_CipherFinal_ex(ctx.get(), bytes + written, &tail) != 1)
        return false;
    return static_cast<size_t>(written + tail) == size;
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
    return hmac_sha256_parts(key, {data});
}

// Part boundaries leave no trace in the tag: {"ab", "c"} and {"a", "bc"} both give the tag of
// "abc". A caller to whom the split matters must put lengths or separators in the data.
std::string hmac_sha256_parts(std::string_view key, std::initializer_list<std::string_view> parts) {
    std::unique_ptr<EVP_MAC, MacFree> mac(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    if (!mac) return {};
    std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx(EVP_MAC_CTX_new(mac.get()));
    if (!ctx) return {};
    if (!init_hmac_sha256(ctx.get(), key)) return {};
    // An empty part adds nothing to the tag and may carry a null pointer, so it is passed over.
    for (std::string_view data : parts)
        if (!data.empty() && EVP_MAC_update(ctx.get(), octets(data), data.size()) != 1) return {};
    std::string out(SHA256_BYTES, '\0');
    size_t length = 0;
    if (EVP_MAC_final(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                      out.size()) != 1 ||
        length != SHA256_BYTES)
        return {};
    return out;
}

// State kept between stream calls. `cipher` may be null when the library gives no context, which
// begin checks; `ok` is true only from a successful begin until a failed library call or finish.
struct Aes256CbcStream::Ctx {
    std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> cipher{EVP_CIPHER_CTX_new()};
    bool encrypt = true;
    bool ok = false;
};

Aes256CbcStream::Aes256CbcStream() : ctx_(std::make_unique<Ctx>()) {}
// Defined here, where Ctx is complete, because unique_ptr must see the whole type to delete it.
Aes256CbcStream::~Aes256CbcStream() = default;

bool Aes256CbcStream::begin(bool encrypt, std::string_view key, std::string_view iv) {
    // Cleared first, so a begin that fails also ends any earlier run, and update and finish refuse
    // until one succeeds. The same cipher context is set up again with the new key and IV.
    ctx_->ok = false;
    ctx_->encrypt = encrypt;
    if (!ctx_->cipher || key.size() != AES256_KEY_BYTES || iv.size() != AES_BLOCK_BYTES)
        return false;
    if (!start_cbc(ctx_->cipher.get(), encrypt, key, iv)) return false;
    ctx_->ok = true;
    return true;
}

long Aes256CbcStream::update(const char* in, size_t size, char* out) {
    // A part that is too large is refused before the library sees it, so the stream stays usable
    // and the caller may send smaller parts. With 20 octets in, 16 come out and 4 wait; 12 more
    // then complete the second block and another 16 come out.
    if (!ctx_->ok || size > static_cast<size_t>(INT_MAX) - AES_BLOCK_BYTES) return -1;
    if (size == 0) return 0;
    int written = 0;
    if (EVP_CipherUpdate(ctx_->cipher.get(), reinterpret_cast<unsigned char*>(out), &written,
                         reinterpret_cast<const unsigned char*>(in), static_cast<int>(size)) != 1) {
        // The chain of blocks is broken after a library failure, so further calls fail until the
        // next begin.
        ctx_->ok = false;
        return -1;
    }
    return written;
}

bool Aes256CbcStream::finish() {
    if (!ctx_->ok) return false;
    unsigned char tail[AES_BLOCK_BYTES];
    int written = 0;
    // Ends the run whatever the outcome, so a second finish returns false. With padding off the
    // final call fails if octets are still waiting, such as the 4 left after an input of 20, and
    // otherwise writes none.
    ctx_->ok = false;
    return EVP_CipherFinal_ex(ctx_->cipher.get(), tail, &written) == 1 && written == 0;
}

struct HmacSha256Stream::Ctx {
    std::unique_ptr<EVP_MAC, MacFree> mac;
    std::unique_ptr<EVP_MAC_CTX, MacCtxFree> ctx;
};

HmacSha256Stream::HmacSha256Stream() : ctx_(std::make_unique<Ctx>()) {}
HmacSha256Stream::~HmacSha256Stream() = default;

bool HmacSha256Stream::begin(std::string_view key) {
    ok_ = false;
    // The algorithm is fetched once and kept for later runs, while the context is made anew by
    // each begin, so nothing of an earlier message or key carries over.
    if (!ctx_->mac) ctx_->mac.reset(EVP_MAC_fetch(nullptr, "HMAC", nullptr));
    if (!ctx_->mac) return false;
    ctx_->ctx.reset(EVP_MAC_CTX_new(ctx_->mac.get()));
    if (!ctx_->ctx) return false;
    ok_ = init_hmac_sha256(ctx_->ctx.get(), key);
    return ok_;
}

bool HmacSha256Stream::update(std::string_view data) {
    // A failed update keeps ok_ false through later updates, so a caller may check only the result
    // of finish.
    if (ok_ && !data.empty()) ok_ = EVP_MAC_update(ctx_->ctx.get(), octets(data), data.size()) == 1;
    return ok_;
}

std::string HmacSha256Stream::finish() {
    if (!ok_) return {};
    // One tag per begin: a second finish without a new begin returns an empty string.
    ok_ = false;
    std::string out(SHA256_BYTES, '\0');
    size_t length = 0;
    if (EVP_MAC_final(ctx_->ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
                      out.size()) != 1 ||
        length != SHA256_BYTES)
        return {};
    return out;
}

// Empty data still hashes to 32 octets, so an empty result can only mean failure.
std::string sha256(std::string_view data) {
    std::string out(SHA256_BYTES, '\0');
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), reinterpret_cast<unsigned char*>(out.data()), &length,
                   EVP_sha256(), nullptr) != 1 ||
        length != SHA256_BYTES)
        return {};
    return out;
}

std::string sha256_hex(std::string_view data) {
    // A failed hash is empty and encodes to an empty text, so the failure shows here as well.
    return hex_encode(sha256(data));
}

std::string hex_encode(std::string_view bytes) {
    static const char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Read as unsigned, so octets above 127 do not turn into negative indexes: 0xAF gives 10 and
    // 15, written "af".
    for (unsigned char c : bytes) {
        out.push_back(DIGITS[c >> 4]);
        out.push_back(DIGITS[c & 15]);
    }
    return out;
}

// Empty text decodes to empty bytes with ok set. A bad digit anywhere drops the octets decoded so
// far.
BytesResult hex_decode(std::string_view text) {
    if (text.size() % 2 != 0) return refuse("odd number of hex digits");
    BytesResult r;
    r.bytes.reserve(text.size() / 2);
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = hex_digit(text[i]);
        int lo = hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0) return refuse("not a hex digit");
        // "4f" gives hi = 4 and lo = 15, so 4 << 4 | 15 = 79.
        r.bytes.push_back(static_cast<char>(hi << 4 | lo));
    }
    r.ok = true;
    return r;
}

bool constant_time_equals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // Differing bits gather in `diff` and are never cleared, so the loop runs to the end wherever
    // the first difference lies. volatile keeps each read and write of it in place, so the loop
    // cannot be cut short once the answer is known.
    volatile unsigned char diff = 0;
    for (size_t i = 0; i < a.size(); ++i) diff = diff | static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace veltmar::platform
