#pragma once

// The roster picker for other features: a grid of the sect's living people ordered by battle
// power, a tap reporting the registry number. The picker never closes itself: the opener
// closes it (`close_roster_picker`) on a pick it accepts or on the close button. Offered by
// the `xunyuan` feature; null when it is absent.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace veltmar {
class Control;
}

namespace veltmar::xunyuan {

struct RosterPickerRequest {
    // The picker's node name (a play script or test finds its cards under it).
    std::string name = "XunyuanCharacterSelectDialog";
    // The title shown; empty keeps the layout's.
    std::string title;
    // Only people of this realm index; -1 for all.
    int64_t realm_filter = -1;
    // Registry numbers, as texts, left out.
    std::vector<std::string> excluded;
    // Held in the notice slot (closing what is there), or on a dialog level of its own.
    bool notice_slot = true;
    std::function<void(int64_t registry_no)> picked;
    std::function<void()> closed;
    // A wandering squad's seat: cards show the contribution at `yunyou_tier`, and the picker
    // offers 取消选择 / 全部取消 (`cleared` with true for all seats).
    bool yunyou_mode = false;
    int64_t yunyou_tier = 0;
    std::function<void(bool all)> cleared;
};

class RosterPickerService {
  public:
    virtual ~RosterPickerService() = default;
    // The picker shown, or null when its layout cannot be loaded.
    virtual Control* open_roster_picker(RosterPickerRequest request) = 0;
    virtual void close_roster_picker(Control* picker) = 0;
};

}  // namespace veltmar::xunyuan
