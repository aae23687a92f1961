/*
 * Builds a person's told past in two stages. First an invented backstory is made once and stored
 * in the actor as rows of month, kind and step, the same form the recorded events use. Later both
 * lists are merged by month and turned into text entries for display. The invention ends where the
 * first recorded breakthrough or gear begins, so the two never contradict each other in step.
 */
#include "tianji/tianji_story_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "people/cultivation_rules.h"

namespace veltmar::tianji {

namespace {

// Steps that may be told as past breakthroughs. They must stay in rising order, because the first,
// middle and last reached are picked by position.
constexpr int REALM_STARTS[] = {9, 39, 69, 99, 129, 159, 189};
constexpr const char* TALENT_PHRASES[] = {"勤修不辍。", "悟性出众。", "屡有奇悟。", "天资罕见。"};
// Indexed by cohort, 0 to 2.
constexpr const char* JOURNEY_TEXTS[] = {"山中偶得残卷，修行渐有所悟。",
                                         "护送同道脱险，自此独当一面。",
                                         "曾力挽宗门危局，后来归山潜修。"};
constexpr const char* FREE_JOURNEY_TEXT = "游历险地得遇机缘，凭一己之力精进修为。";
constexpr const char* GEAR_TEXT = "游历归来，重新祭炼随身法器。";

struct StoryEvent {
    int64_t month;
    std::string kind;
    int64_t step;
};

// Reads rows of month, kind and step, as stored in both "events" and "backstory".
std::vector<StoryEvent> events_of(const Array& list) {
    std::vector<StoryEvent> out;
    for (const Value& v : list) {
        const Array e = v.as_array();
        out.push_back({e.get_int(0), e.get_string(1), e.get_int(2)});
    }
    return out;
}

}  // namespace

// Does nothing for an actor that already has a backstory, so it can be called again in a migration
// without rewriting a told past.
void build_world_backstory(TianjiSystem& system, Dict actor, int64_t now) {
    if (actor.has("backstory")) return;
    const Calendar& curve = system.curve();
    const int64_t step = std::clamp<int64_t>(actor.get_int("step", 0), 0, MAX_STEP);
    // The month the actor turned 216 months old. At month 100 with an age of 480 this is -164: a
    // past before month 0 is normal.
    int64_t first = now - actor.get_int("age_months", 216) + 216;
    int64_t cutoff = now;
    int64_t last = step;
    // The first recorded breakthrough or new gear ends the invented past.
    const std::vector<StoryEvent> recorded = events_of(actor.get_array("events"));
    bool found = false;
    for (const StoryEvent& e : recorded)
        if ((e.kind == "突破" || e.kind == "装备") && (!found || e.month < cutoff)) {
            cutoff = e.month;
            found = true;
        }
    if (found) {
        for (const StoryEvent& e : recorded)
            if ((e.kind == "突破" || e.kind == "装备") && e.month == cutoff)
                last = std::min(last, e.kind == "突破" ? e.step - 1 : e.step);
        last = std::max<int64_t>(0, last);
    }
    // Keeps the invented span from being negative.
    first = std::min(first, cutoff);
    actor.set("history_begin", first);

    std::vector<int> starts;
    for (int s : REALM_STARTS)
        if (s <= last) starts.push_back(s);
    std::vector<int> chosen;
    // Picks at most three: with `last` at 100 the starts are 9, 39, 69 and 99, and 9, 69 and 99
    // are told.
    if (!starts.empty()) chosen.push_back(starts.front());
    if (starts.size() > 2) chosen.push_back(starts[starts.size() / 2]);
    if (starts.size() > 1) chosen.push_back(starts.back());
    std::vector<StoryEvent> past;
    const double last_months = curve[static_cast<size_t>(last)].months;
    for (int s : chosen) {
        // The added 12 months keep the fraction below 1, so a positive span puts each breakthrough
        // before the cutoff. The power of 0.45 moves them later: a quarter of the calendar lands
        // at about 0.54 of the span.
        const double f = std::pow(
            curve[static_cast<size_t>(s)].months / std::max(1.0, last_months + 12.0), 0.45);
        past.push_back(
            {first + static_cast<int64_t>(std::floor(static_cast<double>(cutoff - first) * f)),
             "突破", s});
    }
    // A span of 300 months puts the journey 100 months in; two years or less leave no room for
    // one.
    if (cutoff - first > 24) past.push_back({first + (cutoff - first) / 3, "历练", 0});
    std::stable_sort(past.begin(), past.end(),
                     [](const StoryEvent& a, const StoryEvent& b) { return a.month < b.month; });
    Array backstory;
    for (const StoryEvent& e : past) backstory.push_back(Array{e.month, e.kind, e.step});
    actor.set("backstory", backstory);
}

// The remainder of a negative month is negative in C++, so 12 is added before the second wrap:
// month -5 becomes 8. The year is held at 0 and the text below names the real one.
Dict history_entry(int64_t month, const std::string& kind, const std::string& text) {
    Dict entry{{"name", kind},
               {"tier_name", kind},
               {"color", HISTORY_COLOR},
               {"desc", text},
               {"year", std::max<int64_t>(0, month / 12)},
               {"month", ((month % 12) + 12) % 12 + 1},
               {"day", 1},
               {"tianji_history_month", month}};
    if (month < 0) {
        char date[48];
        // Rounds up, so months -1 to -12 belong to year 1 before the calendar and -13 starts year
        // 2.
        std::snprintf(date, sizeof date, "修仙历前%lld年",
                      static_cast<long long>((-month + 11) / 12));
        entry.set("date_text", date);
    }
    return entry;
}

std::string life_background(const Dict& actor, const Dict& person) {
    std::string text;
    if (actor.get_int("sect", -1) < 0) {
        text = "独自行走四方，踏上求道之路。";
    } else {
        char line[160];
        std::snprintf(line, sizeof line, "拜入%s，开始研习宗中传承。",
                      person.get_string("tianji_sect").c_str());
        text = line;
    }
    const auto& names = catalog().talent_names;
    const std::string talent = person.get_string("tianji_talent");
    // A talent name that is not in the catalogue reads as class 0.
    size_t cls = 0;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == talent) cls = i;
    return text + TALENT_PHRASES[std::min<size_t>(cls, 3)];
}

