// The console object "print": every message it receives becomes one console line
// under the name of the user's choice, optionally led by the logical time and the
// time since its previous line, and optionally echoed in a bubble beside its box.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "kernel/sched/postsink.h"
#include "objects/internals_util.h"
#include "objects/ui/faces.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/internals.h"
#include "ruv/jpatcher_api.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using namespace ruv::internals;

// The limit covers the message text alone; the time prefix is added afterwards in print_line.
constexpr size_t kMaxLine = 2047;
constexpr size_t kMaxFloat = 63;

// Each message handler turns its input into text and hands it to print_line, which posts it and,
// with popup on, stores it in popuptext and sets popupqelem. The qelem then runs print_showpopup,
// which draws the bubble. The three popup pointers are created by print_popup_set and owned by
// this object until popup_release.
struct Print {
    object ob;
    void *obex;  // the extension store: kept in an inlet list it would hide the leftmost inlet
    atom name;
    char popup;
    std::string *popuptext;  // the last line shown in the bubble, without its prefix
    qelem *popupqelem;
    popper *popuphandle;
    char time;
    char deltatime;
    // Logical time of the last line that carried a time prefix, in milliseconds.
    double lasttime;
    // An index into the enumvals list in print_initclass: 0 regular, 1 low, 2 high. Both
    // gettext_flags and print_float depend on this numbering.
    atom_long floatprecision;
};

ruvclass *s_print_class = nullptr;

long gettext_flags(const Print *x)
{
    // Symbols are printed without quotes. Precision 0, or a value outside 1 and 2, adds no number
    // flag.
    long flags = ATOM_GETTEXT_SYM_NO_QUOTE;
    if (x->floatprecision == 1) flags |= ATOM_GETTEXT_NUM_LO_RES;
    if (x->floatprecision == 2) flags |= ATOM_GETTEXT_NUM_HI_RES;
    return flags;
}

std::string atoms_text(const Print *x, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return {};
    char *text = nullptr;
    long size = 0;
    std::string result;
    // A null text with size 0 leaves the allocation to atom_gettext, and the buffer then belongs
    // to this function. The text is copied into result before the buffer is freed, and the free
    // stands outside the condition so that it also covers a failed call.
    if (atom_gettext(argc, argv, &size, &text, gettext_flags(x)) == 0 && text) result = text;
    sysmem_freeptr(text);
    if (result.size() > kMaxLine) result.resize(kMaxLine);
    return result;
}

// Shows the latest line in a bubble beside the box in the first view of the
// patcher. Without a view (a patch running headless) there is nothing to show.
void print_showpopup(Print *x)
{
    object *patcher = nullptr;
    object_obex_lookup(x, gensym("#P"), &patcher);
    // The popup parts may be missing, for instance when no popup_new hook is installed, in which
    // case popuphandle stays null.
    if (!patcher || object_isnogood(patcher) || !x->popuphandle || !x->popuptext) return;
    object *view = jpatcher_get_firstview(patcher);
    if (!view) return;
    object *box = nullptr;
    object_obex_lookup(x, gensym("#B"), &box);
    if (auto show = ui_faces().popup_show) show(x->popuphandle, box, view, x->popuptext->c_str());
}

void print_line(Print *x, const std::string &text)
{
    std::string line;
    // With neither attribute on, no clock is read and lasttime stays as it is. With lasttime 1000
    // and a logical time of 1250.5, both on give "1250.5 ms 250.5 ms - ", time alone "1250.5 ms -
    // " and deltatime alone "250.5 ms - ".
    if (x->time || x->deltatime) {
        double t = 0;
        scheduler_gettime(scheduler_fromobject(x), &t);
        char prefix[128];
        if (x->time && x->deltatime)
            std::snprintf(prefix, sizeof prefix, "%.1f ms %.1f ms - ", t, t - x->lasttime);
        else if (x->time)
            std::snprintf(prefix, sizeof prefix, "%.1f ms - ", t);
        else
            std::snprintf(prefix, sizeof prefix, "%.1f ms - ", t - x->lasttime);
        // Must follow the formatting above, which still needs the previous time. It is also
        // updated when time alone is on.
        x->lasttime = t;
        line = prefix;
    }
    line += text;
    // The line is passed as an argument and not as the format, so a percent sign in a message is
    // printed as it is.
    object_post(&x->ob, "%s", line.c_str());
    if (x->popup && x->popuptext && x->popupqelem) {
        *x->popuptext = text;
        // Drawing is left to the qelem. If another message comes before it runs, popuptext has
        // been replaced and the bubble shows the newer text.
        qelem_set(x->popupqelem);
    }
}

