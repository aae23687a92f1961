#include "shell/authenticated_save.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iostream>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/record_io.h"
#include "platform/crypto.h"
#include "platform/file_system.h"
#include "platform/plugin_registry.h"
#include "shell/atomic_user_file.h"
#include "shell/text_catalog.h"

namespace veltmar::shell {

namespace {

// Key derivation labels: world word, save format segment, purpose.
constexpr std::string_view ENCRYPTION_LABEL = "orlen/save-orsave03/encryption";
constexpr std::string_view AUTHENTICATION_LABEL = "orlen/save-orsave03/authentication";
constexpr char MARKER_BYTE = 3;

constexpr const char* K01 = "本地存档密钥服务不可用。原存档已保留。[K01]";
constexpr const char* K02 = "请使用包含存档保护组件的完整安装包。[K02]";
constexpr const char* K03 = "存档密钥缺失或不可读取。请保留应用数据，联系开发者协助恢复。[K03]";
constexpr const char* R01 = "无法记录存档保护状态，原文件已保留。[R01]";
constexpr const char* R02 = "旧存档备份失败，原存档已保留。[R02]";
constexpr const char* R03 = "旧存档升级失败，原存档已保留。[R03] ";
constexpr const char* R04 =
    "存档与备份均未通过完整性验证，或版本不兼容。已停止写入并保留原文件，请联系开发者恢复。[R04]";
constexpr const char* S01 = "存档数据或版本未通过校验，原存档已保留。[S01]";
constexpr const char* S02 = "存档编码失败或容量超限，原存档已保留。[S02]";
constexpr const char* D01 = "删档路径无效。[D01]";

std::string s_message(const char* text, const char* code, int io) {
    return std::string(text) + "[" + code + ":" + std::to_string(io) + "]";
}

// One text for every cause of a failed staging write; the code tells them apart.
std::string s03_message(int io) {
    return s_message("无法写入存档，请检查可用存储空间。", "S03", io);
}

const char* const RESOURCE_COUNTERS[] = {
    "funds",      "recruit_jade", "aptitude_jade",         "formation_stone",
    "reputation", "sect_power",   "market_free_refreshes", "market_bonus_refreshes"};

bool starts_with_magic(std::string_view bytes) {
    return bytes.size() >= SAVE_MAGIC.size() && bytes.substr(0, SAVE_MAGIC.size()) == SAVE_MAGIC;
}

uint32_t read_u32_le(std::string_view b) {
    return static_cast<uint32_t>(static_cast<unsigned char>(b[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(b[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(b[3])) << 24;
}

// Feeds the tag the sealed ranges of the file in order, on a thread of its own.
class Tagger {
  public:
    explicit Tagger(platform::HmacSha256Stream& mac) : mac_(mac) {}
    ~Tagger() { stop(); }
    Tagger(const Tagger&) = delete;
    Tagger& operator=(const Tagger&) = delete;

    bool start() {
        try {
            thread_ = std::thread([this] { run(); });
            return true;
        } catch (...) {
            return false;
        }
    }
    void feed(const char* bytes, size_t size) {
        {
            std::lock_guard lock(mutex_);
            ranges_.emplace_back(bytes, size);
        }
        changed_.notify_one();
    }
    // Waits for the ranges fed so far; true when the tag took every one.
    bool stop() {
        if (thread_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stopping_ = true;
            }
            changed_.notify_one();
            thread_.join();
        }
        return !failed_;
    }

  private:
    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return !ranges_.empty() || stopping_; });
            if (ranges_.empty()) return;
            const std::string_view range = ranges_.front();
            ranges_.pop_front();
            lock.unlock();
            if (!failed_ && !mac_.update(range)) failed_ = true;
            lock.lock();
        }
    }

