#include <memory>

#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "xunyuan/xunyuan_character_select_dialog.h"
#include "xunyuan/xunyuan_detail_openers.h"
#include "xunyuan/xunyuan_flow.h"
#include "xunyuan/xunyuan_guide_targets.h"
#include "xunyuan/xunyuan_settings_dialog.h"

namespace veltmar::xunyuan {

// The encounter flow of this game host.
struct XunyuanFlowGameFields {
    std::unique_ptr<XunyuanFlow> flow;
};

namespace {

xunyuan::XunyuanFlow* flow_of(shell::GameHost& game) {
    return game.host().features.fields<xunyuan::XunyuanFlowGameFields>().flow.get();
}

}  // namespace

const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "xunyuan";
        f.guide_targets = xunyuan::guide_targets();
        f.opens = {
            // The detail of a person met in an encounter (an opponent, the person of a story)
            // or of a sect member shown from an encounter; {"person": record}.
            {"xunyuan_role_card_detail",
             [](shell::GameHost& game, const Dict& args) {
                 xunyuan::open_xunyuan_role_card_detail(game, args.get_dict("person"));
             }},
            // The encounter settings (the side shortcut's feature id).
            {"settings",
             [](shell::GameHost& game, const Dict&) {
                 if (auto* flow = flow_of(game)) flow->open_xunyuan_settings_dialog();
             }},
            // The rewarded-ad supply of a resource, {"resource": "funds" | "recruit_jade" |
            // "aptitude_jade"}: every short of spirit stones (the shell's `open_funds_short`)
            // and the recruit dialog's reshaping short of 玄晶.
            {shell::FUNDS_SUPPLY_FEATURE,
             [](shell::GameHost& game, const Dict& args) {
                 if (auto* flow = flow_of(game))
                     flow->open_xunyuan_resource_ad_dialog(args.get_string("resource", "funds"));
             }},
            {"recruit_jade_supply",
             [](shell::GameHost& game, const Dict& args) {
                 if (auto* flow = flow_of(game))
                     flow->open_xunyuan_resource_ad_dialog(
                         args.get_string("resource", "recruit_jade"));
             }},
        };
        f.install = [](shell::GameHost& game) {
            xunyuan::XunyuanSettingsDialog::register_layout_type();
            xunyuan::XunyuanCharacterSelectDialog::register_layout_type();
            auto& fields = game.host().features.fields<xunyuan::XunyuanFlowGameFields>();
            fields.flow = std::make_unique<xunyuan::XunyuanFlow>(game);
            game.host().features.provide<battle::XunyuanFlowService>(*fields.flow);
            game.host().features.provide<people::FundsSupply>(*fields.flow);
            game.host().features.provide<shell::EncounterButton>(*fields.flow);
            game.host().features.provide<xunyuan::RosterPickerService>(*fields.flow);
        };
        f.reset_dialog_state = [](shell::GameHost& game) {
            game.host().features.fields<xunyuan::XunyuanGameFields>().opening_xunyuan_detail =
                false;
            if (auto* flow = flow_of(game)) flow->reset_dialog_state();
        };
        f.frame = [](shell::GameHost& game, double delta) {
            if (auto* flow = flow_of(game)) flow->frame(delta);
        };
        return f;
    }();
    return feature;
}

}  // namespace veltmar::xunyuan
