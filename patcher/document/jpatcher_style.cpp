// The patcher's side of styles: its style-governed colours, how documents keep them
// (only the local ones) and how a style change reaches its boxes.
#include <cstddef>
#include <string>
#include <vector>

#include "graphics/boxstyle/boxstyle_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxstyle.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// The order documents keep the patcher's style colours in.
const struct {
    // Name of the attribute on the patcher. Both saving and reading back reach the colour through
    // it, not through the struct field.
    const char *attr;
    // Key in the saved dictionary. It equals the attribute name except in two rows:
    // "locked_bgcolor" is saved as "bgcolor", so the attribute "bgcolor" needs "default_bgcolor"
    // to keep the two values apart.
    const char *key;
} kDocumentColors[] = {{"bgcolor", "default_bgcolor"},
                       {"color", "color"},
                       {"elementcolor", "elementcolor"},
                       {"accentcolor", "accentcolor"},
                       {"selectioncolor", "selectioncolor"},
                       {"textcolor", "textcolor"},
                       {"textcolor_inverse", "textcolor_inverse"},
                       {"patchlinecolor", "patchlinecolor"},
                       {"clearcolor", "clearcolor"},
                       {"locked_bgcolor", "bgcolor"},
                       {"editing_bgcolor", "editing_bgcolor"},
                       {"stripecolor", "stripecolor"},
                       {"darkcolor", "darkcolor"},
                       {"lightcolor", "lightcolor"}};

ruv_err set_textcolor_field(jpatcher *x, object *attr, long argc, atom *argv)
{
    return jgraphics_attr_setrgba(x, attr, argc, argv);
}

// One row of the table from which jpatcher_class_style_init makes its colour attributes.
struct ColorEntry {
    const char *name;
    // Byte offset in jpatcher of four consecutive doubles in the order red, green, blue, alpha.
    // The attribute is made over this memory, so a field listed here must keep that type and
    // length.
    size_t offset;
    // A null label marks the attribute as hidden: it gets the "invisible" mark and the user-no-set
    // flag, and no style, category or label.
    const char *label;
    // May be null for a visible colour too, as for "color", which then gets no "preview".
    const char *preview;
};

}  // namespace

