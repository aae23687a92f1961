// People: the seeded portraits dealt to leaders and recruits, and the role card's
// background, realm badges and dharma badges.

#include "art_catalog.h"
#include "svg_kit.h"

namespace artgen {

namespace {

// Builds the SVG text for portraits, role card backgrounds, realm badges and dharma badges, and
// appends each one to the caller's list with its output path and pixel size. The two add_
// functions at the end drive the painters in the unnamed namespace, each of which returns one
// finished document. Everything is painted back to front, so the order of the add calls decides
// what covers what. A portrait takes all its random choices from one generator seeded by gender
// and index, so the order of the draws matters too: an extra draw changes every later feature of
// that face.
constexpr int PORTRAITS_PER_GENDER = 60;

// One robe colour scheme. main and deep are the top and bottom of the robe gradient, and trim
// colours the collar bands. main also tints the aura and a woman's ribbon, and deep is darkened
// for the plainer sash.
struct Robe {
    const char* main;
    const char* deep;
    const char* trim;
};
// Twelve rows, matching the literal 12 in the modulo inside portrait. A new row stays unreachable
// until that number grows, and removing one without lowering it would read past the end.
const Robe ROBES[] = {
    {"#2f8a68", "#1a5a45", "#f3ead2"}, {"#2c4a7a", "#182c4d", "#ece3c9"},
    {"#6b3a5e", "#40203a", "#f0e2c8"}, {"#a33a2c", "#6a1f16", "#f2dfb8"},
    {"#b08a3e", "#74561f", "#2a2418"}, {"#ebe4d4", "#b9ae98", "#2f8a68"},
    {"#2a2622", "#111010", "#c99a3c"}, {"#3f7f86", "#22505a", "#f1e8d3"},
    {"#8c7bb0", "#5a4a80", "#f5ecd8"}, {"#d98c8c", "#a45a5e", "#fbf0e0"},
    {"#5d7a3a", "#3a5222", "#efe4c6"}, {"#4a5a6e", "#2b3644", "#d9c08e"},
};
// Five skins and five hair colours, matching the pick(5) calls that index them.
const char* const SKINS[] = {"#f6dcc2", "#f1d2b3", "#eccaa8", "#f8e2cd", "#e6bf9b"};
const char* const HAIRS[] = {"#1b1714", "#231c17", "#2e241d", "#15141a", "#3a2c22"};

// Paints one figure in layers: back hair, robe, collar, sash, ears, face, features, bun, hair cap,
// ornaments or beard. Most positions derive from cx, head_y, face_w and face_h, so moving the head
// carries its features along.
std::string portrait(bool female, int index) {
    // The two offsets keep the genders on separate seeds. For indexes 1 to 60 the women's seeds
    // end at 60 * 7919 + 104729 = 579869, far below the men's first.
    Rng rng(static_cast<uint64_t>(index) * 7919 + (female ? 104729 : 15485863));
    Svg s(500, 460);
    // 5 and 7 share no factor with 12, so consecutive indexes walk through all twelve rows before
    // the base repeats, and pick(3) shifts the result by up to two rows. A woman with index 3 gets
    // 15, 16 or 17 modulo 12, which is row 3, 4 or 5.
    const Robe& robe =
        ROBES[female ? (index * 5 + rng.pick(3)) % 12 : (index * 7 + rng.pick(3)) % 12];
    std::string skin = SKINS[rng.pick(5)];
    std::string hair = HAIRS[rng.pick(5)];
    double cx = 250 + rng.range(-6, 6);
    double head_y = 150 + rng.range(-6, 8);
    double face_w = female ? rng.range(44, 50) : rng.range(47, 55);
    double face_h = female ? rng.range(56, 62) : rng.range(58, 66);
    double shoulder = female ? rng.range(118, 134) : rng.range(135, 158);
    // The seed for the filter noise, kept apart from the generator. The step of 3 leaves room for
    // the gender bit, so no two portraits share a value: index 1 gives 103 for the man and 104 for
    // the woman.
    int seed = 100 + index * 3 + (female ? 1 : 0);
    s.def(ink_edge_filter("edge", seed, 2.4, 0.05));
    s.def(paper_grain_filter("grain", seed, 0.16, 0.9));
    s.def(linear("robe", {{0, robe.main}, {1, robe.deep}}));
    s.def(linear("skin", {{0, mix(skin, "#ffffff", 0.15)}, {1, mix(skin, "#c98f6a", 0.18)}}));
    s.def(radial(
        "aura", {{0, mix(robe.main, "#ffffff", 0.5) + "@0.35"}, {1, robe.main + std::string("@0")}},
        0.5, 0.45, 0.5));
    // A string copy of the palette constant, so it can be passed with c_str() like the computed
    // colours.
    const std::string INK = ink::INK;
    // The figure stays inside the card frame's inner edge.
    s.def(
        "<clipPath id=\"inside\"><rect x=\"24\" y=\"24\" width=\"452\" height=\"412\" "
        "rx=\"16\"/></clipPath>");
    // Opens the group that the closing tag at the end of the function must match. What is painted
    // in between shows only from 24 to 476 across and 24 to 436 down.
    s.add("<g clip-path=\"url(#inside)\">");
    // A faint aura behind the figure keeps it apart from any card background.
    s.add(fmt("<ellipse cx=\"%s\" cy=\"230\" rx=\"210\" ry=\"220\" fill=\"url(#aura)\"/>",
              num(cx).c_str()));

    // Long hair behind the shoulders.
    bool long_hair = female || rng.chance(0.35);
    // Painted first so that the robe and face cover its inner part. Women always have it, and
    // because the || stops early they use up no draw for the question.
    if (long_hair) {
        double spread = female ? rng.range(78, 100) : rng.range(62, 76);
        // A y coordinate on the canvas, not a length. Its maximum of 430 keeps the hair ends just
        // above the clip edge at 436.
        double fall = female ? rng.range(360, 430) : rng.range(300, 360);
        s.add(
            fmt("<path d=\"M%s,%s C%s,%s %s,%s %s,%s L%s,%s C%s,%s %s,%s %s,%s Z\" fill=\"%s\" "
                "filter=\"url(#edge)\"/>",
                num(cx - face_w - 6).c_str(), num(head_y - 20).c_str(),
                num(cx - spread - 10).c_str(), num(head_y + 80).c_str(), num(cx - spread).c_str(),
                num(fall - 80).c_str(), num(cx - spread + 14).c_str(), num(fall).c_str(),
                num(cx + spread - 14).c_str(), num(fall).c_str(), num(cx + spread).c_str(),
                num(fall - 80).c_str(), num(cx + spread + 10).c_str(), num(head_y + 80).c_str(),
                num(cx + face_w + 6).c_str(), num(head_y - 20).c_str(), hair.c_str()));
    }

    // Robe: shoulders, cross collar, sash.
    double neck_y = head_y + face_h - 6;
    // neck_y lies 6 above the chin, so the face painted later hides the top of the neck. The
    // shoulder line is then placed 48 to 60 below that.
    double sh_y = neck_y + rng.range(48, 60);
    // Formats one coordinate pair as a string, which lets the robe outline be joined together with
    // + instead of one long format call.
    auto P = [](double x, double y) { return num(x) + "," + num(y); };
    // The outline mirrors itself about cx and starts and ends at y 460, below the clip edge at
    // 436. The closing stroke along the bottom is therefore cut off and the robe seems to continue
    // out of the picture.
    std::string body = "M" + P(cx - shoulder - 40, 460) + " C" + P(cx - shoulder - 34, sh_y + 70) +
                       " " + P(cx - shoulder, sh_y + 6) + " " + P(cx - shoulder * 0.55, sh_y - 12) +
                       " C" + P(cx - 30, neck_y + 22) + " " + P(cx + 30, neck_y + 22) + " " +
                       P(cx + shoulder * 0.55, sh_y - 12) + " C" + P(cx + shoulder, sh_y + 6) +
                       " " + P(cx + shoulder + 34, sh_y + 70) + " " + P(cx + shoulder + 40, 460) +
                       " Z";
    // Neck first, the robe over it.
    s.add(fmt("<path d=\"M%s,%s L%s,%s L%s,%s L%s,%s Z\" fill=\"%s\"/>", num(cx - 17).c_str(),
              num(neck_y - 20).c_str(), num(cx + 17).c_str(), num(neck_y - 20).c_str(),
              num(cx + 20).c_str(), num(neck_y + 40).c_str(), num(cx - 20).c_str(),
              num(neck_y + 40).c_str(), mix(skin, "#b57a58", 0.25).c_str()));
    // The opaque robe hides the lower part of the neck and the middle of the long hair.
    s.add(
        fmt("<path d=\"%s\" fill=\"url(#robe)\" stroke=\"%s\" stroke-width=\"4\" "
            "filter=\"url(#edge)\"/>",
            body.c_str(), INK.c_str()));
    // The same outline once more as a thin black layer through the grain filter, which gives the
    // cloth a texture without disturbing the gradient beneath.
    s.add(fmt("<path d=\"%s\" fill=\"#000\" filter=\"url(#grain)\" opacity=\"0.22\"/>",
              body.c_str()));
    // Sleeve folds.
    for (int side : {-1, 1}) {
        // side is -1 or 1 and multiplies each horizontal offset, so one formula draws both folds,
        // each bowing away from the body.
        double x = cx + side * shoulder * 0.8;
        s.add(
            fmt("<path d=\"M%s,%s Q%s,%s %s,%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2.5\" "
                "opacity=\"0.55\" stroke-linecap=\"round\"/>",
                num(x).c_str(), num(sh_y + 30).c_str(), num(x + side * 18).c_str(),
                num(sh_y + 110).c_str(), num(x + side * 8).c_str(), num(sh_y + 190).c_str(),
                INK.c_str()));
    }
    // Cross collar: an inner garment in the V, then two broad trim bands, left over right.
    double v_y = sh_y + rng.range(55, 85);
    // Goes down before the bands so that they cover its slanting edges and leave just the V
    // visible.
    s.add(fmt("<path d=\"M%s,%s L%s,%s L%s,%s Z\" fill=\"%s\"/>", num(cx - 30).c_str(),
              num(neck_y + 8).c_str(), num(cx + 30).c_str(), num(neck_y + 8).c_str(),
              num(cx + 6).c_str(), num(v_y + 20).c_str(), mix(robe.trim, "#ffffff", 0.5).c_str()));
    // The lower band, running from the picture's right shoulder down to the left.
    s.add(fmt(
        "<path d=\"M%s,%s L%s,%s L%s,%s L%s,%s Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>",
        num(cx + 42).c_str(), num(neck_y + 8).c_str(), num(cx + 20).c_str(),
        num(neck_y + 8).c_str(), num(cx - 30).c_str(), num(v_y + 4).c_str(), num(cx - 14).c_str(),
        num(v_y + 26).c_str(), robe.trim, INK.c_str()));
    // Painted second, so it lies on top of the other band. It also reaches further down, to v_y +
    // 46 against v_y + 26, which makes the crossing read clearly.
    s.add(fmt(
        "<path d=\"M%s,%s L%s,%s L%s,%s L%s,%s Z\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\"/>",
        num(cx - 42).c_str(), num(neck_y + 8).c_str(), num(cx - 20).c_str(),
        num(neck_y + 8).c_str(), num(cx + 52).c_str(), num(v_y + 20).c_str(), num(cx + 40).c_str(),
        num(v_y + 46).c_str(), robe.trim, INK.c_str()));
    // Sash with a jade or gold pendant.
    double sash_y = v_y + rng.range(40, 60);
    // sash_y adds up several draws, and its highest value, for a man, is 158 + 66 - 6 + 60 + 85 +
    // 60 = 423. Anything below the clip edge at 436 would not show. The draws for colour and
    // pendant sit inside this branch, so skipping it would shift all later draws.
    if (sash_y < 440) {
        // Half the sashes are gold. The others take a darkened form of the robe's deep colour, so
        // they stand out from the robe but stay in its scheme.
        std::string sash = rng.chance(0.5) ? ink::GOLD : mix(robe.deep, "#000000", 0.3);
        s.add(
            fmt("<path d=\"M%s,%s Q%s,%s %s,%s L%s,%s Q%s,%s %s,%s Z\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"2.5\"/>",
                num(cx - shoulder - 10).c_str(), num(sash_y).c_str(), num(cx).c_str(),
                num(sash_y + 14).c_str(), num(cx + shoulder + 10).c_str(), num(sash_y).c_str(),
                num(cx + shoulder + 12).c_str(), num(sash_y + 24).c_str(), num(cx).c_str(),
                num(sash_y + 38).c_str(), num(cx - shoulder - 12).c_str(), num(sash_y + 24).c_str(),
                sash.c_str(), INK.c_str()));
        // The pendant hangs 44 below the sash line, so on a low sash the clip group trims it.
        if (rng.chance(0.6))
            s.add(
                fmt("<circle cx=\"%s\" cy=\"%s\" r=\"9\" fill=\"%s\" stroke=\"%s\" "
                    "stroke-width=\"2\"/>",
                    num(cx + 40).c_str(), num(sash_y + 44).c_str(), ink::JADE_LIGHT, INK.c_str()));
    }

    // Face.
    std::string face =
        fmt("M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z",
            num(cx).c_str(), num(head_y - face_h).c_str(), num(cx + face_w * 1.05).c_str(),
            num(head_y - face_h).c_str(), num(cx + face_w).c_str(), num(head_y - 10).c_str(),
            num(cx + face_w * 0.92).c_str(), num(head_y + face_h * 0.3).c_str(),
            num(cx + face_w * 0.7).c_str(), num(head_y + face_h * 0.85).c_str(),
            num(cx + 14).c_str(), num(head_y + face_h).c_str(), num(cx).c_str(),
            num(head_y + face_h).c_str(), num(cx - 14).c_str(), num(head_y + face_h).c_str(),
            num(cx - face_w * 0.7).c_str(), num(head_y + face_h * 0.85).c_str(),
            num(cx - face_w * 0.92).c_str(), num(head_y + face_h * 0.3).c_str(),
            num(cx - face_w).c_str(), num(head_y - 10).c_str(), num(cx - face_w * 1.05).c_str(),
            num(head_y - face_h).c_str(), num(cx).c_str(), num(head_y - face_h).c_str());
    // Ears.
    for (int side : {-1, 1})
        s.add(
            fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"9\" ry=\"15\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"2.5\"/>",
                num(cx + side * (face_w * 0.96)).c_str(), num(head_y + 4).c_str(), skin.c_str(),
                INK.c_str()));
    // Comes after the ears, so the face covers their inner halves and they seem to grow from
    // behind it.
    s.add(
        fmt("<path d=\"%s\" fill=\"url(#skin)\" stroke=\"%s\" stroke-width=\"3.2\" "
            "filter=\"url(#edge)\"/>",
            face.c_str(), INK.c_str()));
    // Eyes, brows, nose, mouth.
    double eye_y = head_y + rng.range(2, 10);
    // Drawn once, before the loop, so both eyes sit at the same distance from the centre line.
    double eye_dx = face_w * rng.range(0.38, 0.46);
    double eye_w = female ? rng.range(12, 15) : rng.range(11, 14);
    // A positive tilt lifts the outer corner and lowers the inner one a little. With tilt 4 the
    // outer end is 4 above eye_y and the inner end 1.2 below it; a negative tilt makes the eyes
    // droop.
    double tilt = rng.range(-2, 4);
    for (int side : {-1, 1}) {
        double ex = cx + side * eye_dx;
        s.add(
            fmt("<path d=\"M%s,%s Q%s,%s %s,%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" "
                "stroke-linecap=\"round\"/>",
                num(ex - side * eye_w).c_str(), num(eye_y + tilt * 0.3).c_str(), num(ex).c_str(),
                num(eye_y - 7).c_str(), num(ex + side * eye_w).c_str(), num(eye_y - tilt).c_str(),
                INK.c_str(), female ? "3.6" : "3.2"));
        // The lid's control point is 7 above eye_y, but a quadratic curve reaches only half way to
        // it, so the lid peaks about 3.5 above. The pupil is centred 1.5 above eye_y so that it
        // hangs from the lid.
        s.add(fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"4\" ry=\"4.6\" fill=\"%s\"/>", num(ex).c_str(),
                  num(eye_y - 1.5).c_str(), INK.c_str()));
        // Drawn inside the loop, unlike the eye measures, so the two brows may differ in height by
        // up to 5 and the face is not perfectly symmetrical.
        double by = eye_y - rng.range(15, 20);
        double bw = female ? 14 : 17;
        // The inner end is 0.8 of bw from the eye's centre and the outer end a full bw. A man's
        // brow climbs 6 from inner to outer end, while a woman's is a thin arch that climbs 2.
        s.add(
            fmt("<path d=\"M%s,%s Q%s,%s %s,%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" "
                "stroke-linecap=\"round\"/>",
                num(ex - side * bw * 0.8).c_str(), num(by + 3).c_str(), num(ex).c_str(),
                num(by - (female ? 4 : 2)).c_str(), num(ex + side * bw).c_str(),
                num(by + (female ? 1 : -3)).c_str(), hair.c_str(), female ? "2.8" : "4.6"));
        if (female)
            s.add(
                fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"11\" ry=\"6\" fill=\"#e88a86\" "
                    "opacity=\"0.32\"/>",
                    num(ex + side * 4).c_str(), num(eye_y + 20).c_str()));
    }
    // A single stroke bending to one side suggests the nose without outlining it.
    s.add(
        fmt("<path d=\"M%s,%s Q%s,%s %s,%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"2\" "
            "opacity=\"0.7\" stroke-linecap=\"round\"/>",
            num(cx - 1).c_str(), num(eye_y + 10).c_str(), num(cx - 5).c_str(),
            num(eye_y + 24).c_str(), num(cx + 3).c_str(), num(eye_y + 27).c_str(), INK.c_str()));
    // 0.62 of the way from the head's centre to the chin. The moustache further down is placed
    // from the same value.
    double mouth_y = head_y + face_h * 0.62;
    // The middle control point is always 1 to 5 below the ends, so every mouth curves up slightly
    // at its corners.
    s.add(
        fmt("<path d=\"M%s,%s Q%s,%s %s,%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" "
            "stroke-linecap=\"round\"/>",
            num(cx - (female ? 8 : 10)).c_str(), num(mouth_y).c_str(), num(cx).c_str(),
            num(mouth_y + rng.range(1, 5)).c_str(), num(cx + (female ? 8 : 10)).c_str(),
            num(mouth_y).c_str(), female ? "#b8444a" : "#8a3a30", female ? "3.4" : "2.8"));

    // Hair cap over the brow with a parting, then bun, crown and ornaments.
    double top = head_y - face_h - rng.range(8, 16);
    // Runs from the left temple over the crown to the right temple, then back along the hairline,
    // which dips to a parting at cx. With face_h 60 the parting lies 36 above head_y and the
    // face's top 60 above, so the cap covers the upper forehead. The path is only built here; it
    // is painted after the bun.
    std::string cap = fmt(
        "M%s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s C%s,%s %s,%s %s,%s Z",
        num(cx - face_w - 4).c_str(), num(head_y + 6).c_str(), num(cx - face_w - 12).c_str(),
        num(top + 10).c_str(), num(cx - 30).c_str(), num(top - 4).c_str(), num(cx).c_str(),
        num(top).c_str(), num(cx + 30).c_str(), num(top - 4).c_str(), num(cx + face_w + 12).c_str(),
        num(top + 10).c_str(), num(cx + face_w + 4).c_str(), num(head_y + 6).c_str(),
        num(cx + face_w * 0.7).c_str(), num(head_y - face_h * 0.55).c_str(), num(cx + 10).c_str(),
        num(head_y - face_h * 0.72).c_str(), num(cx).c_str(), num(head_y - face_h * 0.6).c_str(),
        num(cx - 10).c_str(), num(head_y - face_h * 0.72).c_str(), num(cx - face_w * 0.7).c_str(),
        num(head_y - face_h * 0.55).c_str(), num(cx - face_w - 4).c_str(), num(head_y + 6).c_str());
    // Drawn for both genders, but it changes the shape for women alone: 0 gives twin buns, 1 a
    // round bun and 2 a bun half as wide again. Men get the round one whatever the value.
    int bun_style = rng.pick(3);
    if (female && bun_style == 0) {
        // Twin buns.
        for (int side : {-1, 1})
            s.add(fmt(
                "<circle cx=\"%s\" cy=\"%s\" r=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\" "
                "filter=\"url(#edge)\"/>",
                num(cx + side * face_w * 0.8).c_str(), num(top + 4).c_str(),
                num(rng.range(24, 30)).c_str(), hair.c_str(), INK.c_str()));
    } else {
        double bun_r = female ? rng.range(26, 34) : rng.range(18, 24);
        // Raises the centre by 0.6 of the radius, so the bun's foot sinks below the top of the
        // hair. With radius 20 the centre is 12 above top and the lowest point 8 below it, where
        // the cap hides the join.
        double bun_y = top - bun_r * 0.6;
        s.add(
            fmt("<ellipse cx=\"%s\" cy=\"%s\" rx=\"%s\" ry=\"%s\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"3\" filter=\"url(#edge)\"/>",
                num(cx).c_str(), num(bun_y).c_str(),
                num(bun_r * (female && bun_style == 2 ? 1.5 : 1)).c_str(), num(bun_r).c_str(),
                hair.c_str(), INK.c_str()));
        // The crown is a trapezoid scaled from bun_r, so it fits whatever bun was drawn.
        if (!female) {
            int crown = rng.pick(3);
            std::string metal = crown == 0 ? ink::GOLD : crown == 1 ? ink::JADE_LIGHT : "#d8d2c4";
            s.add(
                fmt("<path d=\"M%s,%s L%s,%s L%s,%s L%s,%s Z\" fill=\"%s\" stroke=\"%s\" "
                    "stroke-width=\"2.5\"/>",
                    num(cx - bun_r * 0.9).c_str(), num(bun_y + bun_r * 0.5).c_str(),
                    num(cx - bun_r * 0.6).c_str(), num(bun_y - bun_r * 0.9).c_str(),
                    num(cx + bun_r * 0.6).c_str(), num(bun_y - bun_r * 0.9).c_str(),
                    num(cx + bun_r * 0.9).c_str(), num(bun_y + bun_r * 0.5).c_str(), metal.c_str(),
                    INK.c_str()));
            // The pin comes after the crown so that it passes in front, and it sticks out 2.1
            // radii to each side, well beyond the bun.
            s.add(fmt(
                "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"%s\" stroke-width=\"4\" "
                "stroke-linecap=\"round\"/>",
                num(cx - bun_r * 2.1).c_str(), num(bun_y + 2).c_str(),
                num(cx + bun_r * 2.1).c_str(), num(bun_y - 4).c_str(), ink::GOLD_DEEP));
        }
    }
    // Painted after the bun and crown to cover their lower edges, and after the face to form the
    // hairline.
    s.add(fmt("<path d=\"%s\" fill=\"%s\" stroke=\"%s\" stroke-width=\"3\" filter=\"url(#edge)\"/>",
              cap.c_str(), hair.c_str(), INK.c_str()));
    // Hair sheen.
    s.add(
        fmt("<path d=\"M%s,%s Q%s,%s %s,%s\" fill=\"none\" stroke=\"#ffffff\" stroke-width=\"3\" "
            "opacity=\"0.16\" stroke-linecap=\"round\"/>",
            num(cx - face_w * 0.6).c_str(), num(top + 22).c_str(), num(cx - 10).c_str(),
            num(top + 4).c_str(), num(cx + face_w * 0.5).c_str(), num(top + 18).c_str()));
    // Women get side locks and one ornament; the else branch at the end gives some men a beard.
    // The two paths use different numbers of draws, which is harmless because nothing random
    // follows them.
    if (female) {
        // Side locks in front of the shoulders.
        for (int side : {-1, 1})
            s.add(fmt(
                "<path d=\"M%s,%s C%s,%s %s,%s %s,%s\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"9\" stroke-linecap=\"round\"/>",
                num(cx + side * (face_w + 2)).c_str(), num(head_y).c_str(),
                num(cx + side * (face_w + 14)).c_str(), num(head_y + 70).c_str(),
                num(cx + side * (face_w + 2)).c_str(), num(head_y + 120).c_str(),
                num(cx + side * (face_w + 16)).c_str(), num(head_y + 170).c_str(), hair.c_str()));
        int ornament = rng.pick(3);
        // Places the ornament on a random side, 0.7 of the face's half width from the centre, so
        // ox is never equal to cx and the ribbon can tell the side from it.
        double ox = cx + (rng.chance(0.5) ? 1 : -1) * face_w * 0.7;
        double oy = top + 8;
        if (ornament == 0) {  // flower
            for (int k = 0; k < 5; ++k) {
                // Five petals 72 degrees apart on a circle of radius 8. Neighbouring centres are
                // about 9.4 apart and each petal has radius 7, so they overlap into a flower. Each
                // petal picks its own colour, so one flower can mix both.
                double a = k * 6.2831853 / 5;
                s.add(
                    fmt("<circle cx=\"%s\" cy=\"%s\" r=\"7\" fill=\"%s\" stroke=\"%s\" "
                        "stroke-width=\"1.5\"/>",
                        num(ox + std::cos(a) * 8).c_str(), num(oy + std::sin(a) * 8).c_str(),
                        rng.chance(0.5) ? "#f2b8c0" : "#f6e3a0", INK.c_str()));
            }
            // Painted last to cover the point where the petals meet.
            s.add(fmt("<circle cx=\"%s\" cy=\"%s\" r=\"4\" fill=\"%s\"/>", num(ox).c_str(),
                      num(oy).c_str(), ink::GOLD));
        } else if (ornament == 1) {  // hairpin with dangling beads
            s.add(fmt(
                "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"%s\" stroke-width=\"4\" "
                "stroke-linecap=\"round\"/>",
                num(ox - 26).c_str(), num(oy - 10).c_str(), num(ox + 22).c_str(),
                num(oy + 8).c_str(), ink::GOLD));
            // Each strand hangs 5 further right and 6 lower than the one before: the threads are
            // 18, 24 and 30 long, with a bead centred 2 below each end.
            for (int k = 0; k < 3; ++k)
                s.add(fmt(
                    "<line x1=\"%s\" y1=\"%s\" x2=\"%s\" y2=\"%s\" stroke=\"%s\" "
                    "stroke-width=\"1.5\"/>"
                    "<circle cx=\"%s\" cy=\"%s\" r=\"3.5\" fill=\"%s\"/>",
                    num(ox + 14 + k * 5).c_str(), num(oy + 6).c_str(), num(ox + 14 + k * 5).c_str(),
                    num(oy + 24 + k * 6).c_str(), ink::GOLD_DEEP, num(ox + 14 + k * 5).c_str(),
                    num(oy + 26 + k * 6).c_str(), ink::JADE_LIGHT));
        } else {  // ribbon
            // Both tails fall away from the face, past its edge, so neither crosses the brow.
            const double d = ox < cx ? -1 : 1;
            // The lower-case q takes offsets from the current point, so multiplying the horizontal
            // ones by d mirrors both tails while their drop of 60 and 62 stays the same.
            s.add(fmt(
                "<path d=\"M%s,%s q%s,22 %s,60 M%s,%s q%s,24 %s,62\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"6\" stroke-linecap=\"round\"/>",
                num(ox).c_str(), num(oy).c_str(), num(d * 16).c_str(), num(d * 24).c_str(),
                num(ox).c_str(), num(oy).c_str(), num(d * 36).c_str(), num(d * 42).c_str(),
                robe.main));
        }
    } else if (rng.chance(0.3)) {
        // An elder's beard, tapering below the chin.
        double chin = head_y + face_h;
        // Starts 8 above the chin so that no gap shows, and comes to a point 58 below it. Half the
        // beards are pale whatever the hair colour.
        s.add(
            fmt("<path d=\"M%s,%s Q%s,%s %s,%s Q%s,%s %s,%s Z\" fill=\"%s\" stroke=\"%s\" "
                "stroke-width=\"2\"/>",
                num(cx - 16).c_str(), num(chin - 8).c_str(), num(cx - 10).c_str(),
                num(chin + 30).c_str(), num(cx + 2).c_str(), num(chin + 58).c_str(),
                num(cx + 12).c_str(), num(chin + 28).c_str(), num(cx + 16).c_str(),
                num(chin - 8).c_str(), rng.chance(0.5) ? "#d8d4cc" : hair.c_str(), INK.c_str()));
        // Two mirrored strokes that begin above the mouth and end beside it. They keep the hair
        // colour even when the beard is pale.
        s.add(
            fmt("<path d=\"M%s,%s Q%s,%s %s,%s M%s,%s Q%s,%s %s,%s\" fill=\"none\" stroke=\"%s\" "
                "stroke-width=\"3\" stroke-linecap=\"round\"/>",
                num(cx - 4).c_str(), num(mouth_y - 6).c_str(), num(cx - 18).c_str(),
                num(mouth_y - 4).c_str(), num(cx - 24).c_str(), num(mouth_y + 8).c_str(),
                num(cx + 4).c_str(), num(mouth_y - 6).c_str(), num(cx + 18).c_str(),
                num(mouth_y - 4).c_str(), num(cx + 24).c_str(), num(mouth_y + 8).c_str(),
                hair.c_str()));
    }
    // Closes the clip group. Anything added after this would no longer be held inside the card
    // frame.
    s.add("</g>");
    return s.str();
}

