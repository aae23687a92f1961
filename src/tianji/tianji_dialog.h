#pragma once

// The ranking dialog 天机榜: five boards of the sect's own people (宗内排行) and three of the
// world (世界排行), a reward strip that previews or pays a world board's ten-year reward,
// and a portrait tap that opens the person in the character detail, read-only for world
// people and kept current while the world moves on. It reads boards through the world
// system's monthly snapshots and changes the world only by a claim.

#include <map>
#include <string>

#include "core/value.h"
#include "engine/render/texture.h"
#include "engine/widgets.h"

namespace veltmar::shell {
class GameHost;
}

namespace veltmar::tianji {

class TianjiSystem;
class TianjiRankList;
struct TianjiVisuals;

inline constexpr const char* TIANJI_DIALOG_FIELD = "tianji_dialog";
inline constexpr Vector2 TIANJI_DIALOG_SIZE{668.0f, 1294.0f};
inline constexpr Vector2 PAGE_ORIGIN{-31.0f, -110.0f};
inline constexpr double POLL_SECONDS = 0.5;

class TianjiDialog : public Control {
  public:
    const char* class_name() const override { return "TianjiDialog"; }
    TianjiDialog();

    void setup(shell::GameHost* host, TianjiSystem* system);
    void request_render();
    void render();
    std::unique_ptr<Control> make_row(const Dict& entry);
    void open_person(const Dict& entry);

    // The dialog's choices, for the tabs and for tests.
    void select_scope(bool world);
    void select_board(int board);
    bool world_page() const { return world_page_; }
    int selected_board() const { return world_page_ ? selected_world_ : selected_internal_; }
    TianjiRankList* list() const;
    int renders() const { return renders_; }
    const std::string& detail_id() const { return detail_id_; }
    // The claim button's press.
    void claim();

  protected:
    void on_process(double delta) override;

  private:
    Control* page() const { return page_.get(); }
    void flush_render();
    void poll();
    Label* label(Control* parent, const std::string& name, const std::string& text, Rect2 rect,
                 int size, const char* colour, HAlign align = HAlign::Center);
    TextureButton* art_button(Control* parent, const std::string& name, const std::string& art,
                              const std::string& caption, Rect2 rect, int size, bool light);
    TextureRect* art(Control* parent, const std::string& name, const std::string& path, Rect2 rect);
    void ornament_line(Control* parent, float y, const std::string& caption, float caption_raise);
    void build_reward_strip(Control* parent, const Array& entries);
    TextureRef sect_icon(int64_t index);
    TextureRef texture(const std::string& path);
    std::string page_key() const;
    uint64_t current_revision() const;

    shell::GameHost* host_ = nullptr;
    TianjiSystem* system_ = nullptr;
    TianjiVisuals* visuals_ = nullptr;
    bool world_page_ = false;
    int selected_internal_ = 0;
    int selected_world_ = 0;
    WeakRef<Control> page_;
    WeakRef<TianjiRankList> list_;
    std::map<std::string, float> offsets_;
    double poll_ = 0.0;
    uint64_t revision_ = 0;
    // A new month's board waits for its own sect's powers, read a batch a frame first (a
    // sect of 2,000 read at once took 40 ms in the frame that drew it).
    bool warming_ = false;
    Array warm_people_;
    size_t warm_next_ = 0;
    std::string detail_id_;
    int64_t detail_month_ = -1;
    std::map<int64_t, TextureRef> icons_;
    // The 1600 x 800 sheet the sect icons are cut from (5 MB), held only while the ranking
    // is open: the system's art cache would keep it for the whole game.
    TextureRef icon_sheet_;
    bool render_pending_ = false;
    int renders_ = 0;
    WeakRef<Control> detail_;
};

// The host's opener: the gate for "tianji", one dialog at a time, the world made current and
// saved first when it changed; null when any of these refuse.
TianjiDialog* open_tianji_dialog(shell::GameHost& game);
TianjiDialog* tianji_dialog(shell::GameHost& game);

}  // namespace veltmar::tianji
