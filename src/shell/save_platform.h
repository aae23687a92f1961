#pragma once

// The few platform services persistence needs, in the shape the save store uses them.
// File calls go through the given FileSystem, so a fault-injecting double sees them all.

#include <string>
#include <string_view>

namespace veltmar::platform {
class FileSystem;
class PluginRegistry;
}  // namespace veltmar::platform

namespace veltmar::shell::save_platform {

// File layer: each returns 0 or the operating system's error code.
int read_file(platform::FileSystem& fs, const std::string& path, int64_t limit, std::string& out);
bool exists(platform::FileSystem& fs, const std::string& path);
// Creates or truncates, writes, flushes and syncs; `secret` creates it owner-only.
int write_file(platform::FileSystem& fs, const std::string& path, std::string_view bytes,
               bool secret);
int remove_file(platform::FileSystem& fs, const std::string& path);
int rename_file(platform::FileSystem& fs, const std::string& staging, const std::string& target);
int sync_folder(platform::FileSystem& fs, const std::string& folder);
// Creates the folder (and its parents) owner-only when it is missing.
int ensure_folder(platform::FileSystem& fs, const std::string& folder);
std::string folder_of(const std::string& path);
// The whole file, or empty when missing, unreadable or larger than the save limit.
std::string read_whole_file(platform::FileSystem& fs, const std::string& path);

// Crypto: raw octets in std::string.
std::string secure_random(size_t n);
std::string hmac_sha256(std::string_view key, std::string_view data);
bool aes256_cbc_encrypt(std::string_view key, std::string_view iv, std::string_view plain,
                        std::string& out);
bool aes256_cbc_decrypt(std::string_view key, std::string_view iv, std::string_view cipher,
                        std::string& out);
std::string hex_to_bytes(std::string_view hex);  // empty when not hexadecimal
std::string bytes_to_hex(std::string_view bytes);

// The store plug-in.
bool plugin_present(platform::PluginRegistry* plugins, const std::string& name);
bool plugin_offers(platform::PluginRegistry* plugins, const std::string& name,
                   const std::string& method);
std::string plugin_local_save_key(platform::PluginRegistry* plugins, bool create);

}  // namespace veltmar::shell::save_platform
