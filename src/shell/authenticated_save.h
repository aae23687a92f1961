#pragma once

// The save store: one encrypted, authenticated save per account with backup and marker
// side files. It never replaces a good save with a bad one: reads fall back to the
// backup, writes go through a staging file, a read-back and a same-folder rename, and
// every staging file and folder is synced before a rename is trusted.
//
// The tag covers the save's name inside the per-user folder ("user://autosave.dat"), not
// where that folder lies on this disk: a copied, moved or symlinked folder still loads,
// while a file copied to another account's name does not. Saves tagged over the absolute
// path (the older form) are still read, and rewritten in the new form on load.
//
// One thread uses a store at a time (the main thread, or the autosave worker while the
// host holds no other call into it).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::platform {
class FileSystem;
struct ReadResult;
class PluginRegistry;
}  // namespace veltmar::platform

namespace veltmar::shell {

inline constexpr std::string_view SAVE_MAGIC = "ORSAVE03";
inline constexpr int64_t SAVE_MAX_BYTES = 33554432;
inline constexpr int64_t SAVE_MAX_PLAINTEXT = SAVE_MAX_BYTES - 128;
inline constexpr int64_t SAVE_MIN_BYTES = 72;
inline constexpr int64_t SAVE_FORMAT_VERSION = 2;
// A record longer than this is encrypted and tagged in parts of it on a worker, beside the
// writer.
inline constexpr size_t SAVE_SEAL_PART_BYTES = 128 * 1024;
// Kept copies of failed main files: P.damaged, then P.damaged.2 .. P.damaged.N.
inline constexpr int MAX_DAMAGED_COPIES = 20;

// Where the master key comes from: a key file beside the save, or the device-bound key
// of the store plug-in (Android).
struct SaveKeySource {
    bool use_plugin = false;
    platform::PluginRegistry* plugins = nullptr;
};

class AuthenticatedSave {
  public:
    explicit AuthenticatedSave(platform::FileSystem& fs, SaveKeySource key_source = {});

    // The per-user folder the save's name is taken within; without one (or for a path
    // outside it) the name is the file's own.
    void set_user_root(std::string root) { user_root_ = std::move(root); }
    // "user://" and the save's path within the per-user folder.
    std::string tag_name(const std::string& path) const;

    // The valid payload, or empty: with `blocked` false there is no save (a new game),
    // with `blocked` true the save cannot be read and `error` says why.
    Dict read_save(const std::string& path);
    bool write_save(const std::string& path, const Dict& payload);
    bool erase_save(const std::string& path);
    // Obtains the key for `path`; true when a 32-byte key is held.
    bool prepare(const std::string& path);

    // The file format; empty on any failure (no key, too large, bad bytes).
    std::string encode(const Dict& payload) const;
    Dict decode(std::string_view bytes) const;
    // True when the file authenticates under the prepared path, in either form.
    bool authentic(std::string_view bytes) const;
    enum class TagForm { NONE, NAME, ABSOLUTE_PATH };
    TagForm tag_form(std::string_view bytes) const;

    // Decrypted bytes to a record: the PKCS#7 padding checked and removed, then the
    // serialised record read; empty when either is malformed.
    static Dict parse_plaintext(std::string plain);
    static Dict parse_padded(std::string_view plain);

    static bool valid_payload(const Dict& payload);
    // True when the plug-in registry offers the store plug-in with `localSaveKey`.
    static bool native_key_method_available(platform::PluginRegistry* plugins);

    platform::FileSystem& file_system() const { return fs_; }

    std::string error;
    bool recovered = false;
    // After a read that fell back to a copy: whether the main file that failed is kept
    // (NONE when there was no main file).
    enum class DamagedMain { NONE, KEPT, LOST };
    DamagedMain damaged_main = DamagedMain::NONE;
    // The name of the n-th kept copy of a failed main file (n = 1 is P.damaged).
    static std::string damaged_name(const std::string& path, int n);
    bool blocked = false;
    int last_io_error = 0;

  private:
    bool fail(std::string message);    // sets error and blocked
    bool report(std::string message);  // sets error only
    bool load_key(const std::string& path, bool sealed);
    // Too short or long, no magic or not whole blocks: no tag can hold.
    bool tag_form_shape_fails(std::string_view bytes) const;
    Dict decrypt_and_parse(std::string_view bytes) const;
    bool keep_damaged_main(const std::string& path, const platform::ReadResult& main);

    // File primitives; each records the operating system's code in `last_io_error`.
    std::string read_file(const std::string& path);
    bool file_exists(const std::string& path);
    bool write_file(const std::string& path, std::string_view bytes, bool secret = false);
    bool remove_file(const std::string& path);
    bool rename_file(const std::string& staging, const std::string& target);
    // A rename made durable: the folder is synced after it.
    bool replace(const std::string& staging, const std::string& target);
    bool sync_folder_of(const std::string& path);
    bool ensure_folder_of(const std::string& path);

    platform::FileSystem& fs_;
    SaveKeySource key_source_;
    std::string key_;
    std::string encryption_key_;
    std::string authentication_key_;
    std::string path_;
    std::string tag_name_;
    std::string user_root_;
};

}  // namespace veltmar::shell
