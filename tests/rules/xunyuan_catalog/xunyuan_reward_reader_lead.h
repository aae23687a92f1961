#pragma once

// The reader's rule for a label set before its story as a sentence whose story then tells the
// same deed again. Included by xunyuan_reward_reader.h, which calls it with its other rules.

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

}  // namespace reward_texts_test