// The role card background (500 x 460): paper, a distant ridge, an ink frame whose accents
// rise with the dharma tier (0 normal .. 3 peerless).
std::string card_background(int tier) {
    // tier must be 0 to 3, since it indexes the three colour tables below without a check. It also
    // offsets the seeds, so each tier gets its own ridges and paper texture.
    Rng rng(900 + tier);
    Svg s(500, 460);
    const char* accent[] = {ink::JADE, "#3a78b0", "#7a3fb0", ink::GOLD};
    const char* sky_top[] = {"#efe4c8", "#e2ecdf", "#e6dcef", "#f5e2b8"};
    const char* sky_bottom[] = {"#d9c59a", "#b9d2c2", "#c6b4d9", "#e7b76a"};
    s.def(linear("sky", {{0, sky_top[tier]}, {1, sky_bottom[tier]}}));
    s.def(paper_grain_filter("grain", 40 + tier, 0.22));
    s.def(ink_edge_filter("edge", 60 + tier, 3.0));
    s.def(linear("far", {{0, mix(accent[tier], "#ffffff", 0.35) + "@0.55"},
                         {1, mix(accent[tier], "#ffffff", 0.6) + "@0.15"}}));
    // The sheet covers 14 to 486 across and 14 to 446 down, and the area outside it stays
    // transparent. The ridges below span the same width.
    s.add(rrect(14, 14, 472, 432, 26, "fill=\"url(#sky)\" filter=\"url(#grain)\""));
    s.add(mountains(rng, 14, 486, 330, 150, 4, "url(#far)"));
    s.add(mountains(rng, 14, 486, 400, 110, 5, mix(accent[tier], ink::INK, 0.35), 0.35));
    s.add(cloud(120, 110, 120, "#fffaf0", mix(accent[tier], ink::INK, 0.3), 2.5, 0.55));
    s.add(cloud(390, 70, 90, "#fffaf0", mix(accent[tier], ink::INK, 0.3), 2.5, 0.45));
    // Follows the ridges and clouds so that the thick border covers the ends of the hills.
    s.add(rrect(
        14, 14, 472, 432, 26,
        fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"10\" filter=\"url(#edge)\"", ink::INK)));
    // The accent line grows with the tier, from 3 wide at tier 0 to 6 at tier 3.
    s.add(rrect(28, 28, 444, 404, 18,
                fmt("fill=\"none\" stroke=\"%s\" stroke-width=\"%d\"", accent[tier], 3 + tier)));
    // Visits the four corners, flipping the direction signs on the right and at the bottom so that
    // each curl points inwards. The size goes 40, 46, 52, 58 with the tier, and the upper two
    // tiers use gold in place of their accent.
    for (int cxs : {0, 1})
        for (int cys : {0, 1})
            s.add(corner_curl(cxs ? 466 : 34, cys ? 426 : 34, 40 + tier * 6, cxs ? -1 : 1,
                              cys ? -1 : 1, tier >= 2 ? ink::GOLD : accent[tier], 4));
    return s.str();
}

