/*
 * Stands in for the game around the sect rules, so that they can run in a test without it. The
 * rules reach the roster, the pending gains and the stipend shortfall by reference, and a test
 * reads and writes those same public fields before and after a call. Figures such as income or
 * lifespan come straight from the person's own record, while saves, bulletins and offers are just
 * recorded for the test to inspect.
 */
#pragma once

#include <functional>
#include <vector>

#include "sect/sect_host.h"

namespace veltmar::sect {

// People carry their own numbers: `income`, `exp`, `lifespan` (years), `stipend`, `step`.
class FakeSectHost : public SectHost {
  public:
    SectRoster sect;
    Array gains;
    Dict shortfall;
    bool blocks_time = false;
    int saves = 0;
    int64_t relic = 0;
    int64_t spirit = 0;
    std::vector<int64_t> bulletins;
    std::function<void()> offer_completion;

    FakeSectHost() { sect.state = Dict{{"year", 1}, {"month", 1}, {"day", 1}, {"funds", 0}}; }

    SectRoster& roster() override { return sect; }
    Array& pending_monthly_point_gains() override { return gains; }
    Dict& pending_yearly_stipend_shortfall() override { return shortfall; }
    int64_t effective_martial_points(const Dict& p, bool) override {
        return p.get_bool("deceased") ? 0 : p.get_int("income");
    }
    int64_t settled_facility_exp(const Dict& p) override {
        return p.get_bool("deceased") ? 0 : p.get_int("exp");
    }
    // The person comes by value, yet the write reaches the seated record because Dict copies share
    // their contents.
    void apply_monthly_cultivation(Dict p, int64_t amount) override {
        if (amount <= 0 || p.get_bool("deceased")) return;
        p.set("martial_exp", p.get_int("martial_exp") + amount);
    }
    void update_person_jianghu_level(Dict) override {}
    int64_t yearly_stipend_for_person(Dict p) override { return p.get_int("stipend"); }
    // Without a lifespan entry a person gets 100 years, or 1200 months. A default member starts at
    // 240, so deaths come up only where a test shortens the span or runs long.
    int64_t effective_lifespan_years(const Dict& p) override { return p.get_int("lifespan", 100); }
    int current_small_level(const Dict& p) override { return static_cast<int>(p.get_int("step")); }
    bool feature_unlock_blocks_time() override { return blocks_time; }
    int64_t relic_monthly_dividend() override { return relic; }
    // A feature's income after the pay, as the spirit products will add theirs.
    // A feature's step at a point of the advance.
    std::function<void(registry::AdvancePoint)> at_point;
    void run_advance_point(registry::AdvancePoint point,
                           registry::MonthlyAdvance& advance) override {
        // The test's hook runs before the spirit income is added. With spirit at 0 no income entry
        // is made at all.
        if (at_point) at_point(point);
        if (point == registry::AdvancePoint::AFTER_PAY && spirit > 0)
            advance.incomes.push_back({"spirit_product", spirit});
    }
    void queue_annual_bulletin(int64_t paid) override { bulletins.push_back(paid); }
    bool open_funds_supply_offer(std::function<void()> completion) override {
        // Kept rather than run, so the test chooses when the offer ends.
        offer_completion = std::move(completion);
        return true;
    }
    bool save_game() override {
        ++saves;
        return true;
    }

    Dict add_member(int64_t registry_no, Dict extra = Dict()) {
        Dict p{{"registry_no", registry_no}, {"name", "门人"}, {"age_months", 240}};
        // Values in extra win over the defaults. The Dict returned shares its contents with the
        // seated one, so a test can go on changing the member through it.
        p.merge(extra, true);
        sect.members.push_back(p);
        return p;
    }
};

}  // namespace veltmar::sect
