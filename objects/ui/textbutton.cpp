// The text button box "textbutton": a label that bangs its outlet when clicked (or,
// in toggle mode, flips between its off and on text and sends 1 or 0), lit while
// pressed, in its over colours while the pointer is over it, and telling its
// attached clients "mousedown" at each press.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "objects/ui/uiclasses.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// Allocated raw by object_alloc with no constructors run, which is why the strings are pointers
// made in textbutton_new and deleted in textbutton_free.
struct TextButton {
    jbox b;
    outlet *out;
    // Kept whole: a symbol holds a text only up to its length.
    std::string *text, *texton;
    symbol *fontname;
    double fontsize;
    char fontface;
    jrgba bgcolor, bgovercolor, bgoncolor, bgoveroncolor;
    jrgba textcolor, textovercolor, textoncolor, textoveroncolor;
    jrgba bordercolor, selectioncolor;
    long mode, underline, fontlink, bgfillcolor_type;
    double spacing_x, spacing_y, rounded, border;
    // state is the toggle value, pressed says the button is lit by a held press, and over says the
    // pointer is on it. background picks its colour from all three, ink from state and over only.
    char state, pressed, over;
};

ruvclass *g_class = nullptr;

#define FIELD(f) static_cast<long>(offsetof(TextButton, f))
// Each offset is tied to the field's C++ type: "long" needs a long, "float64" a double, and 4 of
// them a jrgba. Changing a field's type means changing its row.
const boxface::Attr kAttrs[] = {
    BOXFACE_FONT_ATTRS(FIELD),
    {"bgcolor", "float64", 4, FIELD(bgcolor), "0.8 0.8 0.8 1.", "rgba", "Background Color"},
    {"bgovercolor", "float64", 4, FIELD(bgovercolor), "0.86 0.86 0.86 1.", "rgba", "Background Over Color"},
    {"bgoncolor", "float64", 4, FIELD(bgoncolor), "0.55 0.55 0.55 1.", "rgba", "Background On Color"},
    {"bgoveroncolor", "float64", 4, FIELD(bgoveroncolor), "0.6 0.6 0.6 1.", "rgba",
     "Background On Over Color"},
    {"textcolor", "float64", 4, FIELD(textcolor), "0. 0. 0. 1.", "rgba", "Text Color"},
    {"textovercolor", "float64", 4, FIELD(textovercolor), "0.2 0.2 0.2 1.", "rgba", "Text Over Color"},
    {"textoncolor", "float64", 4, FIELD(textoncolor), "0. 0. 0. 1.", "rgba", "Text On Color"},
    {"textoveroncolor", "float64", 4, FIELD(textoveroncolor), "0.2 0.2 0.2 1.", "rgba", "Text On Over Color"},
    {"bordercolor", "float64", 4, FIELD(bordercolor), "0.5 0.5 0.5 1.", "rgba", "Border Color"},
    {"selectioncolor", "float64", 4, FIELD(selectioncolor), "0.55 0.55 0.55 1.", "rgba", "Pressed Color"},
    {"mode", "long", 0, FIELD(mode), "0", "enumindex", "Button Mode"},
    {"underline", "long", 0, FIELD(underline), "0", "onoff", "Underline"},
    {"fontlink", "long", 0, FIELD(fontlink), "0", "onoff", "Link Style"},
    {"bgfillcolor_type", "long", 0, FIELD(bgfillcolor_type), "0", nullptr, nullptr},
    {"spacing_x", "float64", 0, FIELD(spacing_x), "2.", nullptr, "Horizontal Spacing"},
    {"spacing_y", "float64", 0, FIELD(spacing_y), "0.", nullptr, "Vertical Spacing"},
    {"rounded", "float64", 0, FIELD(rounded), "6.", nullptr, "Rounded Corners"},
    {"border", "float64", 0, FIELD(border), "1.", nullptr, "Border Width"},
};
#undef FIELD
// The two texts, read and set as symbols.
const boxface::Attr kTexts[] = {
    {"text", "symbol", 0, 0, "Button", nullptr, "Text"},
    {"texton", "symbol", 0, 0, "\"Button On\"", nullptr, "Text On"},
};

// The member pointer is a template argument, so one getter and setter serve both texts. The answer
// is a symbol and may be shorter than the stored string; saving uses the string itself.
template <std::string *TextButton::*Text>
ruv_err text_get(TextButton *x, object *, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_GENERIC;
    return boxface::answer_sym(ac, av, gensym((x->*Text)->c_str()));
}

// A string (a saved text) is taken whole; any other first atom as a symbol.
template <std::string *TextButton::*Text>
ruv_err text_set(TextButton *x, object *, long ac, atom *av)
{
    // An empty set leaves the old text alone. Only the first atom is read, so a text with spaces
    // has to arrive as one symbol or string.
    if (ac < 1 || !av) return RUV_ERR_NONE;
    const char *text =
        atomisstring(av) ? string_getptr(static_cast<string *>(atom_getobj(av))) : atom_getsym(av)->name;
    *(x->*Text) = text ? text : "";
    return RUV_ERR_NONE;
}

