// The feature registry: what it refuses, and that the host runs every module step at its
// place in the save, the load, a new game and the monthly advance.

#include <gtest/gtest.h>

#include "facilities/facility_module.h"
#include "platform/fault_file_system.h"
#include "sect/monthly_advance_rules.h"
#include "shell/host.h"
#include "shell/standard_features.h"
#include "shell_test_support.h"

namespace veltmar::shell {
namespace {

TEST(FeatureRegistry, TheStandardListRegistersCleanly) {
    const registry::FeatureRegistry& registry = standard_feature_registry();
    // gtest evaluates the streamed message only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(registry.errors().empty()) << registry.errors().front();
    ASSERT_NE(registry.find("facilities"), nullptr);
    ASSERT_NE(registry.find("shell"), nullptr);
    for (const registry::FeatureModule* m : registry)
        EXPECT_EQ(registry::check_feature_module(*m), "") << m->name;
}

TEST(FeatureRegistry, FaultyModulesAreRefused) {
    // One module with a single fault, and a part of the reason expected for it. Each case goes
    // into a registry of its own, which must stay without modules and record exactly one error, so
    // a refused module leaves nothing behind but its reason.
    struct Case {
        const char* what;
        registry::FeatureModule module;
        const char* reason;
    };
    auto named = [](const char* name) {
        registry::FeatureModule m;
        m.name = name;
        return m;
    };
    std::vector<Case> cases;
    cases.push_back({"no name", registry::FeatureModule{}, "no name"});
    {
        registry::FeatureModule m = named("keys");
        m.state_keys = {"keys_level"};
        cases.push_back({"an owned key nobody fills", m, "no start value and no load default"});
    }
    {
        registry::FeatureModule m = named("defaults");
        m.state_keys = {"x"};
        m.load_defaults = {{"x", nullptr}};
        cases.push_back(
            {"a load default without its function", m, "lacks its key or its function"});
    }
    {
        registry::FeatureModule m = named("stray");
        // The fault shows only when the function runs, since the key it sets appears in no
        // declaration of the module.
        m.start_state = [](Dict& s) { s.set("stray_key", 1); };
        cases.push_back({"a start key it does not own", m, "not among its state keys"});
    }
    {
        registry::FeatureModule m = named("month");
        m.advance = {{registry::AdvancePoint::AFTER_PAY, nullptr}};
        cases.push_back(
            {"an advance step without its function", m, "advance step has no function"});
    }
    for (const Case& c : cases) {
        registry::FeatureRegistry r;
        const std::string reason = r.add(c.module);
        EXPECT_NE(reason.find(c.reason), std::string::npos) << c.what << ": " << reason;
        EXPECT_TRUE(r.modules().empty()) << c.what;
        EXPECT_EQ(r.errors().size(), 1u) << c.what;
    }

    // These refusals depend on what is already registered. Both modules are sound alone: a fills
    // its key at the start, b through a load default. Adding a twice fails on the name, adding b
    // on the key that a owns, and only a remains.
    registry::FeatureRegistry r;
    registry::FeatureModule a = named("a");
    a.state_keys = {"shared"};
    a.start_state = [](Dict& s) { s.set("shared", 0); };
    registry::FeatureModule b = named("b");
    b.state_keys = {"shared"};
    b.load_defaults = {{"shared", [](Host&) { return Value(1); }}};
    EXPECT_EQ(r.add(a), "");
    EXPECT_NE(r.add(a).find("registered twice"), std::string::npos);
    EXPECT_NE(r.add(b).find("belongs to a"), std::string::npos);
    EXPECT_EQ(r.modules().size(), 1u);
}

// A module that notes every step it is asked to run.
struct Probe {
    std::vector<std::string> calls;
    registry::FeatureModule module;
    registry::FeatureRegistry registry;

