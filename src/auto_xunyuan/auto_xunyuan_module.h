#pragma once

// The automatic encounters as the host sees them: the rules' host over the game's Host, the
// transient scan cursor, and the screen's answers the game side fills in (whether a dialog
// or the manual encounter's animation holds the step, the refreshes after an encounter and
// a claim). Registered by the `FEATURE(auto_xunyuan)` line of the host's list.

#include <functional>
#include <memory>

#include "auto_xunyuan/auto_xunyuan_host.h"
#include "auto_xunyuan/auto_xunyuan_journal_service.h"

namespace veltmar::shell {
class Host;
}

namespace veltmar {
using shell::Host;
}

namespace veltmar::auto_xunyuan {

class HostAutoXunyuan : public AutoXunyuanHost {
  public:
    explicit HostAutoXunyuan(Host& host);
    ~HostAutoXunyuan() override;
    // Both neighbours are registered (the encounter rules and the battle rules).
    bool ready();
    xunyuan::XunyuanHost& rules() override;
    battle::BattleHost& battle() override;
    sect::SectRoster& roster() override;
    double month_timer() override;
    bool step_held() override;
    ScanCursor& scan_cursor() override;
    void increment_task_metric(std::string_view metric, int64_t amount) override;
    void refresh_after_encounter(const Dict& person) override;
    void refresh_after_claim() override;
    void mark_changed() override;
    void request_checkpoint() override;
    Host& host() { return host_; }

  private:
    Host& host_;
};

struct AutoXunyuanFields : AutoXunyuanJournalService {
    std::unique_ptr<HostAutoXunyuan> adapter;
    ScanCursor cursor;
    // Filled by the game side; empty without screens.
    std::function<bool()> screen_holds_step;
    std::function<void(const Dict&)> refresh_after_encounter;
    std::function<void()> refresh_after_claim;

    std::string personal_description(const Dict& event, std::string_view actor) override;
    std::string compact_personal_text(std::string_view text, int limit) override;
};

AutoXunyuanFields& auto_xunyuan_fields(Host& host);
// The rules' host of the game (made on first use).
HostAutoXunyuan& auto_xunyuan_host(Host& host);

}  // namespace veltmar::auto_xunyuan
