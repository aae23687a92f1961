// The tables against the built catalogue: every id and text key of a layer is met where
// the layer looks, at its pass of the build, and the layer's run gives no developer warning
// (an entry that no longer fits its template is skipped with one). A layer run twice
// changes nothing more; two builds are the same catalogue.

#include <gtest/gtest.h>

#include <set>

#include "core/record_io.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"
#include "xunyuan_catalog/xunyuan_parallel_stories_catalog.h"
#include "xunyuan_revisions/xunyuan_human_battle_stories_rules.h"
#include "xunyuan_revisions/xunyuan_revision_dump_rules.h"
#include "xunyuan_revisions/xunyuan_revisions_rules.h"
#include "xunyuan_revisions/xunyuan_story_coherence_rules.h"

namespace veltmar::xunyuan_revisions {
namespace {

std::string listed(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    return out;
}

class XunyuanRevisionCoupling : public ::testing::TestWithParam<Pass> {};

TEST_P(XunyuanRevisionCoupling, EveryKeyIsMetAtItsPass) {
    const Array at_pass = catalogue_at(GetParam());
    ASSERT_GE(at_pass.size(), 316u);
    const PassReport report = check_pass(GetParam(), at_pass);
    EXPECT_TRUE(report.unmet.empty()) << listed(report.unmet);
    EXPECT_TRUE(report.warnings.empty()) << listed(report.warnings);
}

INSTANTIATE_TEST_SUITE_P(Passes, XunyuanRevisionCoupling,
                         ::testing::Values(Pass::STORY_COHERENCE, Pass::HUMAN_BATTLE_STORIES,
                                           Pass::AUTHORED_REVISION, Pass::EQUIPMENT_COPY,
                                           Pass::CONCISE_REVISION, Pass::PLAIN_ENDINGS,
                                           Pass::STORYBOOK, Pass::FINISHED),
                         [](const auto& info) { return std::string(pass_name(info.param)); });

// The eight equipment twins (their rows among the parallel stories) end every start choice
// on a row of its own: no two of their 24 labels share an ending.
TEST(XunyuanRevisionBuild, EquipmentTwinsEndEveryChoiceOnItsOwnRow) {
    const Array stories = xunyuan_catalog::xunyuan_parallel_stories::all();
    std::set<std::string> twins;
    for (const size_t row : {58, 59, 70, 71, 80, 81, 86, 87})
        twins.insert("parallel_" + stories[row].as_dict().get_string("id"));
    Array list = catalogue_at(Pass::STORY_COHERENCE);
    xunyuan_story_coherence::apply_all(list);
    const auto& endings = xunyuan_story_coherence::tables().equipment_endings;
    std::set<std::string> labels;
    size_t seen = 0;
    for (const Value& v : list) {
        const Dict tpl = v.as_dict();
        if (!twins.count(tpl.get_string("id"))) continue;
        ++seen;
        const Array choices = tpl.get_dict("nodes").get_dict("start").get_array("choices");
        ASSERT_EQ(choices.size(), 3u) << tpl.get_string("id");
        for (const Value& c : choices) {
            const Dict choice = c.as_dict();
            const std::string label = choice.get_string("text");
            EXPECT_TRUE(labels.insert(label).second) << "shared label " << label;
            const std::string* ending = endings.find(label);
            ASSERT_NE(ending, nullptr) << label;
            EXPECT_EQ(choice.get_string("result_text"), "{actor}" + *ending);
        }
    }
    EXPECT_EQ(seen, 8u);
    EXPECT_EQ(labels.size(), 24u);
    EXPECT_EQ(endings.size(), 24u);
}

// The layers whose second run the Parts say changes nothing (the coherence layer builds on
// its own results, so it is not among them).
TEST(XunyuanRevisionBuild, LayersRunTwiceChangeNothingMore) {
    const auto layers = catalog_layers();
    const std::pair<Pass, xunyuan_catalog::CatalogRevisionLayers::Layer> runs[] = {
        {Pass::HUMAN_BATTLE_STORIES, layers.human_battle_stories},
        {Pass::AUTHORED_REVISION, layers.authored_revision},
        {Pass::EQUIPMENT_COPY, layers.equipment_copy},
        {Pass::CONCISE_REVISION, layers.concise_revision},
    };
    for (const auto& [pass, layer] : runs) {
        SCOPED_TRACE(std::string(pass_name(pass)));
        Array list = catalogue_at(pass);
        layer(list);
        const std::string once = encode_cbor(Value(list));
        layer(list);
        EXPECT_EQ(encode_cbor(Value(list)), once);
    }
}

TEST(XunyuanRevisionBuild, TwoBuildsAreTheSameCatalogue) {
    EXPECT_EQ(encode_cbor(Value(xunyuan_catalog::build_templates())),
              encode_cbor(Value(xunyuan_catalog::build_templates())));
}

}  // namespace
}  // namespace veltmar::xunyuan_revisions
