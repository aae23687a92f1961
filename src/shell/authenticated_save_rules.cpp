#include "shell/authenticated_save.h"

#include <cerrno>
#include <iostream>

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
    const int code = last_io_error != 0 ? last_io_error : EIO;
    last_io_error = code;
    // No key file and none can be made: the folder itself is the trouble, not a lost key.
    return fail(authored_text("save.folder_unusable") + platform::folder_of(path) +
                " [K04:" + std::to_string(code) + "]");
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
    // One buffer: magic and IV, the record written after them, padded and encrypted in
    // place, then the tag over the save's name and that buffer fed as two parts.
    constexpr size_t HEAD = SAVE_MAGIC.size() + 16;
    std::string out;
    out.append(SAVE_MAGIC);
    out.append(iv);
    if (!append_cbor(Value(payload), out, 16 + 32)) return {};
    const size_t plain = out.size() - HEAD;
    if (plain == 0 || static_cast<int64_t>(plain) > SAVE_MAX_PLAINTEXT) return {};
    const size_t pad = 16 - plain % 16;
    out.append(pad, static_cast<char>(pad));
    if (!platform::aes256_cbc_encrypt_in_place(encryption_key_, iv, out.data() + HEAD,
                                               out.size() - HEAD))
        return {};
    std::string tag = platform::hmac_sha256_parts(authentication_key_, {tag_name_, out});
    if (tag.size() != 32) return {};
    out.append(tag);
    return out;
}

AuthenticatedSave::TagForm AuthenticatedSave::tag_form(std::string_view bytes) const {
    if (key_.size() != 32) return TagForm::NONE;
    const int64_t size = static_cast<int64_t>(bytes.size());
    if (size < SAVE_MIN_BYTES || size > SAVE_MAX_BYTES) return TagForm::NONE;
    if (!starts_with_magic(bytes) || (size - 56) % 16 != 0) return TagForm::NONE;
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
    if (!authentic(bytes)) return {};
    std::string_view iv = bytes.substr(8, 16);
    std::string_view cipher = bytes.substr(24, bytes.size() - 56);
    platform::BytesResult plain = platform::aes256_cbc_decrypt(encryption_key_, iv, cipher);
    if (!plain.ok) return {};
    return parse_plaintext(std::move(plain.bytes));
}

Dict AuthenticatedSave::parse_plaintext(std::string plain) {
    if (plain.empty()) return {};
    const size_t pad = static_cast<unsigned char>(plain.back());
    if (pad < 1 || pad > 16 || pad > plain.size()) return {};
    for (size_t i = plain.size() - pad; i < plain.size(); ++i)
        if (static_cast<unsigned char>(plain[i]) != pad) return {};
    plain.resize(plain.size() - pad);
    RecordResult r = decode_cbor(plain);
    if (!r.ok || !r.value.is_dict()) return {};
    return r.value.as_dict();
}

Dict AuthenticatedSave::read_save(const std::string& path) {
    if (!prepare(path)) return {};
    bool encrypted_seen = file_exists(path + ".sealed");
    bool any_candidate = false;
    std::string main_bytes;
    const std::string candidates[] = {path, path + ".bak", path + ".tmp"};
    for (const std::string& candidate : candidates) {
        const bool exists = file_exists(candidate);
        if (!exists) continue;
        any_candidate = true;
        std::string bytes = read_file(candidate);
        if (candidate == path) main_bytes = bytes;
        if (starts_with_magic(bytes)) encrypted_seen = true;
        Dict payload = decode(bytes);
        if (!valid_payload(payload)) continue;
        recovered = candidate != path;
        if (recovered && file_exists(path) && !file_exists(path + ".damaged"))
            write_file(path + ".damaged", main_bytes);  // a keepsake; failure is harmless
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
    if (!write_file(writing, encoded))
        return report(s_message("无法写入存档，请检查可用存储空间。", "S03", last_io_error));
    if (read_file(writing) != encoded) {
        if (last_io_error == 0) last_io_error = EIO;
        return report(s_message("无法写入存档，请检查可用存储空间。", "S03", last_io_error));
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
    if (has_previous && read_file(path) != encoded) {
        last_io_error = EIO;
        return report(s_message("无法替换存档文件，原存档已保留。", "S07", last_io_error));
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
    for (const char* suffix : SUFFIXES) {
        const std::string file = path + suffix;
        if (!file_exists(file)) continue;
        if (!remove_file(file)) {
            std::string name = *suffix ? std::string(suffix + 1) : std::string("main");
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
