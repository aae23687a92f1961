#pragma once

// Cryptography over libcrypto. Bytes are std::string of raw octets throughout, as the
// record serialisation uses. Safe from any thread.

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace veltmar::platform {

inline constexpr size_t AES_BLOCK_BYTES = 16;
inline constexpr size_t AES256_KEY_BYTES = 32;
inline constexpr size_t SHA256_BYTES = 32;

struct BytesResult {
    bool ok = false;
    std::string bytes;
    std::string reason;  // empty on success
};

// `count` bytes from the operating system's secure generator; empty when it fails.
std::string secure_random_bytes(size_t count);

// AES-256-CBC with the cipher's own padding off: the caller pads. The key must be 32
// bytes, the IV 16 and the input a whole number of 16-byte blocks (none is fine).
BytesResult aes256_cbc_encrypt(std::string_view key, std::string_view iv,
                               std::string_view plaintext);
BytesResult aes256_cbc_decrypt(std::string_view key, std::string_view iv,
                               std::string_view ciphertext);

// Into `out` (room for the ciphertext's size): no output string made and cleared first.
bool aes256_cbc_decrypt_to(std::string_view key, std::string_view iv, std::string_view ciphertext,
                           char* out);

// In place over `data` (its size whole blocks): the save's buffer is never copied.
bool aes256_cbc_encrypt_in_place(std::string_view key, std::string_view iv, char* data,
                                 size_t size);

// 32 bytes; empty only when the library fails.
std::string hmac_sha256(std::string_view key, std::string_view data);
// The tag of the parts' concatenation, fed part by part.
std::string hmac_sha256_parts(std::string_view key, std::initializer_list<std::string_view> parts);
std::string sha256(std::string_view data);

// AES-256-CBC, padding off, over octets that arrive in parts of any length: a part's
// trailing partial block waits for the next. One thread at a time.
class Aes256CbcStream {
  public:
    Aes256CbcStream();
    ~Aes256CbcStream();
    Aes256CbcStream(const Aes256CbcStream&) = delete;
    Aes256CbcStream& operator=(const Aes256CbcStream&) = delete;
    // False on a bad key or IV (32 and 16 bytes) or a library failure.
    bool begin(bool encrypt, std::string_view key, std::string_view iv);
    // Writes up to `size` + 15 octets to `out` (which may be `in`); -1 on failure.
    long update(const char* in, size_t size, char* out);
    // True when no partial block is left over.
    bool finish();

  private:
    struct Ctx;
    std::unique_ptr<Ctx> ctx_;
};

// HMAC-SHA256 fed in parts, for data made or read a piece at a time. One thread at a time.
class HmacSha256Stream {
  public:
    HmacSha256Stream();
    ~HmacSha256Stream();
    HmacSha256Stream(const HmacSha256Stream&) = delete;
    HmacSha256Stream& operator=(const HmacSha256Stream&) = delete;
    bool begin(std::string_view key);
    bool update(std::string_view data);
    // 32 bytes; empty when any step failed.
    std::string finish();

  private:
    struct Ctx;
    std::unique_ptr<Ctx> ctx_;
    bool ok_ = false;
};
// 64 lowercase hexadecimal digits.
std::string sha256_hex(std::string_view data);

// Lowercase hexadecimal digits, two per byte.
std::string hex_encode(std::string_view bytes);
// Either case; fails on an odd length or any other character.
BytesResult hex_decode(std::string_view text);

// Equal content, compared without an early exit. Lengths are not secret: texts of
// different lengths are unequal at once.
bool constant_time_equals(std::string_view a, std::string_view b);

}  // namespace veltmar::platform