// A realm badge over the role card: transparent but for the plate under the realm line.
std::string realm_badge(int level) {
    // Uses the same canvas size as the card background, so the badge can be laid over it without
    // any offset.
    Svg s(500, 460);
    // level runs from 0 to 7 and indexes both colour tables.
    std::string c = LEVEL[level], deep = LEVEL_DEEP[level];
    // The top level ignores its table colours and blends three fixed ones instead.
    if (level == 7) {
        s.def(linear("fill", {{0, "#e16211"}, {0.5, "#c4233e"}, {1, "#49158c"}}, 0, 0, 1, 0));
    } else {
        s.def(linear("fill", {{0, mix(c, "#ffffff", 0.25)}, {1, mix(c, deep, 0.6)}}));
    }
    s.def(ink_edge_filter("edge", 70 + level, 2.0));
    s.def(shadow_filter("sh", 3, 3, 0.45));
    // The plate is centred on the canvas, as 78 + 344 / 2 = 250, and its rounded ends reach
    // slightly past x and x + w.
    double x = 78, y = 366, w = 344, h = 82;
    std::string plate =
        fmt("M%s,%s L%s,%s Q%s,%s %s,%s L%s,%s Q%s,%s %s,%s Z", num(x + 30).c_str(), num(y).c_str(),
            num(x + w - 30).c_str(), num(y).c_str(), num(x + w + 6).c_str(), num(y + h / 2).c_str(),
            num(x + w - 30).c_str(), num(y + h).c_str(), num(x + 30).c_str(), num(y + h).c_str(),
            num(x - 6).c_str(), num(y + h / 2).c_str(), num(x + 30).c_str(), num(y).c_str());
    // The group is needed because an element takes one filter attribute. The inner filter roughens
    // the edge first, and the shadow is then cast from that roughened shape.
    s.add(
        fmt("<g filter=\"url(#sh)\"><path d=\"%s\" fill=\"url(#fill)\" stroke=\"%s\" "
            "stroke-width=\"6\" "
            "filter=\"url(#edge)\"/></g>",
            plate.c_str(), ink::INK));
    // Levels from 4 up switch to gold trim, and the gems below change at the same level.
    std::string trim = level >= 4 ? ink::GOLD_LIGHT : mix(c, "#ffffff", 0.6);
    s.add(
        fmt("<path d=\"M%s,%s L%s,%s M%s,%s L%s,%s\" stroke=\"%s\" stroke-width=\"2.5\" "
            "opacity=\"0.8\"/>",
            num(x + 40).c_str(), num(y + 9).c_str(), num(x + w - 40).c_str(), num(y + 9).c_str(),
            num(x + 40).c_str(), num(y + h - 9).c_str(), num(x + w - 40).c_str(),
            num(y + h - 9).c_str(), trim.c_str()));
    // Gems at the ends, more of them as the realm rises.
    int gems = 1 + level / 3;
    // Integer division gives one gem per side for levels 0 to 2, two for 3 to 5 and three for 6
    // and 7. Each further gem sits 10 further out and is smaller: 12 by 18, then 10 by 15, then 8
    // by 12.
    for (int side : {-1, 1})
        for (int k = 0; k < gems; ++k)
            s.add(gem(250 + side * (w / 2 - 2 + k * 10), y + h / 2, 12 - k * 2, 18 - k * 3,
                      level >= 4 ? ink::GOLD_LIGHT : "#ffffff", level >= 4 ? ink::GOLD : ink::JADE,
                      ink::INK, 2.5));
    return s.str();
}

