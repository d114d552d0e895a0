// The "markup" box: a text in the markup language shown with working links in a
// scrollable view. Every change of the text or of a painted attribute lays the whole
// text out again into a fresh layout object; a click on a link makes the box act on
// the link's target: evaluate it, send it to a receiver, hand it to its listener or
// send it out of its outlet. A box that shows markup from a document (marked as data)
// only hands its links to its listener and shows each link's target as its tooltip.
#include "ruv/markup.h"

#include <cstring>
#include <string>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "objects/ui/uiboxes.h"
#include "objects/ui/uiface_boxes.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// The memory comes from object_alloc, which runs no C++ constructors, so the text is a pointer
// made by set_text and deleted in markup_free instead of a plain std::string member. The table of
// elements belongs to the box too, while the listener is only borrowed.
struct t_markup {
    jbox b;
    void *watch;  // on the component of the view made last
    outlet *out;
    long border;
    std::string *text;  // none until first set
    string *answer;     // what the text attribute answers: the box keeps it, readers copy it
    jrgba textcolor, linkcolor, bgcolor;
    object *listener;
    symbol *listenermessage;
    long justification;
    char linkunderline, linkbold, preservehref, noviewport, evaluatehref;
    char isdata;  // shows a document's markup: its links may only reach the listener
    hashtab *elements;
};

ruvclass *g_class = nullptr;
// The common box's notify, looked up before markup's own replaces it in the class, so that
// markup_notify can pass everything on.
method g_box_notify = nullptr;

void *component(t_markup *x)
{
    return ui_box_component(x->watch);
}

// Gives an empty string for no atoms as well as for a failed conversion, so callers can't tell the
// two apart.
std::string atoms_text(long ac, atom *av, long flags)
{
    if (ac <= 0 || !av) return {};
    char *text = nullptr;
    long size = 0;
    // atom_gettext allocates the buffer, as it is given none; the text is copied so that the
    // buffer can be freed at once.
    if (atom_gettext(ac, av, &size, &text, flags) != RUV_ERR_NONE || !text) return {};
    std::string out = text;
    sysmem_freeptr(text);
    return out;
}

// Does nothing until there is both a component and a text. Setters may therefore call it at any
// time, also while the box is being built, and markup_newpatcherview calls it again once a view
// exists. All settings go into the layout before parse, which works from them.
void markup_layout(t_markup *x)
{
    void *c = component(x);
    if (!c || !x->text) return;
    object *layout = static_cast<object *>(object_new(gensym("nobox"), gensym("layout")));
    if (!layout) return;
    object_method(layout, gensym("setcomponent"), c);
    object_method(layout, gensym("setbgcolor"), &x->bgcolor);
    object_method(layout, gensym("setjustification"), x->justification);
    symbol *face = jbox_get_fontname(&x->b.ob);
    // Drops the fraction: a font size of 12.7 is laid out as 12.
    const long size = static_cast<long>(jbox_get_fontsize(&x->b.ob));
    object_method(layout, gensym("setinitialfont"), face, size, &x->textcolor);
    object_method(layout, gensym("setlinkstyle"), static_cast<long>(x->linkbold),
                  static_cast<long>(x->linkunderline), &x->linkcolor);
    // The layout gets the box's own characters and table, not copies made here, so neither may
    // change until it is freed below. Elements defined later show only after another layout.
    object_method(layout, gensym("initparsing"), x->text->c_str(), x->elements);
    const long ok = reinterpret_cast<long>(object_method(layout, gensym("parse")));
    // This and the resize run after a failed parse too, since the component may already hold part
    // of the new content.
    if (x->isdata && ui_box_faces().markup_showtargets) ui_box_faces().markup_showtargets(c);
    if (ui_box_faces().markup_resized) ui_box_faces().markup_resized(c);
    if (ok) {
        object_free(layout);
        jbox_redraw(&x->b);
        return;
    }
    long line = 0;
    const char *why = nullptr;
    // The error and the wrapped text are asked of the layout, so both are reported before it is
    // freed.
    object_method(layout, gensym("geterror"), &line, &why);
    object_error(&x->b.ob, "parsing error at line %ld: %s", line, why ? why : "");
    const char *wrapped = static_cast<const char *>(object_method(layout, gensym("getwrappedtext")));
    post("text: %s", wrapped ? wrapped : "");
    object_free(layout);
}