    platform::HmacSha256Stream& mac_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::string_view> ranges_;
    bool stopping_ = false;
    std::thread thread_;
    bool failed_ = false;  // the tagging thread's; read once it is joined
};

// Encrypts and tags the record's octets as the writer hands them over. A record of one part
// is sealed on the calling thread; a larger one on a worker started with the second part,
// which hands each sealed range to a tagging thread, so the writer, the cipher and the tag
// run beside each other. The file is the same either way.
class SealingSink : public CborSink {
  public:
    static constexpr size_t PART = SAVE_SEAL_PART_BYTES;
    static constexpr size_t MAX_PARTS = 8;  // buffers in flight; the writer waits beyond

    SealingSink(std::string& out, platform::Aes256CbcStream& cipher,
                platform::HmacSha256Stream& mac)
        : out_(out), cipher_(cipher), mac_(mac) {}
    ~SealingSink() override { stop(); }
    SealingSink(const SealingSink&) = delete;
    SealingSink& operator=(const SealingSink&) = delete;

    std::span<char> next(std::string_view filled, size_t) override {
        if (current_) hand_over(std::move(current_), filled.size());
        current_ = take_buffer();
        return {current_.get(), PART};
    }

    // The padding goes after the last octets: PKCS#7, one to sixteen bytes of their count.
    void finish(std::string_view filled) override {
        size_t n = filled.size();
        plain_ += n;
        const size_t pad = 16 - plain_ % 16;
        plain_ -= n;  // counted again as the part is handed over
        if (PART - n < pad) {
            hand_over(std::move(current_), n);
            current_ = take_buffer();
            n = 0;
        }
        std::memset(current_.get() + n, static_cast<int>(pad), pad);
        hand_over(std::move(current_), n + pad, pad);
        finished_ = true;
    }

    // Waits for the worker; true when every part was written and sealed.
    bool close() {
        stop();
        return finished_ && !failed_;
    }
    size_t plain_bytes() const { return plain_; }

  private:
    struct Part {
        std::unique_ptr<char[]> bytes;
        size_t size = 0;
        size_t room_end = 0;  // the file's size when the part was handed to the worker
    };

    std::unique_ptr<char[]> take_buffer() {
        std::unique_lock lock(mutex_);
        if (spare_.empty() && made_ >= MAX_PARTS && worker_.joinable())
            changed_.wait(lock, [&] { return !spare_.empty(); });
        if (!spare_.empty()) {
            std::unique_ptr<char[]> b = std::move(spare_.back());
            spare_.pop_back();
            return b;
        }
        ++made_;
        return std::make_unique_for_overwrite<char[]>(PART);
    }

