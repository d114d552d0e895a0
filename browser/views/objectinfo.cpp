// The entries of the browser's list boxes: a name with its drag role, file kind and
// one-line digest. The digest comes from the class's reference information, fetched
// only when a row first shows it, since most rows are never scrolled into view.
#include <cstring>
#include <string>

#include "browser/views/resultlists.h"
#include "editor/components/hierarchicallistbox.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "graphics/jgraphics/lookandfeel.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/refpage.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Two registered classes share one struct, t_objectinfo, and one set of methods; they differ in
// name and maker. objectinfo_make registers them when first needed and creates an entry, and
// painting a row later asks the list's model for its texts, which is how objectinfo_digest comes
// to be called. The remaining functions are the common ground of the list boxes: building and
// registering a box class, allocating a box with cleared fields, and choosing icons and fonts.
ruvclass *g_obc_entry = nullptr;
ruvclass *g_query_entry = nullptr;

void *objectinfo_new(symbol *classname)
{
    // Any name other than the first gives the query class.
    ruvclass *c = classname == gensym("obc_objectinfo") ? g_obc_entry : g_query_entry;
    auto *x = static_cast<t_objectinfo *>(object_alloc(c));
    if (!x) return nullptr;
    x->name = x->kind = gensym("");
    x->dragrole = gensym("object");
    x->digest = nullptr;
    x->info = nullptr;
    x->ownsinfo = x->marked = 0;
    return x;
}

void *objectinfo_new_obc()
{
    return objectinfo_new(gensym("obc_objectinfo"));
}

void *objectinfo_new_query()
{
    return objectinfo_new(gensym("objectinfo_"));
}

void objectinfo_free(t_objectinfo *x)
{
    // The dictionary is freed only if this entry fetched it itself; one that was merely assigned,
    // with ownsinfo at 0, is left alone.
    if (x->ownsinfo && x->info) object_free(x->info);
    x->info = nullptr;
}

void *objectinfo_getname(t_objectinfo *x)
{
    return x->name;
}

void objectinfo_refpagename(t_objectinfo *x, char *buffer)
{
    // The buffer must hold MAX_FILENAME_CHARS bytes, because strncpy pads a short name with zeros.
    // It adds no terminator to a name that fills the space, so the last byte is set by hand.
    if (buffer)
        std::strncpy(buffer, x->name->name, MAX_FILENAME_CHARS - 1), buffer[MAX_FILENAME_CHARS - 1] = 0;
}

ruvclass *entry_class(const char *name, method maker)
{
    ruvclass *c =
        class_new(name, maker, reinterpret_cast<method>(objectinfo_free), sizeof(t_objectinfo), nullptr, 0);
    class_addmethod(c, reinterpret_cast<method>(objectinfo_getname), "getname", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(objectinfo_getname), "getmsgname", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(objectinfo_refpagename), "refpagename", atomtype_cant, 0);
    class_addattr(c, attr_offset_new("dragrole", gensym("symbol"), 0, nullptr, nullptr,
                                     offsetof(t_objectinfo, dragrole)));
    // On failure the class is freed and the global stays null, so the next objectinfo_make tries
    // again.
    if (class_register(gensym("nobox"), c) != 0) {
        class_free(c);
        return nullptr;
    }
    return c;
}

void entry_classes()
{
    if (!g_obc_entry)
        g_obc_entry = entry_class("obc_objectinfo", reinterpret_cast<method>(objectinfo_new_obc));
    if (!g_query_entry)
        g_query_entry = entry_class("objectinfo_", reinterpret_cast<method>(objectinfo_new_query));
}

ruv_err box_notify(jbox *b, symbol *s, symbol *msg, void *sender, void *data)
{
    return jbox_notify(b, s, msg, sender, data);
}

void box_nothing(jbox *, object *) {}

}  // namespace

ruvclass *resultlist_boxclass(const char *name, method maker, method freer, long size,
                              ResultListMethods methods, const char *rect)
{
    ruvclass *c = class_new(name, maker, freer, size, nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, reinterpret_cast<method>(box_notify), "notify", atomtype_cant, 0);
    const ResultListMethods quiet = {{"patcherview_vis", reinterpret_cast<method>(box_nothing)},
                                     {"patcherview_invis", reinterpret_cast<method>(box_nothing)}};
    for (const auto &[selector, fn] : quiet) {
        bool given = false;
        // Compares the text of the selectors. A box that brings its own handler for one of these
        // keeps it, and the empty one is not added.
        for (const auto &m : methods) given = given || std::string(m.first) == selector;
        if (!given) class_addmethod(c, fn, selector, atomtype_cant, 0);
    }
    for (const auto &[selector, fn] : methods) class_addmethod(c, fn, selector, atomtype_cant, 0);
    class_attr_addattr_parse(c, "patching_rect", "default", gensym("float64"), 0, rect);
    return c;
}