void *textbutton_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<TextButton *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->state = x->pressed = x->over = 0;
    // Both strings exist before open_box and before any text setter runs, since text_set writes
    // through these pointers without a check.
    x->text = new std::string();
    x->texton = new std::string();
    if (!boxface::open_box(&x->b, argc, argv)) {
        object_free(x);
        return nullptr;
    }
    x->out = outlet_new(x, nullptr);
    // Defaults go in before close_box, so texts given in the arguments or the saved dictionary
    // replace them.
    boxface::set_defaults(x, kTexts, std::size(kTexts));
    // Taken whole before the attributes turn a saved string into a symbol.
    dictionary *d = object_dictionaryarg(argc, argv);
    // The flags tell a text that was found from one that was not; without them a missing key would
    // wipe the default with an empty string.
    std::string text, texton;
    const bool whole = boxface::saved_string(d, gensym("text"), &text);
    const bool wholeon = boxface::saved_string(d, gensym("texton"), &texton);
    boxface::close_box(&x->b, kAttrs, argc, argv);
    // Done after close_box, because applying the attributes may have set the same text again from
    // a symbol. Moved any earlier, the whole text could be overwritten by a cut one.
    if (whole) *x->text = std::move(text);
    if (wholeon) *x->texton = std::move(texton);
    return x;
}

void textbutton_free(TextButton *x)
{
    jbox_free(&x->b);
    delete x->text;
    delete x->texton;
    x->text = x->texton = nullptr;
}

// Writes the full strings under the same two keys that textbutton_new reads back, so a long text
// survives saving and loading.
void textbutton_jsave(TextButton *x, dictionary *d)
{
    boxface::save_whole(d, gensym("text"), *x->text);
    boxface::save_whole(d, gensym("texton"), *x->texton);
}

// A held press outranks everything, then the on state, then the pointer. On and hovered gives
// bgoveroncolor; the same button held down gives selectioncolor.
const jrgba &background(const TextButton *x)
{
    if (x->pressed) return x->selectioncolor;
    if (x->state) return x->over ? x->bgoveroncolor : x->bgoncolor;
    return x->over ? x->bgovercolor : x->bgcolor;
}

// Pressing doesn't change the text colour, only state and pointer do.
const jrgba &ink(const TextButton *x)
{
    if (x->state) return x->over ? x->textoveroncolor : x->textoncolor;
    return x->over ? x->textovercolor : x->textcolor;
}

void textbutton_paint(TextButton *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->b.ob, view, &g, &r)) return;
    // A link shows its text alone, like a link on a page.
    if (!x->fontlink) {
        // The radius is capped at half the shorter side. On a 100 by 20 button, 6 stays 6 and 30
        // becomes 10; zero or less gives square corners.
        const double corner = x->rounded > 0 ? std::min(x->rounded, std::min(r.width, r.height) / 2) : 0;
        jgraphics_rectangle_rounded(g, 0, 0, r.width, r.height, corner, corner);
        jgraphics_set_source_jrgba(g, &background(x));
        jgraphics_fill(g);
        if (x->border > 0) {
            // A stroke is centred on its path, so the path moves in by half the border. With
            // border 1 on a 100 by 20 button it is 99 by 19 starting at 0.5, and the line stays
            // inside the box.
            const double inset = x->border / 2;
            jgraphics_rectangle_rounded(g, inset, inset, r.width - x->border, r.height - x->border, corner,
                                        corner);
            jgraphics_set_source_jrgba(g, &x->bordercolor);
            jgraphics_set_line_width(g, x->border);
            jgraphics_stroke(g);
        }
    } else if (x->pressed) {
        jgraphics_rectangle(g, 0, 0, r.width, r.height);
        jgraphics_set_source_jrgba(g, &x->selectioncolor);
        jgraphics_fill(g);
    }
    // The on text needs both a set state and toggle mode; a plain button shows its normal text.
    const std::string &text = *(x->state && x->mode ? x->texton : x->text);
    t_jfont *f = boxface::font(x->fontname, x->fontsize, x->fontface);
    if (!f) return;
    if (x->underline) jfont_set_underline(f, 1);
    // The spacing is taken off both sides: with the defaults 2 and 0, a 100 by 20 button leaves a
    // text area 96 wide and 20 high starting at x 2.
    const rect inner{x->spacing_x, x->spacing_y, r.width - 2 * x->spacing_x, r.height - 2 * x->spacing_y};
    boxface::draw_text(g, f, text.c_str(), inner, JGRAPHICS_TEXT_JUSTIFICATION_HCENTERED, ink(x));
    jfont_destroy(f);
}

// What a click does: a bang, or in toggle mode the new state.
void click(TextButton *x)
{
    if (x->mode) {
        // The new state is stored before it is sent, so whatever the outlet triggers finds the
        // button already flipped.
        x->state = !x->state;
        jbox_redraw(&x->b);
        outlet_int(x->out, x->state);
    } else {
        outlet_bang(x->out);
    }
}

void textbutton_bang(TextButton *x)
{
    click(x);
}