    // The steps capture this and write into calls, so a Probe has to stay where it was built for
    // as long as a host uses its registry.
    Probe() {
        registry::FeatureModule& m = module;
        m.name = "probe";
        // The two keys take different ways into the state. probe_level comes from start_state and
        // is saved; probe_loaded has only a load default, so it is missing from a save made before
        // the first load and gets filled then.
        m.state_keys = {"probe_level", "probe_loaded"};
        m.start_state = [](Dict& s) { s.set("probe_level", 3); };
        auto note = [this](const char* name) {
            return [this, name](Host&) { calls.push_back(name); };
        };
        m.install = note("install");
        m.new_game = note("new_game");
        m.before_save = note("before_save");
        // Leaves a value in the payload that migrate_payload reads back on loading; the 7 in that
        // call's text shows it went through the file.
        m.save = [this](Host&, Dict& payload) {
            calls.push_back("save");
            payload.set("probe_payload", 7);
        };
        m.migrate_payload = [this](Host&, Dict& payload) {
            calls.push_back("migrate_payload:" + std::to_string(payload.get_int("probe_payload")));
        };
        m.migrate_state = [this](Host&, Dict&) { calls.push_back("migrate_state"); };
        m.load = [this](Host&, const Dict&) { calls.push_back("load"); };
        m.load_defaults = {{"probe_loaded", [this](Host&) {
                                calls.push_back("default");
                                return Value(true);
                            }}};
        m.ensure_loaded = note("ensure_loaded");
        m.load_person = [this](Host&, Dict& p) {
            calls.push_back("person:" + std::to_string(p.get_int("registry_no")));
        };
        m.load_living_person = [this](Host&, Dict& p) {
            calls.push_back("living:" + std::to_string(p.get_int("registry_no")));
        };
        m.after_load = note("after_load");
        m.reset_caches = note("reset");
        m.after_commit = note("after_commit");
        m.on_exit = note("on_exit");
        registry.add(facilities_like());
        registry.add(m);
    }

    // A module with a name and no steps, registered ahead of the probe, so the host has to pass
    // over empty functions at each place it runs steps. Static, because the caller gets a
    // reference.
    static const registry::FeatureModule& facilities_like() {
        static const registry::FeatureModule m = [] {
            registry::FeatureModule f;
            f.name = "first";
            return f;
        }();
        return m;
    }
};

class FeatureHostTest : public ::testing::Test {
  protected:
    testing::TempDir dir;
    platform::FaultFileSystem fs;
    // Declared before host and so destroyed after it: the steps the host holds write into
    // probe.calls.
    Probe probe;
    std::unique_ptr<Host> host;

    void SetUp() override {
        host = std::make_unique<Host>(probe.registry);
        host->save_path = dir.file("autosave.dat");
        host->persistence.protected_save = std::make_unique<AuthenticatedSave>(fs);
        host->small_tip_sink = [](const std::string&, const std::string&) {};
    }
};

TEST_F(FeatureHostTest, SaveLoadAndNewGameRunTheModuleStepsInOrder) {
    // Building the host is enough to run install; no other step may run before a game exists.
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"install"}));
    EXPECT_EQ(fresh_host_state(*host).get_int("probe_level"), 3) << "its slice of the start state";

    probe.calls.clear();
    host->roster.leader = Dict{{"registry_no", 1}, {"name", "林远"}};
    found_sect(*host, "青云宗", 100);
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"reset", "new_game"}));
    EXPECT_EQ(host->roster.state.get_int("probe_level"), 3);

    // Person 3 is deceased. On loading, that record passes through load_person like the others but
    // not through load_living_person, so the expected list has person:3 and no living:3.
    host->roster.members =
        Array{Value(Dict{{"registry_no", 2}}), Value(Dict{{"registry_no", 3}, {"deceased", true}})};
    probe.calls.clear();
    ASSERT_TRUE(save_game(*host));
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"before_save", "save"}));

    probe.calls.clear();
    ASSERT_TRUE(load_game(*host));
    // The order carries the rules: caches are emptied before new data arrives, the payload is
    // migrated before the state, defaults come before persons so that person steps can rely on
    // them, and for each person the general step runs before the one for the living.
    EXPECT_EQ(probe.calls,
              (std::vector<std::string>{"reset", "migrate_payload:7", "migrate_state", "load",
                                        "default", "ensure_loaded", "person:1", "living:1",
                                        "person:2", "living:2", "person:3", "save", "after_load"}))
        << "the snapshot hash takes a payload between the defaults and the end";
    EXPECT_TRUE(host->roster.state.get_bool("probe_loaded"));
    EXPECT_EQ(host->roster.state.get_int("probe_level"), 3) << "a saved value is kept";

    probe.calls.clear();
    // A commit runs the save step without before_save, and after_commit only once that is done.
    // The exit adds nothing but on_exit, so no further payload is built there.
    ASSERT_TRUE(commit_state(*host, host->roster.state.duplicate(true)));
    persistence_on_host_exit(*host);
    EXPECT_EQ(probe.calls, (std::vector<std::string>{"save", "after_commit", "on_exit"}));
}

