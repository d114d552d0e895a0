// A paint pass over a canvas: while one is held on a thread, the values that objects
// inherit through the style chain are resolved once for each parent, attribute and
// class, and handed to every object that inherits them from there. Changes made
// through the style code empty what was kept; the pass ends what is left.
#pragma once

#include "ruv/core.h"

// While a pass is open on this thread, a number that stays the same for as long as
// nothing changes through the style code, and differs from every earlier one; 0 while
// no pass is open. Paint code may keep what it read through the style code for as long
// as this answers the same number.
RUV_API unsigned long style_paint_pass_generation();

class RUV_API StylePaintPass {
public:
    StylePaintPass();
    ~StylePaintPass();
    StylePaintPass(const StylePaintPass &) = delete;
    StylePaintPass &operator=(const StylePaintPass &) = delete;

private:
    // False for a pass opened inside another on the same thread: the outer one keeps
    // the values and ends them.
    bool counted_ = true;
};
