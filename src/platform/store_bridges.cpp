#include "platform/store_bridges.h"

#include "core/record_io.h"
#include "platform/crypto.h"

namespace veltmar::platform {

SimulationAnswers read_simulation_answers(FileSystem& fs, const std::string& path) {
    SimulationAnswers a;
    ReadResult read = fs.read_file(path, 65536);
    // A file that can't be read gives the defaults silently; one that reads but isn't a JSON
    // record also prints a message.
    if (!read.ok()) return a;
    RecordResult parsed = parse_json(read.bytes);
    if (!parsed.ok || !parsed.value.is_dict()) {
        fprintf(stderr, "[platform] %s is not a JSON record; the default answers hold\n",
                path.c_str());
        return a;
    }
    Dict d = parsed.value.as_dict();
    // The current value is passed as the fallback for each key, so a file needs to name only the
    // answers it changes.
    a.ready_kind = d.get_string("ready", a.ready_kind);
    Dict login = d.get_dict("login");
    a.login_code = static_cast<int>(login.get_int("code", a.login_code));
    a.login_account = login.get_string("account", a.login_account);
    a.restore_known = d.get_bool("restore_known", a.restore_known);
    a.ad = d.get_string("ad", a.ad);
    a.ad_sdk_error = d.get_string("ad_sdk_error", a.ad_sdk_error);
    a.forum_code = static_cast<int>(d.get_int("forum_code", a.forum_code));
    return a;
}

SimulatedTapTap::SimulatedTapTap(SimulationAnswers a, FileSystem& fs, std::string key_path)
    : answers(std::move(a)), fs_(fs), key_path_(std::move(key_path)) {
    // Captured by value in the methods below, since this local ends with the constructor while
    // they live on in the plug-in's map.
    auto note = [this](const char* name) { calls.emplace_back(name); };
    add_method("hasClientConfiguration", [note](const Array&) -> Value {
        note("hasClientConfiguration");
        return true;
    });
    add_method("initialize", [this, note](const Array&) -> Value {
        note("initialize");
        emit_signal("sdk_event", Array{answers.ready_kind, 0, "", ""});
        return {};
    });
    add_method("login", [this, note](const Array&) -> Value {
        note("login");
        // A login makes later restores succeed. With the defaults, restoreSession first raises
        // "login_required"; after login it raises "compliance" with code 500.
        answers.restore_known = true;
        emit_signal("sdk_event",
                    Array{"compliance", answers.login_code, "", answers.login_account});
        return {};
    });
    add_method("restoreSession", [this, note](const Array&) -> Value {
        note("restoreSession");
        if (answers.restore_known)
            emit_signal("sdk_event",
                        Array{"compliance", answers.login_code, "", answers.login_account});
        else
            emit_signal("sdk_event", Array{"login_required", 0, "请登录 TapTap 账号", ""});
        return {};
    });
    // This operation and trackEvent keep their arguments in fields of their own and leave no entry
    // in `calls`.
    add_method("setAnalyticsUser", [this](const Array& args) -> Value {
        analytics_user = args.get_string(0);
        return {};
    });
    add_method("trackEvent", [this](const Array& args) -> Value {
        events_sent.emplace_back(args.get_string(0), args.get_string(1));
        return {};
    });
    add_method("openForum", [this, note](const Array& args) -> Value {
        note("openForum");
        emit_signal("forum_open_result", Array{args.get_string(0), answers.forum_code, ""});
        return {};
    });
    // The device-bound save key: 32 secure random bytes kept owner-only, as the phone's
    // key store would; made only when asked to create one.
    add_method("localSaveKey", [this](const Array& args) -> Value {
        ReadResult read = fs_.read_file(key_path_, 256);
        // A stored key counts only as 64 characters of valid hex, which is 32 bytes. The hex text
        // itself is returned, the same form a newly made key has.
        if (read.ok() && read.bytes.size() == 64 && hex_decode(read.bytes).ok) return read.bytes;
        if (!args.get(0).as_bool()) return "";
        std::string key = secure_random_bytes(32);
        if (key.size() != 32) return "";
        std::string hex = hex_encode(key);
        WriteOptions secret;
        secret.mode = MODE_SECRET;
        // The key is handed out only once it is stored; otherwise data saved under it could not be
        // opened in the next run.
        if (fs_.write_file(key_path_, hex, secret) != 0) return "";
        return hex;
    });
}

SimulatedAdBridge::SimulatedAdBridge(SimulationAnswers a, bool taku) : answers(std::move(a)) {
    add_method("requestReward", [this](const Array& args) -> Value {
        int64_t id = args.get_int(0);
        requested.push_back(id);
        // Read at each request, so changing `answers.ad` affects the next request without
        // registering the bridge again.
        const std::string& mode = answers.ad;
        // The request is recorded but no signal follows, which leaves the asker to its own time
        // limit.
        if (mode == "timeout") return {};
        if (mode == "load_failed") {
            // The diagnostic is queued before the failure event, so a handler of "load_failed" can
            // already know the SDK error.
            if (!answers.ad_sdk_error.empty())
                emit_signal("ad_diagnostic", Array{id, "error", "sdk=" + answers.ad_sdk_error});
            emit_signal("ad_event", Array{id, "load_failed", false});
            return {};
        }
        // Every mode that gets this far shows the ad first, then ends it once. "no_reward" closes
        // with false; "complete", or a mode not recognised here, closes with true.
        emit_signal("ad_event", Array{id, "showing", false});
        if (mode == "cancelled")
            emit_signal("ad_event", Array{id, "cancelled", false});
        else
            emit_signal("ad_event", Array{id, "closed", mode != "no_reward"});
        return {};
    });
    // Only notes the id; no "cancelled" event is raised in reply.
    add_method("cancelReward", [this](const Array& args) -> Value {
        cancelled.push_back(args.get_int(0));
        return {};
    });
    add_method("getAdBuildVersion",
               [taku](const Array&) -> Value { return taku ? "taku-sim-1" : "dirichlet-sim-1"; });
}

void register_simulated_bridges(PluginRegistry& plugins, FileSystem& fs,
                                const std::string& user_folder, bool taku) {
    // The file is read once, here, and each bridge receives its own copy of the answers, so a
    // login that changes the store's copy leaves the ad bridge's alone. `fs` is kept by reference
    // in the store simulation and must outlive it.
    SimulationAnswers answers =
        read_simulation_answers(fs, join_path(user_folder, SIMULATION_FILE));
    plugins.register_singleton(std::string(TAPTAP_BRIDGE),
                               std::make_shared<SimulatedTapTap>(
                                   answers, fs, join_path(user_folder, "device_save_key.hex")));
    plugins.register_singleton(std::string(taku ? TAKU_BRIDGE : DIRICHLET_BRIDGE),
                               std::make_shared<SimulatedAdBridge>(answers, taku));
}

}  // namespace veltmar::platform
