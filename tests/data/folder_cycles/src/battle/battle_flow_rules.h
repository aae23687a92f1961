// Reaches the next feature with angle brackets.
#include <core/value.h>
#include <xuhai_gear/cargo_view.h>