    void hand_over(std::unique_ptr<char[]> bytes, size_t size, size_t padding = 0) {
        plain_ += size - padding;
        Part part{std::move(bytes), size};
        if (!worker_.joinable() && !inline_) {
            if (!seen_first_) {
                // The first part is held back: a record of one part needs no worker.
                seen_first_ = true;
                first_ = std::move(part);
                if (padding == 0) return;
                seal(first_);
                return;
            }
            start_worker();
        }
        if (inline_) {
            seal(part);
            spare_.push_back(std::move(part.bytes));
            return;
        }
        part.room_end = make_room(part.size);
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(part));
        }
        changed_.notify_all();
    }

    // The file grows here, on the writer's thread, ahead of the worker: the new pages are
    // taken and cleared while the worker seals, not in its way. The worker writes only below
    // the size set before it was handed the part, so the two never touch one byte.
    size_t make_room(size_t plain) {
        planned_ += plain;
        const size_t size = std::min(planned_ + 16, out_.capacity());
        if (size > out_.size()) out_.resize(size);
        return out_.size();
    }

    void start_worker() {
        try {
            // A file is never longer than SAVE_MAX_BYTES: the room is reserved once (as
            // address space; the pages are taken as the file grows), so the sealed part
            // is never copied.
            out_.reserve(static_cast<size_t>(SAVE_MAX_BYTES) + PART + 64);
            file_ = out_.data();
            sealed_ = planned_ = out_.size();
            first_.room_end = make_room(first_.size);
            {
                std::lock_guard lock(mutex_);
                queue_.push_back(std::move(first_));
            }
            tagging_ = tagger_.start();
            worker_ = std::thread([this] { run(); });
        } catch (...) {
            // No thread: seal here, in order.
            if (tagging_) tagger_.stop();
            tagging_ = false;
            if (file_) out_.resize(sealed_);
            file_ = nullptr;
            inline_ = true;
            Part held = queue_.empty() ? std::move(first_) : std::move(queue_.front());
            queue_.clear();
            seal(held);
        }
    }

    void run() {
        std::unique_lock lock(mutex_);
        while (true) {
            changed_.wait(lock, [&] { return !queue_.empty() || stopping_; });
            if (queue_.empty()) return;
            Part part = std::move(queue_.front());
            queue_.pop_front();
            lock.unlock();
            seal(part);
            lock.lock();
            spare_.push_back(std::move(part.bytes));
            changed_.notify_all();
        }
    }

    // Encrypted onto the end of the file and fed to the tag. On the worker the file's room
    // was made by the writer (`make_room`); on the calling thread it grows here.
    void seal(Part& part) {
        if (failed_ || part.size == 0) return;
        if (file_) {
            if (sealed_ + part.size + 16 > part.room_end) {  // beyond the reserved room
                failed_ = true;
                return;
            }
            const long written = cipher_.update(part.bytes.get(), part.size, file_ + sealed_);
            if (written < 0) {
                failed_ = true;
                return;
            }
            const auto n = static_cast<size_t>(written);
            if (tagging_)
                tagger_.feed(file_ + sealed_, n);
            else if (!mac_.update(std::string_view(file_ + sealed_, n)))
                failed_ = true;
            sealed_ += n;
            return;
        }
        const size_t at = out_.size();
        out_.resize(at + part.size + 16);
        const long written = cipher_.update(part.bytes.get(), part.size, out_.data() + at);
        if (written < 0) {
            failed_ = true;
            out_.resize(at);
            return;
        }
        out_.resize(at + static_cast<size_t>(written));
        if (!mac_.update(std::string_view(out_).substr(at))) failed_ = true;
    }

    void stop() {
        if (worker_.joinable()) {
            {
                std::lock_guard lock(mutex_);
                stopping_ = true;
            }
            changed_.notify_all();
            worker_.join();
        }
        if (tagging_ && !tagger_.stop()) failed_ = true;
        tagging_ = false;
        if (file_) {
            out_.resize(sealed_);  // the room made ahead and not sealed into
            file_ = nullptr;
        }
    }

    std::string& out_;
    platform::Aes256CbcStream& cipher_;
    platform::HmacSha256Stream& mac_;
    std::unique_ptr<char[]> current_;
    Part first_;
    char* file_ = nullptr;  // the file's bytes while a worker seals into them
    size_t sealed_ = 0;     // the file's bytes sealed so far (a worker's)
    size_t planned_ = 0;    // the file's bytes once every part handed over is sealed
    bool seen_first_ = false;
    bool inline_ = false;
    bool finished_ = false;
    size_t plain_ = 0;
    size_t made_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Part> queue_;
    std::vector<std::unique_ptr<char[]>> spare_;
    bool stopping_ = false;
    Tagger tagger_{mac_};
    bool tagging_ = false;  // set before the worker starts
    std::thread worker_;
    // Set by whichever thread seals; read after the worker is joined.
    bool failed_ = false;
};

// Files from this size on have their tag checked on a worker while the calling thread
// decrypts and reads them.
constexpr size_t PARALLEL_CHECK_FROM = 512 * 1024;

}  // namespace

AuthenticatedSave::AuthenticatedSave(platform::FileSystem& fs, SaveKeySource key_source)
    : fs_(fs), key_source_(key_source) {}

bool AuthenticatedSave::fail(std::string message) {
    error = std::move(message);
    blocked = true;
    return false;
}

bool AuthenticatedSave::report(std::string message) {
    error = std::move(message);
    return false;
}