void *print_new(symbol *, long argc, atom *argv)
{
    // Apart from the name, the fields are not set here, so the object relies on object_alloc
    // returning cleared memory.
    auto *x = static_cast<Print *>(object_alloc(s_print_class));
    if (!x) return nullptr;
    // Counts the ordinary arguments before the first attribute. For print foo @popup 1 it is 1 and
    // foo becomes the name; for print @popup 1 it is 0 and the default is used. The name is kept
    // as an atom because it may be a number.
    long offset = attr_args_offset(static_cast<short>(argc), argv);
    if (offset > 0)
        x->name = argv[0];
    else
        atom_setsym(&x->name, gensym("print"));
    // May call print_popup_set, which creates the bubble's parts, so the object must be ready for
    // that by now.
    attr_args_process(x, static_cast<short>(argc), argv);
    return x;
}

void popup_release(Print *x)
{
    // The qelem goes first, because its function uses the handle and the text released below.
    // Clearing each pointer lets print_popup_set build the parts again, and keeps a second call,
    // from print_free after popup was turned off, from freeing the qelem or the text twice.
    if (x->popupqelem) qelem_free(x->popupqelem);
    x->popupqelem = nullptr;
    if (auto free = ui_faces().popup_free) free(x->popuphandle);
    x->popuphandle = nullptr;
    delete x->popuptext;
    x->popuptext = nullptr;
}

void print_free(Print *x)
{
    popup_release(x);
}

// As the attribute's own setter it has to store the flag itself. It acts only on a change, so
// popup 1 sent twice creates nothing new. No arguments count as off.
ruv_err print_popup_set(Print *x, void *, long argc, atom *argv)
{
    const bool on = argc > 0 && argv && atom_getlong(argv) != 0;
    if (on && !x->popup) {
        x->popup = 1;
        if (!x->popuptext) x->popuptext = new std::string;
        if (!x->popupqelem) x->popupqelem = qelem_new(x, as_method(print_showpopup));
        if (!x->popuphandle && ui_faces().popup_new) x->popuphandle = ui_faces().popup_new();
    } else if (!on && x->popup) {
        x->popup = 0;
        popup_release(x);
    }
    return 0;
}

void print_bang(Print *x)
{
    print_line(x, "bang");
}

void print_int(Print *x, atom_long n)
{
    // The longest 64-bit value, -9223372036854775808, takes 20 characters and a terminator, so 32
    // are enough.
    char text[32];
    std::snprintf(text, sizeof text, "%lld", static_cast<long long>(n));
    print_line(x, text);
}

void print_float(Print *x, double f)
{
    // The largest double has 309 digits before the point; with sign, point and 12 decimals that is
    // 323 characters, which fits. The result is then cut to 63 characters.
    char text[400];
    // For 0.5 the three settings give 0.50 (low), 0.500000000000 (high) and 0.500000 (regular).
    const char *format = x->floatprecision == 1 ? "%.2f" : (x->floatprecision == 2 ? "%.12f" : "%f");
    std::snprintf(text, sizeof text, format, f);
    text[kMaxFloat] = 0;
    print_line(x, text);
}

void print_list(Print *x, symbol *, long argc, atom *argv)
{
    print_line(x, atoms_text(x, argc, argv));
}

void print_anything(Print *x, symbol *s, long argc, atom *argv)
{
    std::string text = s && s->name ? s->name : "";
    if (argc > 0) text += " " + atoms_text(x, argc, argv);
    // atoms_text has limited the arguments only, so selector, space and arguments together can
    // exceed the limit and are cut again.
    if (text.size() > kMaxLine) text.resize(kMaxLine);
    print_line(x, text);
}

void print_dictionary(Print *x, symbol *name)
{
    if (!name) name = empty_symbol();
    // The heading goes through print_line and so gets the time prefix and the bubble; the contents
    // are posted directly. An unregistered name prints the heading alone.
    print_line(x, std::string("dictionary ") + name->name);
    if (dictionary *d = dictobj_findregistered_retain(name)) {
        object_postdictionary(&x->ob, d);
        // Balances the retain made by the lookup.
        dictobj_release(d);
    }
}

