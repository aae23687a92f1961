#pragma once

// Same-folder replace for the game's small user files (settings, the ad ledger and its
// diagnostics): a crash mid-write leaves either the old file or the new one, never a mix.

#include <string>
#include <string_view>

namespace veltmar::platform {
class FileSystem;
}

namespace veltmar::shell {

// Writes, flushes and syncs a whole file (owner-only when `secret`); 0 or a code.
int write_synced_file(platform::FileSystem& fs, const std::string& path, std::string_view bytes,
                      bool secret);
// A rename is atomic only within one folder: EINVAL for two folders, the folder's open
// error when it cannot be opened, else the rename's code.
int rename_within_folder(platform::FileSystem& fs, const std::string& staging,
                         const std::string& target);

// Renames `staging` onto `target` and syncs the folder. EINVAL when the two lie in
// different folders, the folder's open error when it cannot be opened, else the code of
// the rename or of the folder sync; 0 on success.
int replace_file(platform::FileSystem& fs, const std::string& staging, const std::string& target);
int replace_file(const std::string& staging, const std::string& target);

// Writes `bytes` to `path` + ".tmp" (synced), then replaces `path` with it; 0 or a code.
int write_user_file(platform::FileSystem& fs, const std::string& path, std::string_view bytes,
                    bool secret = false);

}  // namespace veltmar::shell
