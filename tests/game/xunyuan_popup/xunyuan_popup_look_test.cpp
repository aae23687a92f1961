// Captures of the popup at every rarity, its pages and its effects (written under the build
// tree, xunyuan_popup_shots/*.png, for a look), with the checks a capture can make.

#include "game/xunyuan_popup/xunyuan_popup_fixture.h"

namespace veltmar::game_test {
namespace {

class XunyuanPopupLookTest : public XunyuanPopupFixture {};

TEST_F(XunyuanPopupLookTest, EveryRarityShowsItsFrame) {
    for (int rarity = 1; rarity <= 6; ++rarity) {
        Dict tpl = template_of_rarity(rarity);
        ASSERT_FALSE(tpl.empty()) << rarity;
        auto* d = open_popup();
        ASSERT_NE(d, nullptr);
        show_choice(d, tpl);
        session->frames(90);
        EXPECT_EQ(d->current_rarity(), rarity);
        EXPECT_TRUE(capture("choice_rarity_" + std::to_string(rarity)));
        game().dialogs().close_dialog_node(d);
        session->frames(2);
    }
}

}  // namespace
}  // namespace veltmar::game_test