// Makes the colour attributes and the text justification, then marks further attributes by name
// only. The two patcher backgrounds and the three font attributes are not made here, so the class
// must have them before this runs.
void jpatcher_class_style_init(ruvclass *c)
{
    if (!c) return;
    const ColorEntry colors[] = {
        {"bgcolor", offsetof(jpatcher, style_bgcolor), "Object Background Color", "rect_fill"},
        {"bgfillcolor", offsetof(jpatcher, style_bgfillcolor), "Object Background Gradient", "rect_fill"},
        {"color", offsetof(jpatcher, style_color), "Object Color", nullptr},
        {"elementcolor", offsetof(jpatcher, style_elementcolor), "Object Element Color", "circle_frame"},
        {"selectioncolor", offsetof(jpatcher, style_selectioncolor), "Object Selection Color", "rect_fill"},
        {"accentcolor", offsetof(jpatcher, style_accentcolor), "Object Accent Color", "horizontal_lines"},
        {"stripecolor", offsetof(jpatcher, style_stripecolor), "Background Stripe Color", "rect_fill"},
        {"textcolor", offsetof(jpatcher, style_textcolor), "Comment Text Color", "text_letter"},
        {"textcolor_inverse", offsetof(jpatcher, style_textcolor_inverse), "Object Text Color",
         "text_letter"},
        {"darkcolor", offsetof(jpatcher, style_textcolor), nullptr, nullptr},
        {"lightcolor", offsetof(jpatcher, style_textcolor), nullptr, nullptr},
        {"patchlinecolor", offsetof(jpatcher, style_patchlinecolor), "Patchline Color", "diagonal_line"},
        {"clearcolor", offsetof(jpatcher, style_clearcolor), "Comment Background Color", "rect_fill"},
    };
    for (const ColorEntry &entry : colors) {
        const bool hidden = !entry.label;
        method set = reinterpret_cast<method>(jgraphics_attr_setrgba);
        if (hidden) set = reinterpret_cast<method>(set_textcolor_field);
        // This colour needs its own setter because the cords that show it have to be redrawn as
        // well as the value stored.
        if (std::string(entry.name) == "patchlinecolor")
            set = reinterpret_cast<method>(jpatcher_attr_setpatchlinecolor);
        object *a = attr_offset_array_new(entry.name, gensym("float64"), 4, hidden ? ATTR_FLAG_USER_NOSET : 0,
                                          nullptr, set, 0, static_cast<long>(entry.offset));
        // The calls below find the attribute by name, so without one the whole row is skipped and
        // the next colour is tried.
        if (!a) continue;
        class_addattr(c, a);
        class_attr_addattr_parse(c, entry.name, "paint", gensym("long"), 0, "1");
        if (hidden) {
            class_attr_addattr_parse(c, entry.name, "invisible", gensym("long"), 0, "1");
        } else {
            class_attr_addattr_parse(c, entry.name, "style", gensym("symbol"), 0, "rgba");
            class_attr_addattr_parse(c, entry.name, "category", gensym("symbol"), 0, "Color");
            // The format "s" hands the label over as one symbol. The parsing variant would split
            // "Object Color" at the space into two atoms.
            class_attr_addattr_format(c, entry.name, "label", gensym("symbol"), 0, "s", gensym(entry.label));
            if (entry.preview)
                class_attr_addattr_parse(c, entry.name, "preview", gensym("symbol"), 0, entry.preview);
        }
        class_attr_setstyle(c, entry.name);
        // Of these colours only this one is also a fill, which is why saving and reading treat it
        // apart from the plain four-number colours.
        if (std::string(entry.name) == "bgfillcolor") class_attr_setfill(c, entry.name, 0);
    }
    const struct {
        const char *name;
        const char *label;
    } backgrounds[] = {{"locked_bgcolor", "Locked Patcher Background Color"},
                       {"editing_bgcolor", "Unlocked Patcher Background Color"}};
    for (const auto &background : backgrounds) {
        // Only the label, preview and style mark are added here; storage and setters of these two
        // come from where the attributes were made.
        class_attr_addattr_format(c, background.name, "label", gensym("symbol"), 0, "s",
                                  gensym(background.label));
        class_attr_addattr_parse(c, background.name, "preview", gensym("symbol"), 0, "rect_fill");
        class_attr_setstyle(c, background.name);
    }
    if (object *j = attr_offset_new("textjustification", gensym("char"), 0, nullptr, nullptr,
                                    static_cast<long>(offsetof(jpatcher, style_textjustification)))) {
        class_addattr(c, j);
        class_attr_addattr_parse(c, "textjustification", "style", gensym("symbol"), 0, "enumindex");
        // With the "enumindex" style the stored char is the position in this list: 0 is left, 1 is
        // center, 2 is right. Reordering the words would change the meaning of saved values.
        class_attr_addattr_parse(c, "textjustification", "enumvals", gensym("atom"), 0, "left center right");
        // The inner quotes keep the two words together as one symbol, since this call parses its
        // text.
        class_attr_addattr_parse(c, "textjustification", "label", gensym("symbol"), 0,
                                 "\"Text Justification\"");
        class_attr_addattr_parse(c, "textjustification", "category", gensym("symbol"), 0, "Font");
        class_attr_setstyle(c, "textjustification");
    }
    for (const char *name : {"fontname", "fontface", "fontsize"}) class_attr_setstyle(c, name);
}

void jpatcher_initstyle(object *patcher)
{
    object_style_init(patcher);
}

// Stores the new colour and then walks the patcher's boxes to redraw them. The attribute argument
// is not needed because the setter serves a single field.
ruv_err jpatcher_attr_setpatchlinecolor(object *patcher, object *attr, long argc, atom *argv)
{
    auto *x = reinterpret_cast<jpatcher *>(patcher);
    // Starts from the present colour, so a component that the conversion leaves untouched keeps
    // its value instead of becoming zero.
    jrgba c{x->style_patchlinecolor[0], x->style_patchlinecolor[1], x->style_patchlinecolor[2],
            x->style_patchlinecolor[3]};
    atoms_to_jrgba(argc, argv, &c);
    x->style_patchlinecolor[0] = c.red;
    x->style_patchlinecolor[1] = c.green;
    x->style_patchlinecolor[2] = c.blue;
    x->style_patchlinecolor[3] = c.alpha;
    (void)attr;
    // Cords read their colour when they are drawn next.
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box))
        jbox_redraw(reinterpret_cast<jbox *>(box));
    return RUV_ERR_NONE;
}

