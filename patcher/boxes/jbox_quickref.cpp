// A box made from a quick-reference entry: above a box, connected to one of its
// inlets, a box that sends the chosen message or sets the chosen attribute (a button
// for "bang", number boxes for "int" and "float", an attribute control, else a message
// box with placeholders for the message's arguments, opened for editing), as one
// undoable edit.
//
// The dictionary of the new box is built key by key: the entry's name is one value,
// never text parsed again.
#include <algorithm>
#include <string>

#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

constexpr size_t kTextLimit = 1023;
constexpr int kMaxPlaceholders = 5;

std::string placeholders(int count)
{
    std::string out;
    for (int i = 1; i <= count; ++i) out += (i > 1 ? " $" : "$") + std::to_string(i);
    return out;
}

// Declared argument types of the object's method, at most five; -1 when it has none.
int declared_arguments(object *o, symbol *name)
{
    messlist *m = o ? class_mess(object_class(o), name) : nullptr;
    if (!m) return -1;
    int n = 0;
    while (n < kMaxPlaceholders && m->types[n]) ++n;
    return n;
}

// The attribute's current value as text, or "$1" when it gives none.
std::string current_value(object *o, symbol *name)
{
    object *attribute = object_attr_get(o, name);
    if (!attribute || !zgetfn(attribute, S("getformat"))) return "$1";
    long count = 0;
    atom format[16];
    object_method(attribute, S("getformat"), &count, format);
    if (count < 1 || count > 16) return "$1";
    char *text = nullptr;
    long size = 0;
    std::string out = "$1";
    if (atom_gettext(count, format, &size, &text, 0) == RUV_ERR_NONE && text && *text) out = text;
    if (text) sysmem_freeptr(text);
    return out;
}

struct Plan {
    symbol *ruvclass = nullptr;
    symbol *attr = nullptr;  // the attribute control's attribute
    std::string text;        // a message box's text, or the text of the edit positions
    bool edit = false;       // opened for editing afterwards
};

Plan plan_for(jbox *b, symbol *name)
{
    Plan plan;
    const std::string n = name->name;
    if (n == "bang" || n == "int" || n == "float") {
        plan.ruvclass = S(n == "bang" ? "button" : n == "int" ? "number" : "flonum");
        return plan;
    }
    object *inner = jbox_getobject(b);
    object *box = reinterpret_cast<object *>(b);
    object *owner = inner && object_attr_get(inner, name) ? inner
                    : object_attr_get(box, name)          ? box
                                                          : nullptr;
    if (owner) {
        plan.ruvclass = S("attrui");
        symbol *message = nullptr;
        long count = 0;
        atom *v = nullptr;
        if (object_attr_attr_getvalueof(owner, name, S("msgattrname"), &count, &v) == RUV_ERR_NONE && v &&
            count > 0 && atom_getsym(v) && *atom_getsym(v)->name)
            message = atom_getsym(v);
        if (v) sysmem_freeptr(v);
        plan.attr = message ? message : name;
        plan.text =
            std::string(owner == box ? "sendbox " : "") + plan.attr->name + " " + current_value(owner, name);
        plan.edit = true;
        return plan;
    }
    plan.ruvclass = S("message");
    const int declared = declared_arguments(inner, name);
    const std::string shown = n == "anything" ? "" : n;
    const int count = declared < 0 ? 1 : declared;
    plan.text = count == 0 ? shown : shown + (shown.empty() ? "" : " ") + placeholders(count);
    plan.edit = count > 0;
    return plan;
}

dictionary *box_dictionary(const Plan &plan, double x, double y)
{
    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    dictionary_appendsym(d, S("ruvclass"), plan.ruvclass);
    atom at[4];
    atom_setfloat(at, x);
    atom_setfloat(at + 1, y);
    if (plan.ruvclass == S("message")) {
        // No width asked: the message box takes its text's, on one line.
        atom_setfloat(at + 2, 0);
        atom_setfloat(at + 3, 0);
        dictionary_appendatoms(d, S("patching_rect"), 4, at);
        dictionary_appendstring(d, S("text"), plan.text.c_str());
    } else {
        dictionary_appendatoms(d, S("patching_position"), 2, at);
    }
    if (plan.attr) dictionary_appendsym(d, S("attr"), plan.attr);
    return d;
}

void open_for_editing(object *view, object *made, const std::string &text)
{
    const size_t dollar = text.find('$');
    if (!view || dollar == std::string::npos) return;
    atom a[2];
    atom_setobj(a, made);
    object_method_typed(view, S("begineditbox"), 1, a, nullptr);
    atom_setlong(a, static_cast<long>(text.size()));
    object_method_typed(view, S("seteditboxcaretposition"), 1, a, nullptr);
    atom_setlong(a, static_cast<long>(dollar));
    atom_setlong(a + 1, static_cast<long>(text.size()));
    object_method_typed(view, S("seteditboxhighlightedregion"), 2, a, nullptr);
}

}  // namespace

void jbox_quickref_makeobject(object *box, object *view, long inlet, symbol *name)
{
    if (!box || !name || !jbox_valid(box)) return;
    auto *b = reinterpret_cast<jbox *>(box);
    jpatcher *p = b->patcher;
    auto *c =
        p ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(p)))
          : nullptr;
    if (!c) return;
    rect r{};
    jbox_get_rect_for_view(box, view, &r);
    double x = r.x;
    const double y = r.y - 30;
    if (inlet != 0) {
        rect port{};
        if (jbox_ioplacement(b, view, inlet, &port, nullptr, 0) == RUV_ERR_NONE)
            x = std::max(r.x, r.x + port.x - p->inletinset);
    }
    Plan plan = plan_for(b, name);
    if (plan.text.size() > kTextLimit) plan.text.resize(kTextLimit);
    dictionary *d = box_dictionary(plan, x, y);
    if (!d) return;
    jpatchercontroller_begintransaction(c, "insertobject");
    jpatchercontroller_setpatcherview(c, view);
    object *made = jpatchercontroller_createobject(c, d, plan.edit ? 32 : 48);
    jpatchercontroller_setpatcherview(c, nullptr);
    if (made) {
        jpatchercontroller_connectobjects(c, made, 0, box, inlet, nullptr);
        if (plan.edit) open_for_editing(view, made, plan.text);
    }
    jpatchercontroller_endtransaction(c);
    object_free(d);
}
