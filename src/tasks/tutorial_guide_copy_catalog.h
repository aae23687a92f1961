#pragma once

// The words of a lesson's bubble (assets/data/tutorial_guide_copy.json): a title and a body
// of one to three sentences for each task metric a lesson teaches, the opening lesson's and
// the fallback for a metric without its own. Bodies carry colour tags the bubble renders.

#include <string_view>

#include "core/value.h"

namespace veltmar::tasks {

inline constexpr const char* TUTORIAL_GUIDE_COPY_PATH = "data/tutorial_guide_copy.json";
inline constexpr const char* GUIDE_HIGHLIGHT_OPEN = "[color=#b52c23]";
inline constexpr const char* GUIDE_HIGHLIGHT_CLOSE = "[/color]";

// {title, body}: the opening lesson's for a task with `startup_xunyuan`, else the metric's,
// else the fallback under the task's own title ("熟悉宗门事务" without one). The step and
// surface names never change it. A new record each call.
Dict explanation(const Dict& task, std::string_view target_name = {},
                 std::string_view surface_name = {});
// The metric table (for the walk over every row); shared, read only.
const Dict& guide_explanations();

}  // namespace veltmar::tasks
