// A paint pass over a canvas: while one is held on a thread, the values that objects
// inherit through the style chain are resolved once for each parent, attribute and
// class, and handed to every object that inherits them from there. Changes made
// through the style code empty what was kept; the pass ends what is left.
#pragma once

#include "ruv/core.h"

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
