#include "recruit/recruit_dialog.h"
#include "recruit/recruit_guide_targets.h"
#include "recruit/recruit_module.h"
#include "sect/roster_rules.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "ui/dialog_stack.h"

namespace veltmar::recruit {

const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "recruit";
        f.guide_targets = recruit::guide_targets();
        f.opens = {
            // The encounter's recruit choice, its costs already charged:
            // {roll_mode, charged: {resource: amount}}.
            {recruit::RECRUIT_OFFER_FEATURE,
             [](shell::GameHost& game, const Dict& args) {
                 recruit::RecruitOffer offer;
                 offer.roll_mode = args.get_string("roll_mode", offer.roll_mode);
                 offer.charged = args.get_dict("charged");
                 recruit::offer_recruit(game, offer);
             }},
            // The character detail's expel button: {registry_no}.
            {recruit::EXPEL_FEATURE,
             [](shell::GameHost& game, const Dict& args) {
                 Dict person = sect::find_person_by_registry(game.host().roster,
                                                             args.get_int("registry_no", -1));
                 if (!person.empty()) recruit::request_expel_character(game, person);
             }},
        };
        // While the signed card flies to its seat the back request is swallowed: the quit
        // prompt would open under the flying card.
        // An offer the save kept (the game quit or reloaded with the dialog open) comes
        // back on the main screen as soon as nothing else is open.
        f.frame = [](shell::GameHost& game, double) {
            Host& host = game.host();
            if (host.screen_mode != ScreenMode::MAIN || game.dialogs().depth() != 0 ||
                recruit::recruit_fields(host).transition_running ||
                !host.roster.state.get_dict(recruit::RECRUIT_PENDING_OFFER_KEY).has("candidate"))
                return;
            recruit::reopen_pending_recruit_offer(game);
        };
        f.handle_back = [](shell::GameHost& game, bool) {
            return recruit::recruit_fields(game.host()).transition_running;
        };
        return f;
    }();
    return feature;
}

}  // namespace veltmar::recruit