// In toggle mode the number sets the state instead of flipping it: 5 gives 1, and sending 5 again
// sends 1 again. In button mode the value doesn't matter, and even 0 bangs.
void textbutton_int(TextButton *x, atom_long n)
{
    if (!x->mode) {
        outlet_bang(x->out);
        return;
    }
    x->state = n != 0;
    jbox_redraw(&x->b);
    outlet_int(x->out, x->state);
}

void textbutton_float(TextButton *x, double f)
{
    // The cast drops the fraction toward zero, so 0.5 counts as 0 and 1.5 as 1.
    textbutton_int(x, static_cast<atom_long>(f));
}

void textbutton_set(TextButton *x, atom_long n)
{
    // Sends nothing. Outside toggle mode the state is forced to 0 whatever n is.
    x->state = x->mode && n != 0;
    jbox_redraw(&x->b);
}

long textbutton_mousedown(TextButton *x, object *, double, double, long)
{
    x->pressed = 1;
    jbox_redraw(&x->b);
    // Clients hear of the press at once, while the outlet waits for the release in
    // textbutton_mouseup.
    object_notify(x, gensym("mousedown"), nullptr);
    return 1;
}

long textbutton_mousedrag(TextButton *x, object *view, double px, double py, long)
{
    const rect r = boxface::local_rect(&x->b.ob, view);
    // Right and bottom edges are outside: on a 100 by 20 button px 99.5 is in and px 100 is out.
    // Dragging off turns the light out and dragging back turns it on again, so pressed always
    // tells whether a release would count.
    const char inside = px >= 0 && py >= 0 && px < r.width && py < r.height;
    if (inside != x->pressed) {
        x->pressed = inside;
        jbox_redraw(&x->b);
    }
    return 1;
}

// A click is a release over the button after a press on it.
long textbutton_mouseup(TextButton *x, object *view, double px, double py, long mods)
{
    // Returns 0 when the press was dragged off the button or never happened, and no click follows.
    if (!x->pressed) return 0;
    // Tests the release point again, since the pointer may have moved after the last drag event.
    // With a null view the last known answer stands.
    if (view) textbutton_mousedrag(x, view, px, py, mods);
    const bool clicked = x->pressed;
    // The press is cleared before click runs, so anything the outlet sets off sees the button
    // released.
    x->pressed = 0;
    jbox_redraw(&x->b);
    if (clicked) click(x);
    return 1;
}

// Redraws only on a real change, so repeated enter or leave events cost nothing.
void hover(TextButton *x, char over)
{
    if (x->over == over) return;
    x->over = over;
    jbox_redraw(&x->b);
}

void textbutton_mouseenter(TextButton *x, object *, double, double, long)
{
    hover(x, 1);
}

void textbutton_mouseleave(TextButton *x, object *, double, double, long)
{
    hover(x, 0);
}

// The atom types have to match the handlers' parameters, as as_method hides the signatures. The
// paint, mouse and save handlers are atomtype_cant, out of reach of typed messages.
const boxface::Method kMethods[] = {
    {"paint", as_method(textbutton_paint), atomtype_cant},
    {"mousedown", as_method(textbutton_mousedown), atomtype_cant},
    {"mousedrag", as_method(textbutton_mousedrag), atomtype_cant},
    {"mouseup", as_method(textbutton_mouseup), atomtype_cant},
    {"mouseenter", as_method(textbutton_mouseenter), atomtype_cant},
    {"mouseleave", as_method(textbutton_mouseleave), atomtype_cant},
    {"bang", as_method(textbutton_bang), 0},
    {"int", as_method(textbutton_int), atomtype_long},
    {"float", as_method(textbutton_float), atomtype_float},
    {"set", as_method(textbutton_set), atomtype_long},
    {"jsave", as_method(textbutton_jsave), atomtype_cant},
};

void make_class()
{
    // Passes no attribute table, so that the texts can be added before kAttrs; handing kAttrs over
    // here would put them last.
    ruvclass *c =
        boxface::new_class("textbutton", as_method(textbutton_new), as_method(textbutton_free),
                           sizeof(TextButton), boxflag_color, kMethods, std::size(kMethods), nullptr, 0);
    if (!c) return;
    // The texts first, where the saved form has them.
    boxface::add_attr(c, kTexts[0], as_method(text_get<&TextButton::text>),
                      as_method(text_set<&TextButton::text>));
    boxface::add_attr(c, kTexts[1], as_method(text_get<&TextButton::texton>),
                      as_method(text_set<&TextButton::texton>));
    boxface::add_attrs(c, kAttrs, std::size(kAttrs));
    // The names stand for the values 0 and 1 in order, so Toggle is the nonzero mode that click
    // and textbutton_int test for.
    class_attr_addattr_parse(c, "mode", "enumvals", gensym("atom"), 0, "Button Toggle");
    boxface::register_class(c, "0. 0. 100. 20.");
    g_class = c;
}

}  // namespace

void textbutton_initclass(void)
{
    DeferredMaker making(textbutton_initclass);
    if (!making.first()) return;
    // Builds the class once; a failed attempt leaves g_class null, so another call may try again.
    if (!g_class) make_class();
}
