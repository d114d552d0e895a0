// The bundle's entry: the class "sketch" with its attributes and messages, in the
// order surface management, shapes, text, strokes, pixels, GL commands, registered
// among the "nobox" classes, then the stroke classes.
#include "ruv/class.h"
#include "ruv/common_symbols.h"
#include "ruv/symbol.h"
#include "sketch.h"
#include "sketch_draw.h"

ruvclass *sketch_class_new(void);

extern "C" __attribute__((visibility("default"))) void ext_main(void *)
{
    static bool initialised = false;
    common_symbols_init();
    if (initialised) return;
    initialised = true;
    ruvclass *c = sketch_class_new();
    if (!c) return;
    sketch_draw_setup(c);
    sketch_stroke_setup(c);
    sketch_copy_setup(c);
    sketch_pixels_setup(c);
    sketch_gl_setup(c);
    class_register(gensym("nobox"), c);
    sketch_stroke_classes_init();
}
