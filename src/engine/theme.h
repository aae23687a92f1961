#pragma once

// Style boxes and the theme that controls inherit down the tree: a default font, font
// sizes, colours, constants and style boxes per widget kind.

#include <map>
#include <memory>
#include <string>

#include "core/math_types.h"
#include "engine/render/draw_list.h"
#include "engine/render/font.h"
#include "engine/render/texture.h"

namespace veltmar {

// A texture drawn as a nine-patch (or stretched when all margins are 0).
struct StyleBoxTexture {
    TextureRef texture;
    std::string texture_path;         // loaded on first draw when `texture` is null
    float margins[4] = {0, 0, 0, 0};  // nine-patch margins in texture pixels (l, t, r, b)
    Rect2 region;                     // atlas region; empty for the whole texture
    bool draw_center = true;
    Color modulate{1, 1, 1, 1};
};

class StyleBox {
  public:
    enum class Kind { Empty, Flat, Texture };

    static std::shared_ptr<StyleBox> make_empty();
    static std::shared_ptr<StyleBox> make_flat(const StyleBoxFlat& flat);
    static std::shared_ptr<StyleBox> make_flat(Color bg, float corner_radius = 0, float border = 0,
                                               Color border_color = {});
    static std::shared_ptr<StyleBox> make_texture(const StyleBoxTexture& texture);

    Kind kind = Kind::Empty;
    StyleBoxFlat flat;
    StyleBoxTexture texture;
    // Space between the box's edges and its content (l, t, r, b); negative means "use the
    // border width" for flat boxes and the nine-patch margins for textured ones.
    float content_margin[4] = {-1, -1, -1, -1};

    float get_margin(int side) const;
    Vector2 minimum_size() const;  // sum of the margins
    void draw(DrawList& list, Rect2 rect) const;
};
using StyleBoxRef = std::shared_ptr<StyleBox>;

// Entries per widget kind ("Label", "Button"...). Lookups fall back to the kind "" (any).
class Theme {
  public:
    FontRef default_font;  // null: Font::default_font()
    int default_font_size = 24;

    void set_color(const std::string& name, const std::string& kind, Color c);
    void set_constant(const std::string& name, const std::string& kind, int v);
    void set_font(const std::string& name, const std::string& kind, FontRef f);
    void set_stylebox(const std::string& name, const std::string& kind, StyleBoxRef s);

    bool get_color(const std::string& name, const std::string& kind, Color& out) const;
    bool get_constant(const std::string& name, const std::string& kind, int& out) const;
    bool get_font_size(const std::string& name, const std::string& kind, int& out) const;
    bool get_font(const std::string& name, const std::string& kind, FontRef& out) const;
    bool get_stylebox(const std::string& name, const std::string& kind, StyleBoxRef& out) const;

    // The engine's built-in look, used above the root when nothing else is set.
    static std::shared_ptr<Theme> default_theme();

  private:
    // kind -> name -> value; heterogeneous lookups so reads allocate nothing.
    template <class T>
    using Table = std::map<std::string, std::map<std::string, T, std::less<>>, std::less<>>;
    template <class T>
    static bool find(const Table<T>& table, const std::string& name, const std::string& kind,
                     T& out) {
        for (const std::string* k : {&kind, &ANY_KIND}) {
            auto it = table.find(*k);
            if (it == table.end()) continue;
            auto jt = it->second.find(name);
            if (jt == it->second.end()) continue;
            out = jt->second;
            return true;
        }
        return false;
    }
    static inline const std::string ANY_KIND;
    Table<Color> colors_;
    Table<int> constants_;
    Table<int> font_sizes_;
    Table<FontRef> fonts_;
    Table<StyleBoxRef> styleboxes_;
};
using ThemeRef = std::shared_ptr<Theme>;

}  // namespace veltmar
