#pragma once

// The player's two relic actions, started from a relic's item detail: collect (收藏), which
// hands the copies in, plays the flight and opens 藏珍录 on the relic, and sell (出售), after
// a confirmation that checks again that nothing moved. Both change the game only through a
// committed deep copy of the state. Offered to the treasury as its RelicCollectionService.

#include <string>

#include "core/value.h"
#include "treasury/relic_collection_service.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::yunyou {

inline constexpr const char* BLOCK_LOCKED = "藏珍录尚未开放，请继续修行";
inline constexpr const char* BLOCK_BUSY = "正在收藏，请稍候";
inline constexpr const char* BLOCK_BATTLE = "请结束当前战斗后再收藏";
inline constexpr const char* BLOCK_EXPEDITION = "请结束当前远征后再收藏";
inline constexpr const char* DETAIL_NOT_TREASURY = "请先将珍品带回并放入宝库，再收藏或出售";
inline constexpr const char* DETAIL_BRING_BACK = "带回宗门后可收藏或出售";
inline constexpr const char* DETAIL_MOVED = "该物品已移动，请重新打开详情";
inline constexpr const char* SALE_CHANGED = "物品或收藏进度已变化，请重新打开详情";
inline constexpr const char* SALE_REFUSED = "该物品暂不能出售";
inline constexpr const char* COLLECT_FAILED = "暂时无法收藏";

// True while a collect commits or its flight plays.
bool transaction_busy(shell::GameHost& game);
void set_transaction_busy(shell::GameHost& game, bool busy);

// The first reason a relic action may not go ahead now; empty when it may.
std::string block_reason(shell::GameHost& game, bool collection_action = true);
// {ok, reason} and on success the collect's own fields.
Dict collect_relic(shell::GameHost& game, const std::string& source, const std::string& instance_id,
                   bool feedback = true);
// {ok, gained} or {ok false, reason}.
Dict sell_relic_instance(shell::GameHost& game, const std::string& source,
                         const std::string& instance_id);
void request_relic_detail_action(shell::GameHost& game, const std::string& action,
                                 const Dict& definition, const Dict& context);
// After a commit: the open expedition dialog and the preparation screen an open treasury
// edits take deep copies of the state's return lists and the safe capacity, and redraw at
// their next frame. A view of a run under way keeps its own lists.
void sync_return_storage_views(shell::GameHost& game);
// Empty for a non-relic and a relic at rank 5, else the warning of a sale.
std::string sale_warning(const Dict& state, const Dict& definition);

struct RelicTreasuryService : treasury::RelicCollectionService {
    bool is_relic(const std::string& id) override;
    int rank(const Dict& state, const std::string& id) override;
    std::vector<std::pair<std::string, std::string>> attribute_rows(const std::string& id,
                                                                    int rank) override;
    std::string sale_warning(const Dict& state, const Dict& definition) override;
    void request_relic_detail_action(shell::GameHost& game, const std::string& action,
                                     const Dict& definition, const Dict& context) override;
    bool transaction_busy(shell::GameHost& game) override;
    std::vector<Rect2> detail_flight_starts(shell::GameHost& game) override;
    void play_flight(shell::GameHost& game, const Dict& definition,
                     const std::vector<Rect2>& starts, const std::string& target_path,
                     TextureRef texture, std::function<void(shell::GameHost&)> arrived) override;
};

}  // namespace veltmar::yunyou