// Takes the text by value, so a caller may build the new one from the current one, as append_atoms
// does. It stores only; laying out is the caller's business.
void set_text(t_markup *x, std::string text)
{
    if (!x->text) x->text = new std::string;
    *x->text = std::move(text);
}

// ---- attributes ----

ruv_err markup_attr_settext(t_markup *x, object *, long ac, atom *av)
{
    // Three forms are accepted. An object answers with its characters through "getptr", and one
    // that has none leaves the old text in place. A single symbol is taken by its bare name,
    // without quoting. Anything else is written out as text, so the atoms 1 and 2 become "1 2",
    // and no atoms at all empty the text.
    if (ac >= 1 && av && atom_gettype(av) == atomtype_obj) {
        object *o = static_cast<object *>(atom_getobj(av));
        const char *text = o ? static_cast<const char *>(object_method(o, gensym("getptr"))) : nullptr;
        if (!text) return RUV_ERR_NONE;
        set_text(x, text);
    } else if (ac == 1 && av && atom_gettype(av) == atomtype_sym) {
        set_text(x, atom_getsym(av)->name);
    } else {
        set_text(x, atoms_text(ac, av, 0));
    }
    markup_layout(x);
    return RUV_ERR_NONE;
}

ruv_err markup_attr_gettext(t_markup *x, object *, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_GENERIC;
    // A caller without atoms of its own gets one allocated here, to be freed by that caller;
    // otherwise the first atom it brought is overwritten.
    if (!*ac || !*av) {
        *av = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*av) return RUV_ERR_GENERIC;
    }
    // Readers of attribute values clone the objects they are given and never free them,
    // so the box answers with a string of its own, brought up to date at each read.
    const char *text = x->text ? x->text->c_str() : "";
    // One string object serves every read, so a reader that keeps the pointer without cloning it
    // sees the text change at a later read.
    if (!x->answer)
        x->answer = string_new(text);
    else
        string_setvaluetext(x->answer, text);
    if (!x->answer) return RUV_ERR_GENERIC;
    *ac = 1;
    atom_setobj(*av, x->answer);
    return RUV_ERR_NONE;
}

ruv_err markup_attr_setborder(t_markup *x, object *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_NONE;
    x->border = atom_getlong(av);
    // The value is stored even without a component; markup_newpatcherview hands it to the next
    // one.
    if (void *c = component(x); c && ui_box_faces().markup_setborder)
        ui_box_faces().markup_setborder(c, x->border);
    markup_layout(x);
    return RUV_ERR_NONE;
}

// Does not lay out here: the attribute is marked "paint" in make_class, so markup_notify does it
// when the change is announced.
ruv_err markup_attr_setjustification(t_markup *x, object *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_NONE;
    x->justification = atom_getlong(av);
    if (void *c = component(x); c && ui_box_faces().markup_setjustification)
        ui_box_faces().markup_setjustification(c, x->justification);
    return RUV_ERR_NONE;
}

// ---- messages ----

void markup_set(t_markup *x, symbol *, long ac, atom *av)
{
    set_text(x, atoms_text(ac, av, 0));
    markup_layout(x);
}

// Adds the atoms after a space, so "a" followed by "b" gives "a b". False means there was nothing
// to add and the text is unchanged, which spares markup_append a layout.
bool append_atoms(t_markup *x, long ac, atom *av)
{
    const std::string more = atoms_text(ac, av, ATOM_GETTEXT_SYM_NO_QUOTE);
    if (more.empty()) return false;
    set_text(x, (x->text ? *x->text : std::string()) + " " + more);
    return true;
}

// Changes the text without showing it. Several pieces can be gathered this way at the cost of one
// layout, which a bang or an append then does.
void markup_appendset(t_markup *x, symbol *, long ac, atom *av)
{
    append_atoms(x, ac, av);
}

void markup_append(t_markup *x, symbol *, long ac, atom *av)
{
    if (append_atoms(x, ac, av)) markup_layout(x);
}

void markup_prepend2(t_markup *x, const char *text)
{
    std::string joined = text ? text : "";
    // The space is added only in front of existing text: "a" before "b" gives "a b", and "a"
    // before nothing stays "a".
    if (x->text && !x->text->empty()) joined += " " + *x->text;
    set_text(x, std::move(joined));
    markup_layout(x);
}

