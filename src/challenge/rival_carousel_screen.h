#pragma once

// The rival sect carousel ("SectBattleRivalDialog"): the 26 rivals as tall cards, the one
// to beat in the centre, its neighbours at the sides; arrows, taps and swipes move one
// rival at a time; the centre card's challenge button leads on to the formation
// configuration. Built in code; the task guide finds the button at
// CardsViewport/CardsLayer/CenterCard/ChallengeButton.

#include <cstdint>
#include <memory>
#include <string>

#include "challenge/rival_carousel_rules.h"
#include "core/value.h"
#include "engine/widgets.h"

namespace veltmar::challenge {

inline constexpr const char* RIVAL_DIALOG_NAME = "SectBattleRivalDialog";

// What the carousel asks of the game.
class RivalScreenHost {
  public:
    virtual ~RivalScreenHost() = default;
    virtual bool rival_defeated(const Dict& rival) = 0;
    virtual bool rival_unlocked(const Dict& rival) = 0;
    virtual bool realm_unlocked(const Dict& rival) = 0;
    virtual int64_t max_unlocked_rival_index() = 0;
    virtual std::string lock_reason(const Dict& rival) = 0;
    virtual std::string credential_name(const std::string& id) = 0;
    virtual void show_notice(const std::string& text) = 0;
    virtual bool accepts_input(const Control* screen) = 0;
    virtual uint64_t now_ms() = 0;
    // Closes the screen through the dialog stack (its pause level ends).
    virtual void close_screen(Control* screen) = 0;
    // The way on after a challenge: the formation configuration for the rival.
    virtual void open_challenge(const Dict& rival) = 0;
};

class RivalCarouselScreen : public Control {
    VELTMAR_NODE_CLASS(RivalCarouselScreen)
    RivalCarouselScreen();

    void setup(RivalScreenHost* host);
    RivalCarouselMotion& motion() { return motion_; }
    int64_t selected_index() const { return motion_.selected; }
    // The card slot showing a catalogue position (-999 before the first fill).
    int64_t slot_position(int slot) const;
    void press_challenge();
    void press_back();
    // Lays the cards out from the motion state.
    void layout_cards();
    // The screen and its chrome for a safe design rectangle (run at every layout change).
    void apply_safe_layout(Rect2 safe);

  protected:
    RivalCarouselScreen(const RivalCarouselScreen&) = default;
    void on_enter_tree() override;
    void on_process(double delta) override;

  private:
    void build();
    Control* make_card(const std::string& name);
    void fill_card(Control* card, int64_t position);
    void refresh_card_state(Control* card, int64_t position, bool centre);
    void place(Control* card, double distance);
    void refresh_arrows();
    bool on_pointer(const InputEvent& event);
    void play(CarouselBounce bounce);
    Dict rival_at(int64_t position) const;
    void start_challenge();

    RivalScreenHost* host_ = nullptr;
    RivalCarouselMotion motion_;
    WeakRef<Control> cards_layer_;
    WeakRef<Control> slots_[4];  // left, centre, right, transition
    WeakRef<Control> title_;
    WeakRef<Control> back_button_;
    WeakRef<Control> back_label_;
    WeakRef<BaseButton> left_arrow_;
    WeakRef<BaseButton> right_arrow_;
    Vector2 arrow_authored_[2];
    double breathing_ = 0.0;
    double challenge_wait_ = -1.0;  // counts down to the challenge once the title settled
    bool hook_installed_ = false;
    bool moved_this_press_ = false;
};

}  // namespace veltmar::challenge