// A dharma badge: a vertical seal ribbon at the card's left (100 x 232 there).
std::string dharma_badge(int tier, const char* word) {
    Svg s(100, 232);
    // Tiers 1 to 3 are the ones painted. The unused first slot lets the tier serve directly as the
    // index.
    const char* fill[] = {"", "#2f6fa8", "#7a3fb0", "#c4233e"};
    s.def(
        linear("f", {{0, mix(fill[tier], "#ffffff", 0.2)}, {1, mix(fill[tier], ink::INK, 0.35)}}));
    s.def(ink_edge_filter("edge", 80 + tier, 2.0));
    // The bottom edge rises from 214 at the sides to 196 in the middle, which cuts the ribbon's
    // swallow tail.
    s.add(
        fmt("<path d=\"M14,6 L86,6 L86,214 L50,196 L14,214 Z\" fill=\"url(#f)\" stroke=\"%s\" "
            "stroke-width=\"5\" filter=\"url(#edge)\"/>",
            ink::INK));
    s.add(
        fmt("<path d=\"M24,16 L76,16 L76,196 L50,184 L24,196 Z\" fill=\"none\" stroke=\"%s\" "
            "stroke-width=\"2\"/>",
            ink::GOLD_LIGHT));
    // The loop steps through bytes, so a character of another length would be cut apart. A
    // two-character word is 6 bytes, giving baselines at 78 and 148; a third would land at 218,
    // below the notch.
    std::string w(word);
    // Two characters, one above the other (each UTF-8 character is three bytes).
    for (size_t i = 0; i * 3 < w.size(); ++i)
        s.add(text(50, 78 + i * 70, 54, w.substr(i * 3, 3),
                   // A broad dark rim laid under the light glyph: drawn small on a card, a thin rim
                   // over the glyph ate its light strokes and the word read dark on the blue.
                   fmt("fill=\"%s\" stroke=\"%s\" stroke-width=\"6\" paint-order=\"stroke\" "
                       "stroke-linejoin=\"round\" font-weight=\"bold\"",
                       ink::PAPER_LIGHT, ink::INK)));
    return s.str();
}

}  // namespace

