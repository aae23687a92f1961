/*
 * Carries the loading walk forward from a saved index, so a long catalogue is spread over several
 * frames.
 */
#include "xunyuan_catalog/xunyuan_catalog_loading.h"

namespace veltmar::xunyuan_catalog {

bool step_catalog_walk(const TemplateCatalog& catalog, CatalogWalk& walk,
                       const std::vector<CatalogWarmer>& warmers, platform::FrameBudget& budget) {
    while (walk.index < catalog.size()) {
        const Dict& tpl = catalog[walk.index];
        for (const CatalogWarmer& w : warmers)
            if (w.each) w.each(tpl);
        walk.units_done += static_cast<double>(template_loading_units(tpl));
        ++walk.index;
        // Past the last template the budget is not asked, so the frame that finishes the list also
        // runs the `after` calls.
        if (walk.index < catalog.size() && !budget.may_go_on()) break;
    }
    if (walk.index < catalog.size()) return false;
    for (const CatalogWarmer& w : warmers)
        if (w.after) w.after();
    return true;
}

}  // namespace veltmar::xunyuan_catalog