bool AuthenticatedSave::valid_payload(const Dict& payload) {
    if (payload.empty()) return false;
    const Value* version = payload.find("version");
    if (version && !version->is_number()) return false;
    if (payload.get_int("version", 0) > SAVE_FORMAT_VERSION) return false;
    if (version && version->is_float() && version->as_float() > SAVE_FORMAT_VERSION) return false;
    const Value* state = payload.find("state");
    if (!state || !state->is_dict()) return false;
    const Value* leader = payload.find("leader");
    if (!leader || !leader->is_dict() || leader->as_dict().empty()) return false;
    Dict s = state->as_dict();
    for (const char* key : RESOURCE_COUNTERS) {
        const Value* counter = s.find(key);
        if (!counter) continue;
        if (!counter->is_int()) return false;
        if (std::string_view(key) != "reputation" && counter->as_int() < 0) return false;
    }
    return true;
}

bool AuthenticatedSave::native_key_method_available(platform::PluginRegistry* plugins) {
    return plugins && plugins->get_singleton("TapTapBridge") &&
           plugins->has_method("TapTapBridge", "localSaveKey");
}

bool AuthenticatedSave::load_key(const std::string& path, bool sealed) {
    if (key_source_.use_plugin) {
        if (!key_source_.plugins || !key_source_.plugins->has_singleton("TapTapBridge"))
            return fail(K01);
        if (!native_key_method_available(key_source_.plugins)) return fail(K02);
        Value hex = key_source_.plugins->call("TapTapBridge", "localSaveKey", Array{!sealed});
        platform::BytesResult bytes = platform::hex_decode(hex.as_string());
        key_ = bytes.ok ? std::move(bytes.bytes) : std::string();
        return true;
    }
    const std::string key_path = path + ".key";
    if (file_exists(key_path)) {
        key_ = read_file(key_path);
        // A key file that is no key while no save exists guards nothing: a fresh key loses
        // nothing, where refusing would keep the game from ever saving.
        if (key_.size() == 32 || sealed) return true;
        key_.clear();
    }
    if (sealed) return true;  // a sealed save never gets a fresh key
    std::string fresh = platform::secure_random_bytes(32);
    const std::string staging = key_path + ".tmp";
    // The key is a secret: owner-only folder and files, synced before it is trusted.
    if (fresh.size() != 32) return true;
    last_io_error = 0;
    if (ensure_folder_of(path) && write_file(staging, fresh, true) && replace(staging, key_path)) {
        // Trusted only once it reads back: a save under a key the disk does not hold could
        // never be read again.
        if (read_file(key_path) == fresh) {
            key_ = fresh;
            return true;
        }
        if (last_io_error == 0) last_io_error = EIO;
    }
    // No key file and none can be made: the key is dropped, which the caller reports as
    // a key that cannot be read (the system's code stays in last_io_error).
    key_.clear();
    return true;
}

std::string AuthenticatedSave::tag_name(const std::string& path) const {
    std::string root = user_root_;
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (!root.empty() && path.size() > root.size() + 1 && path.compare(0, root.size(), root) == 0 &&
        path[root.size()] == '/')
        return "user://" + path.substr(root.size() + 1);
    const size_t slash = path.rfind('/');
    return "user://" + (slash == std::string::npos ? path : path.substr(slash + 1));
}

bool AuthenticatedSave::prepare(const std::string& path) {
    if (path_ == path && key_.size() == 32) return true;
    path_ = path;
    tag_name_ = tag_name(path);
    key_.clear();
    encryption_key_.clear();
    authentication_key_.clear();
    blocked = false;
    error.clear();
    recovered = false;
    damaged_main = DamagedMain::NONE;

    bool any_save = false;
    bool magic = false;
    for (const std::string& candidate : {path, path + ".bak", path + ".tmp"}) {
        if (!file_exists(candidate)) continue;
        any_save = true;
        if (starts_with_magic(read_file(candidate))) magic = true;
    }
    // A marker with no save beside it protects nothing (a first save or an erase that
    // stopped half-way); counting it would lock the game out for good.
    const bool sealed = magic || (any_save && file_exists(path + ".sealed"));

    if (!load_key(path, sealed)) return false;
    if (key_.size() != 32) {
        key_.clear();
        return fail(K03);
    }
    encryption_key_ = platform::hmac_sha256(key_, ENCRYPTION_LABEL);
    authentication_key_ = platform::hmac_sha256(key_, AUTHENTICATION_LABEL);
    if (encryption_key_.size() != 32 || authentication_key_.size() != 32) {
        key_.clear();
        return fail(K03);
    }
    return true;
}

