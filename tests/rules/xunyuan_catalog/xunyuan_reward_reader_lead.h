#pragma once

// The reader's rules for a label set before its story as a sentence whose story then tells the
// same deed again. Included by xunyuan_reward_reader.h, which calls them with its other rules.

#include "xunyuan_reward_reader_words.h"

namespace reward_texts_test {

// A label set before its story as a sentence of its own ("{actor}出资换晶。") whose story then
// tells the same deed again ("出资换下…", "他假扮买家…") says it twice.
constexpr size_t LEAD_SENTENCE_MAX = 8;
const std::u32string LEAD_PRONOUNS = U"他她";

void doubled_lead_contradictions(std::string_view text, std::vector<std::string>& out) {
    const std::u32string whole = u32(text);
    const std::u32string actor = U"{actor}";
    if (whole.rfind(actor, 0) != 0) return;
    const size_t stop = whole.find(U'。');
    if (stop == std::u32string::npos || stop - actor.size() > LEAD_SENTENCE_MAX ||
        stop - actor.size() < 2)
        return;
    const std::u32string deed = whole.substr(actor.size(), 2);
    size_t next = stop + 1;
    if (next < whole.size() && LEAD_PRONOUNS.find(whole[next]) != std::u32string::npos) ++next;
    if (whole.compare(next, deed.size(), deed) == 0)
        out.push_back("“" + std::string(text) + "”: the lead sentence's deed told twice");
}

// A result that opens with its label as a sentence ("{actor}压住炉火。") goes on to what came of
// the deed. Told again in the next clause ("以掌力压低炉火", "出资换下鹤群衔来的玄晶") it reads as
// a stutter. The label's thing may open the next sentence as its subject ("追查怪雾。怪雾顺着
// 田沟...") and a person may speak of it ("她说灯油须用..."); two who go on together
// ("两人潜到水牢外") tell a new step.
std::vector<std::string> restated_label_contradictions(const std::string& label,
                                                       const std::string& text) {
    const std::u32string l = u32(label), t = u32(text);
    const std::u32string lead = U"{actor}" + l + U"。";
    if (l.size() < 2 || t.rfind(lead, 0) != 0) return {};
    const std::u32string next = t.substr(lead.size());
    const std::u32string clause = next.substr(0, next.find_first_of(U"，。；！？"));
    const std::u32string last = l.substr(l.size() - 2);
    if (clause.rfind(last, 0) == 0 || clause.rfind(U"两人", 0) == 0 ||
        clause.rfind(U"众人", 0) == 0 || clause.find(U'说') != std::u32string::npos)
        return {};
    std::vector<std::u32string> words = {last};
    if (l.size() >= 4) words.push_back(l.substr(0, 2));
    for (const std::u32string& w : words)
        if (clause.find(w) != std::u32string::npos)
            return {"“" + text + "”: tells the label " + label + " again after it"};
    return {};
}

}  // namespace reward_texts_test
