/*
 * Keeps the recruit feature's fields on the host and registers its saved state. The shown
 * candidate and its charge live in those fields; remembering an offer also puts them into the
 * roster state, so that a reload can bring the offer back. The worlds for the candidate and sign
 * rules are put together from the same fields, and the module entry supplies the load defaults,
 * the portrait repair and the clearing.
 */
#include "recruit/recruit_module.h"

#include "registry/feature_module.h"
#include "shell/host.h"

namespace veltmar {

namespace recruit {

RecruitFields& recruit_fields(Host& host) {
    return host.features.fields<RecruitFields>();
}

CandidateWorld candidate_world(Host& host) {
    RecruitFields& f = recruit_fields(host);
    return CandidateWorld{host.roster, host.people_host, f.portraits, f.candidate_cache};
}

SignWorld sign_world(Host& host) {
    RecruitFields& f = recruit_fields(host);
    // A split shuffles with a stream of its own, so the saved sequence does not move.
    f.shuffle.seed(host.stream_seed("recruit_split") ^ host.rng.state());
    return SignWorld{host.sect_host, host.people_host, f.shuffle, f.candidate_cache};
}

void forget_recruit_candidates(Host& host) {
    RecruitFields& f = recruit_fields(host);
    f.candidate_cache.clear();
    // A new Dict instead of clear(): the saved offer may hold the same handle, and emptying it in
    // place would empty the saved candidate too.
    f.candidate = Dict();
    f.offer_charged = Dict();
}

void remember_pending_offer(Host& host) {
    RecruitFields& f = recruit_fields(host);
    // With no candidate an older offer is wiped, so a stale one cannot come back.
    if (f.candidate.empty()) return forget_pending_offer(host);
    host.roster.state.set(RECRUIT_PENDING_OFFER_KEY,
                          Dict{{"candidate", f.candidate}, {"charged", f.offer_charged}});
}

void forget_pending_offer(Host& host) {
    // The key stays, holding an empty Dict, the same value a load gives by default.
    host.roster.state.set(RECRUIT_PENDING_OFFER_KEY, Dict());
}

const registry::FeatureModule& feature_module() {
    static const registry::FeatureModule module = [] {
        registry::FeatureModule m;
        m.name = "recruit";
        m.state_keys = {"expelled_slots",
                        "expulsion_year",
                        "expulsions_this_year",
                        "reshape_red_trait_pity",
                        "recent_recruit_portraits",
                        "recruit_portrait_export_v2",
                        recruit::RECRUIT_PENDING_OFFER_KEY};
        // The same seven keys as above. Each default is built by a call, so two loads do not share
        // one Array or Dict handle.
        m.load_defaults = {
            {"expelled_slots", [](Host&) { return Value(Array()); }},
            {"expulsion_year", [](Host&) { return Value(int64_t{-1}); }},
            {"expulsions_this_year", [](Host&) { return Value(int64_t{0}); }},
            {"reshape_red_trait_pity", [](Host&) { return Value(Dict()); }},
            {"recent_recruit_portraits", [](Host&) { return Value(Array()); }},
            {"recruit_portrait_export_v2", [](Host&) { return Value(false); }},
            {recruit::RECRUIT_PENDING_OFFER_KEY, [](Host&) { return Value(Dict()); }}};
        // Loading repairs portraits after the defaults and before the fingerprint.
        m.ensure_loaded = [](Host& host) {
            recruit::CandidateWorld world = recruit::candidate_world(host);
            recruit::repair_legacy_recruit_portraits(world);
        };
        m.new_game = [](Host& host) { recruit::forget_recruit_candidates(host); };
        m.reset_caches = [](Host& host) { recruit::forget_recruit_candidates(host); };
        return m;
    }();
    return module;
}

}  // namespace recruit

}  // namespace veltmar