std::string AuthenticatedSave::encode(const Dict& payload) const {
    if (key_.size() != 32) return {};
    const std::string iv = platform::secure_random_bytes(16);
    if (iv.size() != 16) return {};
    // Magic and IV, then the record's octets encrypted as they are written (padded at the
    // end), the tag fed the save's name and the file as it grows.
    std::string out;
    out.append(SAVE_MAGIC);
    out.append(iv);
    platform::Aes256CbcStream cipher;
    platform::HmacSha256Stream mac;
    if (!cipher.begin(true, encryption_key_, iv) || !mac.begin(authentication_key_) ||
        !mac.update(tag_name_) || !mac.update(out))
        return {};
    SealingSink sink(out, cipher, mac);
    const bool written = write_cbor(Value(payload), sink);
    const bool sealed = sink.close();
    if (!written || !sealed) return {};
    const size_t plain = sink.plain_bytes();
    if (plain == 0 || static_cast<int64_t>(plain) > SAVE_MAX_PLAINTEXT) return {};
    if (!cipher.finish()) return {};
    std::string tag = mac.finish();
    if (tag.size() != 32) return {};
    out.append(tag);
    return out;
}

AuthenticatedSave::TagForm AuthenticatedSave::tag_form(std::string_view bytes) const {
    if (tag_form_shape_fails(bytes)) return TagForm::NONE;
    std::string_view body = bytes.substr(0, bytes.size() - 32);
    std::string_view tag = bytes.substr(bytes.size() - 32);
    auto signed_by = [&](const std::string& name) {
        const std::string expected = platform::hmac_sha256_parts(authentication_key_, {name, body});
        return expected.size() == 32 && platform::constant_time_equals(expected, tag);
    };
    if (signed_by(tag_name_)) return TagForm::NAME;
    if (signed_by(path_)) return TagForm::ABSOLUTE_PATH;
    return TagForm::NONE;
}

bool AuthenticatedSave::authentic(std::string_view bytes) const {
    return tag_form(bytes) != TagForm::NONE;
}

Dict AuthenticatedSave::decode(std::string_view bytes) const {
    if (bytes.size() < PARALLEL_CHECK_FROM) {
        if (!authentic(bytes)) return {};
        return decrypt_and_parse(bytes);
    }
    // The tag is checked on a worker while this thread decrypts and reads; the record is
    // handed out only once the tag holds, so a forged file gives what it always did.
    if (tag_form_shape_fails(bytes)) return {};
    TagForm form = TagForm::NONE;
    std::thread checker;
    try {
        checker = std::thread([&] { form = tag_form(bytes); });
    } catch (...) {
        if (!authentic(bytes)) return {};
        return decrypt_and_parse(bytes);
    }
    struct Join {
        std::thread& t;
        ~Join() {
            if (t.joinable()) t.join();
        }
    } join{checker};
    Dict record = decrypt_and_parse(bytes);
    checker.join();
    if (form == TagForm::NONE) return {};
    return record;
}

bool AuthenticatedSave::tag_form_shape_fails(std::string_view bytes) const {
    if (key_.size() != 32) return true;
    const int64_t size = static_cast<int64_t>(bytes.size());
    if (size < SAVE_MIN_BYTES || size > SAVE_MAX_BYTES) return true;
    return !starts_with_magic(bytes) || (size - 56) % 16 != 0;
}

Dict AuthenticatedSave::decrypt_and_parse(std::string_view bytes) const {
    std::string_view iv = bytes.substr(8, 16);
    std::string_view cipher = bytes.substr(24, bytes.size() - 56);
    // Decrypted straight into a buffer of its own, its pages first touched by the threads
    // decrypting into them.
    auto plain = std::make_unique_for_overwrite<char[]>(cipher.size() + 1);
    if (!platform::aes256_cbc_decrypt_to(encryption_key_, iv, cipher, plain.get())) return {};
    return parse_padded(std::string_view(plain.get(), cipher.size()));
}

