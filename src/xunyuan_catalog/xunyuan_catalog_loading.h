#pragma once

// The loading screen's walk over the finished encounter catalogue ("事件及选项"): a few
// templates a frame within the frame budget. Features that keep per-template caches warm
// them here, each template once, in catalogue order.

#include <functional>
#include <string>
#include <vector>

#include "core/value.h"
#include "platform/frame_budget.h"
#include "xunyuan_catalog/xunyuan_catalog_rules.h"

namespace veltmar::xunyuan_catalog {

inline constexpr const char* LOADING_EVENTS_TASK_NAME = "事件及选项";

// Offered by the catalogue module (`host.features.service<CatalogLoading>()`). Add warmers in
// a module's `install`; the walk starts with the loading screen.
class CatalogLoading {
  public:
    virtual ~CatalogLoading() = default;
    // `each` for every template in order; `after` once the walk is through (may be empty).
    virtual void add_warmer(std::function<void(const Dict& tpl)> each,
                            std::function<void()> after = {}) = 0;
};

// The walk's state, kept by the loading task.
struct CatalogWalk {
    size_t index = 0;
    double units_done = 0;
};

struct CatalogWarmer {
    std::function<void(const Dict& tpl)> each;
    std::function<void()> after = {};
};

// One frame of the walk: templates while `budget` lets it go on (asked after each, so every
// frame walks at least one), then the warmers' `after` once at the end. True when the walk
// is through.
bool step_catalog_walk(const TemplateCatalog& catalog, CatalogWalk& walk,
                       const std::vector<CatalogWarmer>& warmers, platform::FrameBudget& budget);

}  // namespace veltmar::xunyuan_catalog
