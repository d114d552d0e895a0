// The two plain boxes the About window needs when no fuller class of the same name is
// registered: "textbutton", a button showing its text that bangs its left outlet when
// clicked, and "message", a box holding a message that it sends when banged (to its
// outlet up to the first ";", then each ";" line to the receiver that line names).
#include <cstring>
#include <string>

#include "app/shell/sysabout.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

symbol *S(const char *s)
{
    return gensym(s);
}

// Shared by both classes. The jbox must stay first, since the box calls and object_alloc's result
// treat the same address as either type. The attributes reach the other fields by offset, so their
// types must match those declared in make_class.
struct TextBox {
    jbox b;
    outlet *out;
    symbol *text;
    double bgcolor[4];
    double selectioncolor[4];
    double textcolor[4];
    // Set only by the button's mouse handlers; in a message box it stays 0, so that box is painted
    // in bgcolor.
    char pressed;
};

// Each stays null when another class of that name was registered first. The constructors use them
// to allocate, and textbox_paint to tell a button from a message box.
ruvclass *g_textbutton = nullptr;
ruvclass *g_message = nullptr;

void *textbox_new(ruvclass *c, long argc, atom *argv)
{
    auto *x = static_cast<TextBox *>(object_alloc(c));
    if (!x) return nullptr;
    x->text = S("");
    x->pressed = 0;
    // Defaults come before the attributes are read, so that values given in the patcher replace
    // them. Without any, all three colours are opaque black.
    for (int i = 0; i < 4; ++i) x->bgcolor[i] = x->selectioncolor[i] = x->textcolor[i] = 0;
    x->textcolor[3] = x->bgcolor[3] = x->selectioncolor[3] = 1;
    if (jbox_new(&x->b, boxflag_color, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    x->out = outlet_new(x, nullptr);
    // Needs the box part that jbox_new has set up, and comes before jbox_ready so that the box is
    // announced with its final attributes.
    attr_dictionary_process(x, object_dictionaryarg(argc, argv));
    jbox_ready(&x->b);
    return x;
}

// A constructor is not told its class, so each class has a small one of its own that passes it on.
void *textbutton_new(symbol *, long argc, atom *argv)
{
    return textbox_new(g_textbutton, argc, argv);
}

void *message_new(symbol *, long argc, atom *argv)
{
    return textbox_new(g_message, argc, argv);
}

void textbox_free(TextBox *x)
{
    jbox_free(&x->b);
}

jrgba rgba(const double *c)
{
    return jrgba{c[0], c[1], c[2], c[3]};
}

void textbox_paint(TextBox *x, object *view)
{
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    rect r{0, 0, 0, 0};
    // Only the width and height are used below: drawing is relative to the box's own top left
    // corner.
    if (!g || jbox_get_rect_for_view(&x->b.ob, view, &r) != RUV_ERR_NONE) return;
    const jrgba fill = rgba(x->pressed ? x->selectioncolor : x->bgcolor);
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_set_source_jrgba(g, &fill);
    jgraphics_fill(g);
    const char *text = x->text ? x->text->name : "";
    // The background is already filled here, so an empty box still shows its colour.
    if (!*text) return;
    symbol *font = x->b.fontname && *x->b.fontname->name ? x->b.fontname : S("Arial");
    jgraphics_select_font_face(g, font->name, 0, 0);
    jgraphics_set_font_size(g, x->b.fontsize > 0 ? x->b.fontsize : 12);
    double w = 0, h = 0;
    jgraphics_text_measure(g, text, &w, &h);
    const jrgba ink = rgba(x->textcolor);
    jgraphics_set_source_jrgba(g, &ink);
    // A button centres its text; a message box starts at its left edge.
    const double left = object_class(x) == g_textbutton ? (r.width - w) / 2 : 4;
    // The vertical position is the baseline: the bottom of the centred text, raised by a fifth of
    // its height to leave room for descenders. For a box 20 high and text 14 high that is 17 - 2.8
    // = 14.2. A button 227 wide with text 200 wide starts at 13.5.
    jgraphics_move_to(g, left, (r.height + h) / 2 - h * 0.2);
    jgraphics_show_text(g, text);
}

void textbutton_mousedown(TextBox *x, object *, double, double, long)
{
    x->pressed = 1;
    jbox_redraw(&x->b);
}

// The click is the release after a press on the button.
void textbutton_mouseup(TextBox *x, object *, double, double, long)
{
    // A release counts only after a press on this box. The flag is cleared before the bang goes
    // out, so whatever the bang sets off finds the button at rest.
    if (!x->pressed) return;
    x->pressed = 0;
    jbox_redraw(&x->b);
    outlet_bang(x->out);
}

void textbutton_bang(TextBox *x)
{
    outlet_bang(x->out);
}

// A semicolon may arrive as its own atom type or as a plain symbol, and both end a line.
bool is_separator(const atom &a)
{
    return a.type == atomtype_semi || (a.type == atomtype_sym && a.value.v_sym == S(";"));
}

// One message: a number or a list of them leaves as "list"/"int"/"float", anything
// else by its first word.
void send_line(TextBox *x, object *to, long n, atom *av)
{
    // Empty lines send nothing, as with a text that starts with ";".
    if (n <= 0) return;
    // The first word becomes the selector and is not repeated among the arguments, hence n - 1
    // atoms from av + 1.
    if (av[0].type == atomtype_sym) {
        if (to)
            typedmess(to, av[0].value.v_sym, n - 1, av + 1);
        else
            outlet_anything(x->out, av[0].value.v_sym, (short)(n - 1), av + 1);
        return;
    }
    // Examples: "1 2 3" leaves as "list" with three atoms, "2.5" as "float" and "7" as "int".
    symbol *selector = n > 1 ? S("list") : av[0].type == atomtype_float ? S("float") : S("int");
    const long count = n > 1 ? n : 1;
    if (to)
        typedmess(to, selector, count, av);
    else
        outlet_anything(x->out, selector, (short)count, av);
}

// Splits the text at the separators. With the atoms ";", "ruv" and "copysupportinfotoclipboard",
// the first line is empty and sends nothing; the second starts at index 1 with n = 2, so "ruv" is
// looked up and receives the remaining word.
void message_bang(TextBox *x)
{
    long ac = 0;
    atom *av = nullptr;
    if (atom_setparse(&ac, &av, x->text ? x->text->name : "") != RUV_ERR_NONE || !av) return;
    long start = 0;
    bool first = true;
    // Runs one step past the last atom so that a final line without a closing ";" is sent too; the
    // i < ac test keeps that step from reading beyond the array.
    for (long i = 0; i <= ac; ++i) {
        if (i < ac && !is_separator(av[i])) continue;
        long from = start, n = i - start;
        if (first) {
            send_line(x, nullptr, n, av + from);
        } else if (n > 0) {
            // A line that starts with a number has no receiver name and is reported as "?". An
            // unknown receiver stops only its own line; the loop goes on to the next.
            symbol *name = av[from].type == atomtype_sym ? av[from].value.v_sym : nullptr;
            auto *to = name ? static_cast<object *>(name->thing) : nullptr;
            if (!to || object_isnogood(to)) {
                object_error(&x->b.ob, "%s: no such object", name ? name->name : "?");
            } else {
                // The receiver's name is taken off first, so a line holding nothing but a name
                // sends nothing.
                send_line(x, to, n - 1, av + from + 1);
            }
        }
        first = false;
        start = i + 1;
    }
    sysmem_freeptr(av);
}

ruvclass *make_class(const char *name, method maker, bool button)
{
    ruvclass *c = class_new(name, maker, M(textbox_free), (long)sizeof(TextBox), nullptr, atomtype_gimme, 0);
    if (!c) return nullptr;
    // Has the constructor receive its arguments as a dictionary, which textbox_new relies on to
    // read the attributes.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, boxflag_color);
    class_set_ui(c, 1);
    class_addmethod(c, M(textbox_paint), "paint", atomtype_cant, 0);
    if (button) {
        class_addmethod(c, M(textbutton_mousedown), "mousedown", atomtype_cant, 0);
        class_addmethod(c, M(textbutton_mouseup), "mouseup", atomtype_cant, 0);
        class_addmethod(c, M(textbutton_bang), "bang", 0);
    } else {
        class_addmethod(c, M(message_bang), "bang", 0);
    }
    class_addattr(c,
                  attr_offset_new("text", S("symbol"), 0, nullptr, nullptr, (long)offsetof(TextBox, text)));
    class_attr_addattr_parse(c, "text", "save", S("long"), 0, "1");
    class_attr_addattr_parse(c, "text", "paint", S("long"), 0, "1");
    // These two fields live inside the embedded jbox, so the offset of that member is added to
    // theirs.
    class_addattr(c, attr_offset_new("fontname", S("symbol"), 0, nullptr, nullptr,
                                     (long)(offsetof(TextBox, b) + offsetof(jbox, fontname))));
    class_addattr(c, attr_offset_new("fontsize", S("float64"), 0, nullptr, nullptr,
                                     (long)(offsetof(TextBox, b) + offsetof(jbox, fontsize))));
    for (const char *font : {"fontname", "fontsize"})
        class_attr_addattr_parse(c, font, "save", S("long"), 0, "1");
    struct Colour {
        const char *name;
        size_t offset;
    } colours[] = {{"bgcolor", offsetof(TextBox, bgcolor)},
                   {"selectioncolor", offsetof(TextBox, selectioncolor)},
                   {"textcolor", offsetof(TextBox, textcolor)}};
    // Each colour is four doubles in a row, in the red, green, blue, alpha order that rgba reads.
    for (const Colour &k : colours) {
        class_addattr(c, attr_offset_array_new(k.name, S("float64"), 4, 0, nullptr, M(jgraphics_attr_setrgba),
                                               0, (long)k.offset));
        class_attr_addattr_parse(c, k.name, "save", S("long"), 0, "1");
        class_attr_addattr_parse(c, k.name, "paint", S("long"), 0, "1");
    }
    class_register(S("box"), c);
    return c;
}

}  // namespace

// Must run after any fuller class has been registered, and before the About window is built, which
// skips boxes without a class. The two names are checked separately, and a repeated call makes
// nothing new.
void sysabout_standins_initclass(void)
{
    if (!g_textbutton && !class_findbyname(S("box"), S("textbutton")))
        g_textbutton = make_class("textbutton", M(textbutton_new), true);
    if (!g_message && !class_findbyname(S("box"), S("message")))
        g_message = make_class("message", M(message_new), false);
}
