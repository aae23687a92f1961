/*
 * Reads the map from long to concise ending texts, once, on the first call of tables(); a raw
 * value that is no dictionary gives an empty map.
 */
#include "xunyuan_revisions/xunyuan_concise_endings_rules.h"

namespace veltmar::xunyuan_revisions::xunyuan_concise_endings {

Tables parse(const Value& raw) {
    Tables t;
    if (const Dict* d = raw.if_dict()) t.copy = read_text_map(d->get("copy"), "concise endings");
    return t;
}

const Tables& tables() {
    static const Tables t = parse(packaged_table("data/xunyuan_concise_endings.json"));
    return t;
}

}  // namespace veltmar::xunyuan_revisions::xunyuan_concise_endings
