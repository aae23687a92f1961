// The encounter catalogue as a story revision layer meets it in the build, for writing and
// checking the layer's tables: their keys are copied from this list, never retyped.
//
//   xunyuan_dump PASS            the keys of the pass's tables the list does not meet
//   xunyuan_dump PASS --json     the whole list at that pass, as JSON on stdout
//
// PASS: story_coherence human_battle_stories authored_revision equipment_copy
//       concise_revision plain_endings storybook finished

#include <cstdio>
#include <cstring>
#include <string>

#include "core/record_io.h"
#include "xunyuan_revisions/xunyuan_revision_dump_rules.h"

using namespace veltmar;
using namespace veltmar::xunyuan_revisions;

int main(int argc, char** argv) {
    Pass pass;
    if (argc < 2 || !pass_from_name(argv[1], pass)) {
        std::fprintf(stderr, "usage: xunyuan_dump PASS [--json]\npasses:");
        for (Pass p : ALL_PASSES) std::fprintf(stderr, " %s", std::string(pass_name(p)).c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }
    const Array list = catalogue_at(pass);
    if (argc > 2 && std::strcmp(argv[2], "--json") == 0) {
        std::fputs(to_json(Value(list), true).c_str(), stdout);
        std::fputs("\n", stdout);
        return 0;
    }
    const PassReport report = check_pass(pass, list);
    for (const std::string& key : report.unmet) std::printf("unmet %s\n", key.c_str());
    for (const std::string& w : report.warnings) std::printf("warning %s\n", w.c_str());
    std::printf("%zu templates, %zu unmet keys, %zu warnings\n", list.size(), report.unmet.size(),
                report.warnings.size());
    return report.unmet.empty() && report.warnings.empty() ? 0 : 1;
}
