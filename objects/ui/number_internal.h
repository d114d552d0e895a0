// The number box classes: one box that holds a whole number ("number") or a float
// ("flonum"), made by one class maker so the two stay alike in everything but the
// kind of number.
#pragma once

// Registers the box class of that name among the "box" classes.
void numberbox_makeclass(const char *name, bool floating);
