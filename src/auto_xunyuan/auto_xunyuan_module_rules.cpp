/*
 * Binds the encounter rules to the game's Host and describes the feature to the registry.
 * HostAutoXunyuan answers the rules' questions from the Host and its registered services, while
 * AutoXunyuanFields, kept by the Host's feature store, owns that adapter, the scan cursor and the
 * screen callbacks. The module's hooks prepare the saved record on load, and its frame tick drives
 * the rules once the neighbouring services are present.
 */
#include "auto_xunyuan/auto_xunyuan_module.h"

#include "auto_xunyuan/auto_xunyuan_journal_rules.h"
#include "auto_xunyuan/auto_xunyuan_rules.h"
#include "battle/battle_module.h"
#include "registry/feature_module.h"
#include "registry/xunyuan_service.h"
#include "shell/host.h"
#include "shell/host_persistence.h"

namespace veltmar {

namespace auto_xunyuan {

HostAutoXunyuan::HostAutoXunyuan(Host& host) : host_(host) {}
HostAutoXunyuan::~HostAutoXunyuan() = default;

bool HostAutoXunyuan::ready() {
    return host_.features.service<registry::XunyuanService>() &&
           host_.features.service<battle::BattleService>();
}
xunyuan::XunyuanHost& HostAutoXunyuan::rules() {
    return *host_.features.service<xunyuan::XunyuanHost>();
}
// Dereferences the service untested, so ready() has to hold before this is called.
battle::BattleHost& HostAutoXunyuan::battle() {
    return host_.features.service<battle::BattleService>()->battle_host();
}
sect::SectRoster& HostAutoXunyuan::roster() {
    return host_.roster;
}
double HostAutoXunyuan::month_timer() {
    return host_.month_timer;
}
bool HostAutoXunyuan::step_held() {
    if (host_.is_time_paused || host_.user_time_paused || host_.reward_flight_active) return true;
    // A missing battle service counts as no battle waiting, so this test works before ready()
    // does.
    if (auto* b = host_.features.service<battle::BattleService>();
        b && !b->battle_host().pending_xunyuan_battle().empty())
        return true;
    const AutoXunyuanFields& f = auto_xunyuan_fields(host_);
    return f.screen_holds_step && f.screen_holds_step();
}
ScanCursor& HostAutoXunyuan::scan_cursor() {
    return auto_xunyuan_fields(host_).cursor;
}
void HostAutoXunyuan::increment_task_metric(std::string_view metric, int64_t amount) {
    host_.sect_host.increment_task_metric(metric, amount);
}
void HostAutoXunyuan::refresh_after_encounter(const Dict& person) {
    // An empty callback makes this a no-op, which lets the rules run without screens.
    if (auto& f = auto_xunyuan_fields(host_).refresh_after_encounter) f(person);
}
void HostAutoXunyuan::refresh_after_claim() {
    if (auto& f = auto_xunyuan_fields(host_).refresh_after_claim) f();
}
void HostAutoXunyuan::mark_changed() {
    host_.sect_host.mark_autosave_dirty();
}
void HostAutoXunyuan::request_checkpoint() {
    // A request made before autosave_ready is set is dropped, not kept for later.
    if (host_.autosave_ready) shell::request_gameplay_checkpoint(host_);
}

std::string AutoXunyuanFields::personal_description(const Dict& event, std::string_view actor) {
    return journal::personal_description(event, actor);
}
std::string AutoXunyuanFields::compact_personal_text(std::string_view text, int limit) {
    return journal::compact_personal_text(text, limit);
}

AutoXunyuanFields& auto_xunyuan_fields(Host& host) {
    return host.features.fields<AutoXunyuanFields>();
}

HostAutoXunyuan& auto_xunyuan_host(Host& host) {
    AutoXunyuanFields& f = auto_xunyuan_fields(host);
    // The adapter lives in the same Host's fields, so the Host reference it holds is the one it
    // was first made with.
    if (!f.adapter) f.adapter = std::make_unique<HostAutoXunyuan>(host);
    return *f.adapter;
}

const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "auto_xunyuan";
        m.state_keys = {auto_xunyuan::STATE_KEY};
        // Running ensure on an empty Dict yields the default record, so defaults and loaded saves
        // get their shape from one function.
        m.load_defaults = {{auto_xunyuan::STATE_KEY, [](Host&) {
                                Dict holder;
                                return Value(auto_xunyuan::ensure(holder));
                            }}};
        m.install = [](Host& host) {
            auto_xunyuan::auto_xunyuan_host(host);
            // The fields object itself is the service, since AutoXunyuanFields derives from the
            // journal interface.
            host.features.provide<auto_xunyuan::AutoXunyuanJournalService>(
                auto_xunyuan::auto_xunyuan_fields(host));
        };
        // A mark left in an older save would park every later gain for good.
        m.migrate_state = [](Host&, Dict& loaded) { loaded.erase(auto_xunyuan::RESOLVING_KEY); };
        m.ensure_loaded = [](Host& host) { auto_xunyuan::ensure(host.roster.state); };
        // The cursor belongs to the record and month it walked: a load or a new game starts
        // the scan over from the leader.
        m.reset_caches = [](Host& host) { auto_xunyuan::auto_xunyuan_fields(host).cursor.clear(); };
        m.frame_tick = [](Host& host, double delta) {
            auto_xunyuan::HostAutoXunyuan& adapter = auto_xunyuan::auto_xunyuan_host(host);
            // A frame of no time still calls step, with false as its flag.
            if (adapter.ready()) auto_xunyuan::step(adapter, delta > 0);
        };
        return m;
    }();
    return module;
}

}  // namespace auto_xunyuan

}  // namespace veltmar
