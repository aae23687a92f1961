// The one-time forum jump reward: a jump is saved before the forum opens, only the
// reported success of that very jump pays, once per save, and a reward whose save failed
// is paid before the next jump.

#include <gtest/gtest.h>

#include "account/forum_flow_rules.h"
#include "platform/crypto.h"
#include "platform/fault_file_system.h"
#include "platform/store_bridges.h"

namespace veltmar::account {
namespace {

struct ForumFixture : ::testing::Test {
    platform::FaultFileSystem fs;
    platform::PluginRegistry plugins;
    std::shared_ptr<platform::SimulatedTapTap> taptap;
    Dict state{{"recruit_jade", 5}};
    bool commit_ok = true;
    int random_draws = 0;
    bool random_fails = false;
    int commits = 0;
    std::vector<std::string> tips;
    std::unique_ptr<ForumFlow> flow;

    explicit ForumFixture(bool with_plugin = true) {
        if (with_plugin) {
            taptap = std::make_shared<platform::SimulatedTapTap>(platform::SimulationAnswers{}, fs,
                                                                 "/nowhere/key.hex");
            plugins.register_singleton(std::string(platform::TAPTAP_BRIDGE), taptap);
        }
        ForumWorld w;
        w.plugins = &plugins;
        w.state = [this] { return state; };
        w.commit = [this](Dict candidate) {
            ++commits;
            if (!commit_ok) return false;
            state = std::move(candidate);
            return true;
        };
        w.save_failure_reason = [] { return std::string("存档写入失败。[S13]"); };
        w.tip = [this](const std::string& t) { tips.push_back(t); };
        w.random_bytes = [this](size_t n) {
            ++random_draws;
            return random_fails ? std::string() : platform::secure_random_bytes(n);
        };
        flow = std::make_unique<ForumFlow>(std::move(w));
    }
    int64_t jade() const { return state.get_int("recruit_jade"); }
};

TEST_F(ForumFixture, TheFirstReportedJumpPaysOnceAndLaterJumpsPayNothing) {
    flow->open();
    const std::string id = state.get_string("forum_jump_request");
    ASSERT_EQ(id.size(), 32u);  // saved before the forum opened
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(flow->pending(), id);
    flow->open();  // a second press while the jump runs
    EXPECT_EQ(state.get_string("forum_jump_request"), id);
    plugins.drain();
    EXPECT_EQ(jade(), 55);
    EXPECT_TRUE(state.get_bool("forum_reward_claimed"));
    EXPECT_EQ(tips.back(), "首次前往论坛，获得50玄晶");
    EXPECT_TRUE(flow->pending().empty());

    flow->open();
    EXPECT_NE(state.get_string("forum_jump_request"), id);  // a new jump, a new id
    plugins.drain();
    EXPECT_EQ(jade(), 55);
}

TEST_F(ForumFixture, ResultsOfOtherJumpsOrAReplacedStatePayNothing) {
    flow->open();
    const std::string id = flow->pending();
    flow->on_result("0123", 0);  // not the pending jump
    EXPECT_EQ(flow->pending(), id);
    state.set("forum_jump_request", "another game's jump");
    plugins.drain();
    EXPECT_EQ(jade(), 5);
    EXPECT_TRUE(flow->pending().empty());
    flow->on_result(id, 0);  // nothing pending any more
    EXPECT_EQ(jade(), 5);
}

TEST_F(ForumFixture, AFailedJumpShowsItsCodeAndTheNextPressJumpsAgain) {
    taptap->answers.forum_code = 7;
    flow->open();
    plugins.drain();
    EXPECT_EQ(tips.back(), "论坛跳转失败，请稍后重试（FORUM-7）");
    EXPECT_EQ(jade(), 5);
    taptap->answers.forum_code = 0;
    flow->open();
    plugins.drain();
    EXPECT_EQ(jade(), 55);
}

TEST_F(ForumFixture, ARewardWhoseSaveFailedIsPaidBeforeTheNextJump) {
    flow->open();
    const std::string id = flow->pending();
    commit_ok = false;
    plugins.drain();
    EXPECT_EQ(tips.back(), "奖励保存失败，请再次打开论坛入口重试");
    EXPECT_EQ(flow->verified(), id);
    EXPECT_EQ(jade(), 5);

    flow->open();  // the retry still fails: no new jump either
    EXPECT_EQ(state.get_string("forum_jump_request"), id);
    EXPECT_TRUE(flow->pending().empty());

    commit_ok = true;
    flow->open();
    EXPECT_EQ(jade(), 55);
    EXPECT_TRUE(flow->verified().empty());
    EXPECT_FALSE(flow->pending().empty());  // and the forum opens again
    EXPECT_NE(flow->pending(), id);
}

// The id comes from sixteen secure random bytes, whatever the game's seed; without them no
// jump starts.
TEST_F(ForumFixture, RequestIdsComeFromTheSecureGenerator) {
    flow->open();
    EXPECT_EQ(random_draws, 1);
    EXPECT_EQ(flow->pending().size(), 32u);
    plugins.drain();
    random_fails = true;
    flow->open();
    EXPECT_EQ(tips.back(), FORUM_ID_FAILED_TIP);
    EXPECT_TRUE(flow->pending().empty());
}

TEST_F(ForumFixture, TheSaveBeforeTheJumpMustSucceed) {
    commit_ok = false;
    flow->open();
    EXPECT_EQ(tips.back(), "存档写入失败。[S13]");
    EXPECT_TRUE(flow->pending().empty());
    EXPECT_TRUE(taptap->calls.empty() || taptap->calls.back() != "openForum");
}

struct NoPluginForum : ForumFixture {
    NoPluginForum() : ForumFixture(false) {}
};

TEST_F(NoPluginForum, WithoutTheStorePluginTheJumpIsRefused) {
    flow->open();
    EXPECT_EQ(tips.back(), "请在支持论坛跳转的安卓版本中使用");
    EXPECT_EQ(commits, 0);
}

}  // namespace
}  // namespace veltmar::account