// Writes each colour that passes the flag test as four atoms under its document key, and the fill
// last through its own dictionary. Nothing is written for a null patcher or dictionary.
void jpatcher_stylecolors_appendtodictionary(object *patcher, dictionary *d)
{
    if (!patcher || !d) return;
    for (const auto &entry : kDocumentColors) {
        symbol *attr = gensym(entry.attr);
        // The low flag bit selects the patcher's local values. An inherited colour is left out, so
        // the reopened document goes on following its style instead of being pinned to today's
        // value.
        if (!(inheritab_getflags(patcher, attr) & 1)) continue;
        jrgba c{};
        // A failed read skips the key; otherwise the zeroed colour, black with alpha 0, would be
        // saved as if it had been chosen.
        if (object_attr_getjrgba(patcher, attr, &c) != RUV_ERR_NONE) continue;
        atom a[4];
        jrgba_to_atoms(&c, a);
        dictionary_appendatoms(d, gensym(entry.key), 4, a);
    }
    if (inheritab_getflags(patcher, style_syms().bgfillcolor) & 1) {
        // The lock spans both fetching the fill and writing it out, and there is no early return
        // before the unlock.
        object_attr_lock(patcher);
        dictionary *fill = nullptr;
        if (inheritab_getfilldictionary(patcher, style_syms().bgfillcolor, &fill) == RUV_ERR_NONE && fill)
            fill_appendtodictionary(fill, style_syms().bgfillcolor, d);
        object_attr_unlock(patcher);
    }
}

// Reverses the saving: each colour found is set through its attribute, so that its setter runs,
// and the fill follows. A missing key leaves the present value alone.
void jpatcher_stylecolors_fromdictionary(object *patcher, dictionary *d)
{
    if (!patcher || !d) return;
    for (const auto &entry : kDocumentColors) {
        // The document reader has read "bgcolor" into "locked_bgcolor" already.
        const char *key = std::string(entry.attr) == "locked_bgcolor" ? "locked_bgcolor" : entry.key;
        long n = 0;
        atom *v = nullptr;
        if (dictionary_getatoms(d, gensym(key), &n, &v) != RUV_ERR_NONE) continue;
        bool numbers = true;
        for (long i = 0; i < n; ++i)
            numbers =
                numbers && (atom_gettype(v + i) == atomtype_float || atom_gettype(v + i) == atomtype_long);
        // Three or four numbers are accepted, ints and floats mixed. For example 0.2 0.2 0.2
        // passes, while two numbers or a symbol among them is reported and the loop goes on with
        // the next colour. An empty value fails the length test.
        if (!numbers || n < 3 || n > 4) {
            object_error(patcher, "%s: not a colour, ignored", key);
            continue;
        }
        // The setter takes a non-const array, so it is given a copy and the dictionary's own atoms
        // stay as they were read.
        std::vector<atom> copy(v, v + n);
        object_attr_setvalueof(patcher, gensym(entry.attr), n, copy.data());
    }
    fill_fromdictionary(patcher, style_syms().bgfillcolor, d, 1);
}

// Passes a changed patcher attribute on to the boxes. Any attribute name causes a redraw; the four
// font-related names also send "fontchanged" first, so that a box can adapt before it is drawn.
void jpatcher_style_attrchanged(object *patcher, symbol *attrname)
{
    if (!patcher || !attrname) return;
    const std::string name = attrname->name;
    const bool font =
        name == "textjustification" || name == "fontface" || name == "fontsize" || name == "fontname";
    for (object *box = jpatcher_get_firstobject(patcher); box; box = jbox_get_nextobject(box)) {
        object *inner = box;
        // The look-up comes first because not every box class has to answer this message; boxes
        // without it are just redrawn.
        if (font && zgetfn(inner, gensym("fontchanged")))
            object_method(inner, gensym("fontchanged"), attrname);
        jbox_redraw(reinterpret_cast<jbox *>(box));
    }
}

// Has the plain object signature that the box walk in patcher_restyled uses, and accepts null.
void jpatcher_redraw_cb(object *box)
{
    if (box) jbox_redraw(reinterpret_cast<jbox *>(box));
}
