// Measuring ahead: code about to measure many texts one by one (a long
// rule grid's first layout) hands them over first; those whose extents in
// the DC's font are not known yet are measured on threads of their own and
// kept, so that measuring them one by one afterwards answers at once, with
// what measuring them there would have given. Shaping a text costs far more
// than looking it up, and a program's first layout meets every name new.
#pragma once

#include <string_view>
#include <vector>

class CDC;

// Measures ahead the texts not known yet in dc's current font; how many of
// them were not known (each counted once). A DC with fixed metrics, a
// recording or a printing one measures nothing ahead.
int NxDcMeasureAhead(CDC &dc, const std::vector<std::string_view> &texts);
// Forgets every text extent kept on this thread (tests: measured afresh).
void NxDcForgetTextExtents();
