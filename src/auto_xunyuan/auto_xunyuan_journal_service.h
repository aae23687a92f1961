#pragma once

// What other features ask of the automatic encounters' journal: the one-line account of an
// entry from the person's side and the shortening any experience text is fitted with.
// Offered by the `auto_xunyuan` feature
// (`host.features.service<auto_xunyuan::AutoXunyuanJournalService>()`); null when absent.

#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::auto_xunyuan {

class AutoXunyuanJournalService {
  public:
    virtual ~AutoXunyuanJournalService() = default;
    // At most 46 characters, told with `actor` (the person's current name).
    virtual std::string personal_description(const Dict& event, std::string_view actor) = 0;
    // The text within `limit` characters: stock phrases shortened, then rebuilt or cut.
    virtual std::string compact_personal_text(std::string_view text, int limit) = 0;
};

}  // namespace veltmar::auto_xunyuan
