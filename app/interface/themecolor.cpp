// The "themecolor" box: reads, sets and follows one named interface colour. Its left
// outlet gives the colour as four floats, its right outlet bangs when the colour
// changes; a box without a colour name bangs once per theme change.
#include <cstring>

#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/internals.h"
#include "ruv/jcolor.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Ties a patcher box to one entry of the colour table. The box registers with the table when made
// and detaches when freed; in between, the table's notifications drive both outlets. Incoming
// lists and selectors write to the table or read from it, and the box stores only the colour's
// name, so each output looks the value up afresh.
struct ThemeColor {
    object ob;
    // Its offset is given to the class in themecolor_initclass, so the two must stay in step.
    void *obex;
    symbol *colorname;  // the empty symbol when none
    outlet *right;
    outlet *left;
};

// Null until registration succeeds; themecolor_new allocates from it.
ruvclass *s_class = nullptr;

template <typename F>
method M(F fn)
{
    // Passes through a plain function pointer type to reach the generic method type. The arguments
    // are no longer checked by the compiler, so each signature must match the type list given to
    // class_addmethod.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

bool named(ThemeColor *x)
{
    return x->colorname && *x->colorname->name;
}

bool four_numbers(long argc, atom *argv)
{
    if (argc != 4) return false;
    // Integers count as well, so the list 1 0 0 1 is accepted; one symbol among the four refuses
    // it. Ranges are not checked.
    for (long i = 0; i < 4; ++i)
        if (argv[i].type != atomtype_long && argv[i].type != atomtype_float) return false;
    return true;
}

jrgba numbers(atom *argv)
{
    return jrgba{atom_getfloat(argv), atom_getfloat(argv + 1), atom_getfloat(argv + 2),
                 atom_getfloat(argv + 3)};
}

void output(ThemeColor *x, symbol *name)
{
    jrgba c;
    // A name the table cannot resolve sends nothing, so the unset colour is never read.
    if (jcolor_getcolor(name, &c, nullptr) != 0) return;
    atom out[4];
    atom_setfloat(out, c.red);
    atom_setfloat(out + 1, c.green);
    atom_setfloat(out + 2, c.blue);
    atom_setfloat(out + 3, c.alpha);
    outlet_anything(x->left, S("list"), 4, out);
}

void *themecolor_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<ThemeColor *>(object_alloc(s_class));
    if (!x) return nullptr;
    // Set before the arguments are read, so a box made without a name holds the empty symbol that
    // named() tests for.
    x->colorname = S("");
    // Outlets are created from right to left, so the one made last is the leftmost, index 0 in
    // themecolor_assist.
    x->right = outlet_new(x, "bang");
    x->left = outlet_new(x, "list");
    const long plain = attr_args_offset((short)argc, argv);
    if (plain > 0 && argv[0].type == atomtype_sym) x->colorname = atom_getsym(argv);
    // Runs after the plain argument is taken, so a "color" attribute typed in the box wins over a
    // name typed before it.
    attr_args_process(x, (short)argc, argv);
    // Without this registration themecolor_notify would not hear of colour changes.
    object_attach_byptr_register(x, jcolor_table(), S("nobox"));
    return x;
}

void themecolor_free(ThemeColor *x)
{
    // The table must let go of the box before its memory is released, or a later change would
    // notify a freed object.
    object_detach_byptr(x, jcolor_table());
}

void themecolor_bang(ThemeColor *x)
{
    if (named(x)) output(x, x->colorname);
}

void themecolor_list(ThemeColor *x, symbol *, long argc, atom *argv)
{
    if (!named(x) || !four_numbers(argc, argv)) return;
    const jrgba c = numbers(argv);
    // Nothing is sent to the outlets directly from here; output belongs to themecolor_bang and
    // themecolor_notify.
    jcolor_setcolor(x->colorname, &c, nullptr);
}

// A selector names a colour: four numbers set it, none reads it.
void themecolor_anything(ThemeColor *x, symbol *s, long argc, atom *argv)
{
    if (argc == 0) {
        // Uses the selector, not the box's own colour name, so it works in an unnamed box and
        // leaves the name unchanged.
        output(x, s);
    } else if (four_numbers(argc, argv)) {
        const jrgba c = numbers(argv);
        jcolor_setcolor(s, &c, nullptr);
    }
}

void themecolor_notify(ThemeColor *x, symbol *, symbol *msg, void *sender, void *data)
{
    // Only a notification from the colour table with no message and with a changed name as data
    // counts; others are dropped before data is cast.
    if (msg || sender != jcolor_table() || !data) return;
    auto *changed = static_cast<symbol *>(data);
    // Every theme defines this colour: an unnamed box hears each theme change once.
    const bool mine = named(x) ? changed == x->colorname : changed == S("toolbar_background_active");
    if (!mine) return;
    // The right outlet fires before the left, following the usual right-to-left order, so the bang
    // is handled before the new colour arrives.
    outlet_bang(x->right);
    if (named(x)) output(x, x->colorname);
}

void themecolor_assist(ThemeColor *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET)
        std::strcpy(text, "list Sets Color, bang Reports Color");
    else if (kind == ASSIST_OUTLET && index == 0)
        std::strcpy(text, "(list) Color Value");
    else if (kind == ASSIST_OUTLET && index == 1)
        std::strcpy(text, "bang When Color Changes");
}

}  // namespace

void themecolor_initclass(void)
{
    DeferredMaker making(themecolor_initclass);
    // The test of s_class keeps a repeated call from registering the class twice.
    if (!making.first() || s_class) return;
    ruvclass *c = class_new("themecolor", M(themecolor_new), M(themecolor_free), (long)sizeof(ThemeColor),
                            nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_obexoffset_set(c, (long)offsetof(ThemeColor, obex));
    class_addmethod(c, M(themecolor_bang), "bang", 0);
    class_addmethod(c, M(themecolor_list), "list", atomtype_gimme, 0);
    // Catches selectors with no method of their own. A colour named "bang" or "list" would
    // therefore reach those methods instead.
    class_addmethod(c, M(themecolor_anything), "anything", atomtype_gimme, 0);
    // The "cant" type marks a method called by the system with raw arguments, not one a patch can
    // send.
    class_addmethod(c, M(themecolor_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, M(themecolor_assist), "assist", atomtype_cant, 0);
    // The attribute has no accessors and writes straight into colorname, so setting it changes the
    // colour followed without sending any output.
    class_addattr(
        c, attr_offset_new("color", S("symbol"), 0, nullptr, nullptr, (long)offsetof(ThemeColor, colorname)));
    class_attr_addattr_format(c, "color", "label", S("symbol"), 0, "s", S("Color Name"));
    class_attr_addattr_parse(c, "color", "basic", S("long"), 0, "1");
    class_register(S("box"), c);
    s_class = c;
}
