/* The target's next batch: its source joins the first batch's when the batches shift. */
#include "../third.cpp.in"
