// The visualiser list, row colours and value labels the signal visualisers share.
#include "probe_shared.h"

#include <cstdio>

#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"

namespace probes {

// Sets up the class and list membership that the signal visualisers have in common, and paints
// their value labels. The two list calls look the list up afresh each time and do nothing when
// there is none. Labels needs create_font before draw, for the text size, and shown sized to the
// channels; draw copies perform's atomics into shown, then prints from shown alone.
ruvclass *visualizer_class(const char *name, long size, const VisualizerMethods &m)
{
    ruvclass *c = class_new(name, m.make, m.free, size, nullptr, 0);
    class_addmethod(c, m.prepare, "prepare", atomtype_cant, 0);
    class_addmethod(c, m.perform, "perform", atomtype_cant, 0);
    class_addmethod(c, m.paintchannels, "paintchannels", atomtype_cant, 0);
    class_addmethod(c, m.getname, "getname", atomtype_cant, 0);
    class_addmethod(c, m.stop, "stop", atomtype_cant, 0);
    return c;
}

linklist *visualizer_list()
{
    void *thing = gensym("__visualizers_list__")->thing;
    // The slot is an untyped pointer, so it is cast only once the object proves usable and its
    // class name is linklist.
    if (!thing || object_isnogood(thing) || object_classname(thing) != gensym("linklist")) return nullptr;
    return static_cast<linklist *>(thing);
}

void add_visualizer(void *x)
{
    if (linklist *l = visualizer_list(); l && x) linklist_append(l, x);
}

void remove_visualizer(void *x)
{
    if (linklist *l = visualizer_list(); l && x) linklist_chuckobject(l, x);
}

jrgba row_colour(const jrgba &signal, long row)
{
    if (row % 2 == 0) return signal;
    return jrgba{signal.red, signal.green, signal.blue, 0.8};
}

void Labels::create_font()
{
    symbol *name = preferences_getsystemfontname();
    font = jfont_create(name ? name->name : "Arial", JGRAPHICS_FONT_SLANT_NORMAL,
                        JGRAPHICS_FONT_WEIGHT_NORMAL, 10);
    jfont_text_measure(font, "-00.00", &textwidth, &textheight);
}

void Labels::destroy_font()
{
    if (font) jfont_destroy(font);
    // Null makes a second call harmless and lets draw skip selecting the font.
    font = nullptr;
}

void Labels::draw(t_jgraphics *g, const std::atomic<double> *current, long channels, long first, long count,
                  const jrgba &text, long width, long chanheight)
{
    jgraphics_set_source_jrgba(g, &text);
    if (font) jgraphics_select_jfont(g, font);
    // From 0, four paints print what shown already holds and the fifth refreshes it; the reset
    // followed by the increment leaves 1, so later refreshes come four paints apart.
    if (refresh >= 4) {
        refresh = 0;
        for (long i = 0; i < count; ++i)
            if (const long c = first + i; channel_ok(c, channels) && c < static_cast<long>(shown.size()))
                shown[c] = current[c].load(std::memory_order_relaxed);
    }
    ++refresh;
    char label[64];
    for (long i = 0; i < count; ++i) {
        const long c = first + i;
        if (!channel_ok(c, channels) || c >= static_cast<long>(shown.size())) continue;
        std::snprintf(label, sizeof label, "%.2f", shown[c]);
        // At height 20, row 2 starts at 40 and its text sits textheight below that.
        jgraphics_move_to(g, width - textwidth, static_cast<double>(i * chanheight) + textheight);
        jgraphics_show_text(g, label);
    }
}

}  // namespace probes