void markup_prepend(t_markup *x, symbol *, long ac, atom *av)
{
    const std::string text = atoms_text(ac, av, ATOM_GETTEXT_SYM_NO_QUOTE);
    if (!text.empty()) markup_prepend2(x, text.c_str());
}

// Shows what was changed without a layout, such as text from appendset or elements from
// define_element.
void markup_bang(t_markup *x)
{
    markup_layout(x);
}

void free_element(t_markup *x, symbol *name)
{
    void *old = nullptr;
    if (hashtab_lookup(x->elements, name, &old) != RUV_ERR_NONE || !old) return;
    // The entry leaves the table before its memory is freed, so the table doesn't hold a dangling
    // pointer. A name that isn't defined ended at the lookup above.
    hashtab_chuckkey(x->elements, name);
    sysmem_freeptr(old);
}

// Needs a name, a format and four numbers; a seventh atom may give a colour as a hex string.
// Without it the element gets a null colour instead of a black one. The displayed text is not laid
// out again.
void markup_define_element(t_markup *x, symbol *, long ac, atom *av)
{
    if (ac < 6 || !av) {
        object_error(&x->b.ob, "not enough arguments for define_element");
        return;
    }
    symbol *name = atom_getsym(av), *format = atom_getsym(av + 1);
    jrgba color = {0, 0, 0, 0};
    if (ac > 6) layout_hexcolorstring2jrgba(atom_getsym(av + 6)->name, &color);
    t_element *e = element_new(name, format, atom_getlong(av + 2), atom_getlong(av + 3), atom_getlong(av + 4),
                               atom_getlong(av + 5), ac > 6 ? &color : nullptr);
    // The new element is made before the old one is dropped, so a failure here keeps the earlier
    // definition.
    if (!e) return;
    free_element(x, name);
    hashtab_store_safe(x->elements, name, e);
}

void markup_undefine_element(t_markup *x, symbol *name)
{
    if (name) free_element(x, name);
}

void markup_escapedtext(t_markup *, const char *text, char **out)
{
    markup_escapedtext_util(text, out);
}

// The atoms of a target, as a message box's text parses them.
struct Parsed {
    // The atoms live as long as this object. markup_action keeps it as a local, so they are freed
    // on each of its early returns, and they must not be used after that.
    long ac = 0;
    atom *av = nullptr;
    explicit Parsed(const char *text) { atom_setparse(&ac, &av, text ? text : ""); }
    ~Parsed()
    {
        if (av) sysmem_freeptr(av);
    }
};

// Needs at least one atom, as it reads the type of the first; markup_action makes sure of that. A
// listener with a message takes everything. Otherwise the type decides: "5" leaves as an int, "foo
// 1 2" as the message foo with 1 and 2, and "1 2" as a list.
void to_listener_or_outlet(t_markup *x, long ac, atom *av)
{
    if (x->listener && x->listenermessage) {
        object_method(x->listener, x->listenermessage, ac, av);
        return;
    }
    // A document's links must not reach the outlet, so without a listener they end here.
    if (x->isdata) return;
    if (ac == 1 && atom_gettype(av) == atomtype_long)
        outlet_int(x->out, atom_getlong(av));
    else if (ac == 1 && atom_gettype(av) == atomtype_float)
        outlet_float(x->out, atom_getfloat(av));
    else if (atom_gettype(av) == atomtype_sym)
        outlet_anything(x->out, atom_getsym(av), ac - 1, av + 1);
    else
        outlet_list(x->out, nullptr, ac, av);
}