Dict AuthenticatedSave::parse_plaintext(std::string plain) {
    return parse_padded(plain);
}

Dict AuthenticatedSave::parse_padded(std::string_view plain) {
    if (plain.empty()) return {};
    const size_t pad = static_cast<unsigned char>(plain.back());
    if (pad < 1 || pad > 16 || pad > plain.size()) return {};
    for (size_t i = plain.size() - pad; i < plain.size(); ++i)
        if (static_cast<unsigned char>(plain[i]) != pad) return {};
    plain.remove_suffix(pad);
    RecordResult r = decode_cbor(plain);
    if (!r.ok || !r.value.is_dict()) return {};
    return r.value.as_dict();
}

std::string AuthenticatedSave::damaged_name(const std::string& path, int n) {
    return n <= 1 ? path + ".damaged" : path + ".damaged." + std::to_string(n);
}

bool AuthenticatedSave::keep_damaged_main(const std::string& path,
                                          const platform::ReadResult& main) {
    // A main file that was read is copied (and the copy checked); one that could not be
    // read (no permission, an I/O error, too large, a folder, a pipe) is moved aside, since
    // the next save would otherwise replace it unseen. Earlier incidents keep their names.
    int free_slot = 0;
    for (int n = 1; n <= MAX_DAMAGED_COPIES; ++n) {
        const std::string name = damaged_name(path, n);
        if (!file_exists(name)) {
            if (free_slot == 0) free_slot = n;
            continue;
        }
        if (main.ok() && read_file(name) == main.bytes) return true;  // kept already
    }
    if (free_slot == 0) return false;
    const std::string target = damaged_name(path, free_slot);
    if (main.ok()) {
        // A failed keepsake must not stand in for the file it copies.
        if (write_file(target, main.bytes) && read_file(target) == main.bytes) return true;
        remove_file(target);
        return false;
    }
    return replace(path, target);
}

Dict AuthenticatedSave::read_save(const std::string& path) {
    if (!prepare(path)) return {};
    bool encrypted_seen = file_exists(path + ".sealed");
    bool any_candidate = false;
    damaged_main = DamagedMain::NONE;
    platform::ReadResult main_read;
    main_read.error = ENOENT;
    const std::string& main_bytes = main_read.bytes;
    const std::string candidates[] = {path, path + ".bak", path + ".tmp"};
    for (const std::string& candidate : candidates) {
        const bool exists = file_exists(candidate);
        if (!exists) continue;
        any_candidate = true;
        platform::ReadResult read = fs_.read_file(candidate, SAVE_MAX_BYTES);
        // One failed read of the main file may be a passing fault: it is read once more
        // before the start falls back to the backup (a save behind) and moves it aside.
        if (candidate == path && !read.ok()) read = fs_.read_file(candidate, SAVE_MAX_BYTES);
        if (candidate == path) main_read = read;
        const std::string& bytes = read.bytes;
        if (starts_with_magic(bytes)) encrypted_seen = true;
        Dict payload = decode(bytes);
        if (!valid_payload(payload)) continue;
        recovered = candidate != path;
        if (recovered && file_exists(path))
            damaged_main =
                keep_damaged_main(path, main_read) ? DamagedMain::KEPT : DamagedMain::LOST;
        if (!file_exists(path + ".sealed") &&
            !write_file(path + ".sealed", std::string(1, MARKER_BYTE))) {
            fail(R01);
            return {};
        }
        if (tag_form(bytes) == TagForm::ABSOLUTE_PATH) {
            // Tagged over where the folder lay: rewritten under its name, so the save keeps
            // loading once the folder moves. The old file still loads if this fails.
            const bool was_recovered = recovered;
            if (!write_save(path, payload))
                std::cerr << "Save kept in its older form; rewrite failed: " << error << "\n";
            error.clear();
            last_io_error = 0;
            recovered = was_recovered;
        }
        return payload;
    }
    // Markers alone protect nothing: no save file means a new game.
    if (!any_candidate) return {};

    if (!encrypted_seen && main_bytes.size() >= 4 &&
        read_u32_le(main_bytes) == main_bytes.size() - 4) {
        RecordResult legacy = decode_cbor(std::string_view(main_bytes).substr(4));
        if (legacy.ok && legacy.value.is_dict() && valid_payload(legacy.value.as_dict())) {
            Dict record = legacy.value.as_dict();
            if (!file_exists(path + ".legacy")) {
                Dict keep{{"legacy_bytes", Value(platform::hex_encode(main_bytes))}};
                std::string wrapped = encode(keep);
                if (wrapped.empty() || !write_file(path + ".legacy", wrapped)) {
                    fail(R02);
                    return {};
                }
            }
            if (!write_save(path, record)) {
                fail(R03 + error);
                return {};
            }
            return record;
        }
    }
    fail(R04);
    return {};
}

