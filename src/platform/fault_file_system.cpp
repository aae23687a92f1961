/*
 * Puts a check in front of calls to an inner file system, where each checked step is counted,
 * logged and matched against the planned faults; a non-zero code is returned in place of the real
 * result. Writes and copies are split into several checked steps, though the inner file system
 * does them in one call. The replace operations inherited from FileSystem run through these
 * overrides, so their steps can be failed too. exists and is_folder pass straight through,
 * uncounted. The mutex guards the faults, counts and journal, but is not held during inner calls.
 */
#include "platform/fault_file_system.h"

namespace veltmar::platform {

namespace {

bool ends_with(const std::string& text, const std::string& suffix) {
    // The length test comes first, as the unsigned subtraction would wrap for a suffix longer than
    // the text.
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

// These words open the journal's entries, so tests that compare entries depend on their spelling.
const char* file_op_name(FileOp op) {
    switch (op) {
        case FileOp::Read:
            return "read";
        case FileOp::Open:
            return "open";
        case FileOp::Write:
            return "write";
        case FileOp::Flush:
            return "flush";
        case FileOp::Fsync:
            return "fsync";
        case FileOp::Copy:
            return "copy";
        case FileOp::Remove:
            return "remove";
        case FileOp::Rename:
            return "rename";
        case FileOp::SyncFolder:
            return "sync_folder";
        case FileOp::OpenFolder:
            return "open_folder";
        case FileOp::MakeFolder:
            return "make_folder";
        case FileOp::List:
            return "list";
    }
    return "?";
}

void FaultFileSystem::add_fault(FileFault fault) {
    std::lock_guard lock(mutex_);
    faults_.push_back(std::move(fault));
}

void FaultFileSystem::fail(FileOp op, int error, std::string path_suffix) {
    // Skip 0 and times -1: it fails from the first matching call until clear_faults.
    add_fault(FileFault{op, error, std::move(path_suffix), 0, -1});
}

void FaultFileSystem::clear_faults() {
    std::lock_guard lock(mutex_);
    // Counts and journal are kept, so they go on covering the whole life of the object.
    faults_.clear();
}

int FaultFileSystem::calls(FileOp op) const {
    std::lock_guard lock(mutex_);
    // The enum value is the index, so FILE_OP_COUNT must grow with FileOp: List, the last, is 11
    // of 12.
    return calls_[static_cast<size_t>(op)];
}

std::vector<std::string> FaultFileSystem::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

int FaultFileSystem::check(FileOp op, const std::string& path, const std::string& other) {
    std::lock_guard lock(mutex_);
    // Counted and logged before any fault is looked for, so failed calls appear too. A rename
    // reads "rename a.tmp a".
    calls_[static_cast<size_t>(op)]++;
    journal_.push_back(std::string(file_op_name(op)) + " " + path +
                       (other.empty() ? "" : " " + other));
    // The first fault, in the order added, that matches and is due decides. With skip 1 and times
    // 2, the first matching call passes, the next two fail and the fourth passes.
    for (FileFault& f : faults_) {
        if (f.op != op || f.times == 0) continue;
        bool match = f.path_suffix.empty() || ends_with(path, f.path_suffix) ||
                     (!other.empty() && ends_with(other, f.path_suffix));
        if (!match) continue;
        // A fault still skipping uses up one skip and lets later faults have their say on the same
        // call.
        if (f.skip > 0) {
            f.skip--;
            continue;
        }
        // A negative count is left alone and so never runs out.
        if (f.times > 0) f.times--;
        return f.error;
    }
    return 0;
}

ReadResult FaultFileSystem::read_file(const std::string& path, int64_t max_bytes) {
    if (int e = check(FileOp::Read, path)) return ReadResult{{}, e};
    return inner_.read_file(path, max_bytes);
}

int FaultFileSystem::write_file(const std::string& path, std::string_view bytes,
                                const WriteOptions& options) {
    if (int e = check(FileOp::Open, path)) return e;
    if (int e = check(FileOp::Write, path)) {
        // Leaves half the content, rounded down: 4 of 9 bytes. The inner result is ignored, since
        // the planned code is what the caller must see.
        inner_.write_file(path, bytes.substr(0, bytes.size() / 2), options);
        return e;
    }
    // The real write is complete before Flush and Fsync are checked, so a fault in either leaves
    // all the bytes in place. A real failure returns first, and those two steps are then not
    // counted.
    int e = inner_.write_file(path, bytes, options);
    if (e) return e;
    if (int f = check(FileOp::Flush, path)) return f;
    if (options.sync) {
        if (int f = check(FileOp::Fsync, path)) return f;
    }
    return 0;
}

int FaultFileSystem::copy_file(const std::string& from, const std::string& to,
                               const WriteOptions& options) {
    // Only this check sees both paths; the steps after it match the target alone.
    if (int e = check(FileOp::Copy, from, to)) return e;
    if (int e = check(FileOp::Open, to)) return e;
    if (int e = check(FileOp::Write, to)) {
        // The inner copy cannot stop midway, so the half is made by reading the source and writing
        // its first part.
        ReadResult r = inner_.read_file(from);
        inner_.write_file(to, std::string_view(r.bytes).substr(0, r.bytes.size() / 2), options);
        return e;
    }
    int e = inner_.copy_file(from, to, options);
    if (e) return e;
    if (int f = check(FileOp::Flush, to)) return f;
    if (options.sync) {
        if (int f = check(FileOp::Fsync, to)) return f;
    }
    return 0;
}

int FaultFileSystem::remove_file(const std::string& path) {
    if (int e = check(FileOp::Remove, path)) return e;
    return inner_.remove_file(path);
}

int FaultFileSystem::rename_file(const std::string& from, const std::string& to) {
    if (int e = check(FileOp::Rename, from, to)) return e;
    return inner_.rename_file(from, to);
}

int FaultFileSystem::sync_folder(const std::string& folder) {
    if (int e = check(FileOp::SyncFolder, folder)) return e;
    return inner_.sync_folder(folder);
}

int FaultFileSystem::open_folder(const std::string& folder) {
    if (int e = check(FileOp::OpenFolder, folder)) return e;
    return inner_.open_folder(folder);
}

bool FaultFileSystem::exists(const std::string& path) {
    return inner_.exists(path);
}

bool FaultFileSystem::is_folder(const std::string& path) {
    return inner_.is_folder(path);
}

ListResult FaultFileSystem::list_folder(const std::string& folder, ListKind kind) {
    if (int e = check(FileOp::List, folder)) return ListResult{{}, e};
    return inner_.list_folder(folder, kind);
}

int FaultFileSystem::make_folder(const std::string& folder, unsigned mode) {
    if (int e = check(FileOp::MakeFolder, folder)) return e;
    return inner_.make_folder(folder, mode);
}

}  // namespace veltmar::platform
