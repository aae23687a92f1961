/* Two sources of one batch whose anonymous helpers share a name in one namespace. */
#include "../first.cpp.in"
#include "../second.cpp.in"
