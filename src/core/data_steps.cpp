/*
 * Copies one list of integers out of a dict value, stopping at the first entry that is not an
 * integer or breaks the climb, so a caller tells success from refusal by whether the error is
 * empty.
 */
#include "core/data_steps.h"

namespace veltmar {

WholeNumberSteps read_whole_number_steps(const Value& data, const WholeNumberStepsShape& shape) {
    WholeNumberSteps out;
    const std::string unit = shape.unit;
    const Value* list = data.is_dict() ? data.as_dict().find(shape.key) : nullptr;
    if (!list || !list->is_array() || list->as_array().size() != static_cast<size_t>(shape.count)) {
        out.error = std::string("\"") + shape.key + "\" is not one " + shape.noun + " for each " +
                    unit + " " + std::to_string(shape.first) + ".." +
                    std::to_string(shape.first + shape.count - 1);
        return out;
    }
    // Starting from 0 refuses a negative first entry, and with strictly_rising a first entry of 0
    // too.
    int64_t last = 0;
    for (const Value& v : list->as_array()) {
        // Each accepted entry is pushed, so the size is this entry's index.
        const int64_t at = shape.first + static_cast<int64_t>(out.values.size());
        if (!v.is_int() || (shape.strictly_rising ? v.as_int() <= last : v.as_int() < last)) {
            out.error = shape.prefix + unit + " " + std::to_string(at) + " is not a whole number " +
                        (shape.strictly_rising ? "above" : "at least") + " the " + unit + " below";
            out.values.clear();
            return out;
        }
        last = v.as_int();
        out.values.push_back(last);
    }
    return out;
}

}  // namespace veltmar
