#include "shell/atomic_user_file.h"

#include "platform/file_system.h"
#include "shell/save_platform.h"

namespace veltmar::shell {

int replace_file(platform::FileSystem& fs, const std::string& staging, const std::string& target) {
    if (int code = save_platform::rename_file(fs, staging, target); code != 0) return code;
    return save_platform::sync_folder(fs, save_platform::folder_of(target));
}

int replace_file(const std::string& staging, const std::string& target) {
    return replace_file(platform::real_file_system(), staging, target);
}

int write_user_file(platform::FileSystem& fs, const std::string& path, std::string_view bytes,
                    bool secret) {
    const std::string staging = path + ".tmp";
    if (int code = save_platform::write_file(fs, staging, bytes, secret); code != 0) {
        fs.remove_file(staging);
        return code;
    }
    return replace_file(fs, staging, path);
}

}  // namespace veltmar::shell
