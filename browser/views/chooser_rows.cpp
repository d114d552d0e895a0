// The chooser's rows on screen and in drags: each cell painted with its stripe or
// selection colour, an optional play button and the item text, and a drag record
// ("chooserdrag") that names the item a row is dragged out as.
#include <cstddef>
#include <cstdint>

#include "browser/views/chooser_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"
#include "ruv/typedcall.h"

namespace {

// Null until chooserdrag_initclass has registered the class, so that must run before a row can be
// dragged. chooserdrag_new allocates from it.
ruvclass *s_chooserdrag_class = nullptr;

// The record keeps the chooser and a row index instead of the item's text, so the name is looked
// up when someone asks for it. The object header has to stay the first member, because the record
// is handed around as a plain object. dragrole is also published as an attribute through its
// offset in this struct.
struct t_chooserdrag {
    object ob;
    long row;
    t_chooser *chooser;
    symbol *dragrole;
};

long justification(char textjustification)
{
    switch (textjustification) {
        case 0:
            return JGRAPHICS_TEXT_JUSTIFICATION_LEFT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED;
        case 1:
            return JGRAPHICS_TEXT_JUSTIFICATION_CENTERED;
        case 2:
            return JGRAPHICS_TEXT_JUSTIFICATION_RIGHT | JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED;
        default:
            return JGRAPHICS_TEXT_JUSTIFICATION_VCENTERED;
    }
}

void *chooserdrag_new(t_chooser *chooser, long row, symbol *role)
{
    auto *d = static_cast<t_chooserdrag *>(object_alloc(s_chooserdrag_class));
    if (!d) return nullptr;
    d->row = row;
    d->chooser = chooser;
    d->dragrole = role;
    return d;
}

void chooserdrag_free(t_chooserdrag *) {}

void chooserdrag_dropaction(t_chooserdrag *) {}

// The item the row holds now, named as a drag names it.
symbol *chooserdrag_getname(t_chooserdrag *d)
{
    t_chooser *x = d->chooser;
    // The lock is held until the name has been built, because the string belongs to the list and a
    // refill could remove it. A row that no longer exists gives the empty symbol, not a null
    // pointer.
    systhread_mutex_lock(x->lock);
    auto *s = static_cast<string *>(linklist_getindex(x->items, d->row));
    symbol *name = s ? chooser_getitem(x, string_getptr(s), false) : gensym("");
    systhread_mutex_unlock(x->lock);
    return name;
}

}  // namespace

// Row ids start at 1 and list indexes at 0, so id 1 paints item 0. The background is filled before
// the item is looked up, so a row without an item still gets its colour.
void chooser_paintitem(t_chooser *x, object *view, symbol *, void *rowid, int selected, int, double w,
                       double h)
{
    t_jgraphics *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    const long index = static_cast<long>(reinterpret_cast<intptr_t>(rowid)) - 1;
    const char textjustification = x->b.textjustification;
    x->rowheight = h;
    jrgba background;
    // A selected row with useselectioncolor off gets a fully transparent fill. Unselected rows
    // alternate, with index 0 and every even index taking the stripe colour.
    if (selected && !x->useselectioncolor)
        background = {0, 0, 0, 0};
    else if (selected)
        background = x->selectioncolor;
    else
        background = index % 2 == 0 ? x->stripecolor : x->bgcolor;
    jgraphics_set_source_jrgba(g, &background);
    jgraphics_rectangle(g, 0, 0, w, h);
    jgraphics_fill(g);
    const jrgba textcolor = x->textcolor;

    systhread_mutex_lock(x->lock);
    auto *item = static_cast<string *>(linklist_getindex(x->items, index));
    if (!item) {
        systhread_mutex_unlock(x->lock);
        return;
    }
    symbol *fontname = jbox_get_fontname(&x->b.ob);
    t_jfont *font = jfont_create(fontname ? fontname->name : "Arial", jbox_get_font_slant(&x->b.ob),
                                 jbox_get_font_weight(&x->b.ob), jbox_get_fontsize(&x->b.ob));
    // This has to come before textmargin is read below, so that a margin set from the measured
    // line height already counts in this paint.
    if (x->measurepending && font) {
        double width = 0, line = 0;
        jfont_text_measure(font, nullptr, &width, &line);
        chooser_setmargin(x, line);
    }
    double offset = 0;
    const double margin = static_cast<double>(x->textmargin);
    if (x->preview) {
        // The play button takes 1.2 row heights. With h 20, margin 4 and w 200, offset is 24, so
        // the text starts at 28 and is 168 wide, ending 4 short of the right edge.
        offset = 1.2 * h;
        chooser_drawpreview(x, g, &textcolor, index == x->playingrow, margin, h);
    }
    t_jtextlayout *layout = jtextlayout_create();
    jtextlayout_set(layout, string_getptr(item), font, margin + offset, 0, w - (2 * margin + offset), h,
                    justification(textjustification), JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
    // The item is not touched after this point, so the drawing itself runs without holding up
    // other users of the list.
    systhread_mutex_unlock(x->lock);
    jtextlayout_settextcolor(layout, &textcolor);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
    if (font) jfont_destroy(font);
}

// Returns a new drag record, or null when the id matches no item. The role is the file kind found
// from the item's name, and "file" when none is found.
void *chooser_getrowobject(t_chooser *x, void *rowid)
{
    const long index = static_cast<long>(reinterpret_cast<intptr_t>(rowid)) - 1;
    systhread_mutex_lock(x->lock);
    auto *item = index >= 0 ? static_cast<string *>(linklist_getindex(x->items, index)) : nullptr;
    if (!item) {
        systhread_mutex_unlock(x->lock);
        return nullptr;
    }
    symbol *kind = nullptr;
    if (filekind_getname_fromfilename(string_getptr(item), 0, &kind) != 0 || !kind) kind = gensym("file");
    systhread_mutex_unlock(x->lock);
    return chooserdrag_new(x, index, kind);
}

void chooserdrag_initclass()
{
    // Makes a second call harmless. The static is set last, once the class is registered, so a
    // failed class_new leaves it null and a later call can try again.
    if (s_chooserdrag_class) return;
    ruvclass *c = class_new("chooserdrag", nullptr, chooser_method(chooserdrag_free), sizeof(t_chooserdrag),
                            nullptr, 0);
    if (!c) return;
    class_addmethod(c, chooser_method(chooserdrag_dropaction), "dropaction", atomtype_cant, 0);
    class_addmethod(c, chooser_method(chooserdrag_getname), "getname", atomtype_cant, 0);
    object *role = attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr,
                                   static_cast<long>(offsetof(t_chooserdrag, dragrole)));
    // An attribute the class did not accept is still owned here and has to be freed.
    if (role && class_addattr(c, role) != RUV_ERR_NONE) object_free(role);
    class_register(gensym("nobox"), c);
    s_chooserdrag_class = c;
}
