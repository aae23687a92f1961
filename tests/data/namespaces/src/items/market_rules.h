#pragma once

// What passes: a forward declaration and a using-declaration of another feature's names, a
// macro's body, the nested form of the folder's own namespace, and namespaces in comments
// and literals. namespace veltmar::xuhai { int in_a_comment(); }

#define DECLARE_ENTRY(name) \
    namespace name {        \
    int entry();            \
    }

namespace veltmar::treasury {
class TreasuryDialog;
enum class Tab : int;
}  // namespace veltmar::treasury

namespace veltmar {
namespace items {
using treasury::TreasuryDialog;
inline const char* MARKET_LAYOUT = R"({"namespace veltmar::xuhai {": 1})";
inline int market_level() {
    return 2;
}
}  // namespace items
}  // namespace veltmar
