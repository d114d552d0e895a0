// The attribute box "attrui": shows the name of the attribute "attr" and its value in
// the object its outlet feeds, and sends "attr value" to that object for each value
// received or typed ("sendbox attr value" when only the object's box has the
// attribute). A click in a locked view flips an on/off attribute, pops up the choices
// of an attribute that has a few, and otherwise starts typing a value: Return or Tab
// sends it, Escape drops it.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "objects/ui/uiclasses.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

struct AttrUI {
    jbox b;
    outlet *out;
    symbol *attr;
    std::string *typed;
    char typing;
    symbol *fontname;
    double fontsize;
    char fontface;
    jrgba bgcolor, textcolor, valuecolor;
};

ruvclass *g_class = nullptr;

#define FIELD(f) static_cast<long>(offsetof(AttrUI, f))
const boxface::Attr kAttrs[] = {
    {"attr", "symbol", 0, FIELD(attr), "\"\"", nullptr, "Attribute"},
    BOXFACE_FONT_ATTRS(FIELD),
    {"bgcolor", "float64", 4, FIELD(bgcolor), "0.9 0.9 0.9 1.", "rgba", "Background Color"},
    {"textcolor", "float64", 4, FIELD(textcolor), "0. 0. 0. 1.", "rgba", "Text Color"},
    {"valuecolor", "float64", 4, FIELD(valuecolor), "0.15 0.2 0.5 1.", "rgba", "Value Color"},
};
#undef FIELD

// Key codes of the keys typing reacts to.
constexpr long kEscape = -3, kReturn = -4, kTab = -5, kBackspace = -7;

struct Target {
    object *fed = nullptr;
    bool box = false;  // only the box has the attribute
};

bool has_attr(object *o, symbol *name)
{
    return o && !object_isnogood(o) && object_attr_get(o, name) != nullptr;
}

// The first object fed by the outlet that has the attribute, or else whose box has it.
Target target(AttrUI *x)
{
    Target found;
    object *patcher = jbox_get_patcher(&x->b.ob);
    if (!patcher || !x->attr || !*x->attr->name) return found;
    for (object *l = jpatcher_get_firstline(patcher); l; l = jpatchline_get_nextline(l)) {
        if (jpatchline_get_box1(l) != &x->b.ob || jpatchline_get_outletnum(l) != 0) continue;
        object *box = jpatchline_get_box2(l);
        if (object *inner = jbox_get_object(box); has_attr(inner, x->attr)) return Target{inner, false};
        if (!found.fed && has_attr(box, x->attr)) found = Target{box, true};
    }
    return found;
}

std::string value_text(AttrUI *x)
{
    const Target t = target(x);
    if (!t.fed) return "";
    long ac = 0;
    atom *av = nullptr;
    std::string text;
    if (object_attr_getvalueof(t.fed, x->attr, &ac, &av) == RUV_ERR_NONE) text = boxface::atoms_text(ac, av);
    if (av) sysmem_freeptr(av);
    return text;
}

void send_value(AttrUI *x, long ac, atom *av)
{
    if (!x->attr || !*x->attr->name) return;
    if (target(x).box) {
        std::vector<atom> args(static_cast<size_t>(ac) + 1);
        atom_setsym(args.data(), x->attr);
        for (long i = 0; i < ac; ++i) args[static_cast<size_t>(i) + 1] = av[i];
        outlet_anything(x->out, gensym("sendbox"), static_cast<long>(args.size()), args.data());
    } else {
        outlet_anything(x->out, x->attr, ac, av);
    }
    jbox_redraw(&x->b);
}

void attrui_int(AttrUI *x, atom_long n)
{
    atom a;
    atom_setlong(&a, n);
    send_value(x, 1, &a);
}

void attrui_float(AttrUI *x, double f)
{
    atom a;
    atom_setfloat(&a, f);
    send_value(x, 1, &a);
}

void attrui_list(AttrUI *x, symbol *, long ac, atom *av)
{
    send_value(x, ac, av);
}

// Any other message is a value beginning with a word: "symbol s" is the word alone.
void attrui_anything(AttrUI *x, symbol *s, long ac, atom *av)
{
    std::vector<atom> value(static_cast<size_t>(ac) + 1);
    atom_setsym(value.data(), s);
    for (long i = 0; i < ac; ++i) value[static_cast<size_t>(i) + 1] = av[i];
    send_value(x, static_cast<long>(value.size()), value.data());
}

void attrui_symbol(AttrUI *x, symbol *s)
{
    atom a;
    atom_setsym(&a, s);
    send_value(x, 1, &a);
}

// Sends the value the fed object holds now.
void attrui_bang(AttrUI *x)
{
    const Target t = target(x);
    if (!t.fed) return;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(t.fed, x->attr, &ac, &av) == RUV_ERR_NONE && ac > 0) send_value(x, ac, av);
    if (av) sysmem_freeptr(av);
}

void send_typed(AttrUI *x)
{
    const std::string text = std::move(*x->typed);
    x->typed->clear();
    x->typing = 0;
    long ac = 0;
    atom *av = nullptr;
    if (!text.empty() && atom_setparse(&ac, &av, text.c_str()) == RUV_ERR_NONE && ac > 0)
        send_value(x, ac, av);
    if (av) sysmem_freeptr(av);
    jbox_redraw(&x->b);
}

// The atoms of one of the fed attribute's own attributes ("style", "enumvals").
std::vector<atom> attr_of_attr(const Target &t, symbol *attr, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<atom> out;
    if (object_attr_attr_getvalueof(t.fed, attr, gensym(name), &ac, &av) == RUV_ERR_NONE && av)
        out.assign(av, av + ac);
    if (av) sysmem_freeptr(av);
    return out;
}

