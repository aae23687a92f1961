/*
 * Replaces a file by writing a synced staging file beside it, renaming that over the target and
 * syncing the folder. Each step returns 0 or an error code, and the first failure ends the
 * sequence.
 */
#include "shell/atomic_user_file.h"

#include <cerrno>

#include "platform/file_system.h"

namespace veltmar::shell {

int write_synced_file(platform::FileSystem& fs, const std::string& path, std::string_view bytes,
                      bool secret) {
    platform::WriteOptions options;
    options.mode = secret ? platform::MODE_SECRET : platform::MODE_FILE;
    // The bytes must be on disk before the rename, or a crash could leave the new name on
    // incomplete content.
    options.sync = true;
    return fs.write_file(path, bytes, options);
}

int rename_within_folder(platform::FileSystem& fs, const std::string& staging,
                         const std::string& target) {
    if (staging.empty() || target.empty() || !platform::same_folder(staging, target)) return EINVAL;
    // Checked before the rename, so a folder that cannot be opened leaves the target untouched.
    if (int code = fs.open_folder(platform::folder_of(target)); code != 0) return code;
    return fs.rename_file(staging, target);
}

int replace_file(platform::FileSystem& fs, const std::string& staging, const std::string& target) {
    if (int code = rename_within_folder(fs, staging, target); code != 0) return code;
    // Unlike the platform's replace, a failed folder sync fails the write: the save needs it.
    return fs.sync_folder(platform::folder_of(target));
}

int replace_file(const std::string& staging, const std::string& target) {
    return replace_file(platform::real_file_system(), staging, target);
}

int write_user_file(platform::FileSystem& fs, const std::string& path, std::string_view bytes,
                    bool secret) {
    const std::string staging = path + ".tmp";
    if (int code = write_synced_file(fs, staging, bytes, secret); code != 0) {
        fs.remove_file(staging);
        return code;
    }
    // An error here can come from the folder sync, after `path` already holds the new bytes.
    return replace_file(fs, staging, path);
}

}  // namespace veltmar::shell