TEST_F(FeatureHostTest, AdvancePointsRunInTheMonthsOrderAndIncomeIsCredited) {
    std::vector<std::string> calls;
    registry::FeatureModule m;
    m.name = "month";
    // Captured by reference, so the flag can be switched after the registry has taken the module.
    bool hold = false;
    m.holds_time = [&hold](Host&) { return hold; };
    // Listed out of order, so the sequence found in calls can only come from the advance itself
    // and not from the order of registration.
    const std::pair<registry::AdvancePoint, const char*> points[] = {
        {registry::AdvancePoint::AFTER_MONTH, "after_month"},
        {registry::AdvancePoint::BEFORE_MONTH, "before_month"},
        {registry::AdvancePoint::AFTER_PAY, "after_pay"},
        {registry::AdvancePoint::YEAR_TURN, "year_turn"},
        {registry::AdvancePoint::BEFORE_PAY, "before_pay"},
        {registry::AdvancePoint::MONTH_START, "month_start"},
        {registry::AdvancePoint::AFTER_YEAR, "after_year"}};
    for (const auto& [point, name] : points)
        m.advance.push_back(
            {point, [&calls, point = point, name = name](Host& h, registry::MonthlyAdvance& a) {
                 calls.push_back(name);
                 if (point == registry::AdvancePoint::MONTH_START)
                     calls.push_back("month=" + std::to_string(h.roster.state.get_int("month")));
                 if (point == registry::AdvancePoint::BEFORE_PAY)
                     a.incomes.push_back({"probe_before", 5});
                 if (point == registry::AdvancePoint::AFTER_PAY)
                     a.incomes.push_back({"probe_after", 7});
                 if (point == registry::AdvancePoint::AFTER_YEAR)
                     calls.push_back("turned=" + std::to_string(a.year_turned));
             }});
    registry::FeatureRegistry registry;
    ASSERT_EQ(registry.add(m), "");
    Host h(registry);
    h.roster.state = fresh_host_state(h);
    h.roster.state.set("month", 11);
    const int64_t funds = h.roster.state.get_int("funds");

    hold = true;
    EXPECT_FALSE(sect::advance_month(h.sect_host).advanced) << "a module holds time";
    EXPECT_TRUE(calls.empty());
    hold = false;

    ASSERT_TRUE(sect::advance_month(h.sect_host).advanced);
    EXPECT_EQ(calls, (std::vector<std::string>{"before_month", "before_pay", "month_start",
                                               "month=12", "after_pay", "after_month"}));
    // 5 from BEFORE_PAY and 7 from AFTER_PAY: incomes added on either side of the pay are both
    // credited within the same month.
    EXPECT_EQ(h.roster.state.get_int("funds"), funds + 12);
    Array gains = h.pending_monthly_point_gains;
    // Has to stop the test if it fails, since size() - 2 would wrap around on a shorter list.
    ASSERT_GE(gains.size(), 2u);
    EXPECT_EQ(gains[gains.size() - 2].as_dict().get_string("source"), "probe_before");
    EXPECT_EQ(gains[gains.size() - 1].as_dict().get_string("source"), "probe_after");

    // The month counter goes from 12 to 13 first and MONTH_START still sees the 13. The year turns
    // only after the pay and sets it back to 1, so a step that needs a month between 1 and 12
    // cannot take it at MONTH_START.
    calls.clear();
    ASSERT_TRUE(sect::advance_month(h.sect_host).advanced);
    EXPECT_EQ(calls, (std::vector<std::string>{"before_month", "before_pay", "month_start",
                                               "month=13", "after_pay", "year_turn", "after_year",
                                               "turned=1", "after_month"}));
    EXPECT_EQ(h.roster.state.get_int("month"), 1);
}

TEST(FeatureSlots, FacilitiesOfferTheirExperienceThroughTheHost) {
    Host host;
    host.roster.state.set("facilities", Value(facilities::default_facility_levels()));
    // Sets elder_01 to elder_05 to 100, which gives the bonus expected below.
    for (int i = 1; i <= 5; ++i)
        host.roster.state.get_dict("facilities").set("elder_0" + std::to_string(i), 100);
    EXPECT_NE(host.features.service<facilities::FacilityService>(), nullptr);
    EXPECT_EQ(host.people_host.department_exp_bonus("长老殿"), 2153);
    // Written straight into the state, which the cached bonus does not notice. Code that changes
    // facility levels this way has to call reset_progress_calculation_caches, or the old bonus
    // stays in use.
    host.roster.state.get_dict("facilities").set("elder_01", 0);
    EXPECT_EQ(host.people_host.department_exp_bonus("长老殿"), 2153) << "cached per hall";
    reset_progress_calculation_caches(host);
    EXPECT_LT(host.people_host.department_exp_bonus("长老殿"), 2153) << "the reset empties it";

    // With no modules registered the host still works: the service and the fields come back as
    // null, and the bonus falls to 0 instead of failing.
    registry::FeatureRegistry none;
    Host bare(none);
    EXPECT_EQ(bare.features.service<facilities::FacilityService>(), nullptr);
    EXPECT_EQ(bare.people_host.department_exp_bonus("长老殿"), 0);
    EXPECT_EQ(bare.features.find_fields<facilities::FacilityFields>(), nullptr);
}

}  // namespace
}  // namespace veltmar::shell
