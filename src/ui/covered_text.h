#pragma once

// Finds text a player cannot read because another control paints over it: a button on a
// badge's words, a pill on a figure. The tree is drawn once with a note of which control drew
// which commands; every glyph pixel of a text is then tested against the opaque pixels that
// other controls draw after it, moving or not (a ticker running over the map, a chatter
// bubble, a pill in flight). What a text's own control draws, and anything drawn before the
// text (its panel, its frame), never counts. A portrait's head is looked at as a text is: a
// badge or a caption on a face, a plate on the hat and hair, hide the person as a pill on a
// figure hides the number; so is a picture marked as a figure a player must see whole (a
// map node's picture, a pill carrying a figure).
//
// Not counted as covering: a translucent shade (below COVER_ALPHA where it lies), glows and
// tints (additive and multiplied draws), particle emitters (the drifting motes), and anything
// marked as lying over the page (below). Only what is drawn after the last backdrop (a draw
// over the whole canvas that dims most of it: a modal's shade, the guide's spotlight) is on
// top, so the screen under a dialog is not looked at. Texts fading in or out are judged once
// they have arrived, as the contrast check does.

#include <optional>
#include <string>
#include <vector>

#include "core/math_types.h"

namespace veltmar {
class Control;
class Node;
class SceneTree;
}  // namespace veltmar

namespace veltmar::ui {

struct DrawnLook;

// A pixel this opaque hides what lies under it.
inline constexpr float COVER_ALPHA = 0.7f;

struct CoveredText {
    std::string text;
    std::string path;   // the control that draws the text
    std::string cover;  // the control drawn over it
    int covered_pixels = 0;
    int ink_pixels = 0;
};

// Marks a control (and what it holds) that lies over the page on purpose while it shows: a
// list or a tip the player opened, the guide's finger bobbing on its target, an effect in
// flight. What it covers is not counted. A control named "...Tooltip" counts as marked.
void mark_over_page(Node* node, bool over = true);

// The node, or one above it, is marked as lying over the page (or named "...Tooltip").
bool lies_over_page(const Node* node);

// Marks a frame a page scrolls under (the main map's top and bottom frames, the name plate
// hanging from the top one): a text or face such frames hide almost whole (85 %) lies out of
// view, a card scrolled away, not one covered.
void mark_view_edge(Node* node);

// Marks a picture that shows a head a player must see: `uv` is the part of its texture
// (0..1) the head fills. The picture's own opaque pixels there count as a text's glyphs.
// An empty `uv` takes the mark away.
void mark_face(Control* picture, Rect2 uv);
// Marks a picture a player must see whole (a map node's picture, the pill of a figure in
// flight): its opaque pixels count as a text's glyphs. What `own` holds (the picture itself
// when null: the figure on a pill; the node for a map node's picture, whose own name plate
// lies on its foot by design) never counts as covering it.
void mark_figure(Control* picture, const Node* own = nullptr);
// The part of its texture a marked picture shows its head in (all of it for a figure), as
// `mark_face` took it; nothing for an unmarked one.
std::optional<Rect2> face_uv(const Control* picture);
// The picture is marked as showing a person's head (a portrait, not a figure).
bool shows_head(const Control* picture);
// Where a marked picture (a TextureRect) shows its head, or all of it for a figure, in
// canvas coordinates; nothing for an unmarked one or one without a texture.
std::optional<Rect2> face_rect(const Control* picture);
// The texts a finding names for a covered head and a covered figure.
inline constexpr const char* FACE_TEXT = "(face)";
inline constexpr const char* FIGURE_TEXT = "(figure)";

// A cover must hide this share of a text's pixels to count: an antialiased edge grazing the
// last stroke of a glyph is not a defect a player sees. A large figure looked at for any cut
// at all (a card's frame under the HUD) asks for none.
inline constexpr float MIN_COVERED_SHARE = 0.03f;

// Texts of controls under `scope` (the top dialog or screen) covered by anything drawn after
// them, anywhere in the tree. `canvas` is the design canvas; text outside it is not looked at.
std::vector<CoveredText> find_covered_text(SceneTree* tree, Node* scope,
                                           Rect2 canvas = {0, 0, 750, 1334},
                                           float min_share = MIN_COVERED_SHARE);
// The same over a tree drawn already.
std::vector<CoveredText> find_covered_text(const DrawnLook& look, Node* scope,
                                           Rect2 canvas = {0, 0, 750, 1334},
                                           float min_share = MIN_COVERED_SHARE);

// One line for a finding: "\"+96\" at PATH is covered by PATH (12 of 140 pixels)".
std::string describe(const CoveredText& t);

}  // namespace veltmar::ui
