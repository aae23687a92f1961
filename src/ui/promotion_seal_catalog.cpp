/*
 * The seal table is kept in level order, so a level finds its id by position, while a name is
 * found by scanning the same rows for the id.
 */
#include "ui/promotion_seal_catalog.h"

#include <array>

namespace veltmar::ui {

namespace {

struct Seal {
    const char* id;
    const char* name;
};

// Seal needed to enter levels 1..10.
constexpr std::array<Seal, PROMOTION_SEAL_LEVELS> LEVEL_SEALS{{
    {"qi_refining_full", "开宗玉牒"},
    {"foundation_full", "灵脉法契"},
    {"core_formation_full", "山河盟书"},
    {"nascent_soul_full", "玄门金印"},
    {"spirit_transformation_full", "道统玉册"},
    {"void_refining_full", "虚天法契"},
    {"body_integration_full", "镇界玄章"},
    {"mahayana_full", "登仙玉牒"},
    {"tribulation_trial", "渡劫天诏"},
    {"ascension_trial", "飞升仙箓"},
}};

}  // namespace

std::string promotion_seal_for_level(int level) {
    if (level < 1 || level > PROMOTION_SEAL_LEVELS) return std::string();
    // Level 1 reads slot 0 and level 10 slot 9; moving a row changes which level asks for that
    // seal.
    return LEVEL_SEALS[static_cast<size_t>(level - 1)].id;
}

std::string promotion_seal_name(std::string_view seal_id) {
    for (const Seal& seal : LEVEL_SEALS)
        if (seal_id == seal.id) return seal.name;
    return std::string(seal_id);
}

}  // namespace veltmar::ui