// The modes are tried in a fixed order: evaluate, pass on unparsed, send to a receiver, and last
// the listener or outlet. Evaluating therefore wins when both href attributes are on, but for a
// document's markup it is skipped and the later modes apply.
void markup_action(t_markup *x, const char *target)
{
    if (!target) return;
    if (x->evaluatehref && !x->isdata) {
        Parsed p(target);
        // The message is the text of the third atom, parsed a second time into atoms of its own;
        // the first two are not looked at. If the third is a symbol holding foo 1, then foo is
        // evaluated with 1.
        if (p.ac >= 3 && atom_gettype(p.av + 2) == atomtype_sym) {
            Parsed message(atom_getsym(p.av + 2)->name);
            if (message.ac > 0) aeval(message.ac, message.av, 0, nullptr, nullptr);
        }
        // Leaves even when the target had no usable message, so it is not tried as an ordinary
        // link.
        return;
    }
    if (x->preservehref) {
        // Here the listener gets the raw characters as its only argument, while
        // to_listener_or_outlet passes a count and atoms. A listener's method has to match the
        // box's preservehref setting.
        if (x->listener && x->listenermessage)
            object_method(x->listener, x->listenermessage, target);
        else if (!x->isdata)
            outlet_anything(x->out, gensym(target), 0, nullptr);
        return;
    }
    Parsed p(target);
    if (p.ac <= 0) return;
    // A leading semicolon addresses a named receiver. "; dest foo 1 2" is five atoms: dest names
    // the receiver, foo is the message and 5 - 3 = 2 atoms follow as its arguments. In a
    // document's markup such a link is dropped altogether, without asking the listener.
    if (atom_gettype(p.av) == atomtype_semi) {
        if (x->isdata || p.ac < 3 || atom_gettype(p.av + 1) != atomtype_sym ||
            atom_gettype(p.av + 2) != atomtype_sym)
            return;
        // The receiver is whatever object is bound to the symbol at the time of the click; with
        // none bound, nothing is sent.
        object *receiver = static_cast<object *>(atom_getsym(p.av + 1)->thing);
        if (receiver && !object_isnogood(receiver))
            typedmess(receiver, atom_getsym(p.av + 2), p.ac - 3, p.av + 3);
        return;
    }
    to_listener_or_outlet(x, p.ac, p.av);
}

void markup_getattrtext(t_markup *x, symbol *name, void *, long *length, const char **text)
{
    if (name != gensym("text") || !length || !text) return;
    // Lends the box's own characters instead of copying them, so the pointer holds only until the
    // text is next changed or the box is freed. The length leaves out the terminating zero.
    if (x->text) {
        *text = x->text->c_str();
        *length = static_cast<long>(x->text->size());
    } else {
        *text = "";
        *length = 0;
    }
}

// Clicks follow the new setting at once, but the targets are shown as tooltips only from the next
// layout on.
void markup_datamarkup(t_markup *x, long isdata)
{
    x->isdata = isdata != 0;
}

ruv_err markup_notify(t_markup *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (msg == gensym("attr_modified") && sender == x && data) {
        auto *name = static_cast<symbol *>(object_method(static_cast<object *>(data), gensym("getname")));
        // Attributes marked "paint" change the look, so each change of one lays the text out
        // again. The text itself is left out because its setter has already done so.
        if (name && name != gensym("text") && object_attr_attr_getlong(x, name, gensym("paint")))
            markup_layout(x);
    }
    if (g_box_notify) {
        using fn = ruv_err (*)(t_markup *, symbol *, symbol *, void *, void *);
        // The stored method has lost its type, so it is cast back to the signature of a notify
        // before the call.
        return reinterpret_cast<fn>(g_box_notify)(x, s, msg, sender, data);
    }
    return RUV_ERR_NONE;
}

void markup_newpatcherview(t_markup *x, object *view)
{
    const UiBoxFaces &faces = ui_box_faces();
    if (!view || !faces.markup_new) return;
    // The flag is turned round: the component is told whether to have a viewport. It is read only
    // here, so a later change of noviewport affects just the views made after it.
    void *c = faces.markup_new(&x->b.ob, x->noviewport ? 0 : 1);
    if (!c) return;
    faces.markup_setborder(c, x->border);
    if (!ui_box_hand_over(&x->b.ob, view, c, &x->watch)) return;
    // Has to follow the hand-over, which fills the watch: markup_layout finds its component
    // through it and would otherwise do nothing for this view.
    if (x->text) markup_layout(x);
}

void markup_ignoreview(t_markup *, object *) {}

void markup_assist(t_markup *, void *, long io, long index, char *text)
{
    if (!text) return;
    const char *s = io == 1 ? (index == 0 ? "Messages to Set or Modify Text" : "")
                            : (index == 0 ? "Output When Link Clicked" : "");
    // The caller's buffer must have room for the longest of these texts, 30 characters and the
    // terminating zero.
    std::strcpy(text, s);
}

void markup_test(t_markup *x)
{
    if (void *c = component(x); c && ui_box_faces().markup_test) ui_box_faces().markup_test(c);
    jbox_redraw(&x->b);
}

