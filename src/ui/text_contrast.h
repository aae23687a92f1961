#pragma once

// Finds the texts on screen whose strokes read below 4.5 : 1 against what lies under them
// (3 : 1 for text drawn 24 px or larger), as a window of a given size draws them.
// The tree is drawn once and rendered as it is, without the glyphs of the texts looked at
// (their outlines and shadows stay, as they lie under the glyphs), and, for texts drawn with
// one, without those halos too. Every pixel a glyph's stroke covers is then compared with
// what the window shows there without the glyph, and with the page under the whole text: a
// rim counts as far as it is drawn, a shadow of the words' own colour does not count against
// them, and thin strokes blended into their surroundings count as the eye sees them. Small
// words laid on a person's portrait (a picture marked with its head, or its ground) are read
// character by character against the picture there: their rim does not count, a band laid
// under them does. Labels, button captions and rich texts are looked at, none inside a
// disabled button, which is dimmed on purpose. Pictures marked as signs are looked at too.

#include <functional>
#include <string>
#include <vector>

#include "engine/render/texture.h"
#include "ui/drawn_look.h"

namespace veltmar {
class Node;
class SceneTree;
}  // namespace veltmar

namespace veltmar::ui {

struct LowContrastText {
    std::string text;
    std::string path;
    double ratio = 0.0;
    bool on_portrait = false;  // a character laid on a person's portrait reads this low
};

// Marks a control shown dimmed on purpose (a locked card, greyed as its Part draws it): as in a
// disabled button, its words are not looked at.
void mark_dimmed(Node* node, bool dimmed = true);
// Marks a picture that a person's portrait stands on (a seat's sky and hills behind the cut-out
// head): small words laid on it are read against it as on the head's own picture.
void mark_portrait_ground(Node* picture);
// Marks a picture whose middle carries a sign a player must see (the plus of a seat that can be
// filled): its ink there is looked at as a large text's, against the picture's own ground.
void mark_sign(Node* picture, bool sign = true);
// The text a finding names for a faint sign.
inline constexpr const char* SIGN_TEXT = "(sign)";

// `render` draws a list into the window's pixels, where a design point lands by `at`.
std::vector<LowContrastText> find_low_contrast_text(
    SceneTree* tree, Node* scope, const std::function<Image(const DrawList&)>& render,
    OutputMapping at = {});

}  // namespace veltmar::ui