void print_postname(Print *x, symbol **out)
{
    if (!out) return;
    // The default name print is reported as the empty symbol, even if the user typed it. A number
    // is turned into a symbol, so 5 becomes the symbol "5".
    if (x->name.type == atomtype_sym)
        *out = x->name.value.v_sym == gensym("print") ? empty_symbol() : x->name.value.v_sym;
    else
        *out = gensym(atom_string(&x->name));
}

void print_dblclick(Print *)
{
    postsink_showstandalone();
}

void print_enumerate(Print *, long *count, symbol ***items)
{
    // The array is allocated here and handed to the caller, and this object keeps no pointer to
    // it. If the allocation fails, the count is 0.
    if (!count || !items) return;
    *items = static_cast<symbol **>(sysmem_newptr(static_cast<long>(sizeof(symbol *))));
    if (!*items) {
        *count = 0;
        return;
    }
    (*items)[0] = gensym("Show Output");
    *count = 1;
}

void print_itemchosen(Print *x, long index)
{
    // Index 0 is the single entry that print_enumerate lists, so the two must change together.
    if (index == 0) postsink_showoutput(reinterpret_cast<object *>(x));
}

void print_assist(Print *, void *, long kind, long index, char *text)
{
    if (text && kind == ASSIST_INLET && index == 0)
        std::strcpy(text, " Anything to be Printed in Ruv Window");
}

void add_char_attr(ruvclass *c, const char *name, long offset, method setter, const char *label)
{
    // The attribute type is char, so offset must be that of a char field. With a null setter the
    // value has no handler here, as for time and deltatime.
    class_addattr(c, attr_offset_new(name, gensym("char"), 0, nullptr, setter, offset));
    class_attr_addattr_parse(c, name, "style", gensym("symbol"), 0, "onoff");
    class_attr_addattr_format(c, name, "label", gensym("symbol"), 0, "s", gensym(label));
    class_attr_addattr_parse(c, name, "category", gensym("symbol"), 0, "Behavior");
    class_attr_addattr_parse(c, name, "basic", gensym("long"), 0, "1");
}

}  // namespace

void print_initclass(void)
{
    if (s_print_class) return;
    ruvclass *c = class_new("print", as_method(print_new), as_method(print_free), sizeof(Print), nullptr,
                            atomtype_gimme, 0);
    class_addmethod(c, as_method(print_bang), "bang", 0);
    class_addmethod(c, as_method(print_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(print_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(print_list), "list", atomtype_gimme, 0);
    class_addmethod(c, as_method(print_anything), "anything", atomtype_gimme, 0);
    class_addmethod(c, as_method(print_dictionary), "dictionary", atomtype_sym, 0);
    class_addmethod(c, as_method(print_postname), "postname", atomtype_cant, 0);
    class_addmethod(c, as_method(print_dblclick), "dblclick", atomtype_cant, 0);
    class_addmethod(c, as_method(print_enumerate), "objectspecific_enumerate", atomtype_cant, 0);
    class_addmethod(c, as_method(print_itemchosen), "objectspecific_itemchosen", atomtype_cant, 0);
    class_addmethod(c, as_method(print_assist), "assist", atomtype_cant, 0);

    add_char_attr(c, "popup", offsetof(Print, popup), as_method(print_popup_set),
                  "Popup When Message Received");
    add_char_attr(c, "time", offsetof(Print, time), nullptr, "Print Message Time");
    add_char_attr(c, "deltatime", offsetof(Print, deltatime), nullptr, "Print Time Between Messages");
    class_addattr(c, attr_offset_new("floatprecision", gensym("long"), 0, nullptr, nullptr,
                                     offsetof(Print, floatprecision)));
    class_attr_addattr_parse(c, "floatprecision", "style", gensym("symbol"), 0, "enumindex");
    // The order of the words sets the stored index, which the code compares with 1 and 2. Do not
    // reorder them.
    class_attr_addattr_parse(c, "floatprecision", "enumvals", gensym("atom"), 0, "regular low high");
    class_attr_addattr_format(c, "floatprecision", "label", gensym("symbol"), 0, "s",
                              gensym("Float Precision"));
    class_attr_addattr_parse(c, "floatprecision", "category", gensym("symbol"), 0, "Behavior");
    class_attr_addattr_parse(c, "floatprecision", "basic", gensym("long"), 0, "1");

    class_obexoffset_set(c, offsetof(Print, obex));
    class_register(gensym("box"), c);
    s_print_class = c;
}
