#pragma once

// A founded sect on a host whose daily rewards read an injected clock and date, with its
// features open and a real save file in a fresh folder.

#include <memory>

#include "../shell/shell_test_support.h"
#include "daily/daily_reward_rules.h"
#include "items/fangshi_rules.h"
#include "items/xuhai_item_catalog.h"
#include "people/recruit_rules.h"
#include "shell/authenticated_save.h"
#include "shell/host.h"
#include "shell/host_persistence.h"
#include "tasks/feature_unlock_rules.h"

namespace veltmar::daily::testing {

inline constexpr int64_t T0 = 1'790'000'000;  // 2026-09-22
inline constexpr int64_t DAY0 = 20260922;

// The real files without their fsyncs: claims commit a save each, and property runs make
// thousands of them.
class UnsyncedFileSystem : public shell::testing::ForwardingFileSystem {
  public:
    int write_file(const std::string& p, std::string_view b,
                   const platform::WriteOptions& o) override {
        platform::WriteOptions quick = o;
        quick.sync = false;
        return inner_.write_file(p, b, quick);
    }
    int copy_file(const std::string& f, const std::string& t,
                  const platform::WriteOptions& o) override {
        platform::WriteOptions quick = o;
        quick.sync = false;
        return inner_.copy_file(f, t, quick);
    }
    int sync_folder(const std::string&) override { return 0; }
};

inline UnsyncedFileSystem& unsynced_file_system() {
    static UnsyncedFileSystem fs;
    return fs;
}

struct DailyHost {
    Host host;
    shell::testing::TempDir dir;
    int64_t now = T0;
    int64_t today = DAY0;

    explicit DailyHost(int members = 0, uint64_t seed = 7) {
        host.persistence.protected_save =
            std::make_unique<shell::AuthenticatedSave>(unsynced_file_system());
        host.save_path = dir.file("autosave.dat");
        host.seed_generator(seed);
        daily_fields(host).clock = {[this] { return now; }, [this] { return today; }};
        shell::roll_host_leader(host);
        shell::found_sect(host, "青云宗", T0);
        for (int i = 0; i < members; ++i) {
            Dict p = people::generate_recruit_candidate(&host.people_host);
            p.set("registry_no", i + 2);
            p.set("lifespan", 100000);
            host.roster.members.push_back(p);
        }
        state().set("feature_unlock_seen", tasks::all_feature_ids());
        host.screen_mode = ScreenMode::MAIN;
        host.autosave_ready = true;
    }
    Dict& state() { return host.roster.state; }
    void fail_saves() { host.persistence.protected_save.reset(); }
    void mend_saves() {
        host.persistence.protected_save =
            std::make_unique<shell::AuthenticatedSave>(unsynced_file_system());
    }
};

// Fills the treasury until not even a single cell is free.
inline void fill_treasury(Dict& state) {
    const Dict big = items::loot_by_id("loot_red_10"),
               small = items::loot_by_id("loot_small_red_1");
    for (int i = 0; i < 4000 && items::add_xuhai_loot(state, big); ++i) {
    }
    for (int i = 0; i < 4000 && items::add_xuhai_loot(state, small); ++i) {
    }
}

}  // namespace veltmar::daily::testing
