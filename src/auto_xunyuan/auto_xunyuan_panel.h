#pragma once

// The automatic encounters' panel, the content of the settings dialog's "自主寻缘" tab,
// built in code: the two switches, who takes part, the members' lifetime growth, what waits
// to be claimed and "一键领取", the journal and exclusion list buttons and the status line;
// and, in place of all that, the journal's pages of 20 entries (6 rows filled at once, the
// rest 2 a frame or as they scroll into view) with links to the people and items. Every
// change goes straight into the state, followed by a checkpoint save. While the settings
// dialog is open its pause holds the automatic step, so the figures stand still.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "core/value.h"
#include "engine/control.h"
#include "engine/render/texture.h"
#include "xunyuan/xunyuan_auto_panel_service.h"

namespace veltmar {
class ScrollContainer;
class VBoxContainer;
class Label;
}  // namespace veltmar
namespace veltmar::shell {
class GameHost;
}

namespace veltmar::auto_xunyuan {

class AutoXunyuanExclusionDialog;

inline constexpr const char* PANEL_NAME = "AutoXunyuanPanel";
inline constexpr const char* EVENT_ICON_ATLAS = "美术素材/UI控件/寻缘设置/事件图标.png";
inline constexpr int JOURNAL_PAGE_SIZE = 20;
inline constexpr int JOURNAL_ROWS_AT_ONCE = 6;
inline constexpr int JOURNAL_ROWS_PER_FRAME = 2;

class AutoXunyuanPanel : public Control, public xunyuan::AutoEncounterPanel {
    VELTMAR_NODE_CLASS(AutoXunyuanPanel)
    AutoXunyuanPanel();

    void set_host(shell::GameHost* host) { host_ = host; }
    bool journal_mode() const override { return journal_mode_; }
    void set_journal_mode(bool journal) override { journal_mode_ = journal; }
    void refresh() override;

    int page() const { return page_; }
    const Dict& links() const { return links_; }
    const std::string& claim_feedback() const { return claim_feedback_; }
    AutoXunyuanExclusionDialog* exclusion_dialog() const;

    // The actions, as the controls run them.
    void set_enabled(bool on);
    void set_allow_funds(bool on);
    void claim_rewards();
    void open_journal();
    void close_journal();
    void turn_page(int delta);
    void open_exclusion_list();
    void on_title_link(const std::string& key);
    void on_body_link(const std::string& key, Vector2 at);
    // Fills the rows of the journal list that reach into the view (and 100 px below it).
    void fill_visible_rows();
    // How many journal rows of the shown page are filled.
    int filled_rows() const;

    // Whole-number compact amounts and the growth cells' texts.
    static std::string growth_value(const Dict& summary, int cell);

  protected:
    AutoXunyuanPanel(const AutoXunyuanPanel&) = default;
    void on_ready() override;
    void on_process(double delta) override;

  private:
    struct Row {
        WeakRef<Control> node;
        Dict entry;
        std::string title, date, body;
        bool divider = false;
        bool filled = false;
    };

    void build_overview(const Dict& data);
    Control* section(const std::string& name, float height);
    void build_switch(Control* parent, const std::string& name, Rect2 rect, bool on, bool enabled,
                      bool main);
    void build_growth(Control* parent, const Dict& summary);
    void build_pending(Control* parent, const Dict& pending);
    void build_journal(const Dict& data);
    void show_page(int entries, int pages);
    void prepare_row(Row& row, const Dict& entry, bool divider);
    void fill_row(Row& row);
    void set_page_buttons(int pages);
    TextureRef resource_icon(const std::string& key);
    bool on_any_input(const InputEvent& event);

    shell::GameHost* host_ = nullptr;
    bool journal_mode_ = false;
    int page_ = 0;
    Dict links_;
    std::string claim_feedback_;
    TextureRef event_atlas_;
    bool event_atlas_tried_ = false;
    std::map<std::string, std::pair<TextureRef, Rect2>> resource_icons_;
    int64_t journal_revision_ = 0;
    std::vector<Row> rows_;
    std::vector<size_t> pending_rows_;
    int64_t pending_revision_ = -1;
    WeakRef<ScrollContainer> scroll_;
    WeakRef<VBoxContainer> list_;
    WeakRef<Control> journal_;
    WeakRef<AutoXunyuanExclusionDialog> exclusion_;
    Vector2 last_press_;
};

}  // namespace veltmar::auto_xunyuan
