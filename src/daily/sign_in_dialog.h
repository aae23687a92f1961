#pragma once

// The seven-day sign-in dialog (七日签到) with its seven cards: the day, the crystals and
// tokens, the bonus item (a tap opens its read-only detail) and the claim control, which
// reads claimed, claim now or waiting. The rules and the claim are the host's.

#include <functional>
#include <string>

#include "core/value.h"
#include "daily/daily_dialog_rules.h"
#include "engine/render/texture.h"
#include "engine/signal.h"
#include "engine/widgets.h"

namespace veltmar::daily {

inline constexpr Vector2 SIGN_IN_DIALOG_SIZE{668, 1130};
inline constexpr Vector2 SIGN_IN_CARD_SIZE{288, 210};

class SevenDaySignInCard : public Control {
  public:
    const char* class_name() const override { return "SevenDaySignInCard"; }
    SevenDaySignInCard();

    Signal<> claim_requested;
    Signal<const std::string&> relic_detail_requested;
    Signal<int> pill_detail_requested;

    void configure(int day, int64_t crystals, int64_t tokens, view::CardState state,
                   const Dict& reward);
    view::CardState state() const { return state_; }
    // The bonus icon of a display row (none without it).
    std::function<TextureRef(const Dict&)> icon_source;

  private:
    void build();
    void redraw();
    int day_ = 1;
    int64_t crystals_ = 80;
    int64_t tokens_ = 400;
    view::CardState state_ = view::CardState::PENDING;
    Dict reward_;
};

class SevenDaySignInDialog : public Control {
  public:
    const char* class_name() const override { return "SevenDaySignInDialog"; }
    SevenDaySignInDialog();

    Signal<> claim_requested;
    Signal<> close_requested;
    Signal<const std::string&> relic_detail_requested;
    Signal<int> pill_detail_requested;

    // `refusal`, when given, takes the subtitle's place in red: why no day can be claimed.
    void apply_state(int64_t cycle_day, bool today_claimed, const Array& rewards,
                     const std::string& refusal = {});
    SevenDaySignInCard* card(int index) const;
    std::function<TextureRef(const Dict&)> icon_source;

  private:
    void build();
};

}  // namespace veltmar::daily
