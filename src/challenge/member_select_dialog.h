#pragma once

// The member selection dialog ("SectBattleMemberDialog", 出战选择) for a host without the
// formation configuration: a 3 x 3 grid of the living roster in pages, four sort tabs, the
// selected count, 一键推荐, 返回宗门 and 开始战斗. Every change closes it and builds it again;
// the selection lives with the caller.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/value.h"

namespace veltmar {
class Control;
}
namespace veltmar::ui {
class DialogStack;
class SettlementHost;
}  // namespace veltmar::ui

namespace veltmar::challenge {

inline constexpr const char* MEMBER_DIALOG_NAME = "SectBattleMemberDialog";
// The tab highlight's slide to the tab pressed.
inline constexpr double TAB_SLIDE_SECONDS = 0.18;

struct MemberSelectHost {
    ui::DialogStack* stack = nullptr;
    // The roster in a sort mode's order (living people only).
    std::function<Array(const std::string& mode)> sorted;
    std::function<int64_t(const Dict&)> power;
    int64_t limit = 17;
    // The selection, page and mode kept between openings.
    std::vector<int64_t>* selected = nullptr;
    int64_t* page = nullptr;
    std::string* mode = nullptr;
    // The tab the highlight slides from at the next build (set by a tab press).
    std::string* previous_mode = nullptr;
    // Builds the cards' role previews; without it a card shows no picture.
    ui::SettlementHost* cards = nullptr;
    std::function<void(const std::string&)> notice;
    // Called with the chosen living people, in selection order, after the dialog closed.
    std::function<void(const Array&)> start;
};

// Opens (or rebuilds) the dialog; null when it could not be made.
Control* open_member_select_dialog(const MemberSelectHost& host, int64_t page,
                                   const std::string& sort_mode, bool preserve_selection);

}  // namespace veltmar::challenge
