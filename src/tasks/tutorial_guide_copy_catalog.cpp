/*
 * Picks a lesson's words from the packaged copy table, which is read once on first use and then
 * kept.
 */
#include "tasks/tutorial_guide_copy_catalog.h"

#include "platform/packaged_data.h"

namespace veltmar::tasks {

namespace {

const Dict& copy_table() {
    static const Dict table = platform::packaged_data_table(TUTORIAL_GUIDE_COPY_PATH).as_dict();
    return table;
}

}  // namespace

const Dict& guide_explanations() {
    static const Dict explanations = copy_table().get_dict("explanations");
    return explanations;
}

Dict explanation(const Dict& task, std::string_view, std::string_view) {
    if (task.get_bool("startup_xunyuan")) return copy_table().get_dict("opening").duplicate(true);
    const Dict entry = guide_explanations().get_dict(task.get_string("metric"));
    if (!entry.empty()) return entry.duplicate(true);
    // Copied deeply before the title is set, so the task's title goes into this call's record and
    // the shared fallback keeps its own.
    Dict fallback = copy_table().get_dict("fallback").duplicate(true);
    const std::string title = task.get_string("title");
    if (!title.empty()) fallback.set("title", title);
    return fallback;
}

}  // namespace veltmar::tasks