// A click on an on/off attribute flips it.
bool flip(AttrUI *x, const Target &t)
{
    long ac = 0;
    atom *av = nullptr;
    atom_long on = 0;
    if (object_attr_getvalueof(t.fed, x->attr, &ac, &av) == RUV_ERR_NONE && ac > 0) on = atom_getlong(av);
    if (av) sysmem_freeptr(av);
    attrui_int(x, on ? 0 : 1);
    return true;
}

// A click on an attribute of a few choices pops them up: the one chosen goes out,
// as its word ("enum") or as its place among them ("enumindex").
bool choose(AttrUI *x, const Target &t, object *view, bool byindex)
{
    const std::vector<atom> choices = attr_of_attr(t, x->attr, "enumvals");
    if (choices.empty()) return false;
    const std::string now = value_text(x);
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return true;
    for (size_t i = 0; i < choices.size(); ++i) {
        atom a = choices[i];
        const std::string text = boxface::atoms_text(1, &a);
        const bool current = byindex ? now == std::to_string(i) : now == text;
        jpopupmenu_additem(menu, static_cast<long>(i) + 1, text.c_str(), nullptr, current, 0, nullptr);
    }
    const long id = jpopupmenu_popup_nearbox(menu, &x->b.ob, view, 0);
    jpopupmenu_destroy(menu);
    if (id <= 0 || object_isnogood(&x->b.ob)) return true;
    if (byindex) {
        attrui_int(x, id - 1);
    } else {
        atom a = choices[static_cast<size_t>(id - 1)];
        send_value(x, 1, &a);
    }
    return true;
}

long attrui_mousedown(AttrUI *x, object *view, double, double, long)
{
    if (const Target t = target(x); t.fed) {
        const std::vector<atom> style = attr_of_attr(t, x->attr, "style");
        symbol *s = !style.empty() && style[0].type == atomtype_sym ? style[0].value.v_sym : nullptr;
        if (s == gensym("onoff") && flip(x, t)) return 1;
        if ((s == gensym("enum") || s == gensym("enumindex")) && choose(x, t, view, s == gensym("enumindex")))
            return 1;
    }
    x->typing = 1;
    x->typed->clear();
    // Keys go to the box that has the focus.
    jbox_grabfocus(&x->b);
    jbox_redraw(&x->b);
    return 1;
}

long attrui_key(AttrUI *x, object *, long code, long, long character)
{
    if (!x->typing) return 0;
    if (code == kReturn || code == kTab) {
        send_typed(x);
    } else if (code == kEscape) {
        x->typing = 0;
        x->typed->clear();
    } else if (code == kBackspace) {
        // Whole UTF-8 characters go.
        while (!x->typed->empty() && (static_cast<unsigned char>(x->typed->back()) & 0xC0) == 0x80)
            x->typed->pop_back();
        if (!x->typed->empty()) x->typed->pop_back();
    } else if (character >= 32 && character != 127) {
        *x->typed += juce::String::charToString(static_cast<juce::juce_wchar>(character)).toStdString();
    } else {
        return 0;
    }
    jbox_redraw(&x->b);
    return 1;
}

void attrui_paint(AttrUI *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->b.ob, view, &g, &r)) return;
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_fill(g);
    t_jfont *f = boxface::font(x->fontname, x->fontsize, x->fontface);
    const double half = r.width / 2;
    boxface::draw_text(g, f, x->attr ? x->attr->name : "", rect{4, 0, half - 6, r.height},
                       JGRAPHICS_TEXT_JUSTIFICATION_LEFT, x->textcolor);
    const std::string value = x->typing ? *x->typed + "|" : value_text(x);
    boxface::draw_text(g, f, value.c_str(), rect{half, 0, half - 4, r.height},
                       JGRAPHICS_TEXT_JUSTIFICATION_LEFT, x->valuecolor);
    if (f) jfont_destroy(f);
}

void *attrui_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<AttrUI *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->attr = gensym("");
    x->typed = new std::string();
    x->typing = 0;
    if (!boxface::open_box(&x->b, argc, argv, boxflag_canhilite)) {
        delete x->typed;
        x->typed = nullptr;
        object_free(x);
        return nullptr;
    }
    x->out = outlet_new(x, nullptr);
    boxface::close_box(&x->b, kAttrs, argc, argv);
    return x;
}

void attrui_free(AttrUI *x)
{
    jbox_free(&x->b);
    delete x->typed;
    x->typed = nullptr;
}

const boxface::Method kMethods[] = {
    {"paint", as_method(attrui_paint), atomtype_cant},
    {"mousedown", as_method(attrui_mousedown), atomtype_cant},
    {"key", as_method(attrui_key), atomtype_cant},
    {"bang", as_method(attrui_bang), 0},
    {"int", as_method(attrui_int), atomtype_long},
    {"float", as_method(attrui_float), atomtype_float},
    {"list", as_method(attrui_list), atomtype_gimme},
    {"symbol", as_method(attrui_symbol), atomtype_sym},
    {"anything", as_method(attrui_anything), atomtype_gimme},
};

void make_class()
{
    ruvclass *c = boxface::new_class("attrui", as_method(attrui_new), as_method(attrui_free), sizeof(AttrUI),
                                     boxflag_color, kMethods, kAttrs);
    if (!c) return;
    boxface::register_class(c, "0. 0. 150. 22.");
    g_class = c;
}

}  // namespace

void attrui_initclass(void)
{
    DeferredMaker making(attrui_initclass);
    if (!making.first()) return;
    if (!g_class) make_class();
}