void resultlist_addattrs(ruvclass *c, std::initializer_list<ResultListAttr> attrs)
{
    for (const ResultListAttr &a : attrs)
        class_addattr(
            c, attr_offset_new(a.name, gensym(a.type), 0, nullptr, nullptr, static_cast<long>(a.offset)));
}

ruvclass *resultlist_registerbox(ruvclass *c)
{
    // Callers must go on with the returned pointer, since a class that fails to register is freed
    // here.
    if (class_register(gensym("box"), c) == 0) return c;
    class_free(c);
    return nullptr;
}

jbox *resultlist_newbox(ruvclass *c, long argc, atom *argv, dictionary **d)
{
    *d = object_dictionaryarg(argc, argv);
    if (!*d || !c) return nullptr;
    auto *b = static_cast<jbox *>(object_alloc(c));
    if (!b) return nullptr;
    // Clears only what the box adds after its jbox: with a size of 200 and a jbox of 120, the last
    // 80 bytes. The size must therefore be at least that of a jbox, and the box's struct must
    // begin with one.
    std::memset(reinterpret_cast<char *>(b) + sizeof(jbox), 0, static_cast<size_t>(c->size) - sizeof(jbox));
    if (jbox_new(b, 67, argc, argv) != RUV_ERR_NONE) {
        object_free(b);
        return nullptr;
    }
    b->inner_object = &b->ob;
    return b;
}

t_objectinfo *objectinfo_make(symbol *classname, symbol *name, symbol *kind)
{
    // Must come before object_new, which finds the class by its registered name.
    entry_classes();
    auto *x = static_cast<t_objectinfo *>(object_new(gensym("nobox"), classname));
    if (!x) return nullptr;
    x->name = name ? name : gensym("");
    x->kind = kind ? kind : gensym("");
    return x;
}

symbol *objectinfo_digest(t_objectinfo *x)
{
    if (x->digest) return x->digest;
    dictionary *info = object_refpage_get_class_info_fromclassname(x->name);
    // If no information is found, nothing is stored, so the lookup is made again the next time the
    // row asks.
    if (!info) return nullptr;
    symbol *digest = nullptr;
    dictionary_getsym(info, gensym("digest"), &digest);
    // A symbol is stored even when the class has no digest, so the test at the top succeeds from
    // then on and the lookup is not repeated.
    x->digest = digest ? digest : gensym("");
    // Frees a dictionary fetched earlier before its pointer is replaced. Setting ownsinfo
    // afterwards makes objectinfo_free release the new one.
    if (x->ownsinfo && x->info) object_free(x->info);
    x->info = info;
    x->ownsinfo = 1;
    return x->digest;
}

juce::Image resultlist_kindicon(symbol *kind)
{
    if (!kind || !*kind->name) kind = gensym("file");
    auto *surface = static_cast<t_jsurface *>(filekind_nametoicon(kind));
    // A kind with no icon gives an invalid image rather than an error.
    return surface ? surface->image : juce::Image();
}

juce::Font resultlist_systemfont(float height, int style)
{
    symbol *name = preferences_getsystemfontname();
    return juce::Font(juce::String(name && *name->name ? name->name : "Arial"), height, style);
}

void resultlist_paintrow(HierarchicalListBoxModel &model, void *section, int row, juce::Graphics &g,
                         int width, int height, bool selected)
{
    juce::Image icon;
    juce::String text, detail;
    // For a model that reads its digest through objectinfo_digest, this call may do the lookup, so
    // the first painting of a row can cost more than later ones. The null says that no second icon
    // is wanted, and the model has to allow for it.
    model.getSectionItem(section, row, icon, nullptr, text, detail);
    // The row painter fills the row with the colour set here.
    g.setColour(model.getSectionItemBackgroundColour(section, row, selected));
    // The row's lowest bit tells odd rows from even ones: row 3 passes true, row 4 false.
    RuvLookAndFeel::getInstance().paintRowItem(g, width, height, selected, (row & 1) != 0,
                                               model.getSectionItemFont(section, row), icon, {}, text, detail,
                                               true);
}
