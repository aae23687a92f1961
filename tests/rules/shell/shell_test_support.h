/*
 * Lets the shell tests work on real files in a scratch folder and put file system doubles between
 * the code and the disk. The free helpers reach files directly, past platform::FileSystem, so a
 * test can check or replace bytes without going through the code it tests. A double derives from
 * the forwarding class and overrides the calls it wants to change, while the rest go on to the
 * inner file system.
 */
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/value.h"
#include "platform/file_system.h"

namespace veltmar::shell::testing {

// A fresh folder per test, removed afterwards.
class TempDir {
  public:
    // mkdtemp writes the name it made over the six X characters, which is why it gets the string's
    // own buffer. If it fails, path_ stays empty and the destructor removes nothing.
    TempDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "veltmar-shell-XXXXXX").string();
        char* made = mkdtemp(tmpl.data());
        path_ = made ? made : "";
    }
    ~TempDir() {
        // With an error code a failed removal is reported here and ignored, where the other
        // overload would throw out of a destructor.
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
inline std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void spit(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

inline bool exists(const std::string& path) {
    return std::filesystem::exists(path);
}

// 0 stands for a failed stat. The mask drops the file type, so a regular file's 0100600 comes back
// as 0600.
inline unsigned mode_of(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// Passes every call to another file system; doubles override the calls they change.
class ForwardingFileSystem : public platform::FileSystem {
  public:
    // The inner file system is kept by reference, so it must outlive this one.
    explicit ForwardingFileSystem(platform::FileSystem& inner = platform::real_file_system())
        : inner_(inner) {}

    platform::ReadResult read_file(const std::string& p, int64_t max) override {
        return inner_.read_file(p, max);
    }
    int write_file(const std::string& p, std::string_view b,
                   const platform::WriteOptions& o) override {
        return inner_.write_file(p, b, o);
    }
    int copy_file(const std::string& f, const std::string& t,
                  const platform::WriteOptions& o) override {
        return inner_.copy_file(f, t, o);
    }
    int remove_file(const std::string& p) override { return inner_.remove_file(p); }
    int rename_file(const std::string& f, const std::string& t) override {
        return inner_.rename_file(f, t);
    }
    int sync_folder(const std::string& f) override { return inner_.sync_folder(f); }
    int open_folder(const std::string& f) override { return inner_.open_folder(f); }
    bool exists(const std::string& p) override { return inner_.exists(p); }
    bool is_folder(const std::string& p) override { return inner_.is_folder(p); }
    platform::ListResult list_folder(const std::string& f, platform::ListKind k) override {
        return inner_.list_folder(f, k);
    }
    int make_folder(const std::string& f, unsigned m) override { return inner_.make_folder(f, m); }

  protected:
    platform::FileSystem& inner_;
};

inline Dict make_payload(int64_t funds, int64_t version = 2) {
    return Dict{
        {"version", version},
        {"state", Value(Dict{{"funds", funds}, {"reputation", 3}, {"sect_name", "青云宗"}})},
        {"leader", Value(Dict{{"registry_no", 1}, {"name", "林远"}})}};
}

}  // namespace veltmar::shell::testing
