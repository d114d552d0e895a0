// A paint pass over a canvas: while one is held on a thread, the values that objects
// inherit through the style chain are resolved once for each parent, attribute and
// class, and handed to every object that inherits them from there. Changes made
// through the style code empty what was kept; the pass ends what is left.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

// While a pass is open on this thread, a number that stays the same for as long as
// nothing changes through the style code, and differs from every earlier one; 0 while
// no pass is open. Paint code may keep what it read through the style code for as long
// as this answers the same number. Once a read of the pass named a style that no table
// held, each question answers a new number: a style registered under that name (through
// the tables, which tell the style code nothing) would change what was read.
RUV_API unsigned long style_paint_pass_generation();

// The colour object_attr_getjrgba reads for the object's attribute of this name. While
// a pass is open, the colour that boxes without a style record of their own inherit is
// read once for each patcher, attribute and class: a canvas paints thousands of them.
RUV_API ruv_err style_pass_getjrgba(object *obj, symbol *name, jrgba *c);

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
