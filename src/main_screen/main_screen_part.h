#pragma once

// What the parts of the main screen share. A part is a node: the callbacks it connects are
// bound to its own life, and it reaches the screen through a handle that goes null when
// the screen is gone, so a press that outlives either does nothing. Each part sets the
// layers and input filters of the nodes it lays out from its own table.

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "engine/widgets.h"

namespace veltmar::main_screen {

class MainScreen;
class MainScreenHost;

// A handle on the screen that callbacks may keep: null once the screen is destroyed.
class ScreenRef {
  public:
    ScreenRef() = default;
    explicit ScreenRef(std::shared_ptr<LifeToken> token) : token_(std::move(token)) {}
    MainScreen* get() const {
        return token_ && token_->alive() ? static_cast<MainScreen*>(token_->object) : nullptr;
    }

  private:
    std::shared_ptr<LifeToken> token_;
};

// How a node takes the pointer: as laid out, stopping it, or letting it reach what is below.
enum class PointerInput { KEEP, STOPS, PASSES };

struct LayerRow {
    const char* path;
    int layer;
    PointerInput input = PointerInput::KEEP;
};

void set_layer(Control* control, int layer, PointerInput input = PointerInput::KEEP);

class MainScreenPart : public Node {
  public:
    MainScreenPart(std::string name, MainScreen& screen);
    // Null once the screen is gone.
    MainScreen* screen() const { return ref_.get(); }
    const ScreenRef& screen_ref() const { return ref_; }

  protected:
    // The press runs `action` while this part lives; earlier handlers go (the button's
    // own feedback stays), so a rebuild never stacks them.
    void wire(BaseButton* button, std::function<void()> action);
    // Applies a layer table to the current view's nodes, then moves the listed direct
    // children of the layout to the end in that order, so equal layers draw as listed.
    void apply_layers(std::span<const LayerRow> rows, std::span<const char* const> order = {});

  private:
    ScreenRef ref_;
};

Color hex(const char* text);
std::unique_ptr<Label> centred_label(const std::string& text, int size,
                                     HAlign align = HAlign::Center);

}  // namespace veltmar::main_screen
