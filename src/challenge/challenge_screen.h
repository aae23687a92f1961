#pragma once

// The page behind the main screen's challenge tab ("ChallengeScreen" over
// scenes/challenge_screen, or built in code with the same parts): the sect challenge and
// the expedition, each with a notice dot when there is something to do, and a way back.
// The page decides nothing: each entry closes it and hands over to the host.

#include <cstdint>
#include <functional>

#include "core/math_types.h"
#include "engine/widgets.h"

namespace veltmar::ui {
class WindowLayoutService;
}

namespace veltmar::challenge {

inline constexpr const char* CHALLENGE_SCREEN_NAME = "ChallengeScreen";
inline constexpr const char* CHALLENGE_SCREEN_SCENE = "scenes/challenge_screen";
inline constexpr Vector2 SECT_CHALLENGE_NOTICE_OFFSET{656, 318};
inline constexpr Vector2 XUHAI_CHALLENGE_NOTICE_OFFSET{662, 321};
inline constexpr Color CHALLENGE_PRESS_TINT{0.92f, 0.92f, 0.92f, 1.0f};

// What the page asks of the host; a host without an answer leaves its part out.
class ChallengeScreenHost {
  public:
    virtual ~ChallengeScreenHost() = default;
    virtual bool has_available_sect_battle_challenge() = 0;
    virtual int64_t xuhai_attempts_remaining() = 0;
    // The expedition could start now: attempts left, a formation to sail with and its
    // route map built. Its entry's dot shows only then.
    virtual bool xuhai_can_start() { return xuhai_attempts_remaining() > 0; }
    // Adds or removes the notice dot on a control at an offset.
    virtual void set_notice(Control* control, bool show, Vector2 offset) = 0;
    virtual ui::WindowLayoutService* layout_service() = 0;
    // Clears the host's slot and ends the page's pause level; the page is freed at the
    // end of the frame.
    virtual void close_page(Control* page) = 0;
    virtual void open_sect_battle_dialog() = 0;
    virtual void open_xuhai_map_select() = 0;
};

class ChallengeScreen : public Control {
    VELTMAR_NODE_CLASS(ChallengeScreen)
    ChallengeScreen();

    // Installs the responsive layout once and shows the notices.
    void setup(ChallengeScreenHost* host);
    void refresh_notices();
    bool responsive_page() const { return responsive_page_; }

    void press_sect_challenge();
    void press_xuhai();
    void press_back();

  protected:
    ChallengeScreen(const ChallengeScreen&) = default;
    void on_enter_tree() override;

  private:
    void build();
    void wire();
    void install_layout();
    void close_then(const std::function<void(ChallengeScreenHost&)>& next);

    ChallengeScreenHost* host_ = nullptr;
    bool responsive_page_ = false;
    bool wired_ = false;
};

}  // namespace veltmar::challenge