Array life_story(const Dict& actor, const Dict& person) {
    Array out;
    out.push_back(
        history_entry(actor.get_int("history_begin", 0), "身世", life_background(actor, person)));
    std::vector<StoryEvent> story = events_of(actor.get_array("backstory"));
    // Other recorded kinds, such as entering the world or a calibration, are bookkeeping and stay
    // out of the story.
    for (const StoryEvent& e : events_of(actor.get_array("events")))
        if (e.kind == "突破" || e.kind == "装备") story.push_back(e);
    // Being stable, the sort keeps an invented entry ahead of a recorded one of the same month.
    std::stable_sort(story.begin(), story.end(),
                     [](const StoryEvent& a, const StoryEvent& b) { return a.month < b.month; });
    const bool free = actor.get_int("sect", -1) < 0;
    const size_t cohort =
        static_cast<size_t>(std::clamp<int64_t>(actor.get_int("cohort", 0), 0, 2));
    for (const StoryEvent& e : story) {
        std::string text;
        if (e.kind == "突破") {
            text = "闭关有所悟，修为进至" +
                   people::jianghu_detailed_label_from_small_level(e.step) + "。";
        } else if (e.kind == "历练") {
            text = free ? FREE_JOURNEY_TEXT : JOURNEY_TEXTS[cohort];
        } else {
            // Only gear is left here: the backstory holds breakthroughs and journeys, and the
            // events were filtered above.
            text = GEAR_TEXT;
        }
        out.push_back(history_entry(e.month, e.kind, text));
    }
    return out;
}

}  // namespace veltmar::tianji