bool AuthenticatedSave::write_save(const std::string& path, const Dict& payload) {
    if (blocked) return false;
    if (!prepare(path)) return false;
    error.clear();
    last_io_error = 0;
    if (!valid_payload(payload)) return report(S01);
    const std::string encoded = encode(payload);
    if (encoded.empty()) return report(S02);

    const std::string writing = path + ".writing";
    if (!write_file(writing, encoded)) return report(s03_message(last_io_error));
    if (platform::ReadResult back = fs_.read_file(writing, SAVE_MAX_BYTES);
        back.bytes != encoded || !back.ok()) {
        last_io_error = back.ok() ? EIO : back.error;
        return report(s03_message(last_io_error));
    }

    std::string backup;
    bool has_previous = false;
    bool keep_backup = false;
    std::string previous = read_file(path);
    if (authentic(previous)) {
        backup = std::move(previous);
        has_previous = true;
    } else {
        std::string bak = read_file(path + ".bak");
        if (authentic(bak)) {
            backup = std::move(bak);
            has_previous = true;
        } else {
            backup = encoded;
            // A backup this store cannot verify may still be the last good save (the key
            // read wrong this once): it stays, and the new file alone is written.
            keep_backup = file_exists(path + ".bak");
            // Saves are there but none verifies: if the key file no longer reads as the key
            // held, the held one is wrong, and writing under it would bury the saves.
            if (!key_source_.use_plugin && (keep_backup || !previous.empty())) {
                const std::string disk_key = read_file(path + ".key");
                if (disk_key.size() == 32 && disk_key != key_) {
                    path_.clear();  // the next write prepares afresh
                    key_.clear();
                    return report(authored_text("save.key_changed"));
                }
            }
        }
    }
    last_io_error = 0;

    const std::string bak_tmp = path + ".bak.tmp";
    if (!keep_backup && !write_file(bak_tmp, backup))
        return report(s_message("无法写入存档备份，原存档已保留。", "S04", last_io_error));
    if (has_previous && !replace(bak_tmp, path + ".bak"))
        return report(s_message("无法更新存档备份，原存档已保留。", "S05", last_io_error));

    bool created_marker = false;
    if (!file_exists(path + ".sealed")) {
        if (!write_file(path + ".sealed", std::string(1, MARKER_BYTE)))
            return report(s_message("无法写入存档保护标记，原存档已保留。", "S06", last_io_error));
        created_marker = true;
    }

    if (!rename_file(writing, path)) {
        const int code = last_io_error;
        if (created_marker) remove_file(path + ".sealed");
        last_io_error = code;
        return report(s_message("无法替换存档文件，原存档已保留。", "S07", last_io_error));
    }
    // The main file holds the new payload from here on, so the write has succeeded: a
    // failed folder sync only means the rename may not yet survive a power cut. The next
    // save syncs again.
    if (!sync_folder_of(path))
        std::cerr << "Save committed; folder sync after the final rename failed [S10:"
                  << last_io_error << "].\n";
    // What the main file holds is what the write reports: when it does not read back as
    // written, the previous save (kept as the backup) is what a start will find.
    if (has_previous) {
        platform::ReadResult back = fs_.read_file(path, SAVE_MAX_BYTES);
        // Unreadable after the rename: the new save may well be in place, and the previous
        // one is the backup; a start takes whichever of them verifies first.
        if (!back.ok()) {
            last_io_error = back.error;
            return report(
                s_message("新存档可能已写入，但无法读回核对；下次启动会载入最新的有效存档。", "S07",
                          last_io_error));
        }
        if (back.bytes != encoded) {
            last_io_error = EIO;
            return report(s_message("无法替换存档文件，原存档已保留。", "S07", last_io_error));
        }
    }

    if (!has_previous && !keep_backup && !replace(bak_tmp, path + ".bak"))
        std::cerr << "Save committed; initial backup promotion deferred [S08:" << last_io_error
                  << "].\n";
    if (file_exists(path + ".tmp")) remove_file(path + ".tmp");
    return true;
}

