/*
 * Builds the record through which the shell reaches the facility pages, once on the first call,
 * and returns that same object afterwards. Its open handlers turn a name and a dictionary of
 * arguments into a dialog call, its notice handlers answer whether a red dot shows, and its
 * preload lists feed the loading screen. The handlers keep no game state: each reads the GameHost
 * it is given at the time of the call, so one shared record is enough.
 */
#include "facilities/facility_guide_targets.h"
#include "facilities/facility_module.h"
#include "facilities/facility_notice_rules.h"
#include "facilities/sect_facility_dialog.h"
#include "facilities/sect_facility_rules.h"
#include "facilities/spirit_product_dialog.h"
#include "items/fangshi_rules.h"
#include "sect/roster_rules.h"
#include "sect/sect_stage_rules.h"
#include "shell/game_feature.h"
#include "shell/game_host.h"
#include "shell/host.h"
#include "shell/loading_task_rules.h"

namespace veltmar::facilities {

namespace {

// The pavilions' pictures read ahead, group by group, as the loading screen names them.
std::vector<shell::Preload> facility_textures() {
    struct Group {
        const char* name;
        std::vector<const char*> files;
    };
    const Group groups[] = {
        {"丹鼎阁",
         {"标题栏", "丹药大框", "丹药全品类64图标_8x8", "丹药展示框", "等待中", "炼制按钮",
          "炼制中", "品阶竖框", "品阶未选中按钮", "品阶选中按钮", "器物展示框", "锁"}},
        {"洞天世界",
         {"洞天1-4", "洞天5-8", "洞天等级框", "洞天图标", "洞天图标选中", "洞天信息栏", "角色加号",
          "角色锁号", "界晶图集", "灵砂图集", "药材图集", "锁"}}};
    std::vector<shell::Preload> out;
    // The label comes from the group alone, so all twelve 丹鼎阁 files carry 丹鼎阁图像. The path takes
    // both group and file, which is why 锁 can stand in both groups as two separate entries.
    for (const Group& g : groups)
        for (const char* file : g.files)
            out.push_back(
                {std::string(g.name) + "图像", shell::loading_texture_path(g.name, file)});
    return out;
}

}  // namespace

const shell::GameFeature& game_feature() {
    static const shell::GameFeature feature = [] {
        shell::GameFeature f;
        f.name = "facilities";
        f.guide_targets = facilities::guide_targets();
        // The sect home's buildings, the construction shortcut, and any facility page by
        // name (`page`, with `tier` for the alchemy grade).
        auto page = [](const char* name) {
            // Captures the bare pointer, not a copy of the text. The handler outlives this
            // function, so pass only string literals or other text that lasts as long as the
            // program.
            return [name](shell::GameHost& game, const Dict&) {
                facilities::open_sect_facility(game, name);
            };
        };
        f.opens = {
            {"CaveWorld", page("caves")},
            {"ForgePavilion", page("refine")},
            {"AlchemyPavilion", page("alchemy")},
            {"sect_facility",
             [](shell::GameHost& game, const Dict& args) {
                 // With no arguments this opens the caves page at tier 1.
                 facilities::open_sect_facility(game, args.get_string("page", "caves"),
                                                static_cast<int>(args.get_int("tier", 1)));
             }},
            // The treasury's pill detail: the pill by its instance, one or all.
            {"pill_consumer",
             [](shell::GameHost& game, const Dict& args) {
                 // An item handed in by the caller wins: the loop below then skips every entry and
                 // the inventory is not searched.
                 Dict item = args.get_dict("item");
                 // By instance, else the first pill of a kind and grade.
                 const std::string wanted = items::instance_id_text(args.get("instance_id"));
                 for (const Value& v : game.host().roster.state.get_array("inventory_items")) {
                     // The first match stays, because once item is filled each later entry is
                     // passed over. Entries that are not dictionaries are skipped before as_dict
                     // is called on them.
                     if (!item.empty() || !v.is_dict()) continue;
                     const Dict e = v.as_dict();
                     // A given instance decides alone, and pill_kind and tier are then ignored. If
                     // no entry has that instance, the search does not fall back to kind and
                     // grade.
                     if (!wanted.empty() ? items::instance_id_text(e.get("instance_id")) == wanted
                                         : facilities::is_pill_entry(
                                               e, static_cast<int>(args.get_int("pill_kind")),
                                               static_cast<int>(args.get_int("tier", 1))))
                         item = e;
                 }
                 // With no matching pill the request ends here and no dialog opens.
                 if (item.empty()) return;
                 facilities::choose_pill_consumer(game, item, args.get_bool("maximum"));
             }},
            {"SpiritProduct", [](shell::GameHost& game,
                                 const Dict&) { facilities::open_spirit_product_overview(game); }},
            {facilities::WAREHOUSE_FEATURE,
             [](shell::GameHost& game, const Dict&) { facilities::open_warehouse_dialog(game); }},
            {"construction", [](shell::GameHost& game, const Dict& args) {
                 facilities::open_facility_dialog(game, args.get_string("hall", "掌门峰"));
             }}};
        // The red dots of the three buildings' name plates in the sect home, read on a
        // preview copy so that looking changes nothing.
        auto flag = [](const char* building) {
            return [building](shell::GameHost& game) {
                Host& host = game.host();
                // The flags of all buildings are worked out on each call and one is read, so the
                // captured name must match a key of that dictionary exactly.
                return facilities::facility_notice_flags(host.roster.state,
                                                         sect::get_roster(host.roster),
                                                         facilities::facility_now(host))
                    .get_bool(building);
            };
        };
        // On the main screen the sect tab lights for any of them, a spirit product upgrade
        // or a sect upgrade.
        auto sect_tab = [](shell::GameHost& game) {
            Host& host = game.host();
            if (sect::can_upgrade_sect(host.sect_host)) return true;
            if (facilities::has_spirit_product_upgrade_available(game)) return true;
            // Worked out last, so an available sect or spirit product upgrade answers without it.
            const Dict flags = facilities::facility_notice_flags(
                host.roster.state, sect::get_roster(host.roster), facilities::facility_now(host));
            // Goes through whatever keys the dictionary holds instead of naming the buildings, so
            // a flag added there lights the tab with no change here.
            for (const auto& [building, on] : flags)
                if (on.truthy()) return true;
            return false;
        };
        // The building's name appears twice in a row, in the plate's path and as the flag's key; a
        // rename has to reach both.
        f.notices = {{"Buildings/CaveWorld/NamePlate", flag("CaveWorld")},
                     {"Buildings/ForgePavilion/NamePlate", flag("ForgePavilion")},
                     {"Buildings/AlchemyPavilion/NamePlate", flag("AlchemyPavilion")},
                     {"Buildings/SpiritProduct/NamePlate",
                      [](shell::GameHost& game) {
                          return facilities::has_spirit_product_upgrade_available(game);
                      }},
                     {"BottomTabs/SectButton", sect_tab}};
        f.preload_scenes = {{"宗门建设页面", "scenes/facility_dialog"}};
        f.preload_textures = facility_textures();
        return f;
    }();
    return feature;
}

}  // namespace veltmar::facilities
