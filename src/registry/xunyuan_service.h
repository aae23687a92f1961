#pragma once

// What other features ask of the encounter rules. Offered by the `xunyuan` feature
// (`host.features.service<registry::XunyuanService>()`); null when it is absent.

#include <string>
#include <string_view>

#include "core/value.h"

namespace veltmar::registry {

class XunyuanService {
  public:
    virtual ~XunyuanService() = default;
    // Settles a fought encounter duel on the live state: the cost on a win, then the outcome
    // as the catalogue graded it (nothing more for a won route that continues the story).
    virtual Dict finish_battle_choice(Dict person, const Dict& tpl, const Dict& choice,
                                      const Dict& pending_result, bool won) = 0;
    // The same portrait card for the same gender and seed text, for generated people.
    virtual std::string fixed_portrait_card_path(std::string_view gender,
                                                 std::string_view seed) = 0;
    // A complete, normalised record of a person met in an encounter (the source unchanged).
    virtual Dict detail_person(const Dict& source) = 0;
};

}  // namespace veltmar::registry