// Adds 120 portraits, men first. The index from 1 to 60 is both the file number and part of the
// seed, so raising the count keeps the existing faces unchanged.
void add_portraits(Pictures& out) {
    for (int female = 0; female < 2; ++female)
        for (int i = 1; i <= PORTRAITS_PER_GENDER; ++i)
            out.push_back({fmt("UI控件/角色模板/角色立绘/%s/%02d.png", female ? "女" : "男", i),
                           500, 460, portrait(female != 0, i)});
}

// Adds 15 pictures. Tiers and levels count from 0 in the code but from 1 in the file names, so
// tier 0 becomes 01.png and level 7 becomes 8.png.
void add_role_card_art(Pictures& out) {
    for (int t = 0; t < 4; ++t)
        out.push_back(
            {fmt("UI控件/角色模板/角色背景/%02d.png", t + 1), 500, 460, card_background(t)});
    for (int l = 0; l < 8; ++l)
        out.push_back({fmt("UI控件/角色模板/角色境界框/%d.png", l + 1), 500, 460, realm_badge(l)});
    // The tier numbers are those of card_background. Tier 0, the normal one, gets a background but
    // no badge.
    out.push_back({"UI控件/角色模板/翘楚.png", 100, 232, dharma_badge(1, "翘楚")});
    out.push_back({"UI控件/角色模板/妖孽.png", 100, 232, dharma_badge(2, "妖孽")});
    out.push_back({"UI控件/角色模板/绝世.png", 100, 232, dharma_badge(3, "绝世")});
}

}  // namespace artgen
