// The pieces the tool windows share.
#include "editor/toolwindows/toolwindow.h"

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace toolwindow {

// Puts a backslash before each double quote and backslash, so a title such as a"b becomes "a\"b"
// and stays one value when the attribute text is parsed. Null is treated as text with no
// characters, which leaves just the pair of quotes.
std::string quoted(const char *text)
{
    std::string out = "\"";
    for (const char *c = text ? text : ""; *c; ++c) {
        if (*c == '"' || *c == '\\') out += '\\';
        out += *c;
    }
    return out + '"';
}

object *make_viewer(object *patcher, const char *ruvclass, const double frgba[4])
{
    if (!patcher) return nullptr;
    rect pr{};
    jpatcher_get_rect(patcher, &pr);
    symbol *font = preferences_getsystemfontname();
    // The box starts at the patcher's top left corner and takes its width and height; a later
    // change of size is fill_container's work.
    dictionary *box = dictionary_sprintf("@ruvclass %s @patching_rect %.6f %.6f %.6f %.6f @fontname %s", ruvclass,
                                         0.0, 0.0, pr.width, pr.height,
                                         quoted(font ? font->name : "Arial").c_str());
    if (!box) return nullptr;
    dictionary_appendfloat(box, gensym("fontsize"), 14);
    dictionary_appendfloat(box, gensym("rowheight"), 21);
    atom f[4], b[4];
    for (int i = 0; i < 4; ++i) {
        atom_setfloat(f + i, frgba[i]);
        atom_setfloat(b + i, 1.0);
    }
    dictionary_appendatoms(box, gensym("frgba"), 4, f);
    dictionary_appendatoms(box, gensym("brgba"), 4, b);
    // The box's description goes in under the key "box" of an outer dictionary, and that one is
    // what the new object is made from. Only the outer dictionary is freed here, since the inner
    // one has been handed to it.
    dictionary *outer = dictionary_new();
    dictionary_appenddictionary(outer, gensym("box"), reinterpret_cast<object *>(box));
    object *viewer = newobject_fromdictionary(patcher, outer);
    object_free(outer);
    return viewer;
}

object *make_patcher(object *client, const double r[4], const char *title, const char *toolbarid)
{
    dictionary *d = dictionary_sprintf(
        "@defrect %.6f %.6f %.6f %.6f @title %s @bgcolor %.6f %.6f %.6f %.6f @noedit 1 @presentation 0 "
        "@toolbarid %s",
        r[0], r[1], r[2], r[3], quoted(title).c_str(), 1.0, 1.0, 1.0, 1.0, quoted(toolbarid).c_str());
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    // The dictionary travels as a single object atom and is needed only while the patcher is made,
    // so it is freed before the result is tested and no path leaks it.
    auto *p = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    object_free(d);
    if (!p) return nullptr;
    object_attr_setlong(p, gensym("locked"), 1);
    object_attr_setlong(p, gensym("enablehscroll"), 0);
    object_attr_setlong(p, gensym("enablevscroll"), 0);
    // Attaching needs the patcher registered.
    if (object_attach_byptr(client, p) != RUV_ERR_NONE) {
        // Registration happens only after a first attempt to attach has failed, so a patcher that
        // can already be attached to keeps its registration. symbol_unique supplies a name that
        // can't clash with another window's.
        object_register(gensym("nobox"), symbol_unique(), p);
        object_attach_byptr(client, p);
    }
    return p;
}

void link_colors(jdataview *dv)
{
    // Each pair gives the interface colour first and the table attribute that follows it second.
    const std::pair<const char *, const char *> links[] = {
        {"inspector_selectedrow", "selectcolor"},
        {"inspector_background", "rowcolor1"},
        {"refbar_stripe2", "rowcolor2"},
        {"ruvwindow_posttext", "headertextcolor"},
        {"inspector_header_background", "headerbgcolor"},
        {"inspector_headerline", "headerlinecolor"},
    };
    for (const auto &[colour, attribute] : links)
        jcolor_linkcolor(reinterpret_cast<object *>(dv), gensym(colour), gensym(attribute));
}

void add_colour_attrs(ruvclass *c, const long offsets[3], const char *const defaults[3])
{
    symbol *f64 = gensym("float64");
    // The order fixes what the callers' arrays mean: index 0 is brgba, 1 is frgba and 2 is frgba2,
    // in both offsets and defaults.
    const char *const names[] = {"brgba", "frgba", "frgba2"};
    for (int i = 0; i < 3; ++i) {
        class_addattr(c, attr_offset_array_new(names[i], f64, 4, 0, nullptr, nullptr, 0, offsets[i]));
        class_attr_addattr_parse(c, names[i], "style", gensym("symbol"), 0, "rgba");
        class_attr_addattr_parse(c, names[i], "paint", gensym("long"), 0, "1");
        class_attr_addattr_parse(c, names[i], "default", f64, 0, defaults[i]);
    }
}

long fill_container(object *box, double *width, double *height, double cw, double ch)
{
    rect r{};
    jbox_get_patching_rect(box, &r);
    // The position is kept and only the size changes: a box at 10, 20 in a container of 400 by 300
    // becomes 390 by 280. The same size goes back through width and height when they are given.
    rect nr{r.x, r.y, cw - r.x, ch - r.y};
    if (width) *width = nr.width;
    if (height) *height = nr.height;
    jbox_set_patching_rect(box, &nr);
    return 1;
}

}  // namespace toolwindow
