/*
 * Passes the save store's file, crypto and plug-in requests on to the platform layer and reshapes
 * the answers: result structs become an error code or a flag plus an output string. It keeps no
 * state of its own. The file calls go through the file system the caller gives, and the plug-in
 * calls accept a null registry.
 */
#include "shell/save_platform.h"

#include <cerrno>

#include "platform/crypto.h"
#include "platform/file_system.h"
#include "platform/plugin_registry.h"

namespace veltmar::shell::save_platform {

// The output is replaced whatever the outcome, so the returned code must be checked before the
// bytes are used.
int read_file(platform::FileSystem& fs, const std::string& path, int64_t limit, std::string& out) {
    platform::ReadResult r = fs.read_file(path, limit);
    out = std::move(r.bytes);
    return r.error;
}

bool exists(platform::FileSystem& fs, const std::string& path) {
    return fs.exists(path);
}

int write_file(platform::FileSystem& fs, const std::string& path, std::string_view bytes,
               bool secret) {
    platform::WriteOptions options;
    options.mode = secret ? platform::MODE_SECRET : platform::MODE_FILE;
    // Asks for the data to be synced as part of the write, before a caller goes on to rename the
    // file.
    options.sync = true;
    return fs.write_file(path, bytes, options);
}

int remove_file(platform::FileSystem& fs, const std::string& path) {
    return fs.remove_file(path);
}

int rename_file(platform::FileSystem& fs, const std::string& staging, const std::string& target) {
    // A rename is atomic only within one folder.
    if (staging.empty() || target.empty() || !platform::same_folder(staging, target)) return EINVAL;
    // A target folder that cannot be opened returns its error here, before the rename is tried, so
    // the staging file keeps its name.
    if (int code = fs.open_folder(platform::folder_of(target)); code != 0) return code;
    return fs.rename_file(staging, target);
}

int sync_folder(platform::FileSystem& fs, const std::string& folder) {
    return fs.sync_folder(folder);
}

int ensure_folder(platform::FileSystem& fs, const std::string& folder) {
    // A folder that already exists is accepted as it is; the private mode applies only to one made
    // here.
    if (fs.is_folder(folder)) return 0;
    return fs.make_folder(folder, platform::MODE_PRIVATE_FOLDER);
}

std::string folder_of(const std::string& path) {
    return platform::folder_of(path);
}

std::string read_whole_file(platform::FileSystem& fs, const std::string& path) {
    platform::ReadResult r = fs.read_file(path, platform::DEFAULT_READ_LIMIT);
    // An empty file and a failed read look the same to the caller; read_file tells them apart.
    return r.ok() ? std::move(r.bytes) : std::string();
}

std::string secure_random(size_t n) {
    return platform::secure_random_bytes(n);
}

std::string hmac_sha256(std::string_view key, std::string_view data) {
    return platform::hmac_sha256(key, data);
}

bool aes256_cbc_encrypt(std::string_view key, std::string_view iv, std::string_view plain,
                        std::string& out) {
    platform::BytesResult r = platform::aes256_cbc_encrypt(key, iv, plain);
    // Assigned on failure too, so any earlier content is lost and only the returned flag tells
    // whether the output counts.
    out = std::move(r.bytes);
    return r.ok;
}

bool aes256_cbc_decrypt(std::string_view key, std::string_view iv, std::string_view cipher,
                        std::string& out) {
    platform::BytesResult r = platform::aes256_cbc_decrypt(key, iv, cipher);
    out = std::move(r.bytes);
    return r.ok;
}

std::string hex_to_bytes(std::string_view hex) {
    platform::BytesResult r = platform::hex_decode(hex);
    // Empty input also gives an empty result, so a caller cannot tell it from a failed decoding.
    return r.ok ? std::move(r.bytes) : std::string();
}

std::string bytes_to_hex(std::string_view bytes) {
    return platform::hex_encode(bytes);
}

}  // namespace veltmar::shell::save_platform

namespace veltmar::shell::save_platform {

bool plugin_present(platform::PluginRegistry* plugins, const std::string& name) {
    return plugins && plugins->has_singleton(name);
}

bool plugin_offers(platform::PluginRegistry* plugins, const std::string& name,
                   const std::string& method) {
    // The tests run left to right, so the registry is asked for the method only once the plug-in
    // itself is found.
    return plugins && plugins->get_singleton(name) && plugins->has_method(name, method);
}

std::string plugin_local_save_key(platform::PluginRegistry* plugins, bool create) {
    // With no registry the key is an empty string, which a caller has to treat as having no key.
    if (!plugins) return {};
    Value key = plugins->call("TapTapBridge", "localSaveKey", Array{create});
    return key.as_string();
}

}  // namespace veltmar::shell::save_platform