bool AuthenticatedSave::erase_save(const std::string& path) {
    error.clear();
    last_io_error = 0;
    if (path.empty()) return report(D01);
    if (!write_file(path + ".reset", std::string(1, MARKER_BYTE)) || !sync_folder_of(path))
        return report(s_message("无法写入重开标记。", "D02", last_io_error));
    static const char* const SUFFIXES[] = {
        ".tmp",       ".writing",       ".bak.tmp",          ".bak", ".legacy", ".damaged",
        ".pre-cloud", ".pre-cloud.tmp", ".cloud-upload.tmp", "",     ".sealed"};
    std::vector<std::string> suffixes;
    for (const char* suffix : SUFFIXES) {
        suffixes.emplace_back(suffix);
        if (suffixes.back() == ".damaged")
            for (int n = 2; n <= MAX_DAMAGED_COPIES; ++n) suffixes.push_back(damaged_name("", n));
    }
    for (const std::string& suffix : suffixes) {
        const std::string file = path + suffix;
        if (!file_exists(file)) continue;
        if (!remove_file(file)) {
            std::string name = suffix.empty() ? std::string("main") : suffix.substr(1);
            return report("无法移除存档文件，请保留此错误码联系开发者。[D03:" + name + ":" +
                          std::to_string(last_io_error) + "]");
        }
    }
    if (!sync_folder_of(path))
        return report("无法移除存档文件，请保留此错误码联系开发者。[D03:folder:" +
                      std::to_string(last_io_error) + "]");
    blocked = false;
    error.clear();
    recovered = false;
    damaged_main = DamagedMain::NONE;
    return true;
}

}  // namespace veltmar::shell

namespace veltmar::shell {

std::string AuthenticatedSave::read_file(const std::string& path) {
    platform::ReadResult r = fs_.read_file(path, SAVE_MAX_BYTES);
    return r.error == 0 ? std::move(r.bytes) : std::string();
}

bool AuthenticatedSave::file_exists(const std::string& path) {
    return fs_.exists(path);
}

bool AuthenticatedSave::write_file(const std::string& path, std::string_view bytes, bool secret) {
    last_io_error = write_synced_file(fs_, path, bytes, secret);
    return last_io_error == 0;
}

bool AuthenticatedSave::remove_file(const std::string& path) {
    last_io_error = fs_.remove_file(path);
    return last_io_error == 0;
}

bool AuthenticatedSave::rename_file(const std::string& staging, const std::string& target) {
    last_io_error = rename_within_folder(fs_, staging, target);
    return last_io_error == 0;
}

bool AuthenticatedSave::sync_folder_of(const std::string& path) {
    last_io_error = fs_.sync_folder(platform::folder_of(path));
    return last_io_error == 0;
}

bool AuthenticatedSave::replace(const std::string& staging, const std::string& target) {
    return rename_file(staging, target) && sync_folder_of(target);
}

bool AuthenticatedSave::ensure_folder_of(const std::string& path) {
    const std::string folder = platform::folder_of(path);
    last_io_error =
        fs_.is_folder(folder) ? 0 : fs_.make_folder(folder, platform::MODE_PRIVATE_FOLDER);
    return last_io_error == 0;
}

}  // namespace veltmar::shell