void *markup_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<t_markup *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Made before the attributes are read, since a text among them goes through its setter.
    x->elements = hashtab_new(0);
    if (jbox_new(&x->b, 0x43, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    x->out = outlet_new(x, nullptr);
    // These defaults come before the dictionary, so saved values replace them. The members not set
    // here, such as the text and the listener, are relied on to start out as zero.
    x->textcolor = {0, 0, 0, 1};
    x->linkcolor = {0, 0, 1, 1};
    x->bgcolor = {0, 0, 0, 0};
    x->linkunderline = 1;
    // May already store a text; with no view made yet, its layout does nothing and the first view
    // shows it.
    attr_dictionary_process(x, d);
    jbox_ready(&x->b);
    return x;
}

void markup_free(t_markup *x)
{
    ui_box_forget(&x->watch);
    if (x->elements) {
        long n = 0;
        symbol **keys = nullptr;
        // The keys are collected first because free_element takes entries out of the table, which
        // must not happen while walking it. The key array is a separate allocation and is freed
        // after the loop.
        if (hashtab_getkeys(x->elements, &n, &keys) == RUV_ERR_NONE && keys) {
            for (long i = 0; i < n; ++i) free_element(x, keys[i]);
            sysmem_freeptr(keys);
        }
        hashtab_chuck(x->elements);
    }
    delete x->text;
    x->text = nullptr;
    if (x->answer) object_free(x->answer);
    x->answer = nullptr;
    jbox_free(&x->b);
}

#define FIELD(f) static_cast<long>(offsetof(t_markup, f))
// The defaults here repeat the values markup_new sets for the same members; change both together,
// or a new box and its declared default will differ.
const boxface::Attr kAttrs[] = {
    {"bgcolor", "float64", 4, FIELD(bgcolor), "0. 0. 0. 0.", "rgba", "Background Color"},
    {"textcolor", "float64", 4, FIELD(textcolor), "0. 0. 0. 1.", "rgba", "Text Color"},
    {"linkcolor", "float64", 4, FIELD(linkcolor), "0. 0. 1. 1.", "rgba", "Link Color"},
    {"linkunderline", "char", 0, FIELD(linkunderline), "1", "onoff", "Underline Links"},
    {"linkbold", "char", 0, FIELD(linkbold), "0", "onoff", "Links in Boldface"},
};
#undef FIELD

// An attribute without a label is made invisible, which is how the internal ones stay out of
// sight. Style and saving are added only when asked for.
void add_plain_attr(ruvclass *c, const char *name, const char *type, long offset, const char *style,
                    const char *label, bool saved, method get = nullptr, method set = nullptr, long flags = 0)
{
    object *attr = attr_offset_new(name, gensym(type), flags, get, set, offset);
    if (!attr || class_addattr(c, attr) != RUV_ERR_NONE) {
        // The class did not take the attribute, so it still belongs to this function and is freed
        // here.
        if (attr) object_free(attr);
        return;
    }
    if (saved) class_attr_addattr_parse(c, name, "save", gensym("long"), 0, "1");
    if (style) class_attr_addattr_parse(c, name, "style", gensym("symbol"), 0, style);
    if (label) class_attr_addattr_format(c, name, "label", gensym("symbol"), 0, "s", gensym(label));
    if (!label) class_attr_addattr_parse(c, name, "invisible", gensym("long"), 0, "1");
}

void make_class()
{
    ruvclass *c = class_new("markup", as_method(markup_new), as_method(markup_free), sizeof(t_markup),
                            nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY | 0x4;
    jbox_initclass(c, boxflag_fontattrs);
    // Must come after jbox_initclass and before the methods below are added. Looked up later, it
    // would find markup_notify, which would then call itself without end.
    g_box_notify = class_method(c, gensym("notify"));
    const boxface::Method methods[] = {
        {"set", as_method(markup_set), atomtype_gimme},
        {"append", as_method(markup_append), atomtype_gimme},
        {"appendset", as_method(markup_appendset), atomtype_gimme},
        {"prepend", as_method(markup_prepend), atomtype_gimme},
        {"prepend2", as_method(markup_prepend2), atomtype_cant},
        {"bang", as_method(markup_bang), 0},
        {"define_element", as_method(markup_define_element), atomtype_gimme},
        {"escapedtext", as_method(markup_escapedtext), atomtype_cant},
        {"action", as_method(markup_action), atomtype_cant},
        {"getattrtext", as_method(markup_getattrtext), atomtype_cant},
        {"datamarkup", as_method(markup_datamarkup), atomtype_cant},
        {"notify", as_method(markup_notify), atomtype_cant},
        {"newpatcherview", as_method(markup_newpatcherview), atomtype_cant},
        {"freepatcherview", as_method(markup_ignoreview), atomtype_cant},
        {"patcherview_vis", as_method(markup_ignoreview), atomtype_cant},
        {"patcherview_invis", as_method(markup_ignoreview), atomtype_cant},
        {"assist", as_method(markup_assist), atomtype_cant},
        {"__test", as_method(markup_test), 0},
    };
    for (const auto &m : methods) class_addmethod(c, m.fn, m.name, m.type, 0);
    class_addmethod(c, as_method(markup_undefine_element), "undefine_element", atomtype_sym, 0);
    boxface::add_attrs(c, kAttrs, std::size(kAttrs));

    add_plain_attr(c, "border", "long", offsetof(t_markup, border), nullptr, "Border Size", true, nullptr,
                   as_method(markup_attr_setborder));
    // markup_notify reads this "paint" mark to decide whether a change needs a new layout, so an
    // attribute that alters the look has to carry it.
    class_attr_addattr_parse(c, "border", "paint", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "border", "default", gensym("long"), 0, "0");
    // The offset 0 names no member: the getter and setter do all the work, as the text is not
    // stored as an atom.
    add_plain_attr(c, "text", "atom", 0, "text_large_stringobject", "Source Text", true,
                   as_method(markup_attr_gettext), as_method(markup_attr_settext));
    class_attr_addattr_parse(c, "text", "paint", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "text", "basic", gensym("long"), 0, "1");
    // Passed neither label nor the saved flag, so the listener is invisible and isn't written with
    // the box; whoever uses the box has to set it again.
    add_plain_attr(c, "listener", "object", offsetof(t_markup, listener), nullptr, nullptr, false, nullptr,
                   nullptr, ATTR_FLAG_USER_NOSET);
    add_plain_attr(c, "listenermessage", "symbol", offsetof(t_markup, listenermessage), nullptr, nullptr,
                   false);
    add_plain_attr(c, "preservehref", "char", offsetof(t_markup, preservehref), "onoff",
                   "Output HREFs as Symbols", true);
    add_plain_attr(c, "evaluatehref", "char", offsetof(t_markup, evaluatehref), "onoff",
                   "Evaluate HREFs as Messages", true);
    add_plain_attr(c, "justification", "long", offsetof(t_markup, justification), "enumindex",
                   "Justification", true, nullptr, as_method(markup_attr_setjustification));
    class_attr_addattr_parse(c, "justification", "paint", gensym("long"), 0, "1");
    class_attr_addattr_parse(c, "justification", "enumvals", gensym("atom"), 0, "left center right");
    add_plain_attr(c, "noviewport", "char", offsetof(t_markup, noviewport), nullptr, nullptr, true);
    // Saved only when they differ from these.
    for (const char *name : {"preservehref", "evaluatehref", "noviewport"})
        class_attr_addattr_parse(c, name, "default", gensym("char"), 0, "0");
    class_attr_addattr_parse(c, "justification", "default", gensym("long"), 0, "0");
    for (const char *name : {"border", "bgcolor", "textcolor", "linkcolor", "linkunderline", "linkbold",
                             "preservehref", "evaluatehref", "justification"}) {
        // The category follows from the name: linkcolor contains "color" and goes under Color,
        // border goes under Appearance, and the rest, such as linkbold, under Text. A new name in
        // this list is sorted by the same test.
        const bool colour = std::strstr(name, "color") != nullptr;
        const bool text = !colour && std::strcmp(name, "border") != 0;
        class_attr_addattr_parse(c, name, "category", gensym("symbol"), 0,
                                 colour ? "Color" : (text ? "Text" : "Appearance"));
    }
    class_attr_addattr_parse(c, "text", "category", gensym("symbol"), 0, "Text");
    boxface::register_class(c, "0. 0. 200. 200.");
    g_class = c;
    if (ui_box_faces().markup_layout_initclass) ui_box_faces().markup_layout_initclass();
}

}  // namespace

void markup_initclass(void)
{
    DeferredMaker making(markup_initclass);
    if (making.first()) make_class();
}
