// The name edit dialog from the shipped layout and built in code (an asset folder without
// the layout), on the headless interface fixture.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../ui/ui_fixture.h"
#include "core/random.h"
#include "engine/layout.h"
#include "engine/line_edit.h"
#include "engine/render/asset_path.h"
#include "people/sect_name_rules.h"
#include "platform/folders.h"
#include "ui/name_edit_dialog.h"
#include "ui/ui_effects.h"

namespace veltmar::ui {
namespace {

// The helpers that open a dialog pass a callback that appends to one shared list, so comparing the
// whole list checks the name and that it was submitted exactly once.
class NameEditDialogTest : public ui::testing::UiFixture {
  protected:
    // Opens with the layout missing, so the code-built version shows; `shipped` keeps the
    // packaged layout.
    Control* open_person(const std::string& title = "更改姓名", int max = 3, bool shipped = false) {
        Dict person{{"name", "张三"}, {"gender", "女"}};
        // The flag is inverted here: shipped false asks for the empty asset folder, shipped true
        // opens with the packaged one.
        return without_layout(!shipped, [&] {
            return open_name_edit_dialog(
                {stack, rng}, title, "张三", max,
                [this](const std::string& n) { submitted.push_back(n); },
                Dict{{"type", "role"}, {"person", Value(person)}});
        });
    }
    Control* open_sect(const std::string& current = "青云仙宗") {
        return without_layout(true, [&] {
            return open_name_edit_dialog(
                {stack, rng}, "修改宗门名", current, 10,
                [this](const std::string& n) { submitted.push_back(n); }, Dict{{"type", "sect"}});
        });
    }
    // Runs the opener while the asset root points at an empty folder, then puts the packaged root
    // back. This works because the dialog is fully built when the opener returns; a layout read
    // later would come from the packaged folder again.
    template <class F>
    Control* without_layout(bool empty, F open) {
        if (!empty) return open();
        // The process id keeps test processes running side by side from deleting each other's
        // folder.
        const std::filesystem::path none = std::filesystem::temp_directory_path() /
                                           ("veltmar-name-edit-none-" + std::to_string(::getpid()));
        std::filesystem::create_directories(none);
        set_asset_root(none.string());
        // A layout cached by an earlier test would otherwise still be found despite the empty
        // folder. The second clear, after the root is restored, keeps this folder's results from
        // reaching later tests.
        clear_layout_cache();
        Control* dialog = open();
        set_asset_root(platform::packaged_dir());
        clear_layout_cache();
        std::filesystem::remove_all(none);
        return dialog;
    }
    LineEdit* field(Control* dialog) { return dialog->get_node_as<LineEdit>("NameInput"); }
    // A failed ASSERT in a helper returns from the helper only, so the calling test carries on and
    // its later checks may fail too.
    void tap(Control* dialog, const char* name) {
        ASSERT_TRUE(driver.tap(path_of(dialog) + "/" + name).ok) << name;
        driver.advance(0.25);  // past the buttons' rate limit
    }

    // A fixed seed gives the same sequence of draws on each run, so a failing draw can be
    // repeated.
    SeededRandom rng{7};
    std::vector<std::string> submitted;
};

TEST_F(NameEditDialogTest, APersonNameKeepsOnlyChineseAndAtMostThreeCharacters) {
    Control* dialog = open_person();
    ASSERT_TRUE(dialog);
    driver.frame();
    EXPECT_EQ(stack.dialog("edit_name_dialog"), dialog);
    EXPECT_EQ(stack.depth(), 1);
    EXPECT_EQ(dialog->get_size(), Vector2(540, 300));
    EXPECT_EQ(dialog->get_node_as<Label>("TipLabel")->get_text(), "仅限中文，最多3个字");
    EXPECT_EQ(dialog->get_node("RandomButton"), nullptr);  // the code-built one has none
    LineEdit* input = field(dialog);
    ASSERT_TRUE(input);
    EXPECT_EQ(input->placeholder_text, "输入角色名字");

    // Starting from an empty field makes the expected text depend on the typed input alone.
    input->set_text("");
    tap(dialog, "NameInput");
    // Rejected characters come both before and after the one valid character, so the filter has to
    // work on each input and not just the first. The caret ends at 1 because it counts characters,
    // although 李 takes three bytes in UTF-8.
    driver.type_text("ab1!");
    driver.type_text("李");
    driver.type_text("x9");
    EXPECT_EQ(input->get_text(), "李");
    EXPECT_EQ(input->get_caret_column(), 1);

    input->set_text("");
    input->set_caret_column(0);
    // A paste arrives as one insertion, so the limit has to cut inside it: five characters go in,
    // the first three stay, and the caret stops at 3 and not at 5.
    input->insert_text_at_caret("欧阳明月光");  // one paste of five characters
    EXPECT_EQ(input->get_text(), "欧阳明");
    EXPECT_EQ(input->get_caret_column(), 3);

    tap(dialog, "OkButton");
    EXPECT_EQ(submitted, std::vector<std::string>{"欧阳明"});
    EXPECT_EQ(stack.dialog("edit_name_dialog"), nullptr);
    EXPECT_EQ(stack.depth(), 0);
}

// 确定 takes the name in the frame its press lands, with the closing effect switched on as on
// a phone: the name never waits for the effect to play out.
TEST_F(NameEditDialogTest, ConfirmingSubmitsWithThePressNotAfterTheCloseEffect) {
    ui::set_ui_effects_override(true);
    for (bool shipped : {false, true}) {
        // The list outlives each round, so the first round's name would end the second round's
        // wait before its press.
        submitted.clear();
        Control* dialog = open_person("更改姓名", 3, shipped);
        ASSERT_TRUE(dialog);
        driver.advance(1.0);  // its opening effect played out
        field(dialog)->set_text("李青");
        const std::string ok = shipped ? "Buttons/OkButton" : "OkButton";
        auto* button = dialog->get_node_as<BaseButton>(ok);
        ASSERT_NE(button, nullptr);
        int frame = 0, pressed_at = -1, submitted_at = -1;
        // Records the loop's frame number at the moment the button reports its press, for
        // comparison with the frame that brought the name.
        button->pressed.connect([&frame, &pressed_at] { pressed_at = frame; });
        ASSERT_TRUE(driver.tap(path_of(dialog) + "/" + ok).ok);
        // The counter rises after each frame, hence the minus one below. If press and name both
        // come in the third pass, pressed_at is 2, the loop ends with frame at 3, and submitted_at
        // is 2. A name arriving twenty frames after the press would give 22 and fail. The bound of
        // 120 ends the wait if no name comes.
        for (; frame < 120 && submitted.empty(); ++frame) driver.frame();
        if (!submitted.empty()) submitted_at = frame - 1;
        ASSERT_EQ(submitted, std::vector<std::string>{"李青"}) << shipped;
        ASSERT_GE(pressed_at, 0) << shipped;
        EXPECT_LE(submitted_at, pressed_at) << shipped << ": the name waited for the effect";
        // Gives the closing effect time to finish before the stack is checked, which also leaves
        // it empty for the next round.
        for (int i = 0; i < 60; ++i) driver.frame();
        EXPECT_EQ(stack.dialog("edit_name_dialog"), nullptr) << shipped;
        EXPECT_EQ(stack.depth(), 0) << shipped;
    }
}

TEST_F(NameEditDialogTest, AnEmptyOrLatinNameIsNotConfirmedAndCancelSubmitsNothing) {
    Control* dialog = open_person();
    ASSERT_TRUE(dialog);
    driver.frame();
    // Both texts are tried on the same dialog, so a refused confirm must leave it open and usable,
    // with the stack depth still at 1.
    for (const char* text : {"", "abc"}) {
        field(dialog)->set_text(text);
        tap(dialog, "OkButton");
        EXPECT_TRUE(submitted.empty()) << text;
        EXPECT_EQ(stack.dialog("edit_name_dialog"), dialog) << text;
        EXPECT_EQ(stack.depth(), 1);
    }
    tap(dialog, "CancelButton");
    EXPECT_TRUE(submitted.empty());
    EXPECT_EQ(stack.dialog("edit_name_dialog"), nullptr);
    EXPECT_EQ(stack.depth(), 0);
}

// The cap works as a minimum: a limit of 6 drops to 3, while 2 stays 2. It needs both a person and
// a title such as 更改姓名; 改个称呼 keeps its 6, and a sect keeps its 10 even with 姓名 in the title.
TEST_F(NameEditDialogTest, TheThreeCharacterLimitFollowsTheTitleForPersonsOnly) {
    const Dict role{{"type", "role"}};
    const Dict sect{{"type", "sect"}};
    EXPECT_EQ(effective_name_max_length("更改姓名", 6, role), 3);
    EXPECT_EQ(effective_name_max_length("更改姓名", 2, role), 2);
    EXPECT_EQ(effective_name_max_length("改个称呼", 6, role), 6);
    EXPECT_EQ(effective_name_max_length("宗门姓名", 10, sect), 10);
}

TEST_F(NameEditDialogTest, TheSectNameIsDrawnNeverTypedAndADrawNeverRepeatsIt) {
    Control* dialog = open_sect();
    ASSERT_TRUE(dialog);
    driver.frame();
    EXPECT_EQ(dialog->get_size(), Vector2(540, 380));
    EXPECT_EQ(dialog->get_node_as<Label>("TipLabel")->get_text(), "点击随机，更换宗门名");
    LineEdit* input = field(dialog);
    ASSERT_TRUE(input);
    EXPECT_FALSE(input->is_editable());
    EXPECT_TRUE(input->placeholder_text.empty());
    // The tap's result is not checked, since a read-only field may or may not accept it; what
    // counts is that the typing afterwards changes nothing.
    driver.tap(path_of(input));
    driver.type_text("张");
    EXPECT_EQ(input->get_text(), "青云仙宗");

    // Each draw is compared with the name shown just before it, so an older name may come back
    // later. A name that the sanitizer returns unchanged has only allowed characters and fits the
    // limit of 10.
    for (int i = 0; i < 40; ++i) {
        const std::string shown = input->get_text();
        tap(dialog, "RandomButton");
        const std::string drawn = input->get_text();
        ASSERT_NE(drawn, shown);
        ASSERT_EQ(people::sanitize_chinese_name(drawn, 10), drawn);
    }
    // Read before the confirm, because the field may be gone once the dialog closes.
    const std::string last = input->get_text();
    tap(dialog, "OkButton");
    EXPECT_EQ(submitted, std::vector<std::string>{last});
}

TEST_F(NameEditDialogTest, ARandomPersonNameIsChineseAndWithinTheLimit) {
    const Dict woman{{"type", "role"}, {"person", Value(Dict{{"gender", "女"}})}};
    for (int i = 0; i < 30; ++i) {
        const std::string name = random_edit_name(rng, woman, 3);
        // Checked separately because an empty name would also pass through the sanitizer
        // unchanged.
        EXPECT_FALSE(name.empty());
        EXPECT_EQ(people::sanitize_chinese_name(name, 3), name);
    }
}

// Person and sect dialogs share one key on the stack, so the second opening takes the first one's
// place and the depth stays at 1. The first pointer is only compared, not dereferenced, since its
// dialog may already be freed.
TEST_F(NameEditDialogTest, AReopenReplacesTheOpenDialogWithoutLeakingAPauseLevel) {
    Control* first = open_person();
    driver.frame();
    Control* second = open_sect();
    driver.frame(2);
    EXPECT_EQ(stack.dialog("edit_name_dialog"), second);
    EXPECT_NE(first, second);
    EXPECT_EQ(stack.depth(), 1);
}

// The shipped layout: every named node is there and the person's name goes through it.
TEST_F(NameEditDialogTest, TheShippedLayoutRenamesAPersonThroughItsOwnButtons) {
    Control* dialog = open_person("更改姓名", 3, true);
    ASSERT_TRUE(dialog);
    driver.frame();
    for (const char* path : {"TitleLabel", "RoleLabel", "CurrentNameTitle", "PortraitSlot",
                             "InputFrame", "NameInput", "TipLabel", "RandomButton/RandomLabel",
                             "Buttons/CancelButton/Label", "Buttons/OkButton/Label"})
        EXPECT_NE(dialog->get_node(path), nullptr) << path;
    LineEdit* input = field(dialog);
    ASSERT_TRUE(input);
    input->set_text("");
    tap(dialog, "NameInput");
    // The Latin letters and the space are dropped from the middle of one typed run, leaving the
    // two Chinese characters.
    driver.type_text("Li 李青");
    EXPECT_EQ(input->get_text(), "李青");
    tap(dialog, "Buttons/OkButton");
    EXPECT_EQ(submitted, std::vector<std::string>{"李青"});
    EXPECT_EQ(stack.depth(), 0);
}

// A layout that names its nodes as the dialog expects, from a fresh asset folder.
TEST_F(NameEditDialogTest, TheLayoutVersionFillsItsNamedNodesAndSkipsMissingOnes) {
    const std::filesystem::path assets = std::filesystem::temp_directory_path() /
                                         ("veltmar-name-edit-layout-" + std::to_string(::getpid()));
    std::filesystem::create_directories(assets / "scenes");
    {
        // The inner block closes the stream at its end, which writes the file out before the
        // dialog reads it.
        std::ofstream out(assets / "scenes" / "name_edit_dialog.json");
        // CancelButton, PortraitSlot and InputFrame are left out on purpose: the dialog has to
        // open without them. The buttons get separate positions and sizes so that each can be
        // tapped.
        out << R"({"type": "Control", "name": "Root", "props": {"size": [600, 700]},
            "children": [
              {"type": "Label", "name": "TitleLabel"},
              {"type": "Label", "name": "RoleLabel"},
              {"type": "Label", "name": "CurrentNameTitle"},
              {"type": "Label", "name": "TipLabel"},
              {"type": "LineEdit", "name": "NameInput", "props": {"size": [300, 60]}},
              {"type": "Button", "name": "RandomButton", "props": {"position": [0, 300],
                "size": [120, 60]}, "children": [{"type": "Label", "name": "RandomLabel"}]},
              {"type": "Control", "name": "Buttons", "props": {"position": [0, 500],
                "size": [600, 100]}, "children": [
                {"type": "Button", "name": "OkButton", "props": {"size": [120, 60]},
                 "children": [{"type": "Label", "name": "Label"}]}]}]})";
    }
    set_asset_root(assets.string());
    clear_layout_cache();
    Dict person{{"name", "张三"}, {"member_post", "内门弟子"}};
    // The empty title makes the dialog fall back to 更改名字, and the limit of 6 stays in force, as
    // the tip text shows.
    Control* dialog = open_name_edit_dialog(
        {stack, rng}, "", "张三", 6, [this](const std::string& n) { submitted.push_back(n); },
        Dict{{"type", "role"}, {"person", Value(person)}});
    // Restored before the first ASSERT, which would leave the test early and hand the temporary
    // folder to later tests.
    set_asset_root(platform::packaged_dir());
    clear_layout_cache();
    std::filesystem::remove_all(assets);
    ASSERT_TRUE(dialog);
    driver.frame();
    // These are ASSERTs because the lambda below dereferences each label without a check.
    for (const char* path : {"RoleLabel", "CurrentNameTitle", "TitleLabel", "TipLabel",
                             "RandomButton/RandomLabel", "Buttons/OkButton/Label"})
        ASSERT_NE(dialog->get_node_as<Label>(path), nullptr) << path;
    auto text = [&](const char* path) { return dialog->get_node_as<Label>(path)->get_text(); };
    EXPECT_EQ(text("TitleLabel"), "更改名字");
    EXPECT_EQ(text("RoleLabel"), "内门弟子");
    EXPECT_EQ(text("CurrentNameTitle"), "当前角色名");
    EXPECT_EQ(text("TipLabel"), "仅限中文，最多6个字");
    EXPECT_EQ(text("RandomButton/RandomLabel"), "随机");
    EXPECT_EQ(text("Buttons/OkButton/Label"), "确定");
    LineEdit* input = field(dialog);
    EXPECT_EQ(input->alignment, HAlign::Center);
    tap(dialog, "RandomButton");
    const std::string drawn = input->get_text();
    EXPECT_FALSE(drawn.empty());
    EXPECT_EQ(people::sanitize_chinese_name(drawn, 6), drawn);
    // The drawn characters take three bytes each in UTF-8, so a six-byte name puts the caret at 2,
    // the end of the text.
    EXPECT_EQ(input->get_caret_column(), static_cast<int>(drawn.size() / 3));
    tap(dialog, "Buttons/OkButton");
    EXPECT_EQ(submitted, std::vector<std::string>{drawn});
}

}  // namespace
}  // namespace veltmar::ui
