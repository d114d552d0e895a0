// The inspector's answers for the "name", "attrname" and "value" cells: the editor each
// attribute gets, its text with the frozen value, values, menus, file types, units,
// colours and styles, renaming an instance attribute, and a value change made on every
// listed object as one undoable step.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "editor/inspector/jinspector_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/attr_queries.h"
#include "ruv/class.h"
#include "ruv/classinfo.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jcolor.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/object.h"
#include "ruv/objectlist_attrs.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

using namespace jinspector;

namespace {

// One setting for all inspectors, not one per window.
long s_showcolumnheader = 0;

symbol *S(const char *s)
{
    return gensym(s);
}

// Turns a function of any signature into the generic method type by way of void (*)(void). The
// compiler can't check calls after that, so the sender of a message must pass exactly the
// arguments its function declares.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// A substring test that accepts null: "fileclear" contains "file", for instance, so the order of
// such tests matters to the caller.
bool contains(symbol *s, const char *part)
{
    return s && s->name && std::strstr(s->name, part);
}

// A string copied into the caller's buffer, always terminated.
void copy_text(const std::string &s, char *text, long size)
{
    if (!text || size <= 0) return;
    // One byte is held back for the terminator: "abcdef" into a buffer of 4 becomes "abc".
    const size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
    std::memcpy(text, s.data(), n);
    text[n] = 0;
}

// Takes over the buffer: it is copied and then freed, so the caller must not use it again. Null
// gives an empty string.
std::string take_text(long, char *text)
{
    std::string out = text ? text : "";
    if (text) sysmem_freeptr(text);
    return out;
}

// Passing 0 for frozen asks for the current value and 1 for the frozen one. If no text comes back
// the result is empty.
std::string value_text(object *o, symbol *name, long frozen)
{
    long n = 0;
    char *text = nullptr;
    object_attr_gettext_frozen(o, name, frozen, &n, &text);
    return take_text(n, text);
}

// The "name" cell: the label, with the first object's frozen text in braces while any
// listed object has the attribute frozen.
std::string name_text(t_attreditor *e)
{
    object *first = first_object(e);
    symbol *label = first ? object_attr_getlabel(first, e->name) : e->name;
    std::string out = label ? label->name : "";
    if (objectlist_attr_anyfrozen(e->list, e->name)) out += " {" + value_text(first, e->name, 1) + "}";
    return out;
}

// The one source of text for getcelltext and getcelltextlength, so the length reported matches the
// text delivered. Names starting with "_" show as hidden in the "attrname" column, and a column it
// doesn't know is empty.
std::string cell_text(t_attreditor *e, symbol *col)
{
    if (col == S("name")) return name_text(e);
    if (col == S("value")) return value_text(first_object(e), e->name, 0);
    if (col == S("attrname")) return e->name->name[0] == '_' ? str_tr("(hidden)") : e->name->name;
    return "";
}

void getcelltext(t_inspector *x, symbol *col, void *row, char *text, long size)
{
    if (t_attreditor *e = row_editor(x, row))
        copy_text(cell_text(e, col), text, size);
    else
        copy_text("", text, size);
}

// The length leaves out the terminator: for "gain" it is 4, while getcelltext needs a buffer of 5
// to deliver it whole.
void getcelltextlength(t_inspector *x, symbol *col, void *row, long *length)
{
    if (!length) return;
    t_attreditor *e = row_editor(x, row);
    *length = e ? static_cast<long>(cell_text(e, col).size()) : 0;
}

// argc works both ways: it comes in as the room in argv and goes out as the number of atoms
// written, 0 when there is nothing to give.
void getcellvalue(t_inspector *x, symbol *col, void *row, long *argc, atom *argv)
{
    t_attreditor *e = row_editor(x, row);
    if (!argc || !argv) return;
    const long room = *argc;
    *argc = 0;
    if (!e || room <= 0) return;
    object *first = first_object(e);
    if (col == S("name")) {
        atom_setsym(argv, first ? object_attr_getlabel(first, e->name) : e->name);
        *argc = 1;
    } else if (col == S("attrname")) {
        atom_setsym(argv, e->name);
        *argc = 1;
    } else if (col == S("value") && first) {
        long ac = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(first, e->name, &ac, &av) == RUV_ERR_NONE && av) {
            // Atoms beyond the caller's room are dropped. A colour without the "fill" attribute is
            // cut to four as well: 9 atoms with room for 8 come out as 4.
            long n = std::min(ac, room);
            if (object_attr_geteditortype(first, e->name) == S("rgba") &&
                !object_attr_attr_getlong(first, e->name, S("fill")))
                n = std::min(n, 4L);
            std::copy(av, av + n, argv);
            *argc = n;
        }
        if (av) sysmem_freeptr(av);
    }
}

// ---- components ---------------------------------------------------------------------------

long value_component(object *first, symbol *name, long *options, t_attreditor *e)
{
    long kind = 2, opts = 0;
    symbol *type = object_attr_geteditortype(first, name);
    const bool instance = first && object_attr_attr_getlong(first, name, S("instanceattr"));
    // An attribute the user can't set gets kind 0, whatever its type, except that an instance
    // attribute keeps kind 2. The type branches below are not reached, so no file style is
    // recorded either.
    if (!first || !object_attr_usercanset(first, name)) {
        kind = instance ? 2 : 0;
    } else if (type == S("rgba")) {
        kind = 4;
    } else if (type == S("onoff")) {
        kind = 1;
    } else if (type == S("enum")) {
        kind = 5, opts = 8;
    } else if (type == S("enumindex")) {
        kind = 5, opts = 9;
    } else if (type == S("font")) {
        kind = 5, opts = 10;
        // The bits add to the base of 10: with both attributes set and a fixed-width font panel,
        // 0x0A becomes 0x1A, 0x3A and then 0xBA.
        if (object_attr_attr_getlong(first, name, S("nofontpanel"))) opts |= 0x10;
        if (object_attr_attr_getlong(first, name, S("clearitem"))) opts |= 0x20;
        if (object_attr_get(first, S("fontpanel_isfixedwidth")) &&
            object_attr_getchar(first, S("fontpanel_isfixedwidth")))
            opts |= 0x80;
    } else if (type == S("fontsize")) {
        opts = 0x800;
    } else if (type == S("text_onesymbol")) {
        // Must be tested before the plain "file" branch, which would also match this type and give
        // it the other options.
        opts = 0x1;
    } else if (contains(type, "fileclear")) {
        opts = 0x10009;
        if (e) e->filestyle = type;
    } else if (contains(type, "file") || contains(type, "patcher") || contains(type, "application")) {
        opts = 0x19;
        // getcellfiletypes reads this later and answers with no types while it is unset, so the
        // row's component has to be asked for first.
        if (e) e->filestyle = type;
    } else if (type == S("text_large")) {
        opts = 0x48;
    } else if (type == S("text_large_stringobject")) {
        opts = 0x4448;
    } else if (type == S("time")) {
        opts = 0x80;
    } else if (type == S("filtertext")) {
        opts = 0x2000;
    } else if (type == S("pitch")) {
        opts = 0x8000;
    } else if (type == S("style")) {
        kind = 5, opts = 0x48;
    } else if (type == S("text_large_onesymbol")) {
        opts = 0x49;
    } else if (type == S("scanbutton")) {
        opts = 0x20408;
    } else {
        // Types not named above fall back on whether the value is numeric; an answer other than 1
        // or 2 leaves the options at 0.
        const long numeric = object_attr_numeric(first, name);
        opts = numeric == 1 ? 0x200 : numeric == 2 ? 0x100 : 0;
    }
    // Added on top of whatever was chosen, so a disabled "onoff" is still kind 1 but carries
    // 0x1000.
    if (first && object_attr_getdisabled(first, name)) opts |= 0x1000;
    if (options) *options = opts;
    return kind;
}

// For a row that is not an editor the outputs are left as the caller set them. The kind and
// options come from the first listed object and stand for all of them.
void value_rowcomponent(t_inspector *x, symbol *, void *row, long *kind, long *options, symbol **label)
{
    t_attreditor *e = row_editor(x, row);
    if (!e) return;
    const long k = value_component(first_object(e), e->name, options, e);
    if (kind) *kind = k;
    if (label) *label = e->name;
}

// Only an instance attribute gets an editable name cell, kind 2, whose edit arrives in
// name_setvalue; other names are kind 0. The flag is read from the first inspectee, which must
// have the attribute.
void name_rowcomponent(t_inspector *x, symbol *, void *row, long *kind, long *options, symbol **label)
{
    t_attreditor *e = row_editor(x, row);
    if (!e) return;
    object *first = first_inspectee(x);
    const bool instance = first && object_attr_get(first, e->name) &&
                          object_attr_attr_getlong(first, e->name, S("instanceattr"));
    if (kind) *kind = instance ? 2 : 0;
    if (options) *options = instance ? 0x1 : 0;
    if (label) *label = e->name;
}

// ---- menus, files, units --------------------------------------------------------------------

void getcellmenu(t_inspector *x, symbol *col, void *row, long *argc, atom *argv, char **enabled,
                 long *current)
{
    if (enabled) *enabled = nullptr;
    if (!argc || !argv) return;
    const long room = *argc;
    *argc = 0;
    t_attreditor *e = row_editor(x, row);
    object *first = first_object(e);
    if (!e || !first || col != S("value") || room <= 0) return;
    long ic = 0;
    atom *items = nullptr;
    object_attr_attr_getvalueof(first, e->name, S("enumvals"), &ic, &items);
    const long n = items ? std::min(ic, room) : 0;
    std::copy(items, items + n, argv);
    *argc = n;
    if (enabled && n > 0) {
        char *flags = static_cast<char *>(sysmem_newptr(n));
        if (flags) {
            // Choices start out enabled, and only those with an answer are changed: with 5 choices
            // and 3 answers, the last two stay enabled. The array is not freed here but goes to
            // the caller.
            std::memset(flags, 1, static_cast<size_t>(n));
            long ec = 0;
            atom *ev = nullptr;
            objectlist_attr_getenumenabled(e->list, e->name, &ec, &ev);
            for (long i = 0; i < n && i < ec; ++i) flags[i] = atom_getlong(ev + i) ? 1 : 0;
            if (ev) sysmem_freeptr(ev);
        }
        *enabled = flags;
    }
    if (current) {
        *current = -1;
        long vc = 0;
        atom *vv = nullptr;
        if (object_attr_getvalueof(first, e->name, &vc, &vv) == RUV_ERR_NONE && vc > 0 && vv) {
            // For "enum" and "fontsize" the value is one of the choices and is searched for: "b"
            // among "a", "b" and "c" gives 1, and a value not listed leaves -1. For "enumindex"
            // the value is the index already.
            symbol *type = object_attr_geteditortype(first, e->name);
            if (type == S("enum") || type == S("fontsize")) {
                for (long i = 0; i < n; ++i)
                    if (atom_equal(argv + i, vv)) {
                        *current = i;
                        break;
                    }
            } else if (type == S("enumindex")) {
                *current = static_cast<long>(atom_getlong(vv));
            }
        }
        if (vv) sysmem_freeptr(vv);
    }
    // Freed only here because argv received copies of the atoms, and the search above compares
    // against argv, not items.
    if (items) sysmem_freeptr(items);
}

// Answers by the file style that value_component recorded. "file" leaves it to the object,
// "filefolder" gives the single type for folders, and other styles are looked up by name. The
// outputs are cleared first, so an early return means no types.
void getcellfiletypes(t_inspector *x, symbol *, void *row, long *count, uint32_t **types, char *flag)
{
    if (count) *count = 0;
    if (types) *types = nullptr;
    if (flag) *flag = 0;
    t_attreditor *e = row_editor(x, row);
    object *first = first_object(e);
    if (!e || !first || !count || !types) return;
    symbol *style = e->filestyle;
    if (!style || style == S("")) return;
    if (style == S("file")) {
        long mc = 0;
        atom *mv = nullptr;
        // The attribute names the message to send, and the object fills in the three outputs
        // itself. Without such a symbol they stay empty.
        if (object_attr_attr_getvalueof(first, e->name, S("filetypemessage"), &mc, &mv) == RUV_ERR_NONE &&
            mc > 0 && atom_gettype(mv) == atomtype_sym)
            object_method(first, atom_getsym(mv), count, types, flag);
        if (mv) sysmem_freeptr(mv);
        return;
    }
    if (style == S("filefolder")) {
        auto *t = static_cast<uint32_t *>(sysmem_newptr(sizeof(uint32_t)));
        if (!t) return;
        *t = RUV_FOURCC('f', 'o', 'l', 'd');
        *types = t;
        *count = 1;
        if (flag) *flag = 1;
        return;
    }
    long n = 0;
    long *kinds = nullptr;
    char owned = 0;
    if (filekind_getfiletypes(style, &n, &kinds, &owned) != 0 || n <= 0 || !kinds) return;
    // The types are stored as long, which can be wider than 32 bits, so they are converted one by
    // one into a new array. The caller gets that array, and the original is freed only if it was
    // reported as owned.
    auto *t = static_cast<uint32_t *>(sysmem_newptr(sizeof(uint32_t) * static_cast<size_t>(n)));
    if (t) {
        for (long i = 0; i < n; ++i) t[i] = static_cast<uint32_t>(kinds[i]);
        *types = t;
        *count = n;
        if (flag) *flag = 1;
    }
    if (owned) sysmem_freeptr(kinds);
}

void getcellunits(t_inspector *x, symbol *col, void *row, char *text, long size)
{
    // Cleared first, so every early return below leaves an empty text and not what was in the
    // buffer before.
    copy_text("", text, size);
    t_attreditor *e = row_editor(x, row);
    object *first = first_object(e);
    if (!e || !first || col != S("value") || !object_getmethod(first, S("getunitstext"))) return;
    object_method(first, S("getunitstext"), e->name, text, reinterpret_cast<void *>(size));
    // Terminates the buffer whatever the object wrote into it; a text that fills it completely
    // loses its last character.
    if (text && size > 0) text[size - 1] = 0;
}

// The unit goes to every listed object, while getcellunits reads it from the first one only.
void setcellunits(t_inspector *x, symbol *col, void *row, symbol *units)
{
    t_attreditor *e = row_editor(x, row);
    if (e && col == S("value")) objectlist_attr_setunits(e->list, e->name, units);
}

void getcellunitsyms(t_inspector *x, symbol *col, void *row, long *argc, atom **argv)
{
    if (argc) *argc = 0;
    if (argv) *argv = nullptr;
    t_attreditor *e = row_editor(x, row);
    object *first = first_object(e);
    if (!e || !first || col != S("value") || !argc || !argv) return;
    // The atoms are handed to the caller and not freed here, unlike other results of this call in
    // this file, which are copied and released.
    object_attr_attr_getvalueof(first, e->name, S("units"), argc, argv);
}

void getcelldescription(t_inspector *x, symbol *, void *row, char *text)
{
    t_attreditor *e = row_editor(x, row);
    if (!e || !text) return;
    object *first = first_object(e);
    symbol *label = first ? object_attr_getlabel(first, e->name) : e->name;
    // No size comes with this message, so the caller's buffer must hold at least 256 bytes; a
    // longer label is cut to 255 characters.
    copy_text(label->name, text, 256);
}

// Gives the attribute's "filterval" when its first atom is a symbol; a number, an empty value or a
// missing one gives null.
symbol *getcellfilterval(t_inspector *x, symbol *, void *row)
{
    t_attreditor *e = row_editor(x, row);
    object *first = first_object(e);
    if (!e || !first) return nullptr;
    long ac = 0;
    atom *av = nullptr;
    symbol *out = nullptr;
    if (object_attr_attr_getvalueof(first, e->name, S("filterval"), &ac, &av) == RUV_ERR_NONE && ac > 0 &&
        atom_gettype(av) == atomtype_sym)
        out = atom_getsym(av);
    if (av) sysmem_freeptr(av);
    return out;
}

// ---- colours and styles -------------------------------------------------------------------

void interface_colour(const char *name, jrgba *color)
{
    jrgba off{};
    jcolor_getcolor(S(name), color, &off);
}

// Disabled outranks frozen: an attribute that is both gets the disabled colour. Disabled is read
// from the first object, while one frozen object anywhere in the list is enough for the frozen
// colour.
void name_textcolor(t_inspector *x, symbol *, void *row, jrgba *color)
{
    t_attreditor *e = row_editor(x, row);
    object *first = first_object(e);
    if (!e || !color) return;
    if (first && object_attr_getdisabled(first, e->name))
        interface_colour("inspector_disabled_text", color);
    else if (objectlist_attr_anyfrozen(e->list, e->name))
        interface_colour("iceice", color);
    else
        interface_colour("ruvwindow_posttext", color);
}

// Writes a colour only for a disabled attribute; otherwise the one the caller put there stays.
void value_textcolor(t_inspector *x, symbol *, void *row, jrgba *color)
{
    t_attreditor *e = row_editor(x, row);
    object *first = first_object(e);
    if (e && first && color && object_attr_getdisabled(first, e->name))
        interface_colour("inspector_disabled_text", color);
}

void name_textstyle(t_inspector *x, symbol *, void *row, long *style, long *)
{
    t_attreditor *e = row_editor(x, row);
    if (!e || !style || !x->showsaveable) return;
    object *first = first_object(e);
    // Style 2 marks an attribute that won't be kept: not saveable on all objects, frozen on none,
    // and not a parameter of the first object. One frozen object is enough to keep the normal
    // style.
    if (!objectlist_attr_allsaveable(e->list, e->name) && !objectlist_attr_anyfrozen(e->list, e->name) &&
        !(first && object_attr_isparam(first, e->name)))
        *style = 2;
}

// ---- a value change ---------------------------------------------------------------------

jpatchercontroller *box_controller(t_inspector *x)
{
    object *first = first_inspectee(x);
    if (!first || !class_is_box(object_class(first))) return nullptr;
    object *p = jbox_get_patcher(first);
    return p ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(p)) : nullptr;
}

// The counterpart for an inspected patcher. Other inspectees give null, and their changes are made
// without a transaction.
jpatchercontroller *patcher_controller(t_inspector *x)
{
    object *first = first_inspectee(x);
    if (!first || object_classname(first) != S("jpatcher")) return nullptr;
    return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(first));
}

}  // namespace

// Takes over the atoms it reads instead of copying them and frees the earlier ones. If the value
// is empty or can't be read, the earlier revert values stay as they are.
void editor_capture_revert(t_attreditor *e)
{
    object *first = first_object(e);
    if (!first) return;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(first, e->name, &ac, &av) == RUV_ERR_NONE && av && ac > 0) {
        if (e->revert) sysmem_freeptr(e->revert);
        e->revert = av;
        e->revertcount = ac;
    } else if (av) {
        sysmem_freeptr(av);
    }
}

namespace {

// Opens the change, and must be followed by endchange, which closes the transaction and clears the
// flag. A null editor is accepted: the transaction is opened but no revert values are captured.
void beginchange(t_inspector *x, t_attreditor *e)
{
    x->changing = 1;
    // Captured only once, so after several edits revert still leads back to the value before the
    // first. With more than one object listed nothing is captured, as a single value could not
    // restore them all.
    if (e && !e->revert && objectlist_count(e->list) == 1) editor_capture_revert(e);
    if (x->boxtarget) {
        if (jpatchercontroller *c = box_controller(x))
            jpatchercontroller_begintransaction_localized(c, S("attrchange"));
    } else if (jpatchercontroller *c = patcher_controller(x)) {
        jpatchercontroller_begintransaction_localized(c, S("patcherattrchange"));
    }
}

// For boxes the values are set through the controller within a UI event context on the top
// patcher. For other targets they are set directly, and the listener is told which attribute
// changed.
void setvalue(t_inspector *x, t_attreditor *e, long argc, atom *argv)
{
    if (x->boxtarget) {
        object *first = first_inspectee(x);
        object *p = first ? jbox_get_patcher(first) : nullptr;
        object *top = p ? jpatcher_get_toppatcher(p) : nullptr;
        eventcontext_begin(EVENTCONTEXT_CLASS_UI, 0, nullptr, top);
        objectlist_setattr(e->list, e->name, box_controller(x), argc, argv);
        eventcontext_end();
    } else {
        objectlist_attr_setvalueof(e->list, e->name, argc, argv);
        if (live(x->listener)) object_method(x->listener, S("inspectorchange"), e->name);
    }
}

// Looks the controller up again by the same boxtarget test as beginchange, so the target must not
// change between the two or the wrong transaction would be closed. Without an open change it
// returns at once.
void endchange(t_inspector *x)
{
    if (!x->changing) return;
    if (x->boxtarget) {
        if (jpatchercontroller *c = box_controller(x)) {
            // Must be asked before the transaction ends, since afterwards it is no longer the
            // current one. An empty transaction causes no redraw.
            const bool held = !jpatchercontroller_currenttransactionisempty(c);
            jpatchercontroller_endtransaction(c);
            // With a live controller the redraw is left to the inspector that the controller names
            // in its "inspector" attribute; without one, this inspector redraws.
            const bool current = !live(x->controller) ||
                                 object_attr_getobj(x->controller, S("inspector")) == static_cast<void *>(x);
            if (held && current) objectlist_redraw(x->inspectees);
        }
    } else if (jpatchercontroller *c = patcher_controller(x)) {
        jpatchercontroller_endtransaction(c);
    }
    x->changing = 0;
}

// The begin and end messages go through even if the row is not an editor; only value_setvalue
// ignores such a row. The transaction is thus opened and closed in pairs.
void value_beginchange(t_inspector *x, symbol *, void *row)
{
    beginchange(x, row_editor(x, row));
}

void value_setvalue(t_inspector *x, symbol *, void *row, long argc, atom *argv)
{
    if (t_attreditor *e = row_editor(x, row)) setvalue(x, e, argc, argv);
}

void value_endchange(t_inspector *x, symbol *, void *)
{
    endchange(x);
}

// Renaming an instance attribute: a name that an inspectee already has would shadow
// that attribute, so it changes nothing, as the same name does.
void name_setvalue(t_inspector *x, symbol *, void *row, long argc, atom *argv)
{
    t_attreditor *e = row_editor(x, row);
    if (!e || argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) return;
    symbol *old = e->name;
    symbol *nu = atom_getsym(argv);
    if (!nu || nu == old || nu == S("")) return;
    const long n = objectlist_count(x->inspectees);
    object **objs = objectlist_objects(x->inspectees);
    // Checked on every inspectee before anything is touched, so a refused name leaves the objects
    // and the table as they were.
    for (long i = 0; i < n; ++i)
        if (object_attr_get(objs[i], nu)) return;
    atom names[2];
    atom_setsym(names, old);
    atom_setsym(names + 1, nu);
    // The pair is old name, then new name, and it is sent while the attribute still exists under
    // the old one.
    objectlist_notify(e->list, S("attr_renamed"), names);
    long ac = 0;
    atom *av = nullptr;
    // The value is read before the old attribute is deleted further down, and becomes the start
    // value of the new one. Only the first object is read, so all of them start with its value.
    if (object *first = first_object(e)) object_attr_getvalueof(first, old, &ac, &av);
    object *attr = objectlist_addattr(x->inspectees, nu, S("atom"), 0, ac, av);
    if (av) sysmem_freeptr(av);
    if (attr) e->attr = attr;
    objectlist_deleteattr(e->list, old);
    // The table is keyed by name, so the editor moves to the new key together with its name.
    // Otherwise a lookup by name would miss it, and jinspector_addeditorrow would turn it away.
    x->editors->erase(old);
    (*x->editors)[nu] = e;
    e->name = nu;
    if (x->dv) {
        jdataview_redrawrow(x->dv, e);
        // The new name may belong at another place in the sort order.
        jdataview_resort(x->dv);
    }
}

// Copies the text with its terminator into memory from sysmem_newptr, which passes to whoever
// receives it. Null when no memory is available.
char *dup_text(const char *s)
{
    const size_t n = std::strlen(s) + 1;
    char *out = static_cast<char *>(sysmem_newptr(static_cast<long>(n)));
    if (out) std::memcpy(out, s, n);
    return out;
}

// The reference description of the attribute: that of the box base for a box
// attribute, else that of the first object's class; empty when none describes it.
std::string reference_description(t_attreditor *e, object *first)
{
    symbol *cls = e->boxattr ? S("jbox") : object_classname(first);
    dictionary *info = cls ? object_refpage_get_class_info_fromclassname_ex(S("box"), cls) : nullptr;
    if (!info) return "";
    std::string out;
    object *attrs = nullptr;
    object *entry = nullptr;
    if (dictionary_getdictionary(info, S("attributes"), &attrs) == RUV_ERR_NONE && attrs) {
        auto *ad = reinterpret_cast<dictionary *>(attrs);
        if (dictionary_getdictionary(ad, e->name, &entry) != RUV_ERR_NONE) entry = nullptr;
    }
    const char *desc = nullptr;
    if (entry &&
        dictionary_getstring(reinterpret_cast<dictionary *>(entry), S("description"), &desc) ==
            RUV_ERR_NONE &&
        desc)
        out = desc;
    object_free(info);
    return out;
}

// Gives the hint for a cell as a newly allocated title and text. With a reference description, or
// with no lookup wanted, it is the label and the description or a stock sentence. The "tool"
// column has no hint.
void cell_clue(t_inspector *x, symbol *col, void *row, char **title, char **text, char *bymessage,
               char *usertext)
{
    t_attreditor *e = row_editor(x, row);
    object *first = first_object(e);
    if (!e || !first || col == S("tool") || !title || !text) return;
    const std::string desc = reference_description(e, first);
    // Here the text is not the hint itself: title and text carry a class name and the attribute's
    // name, and bymessage is set to 1 to tell the caller so. "inspector" stands in when no clue
    // class is set.
    if (desc.empty() && x->cluelookupattr) {
        *title = dup_text(x->clueclass ? x->clueclass->name : "inspector");
        *text = dup_text(e->name->name);
        if (bymessage) *bymessage = 1;
        return;
    }
    *title = dup_text(object_attr_getlabel(first, e->name)->name);
    *text = dup_text(desc.empty() ? str_tr("No reference description available") : desc.c_str());
    if (usertext) *usertext = 0;
}

}  // namespace

void jinspector_addeditorrow(t_inspector *x, t_attreditor *e)
{
    // Besides hidden editors this turns away one that the inspector does not keep under its own
    // name, so the view gets no row that the table can't find again.
    if (!x->dv || !e || !e->shown || editor_named(x, e->name) != e) return;
    jdataview_addrow(x->dv, e);
    jdataview_resort(x->dv);
}

long jinspector_showcolumnheader(void)
{
    return s_showcolumnheader;
}

// Any non-zero flag is stored as 1. Nothing is redrawn here.
void jinspector_setshowcolumnheader(long flag)
{
    s_showcolumnheader = flag ? 1 : 0;
}

// Registers the cell messages under the names by which the table asks for them; the prefixed ones,
// such as "name_textcolor", belong to one column. As atomtype_cant methods they receive plain C
// arguments and not atoms, so each function's signature must match its sender.
void jinspector_addvaluemethods(ruvclass *c)
{
    const std::pair<const char *, method> cant[] = {
        {"getcelltext", M(getcelltext)},
        {"getcelltextlength", M(getcelltextlength)},
        {"getcellvalue", M(getcellvalue)},
        {"getcellmenu", M(getcellmenu)},
        {"getcellfiletypes", M(getcellfiletypes)},
        {"getcellunits", M(getcellunits)},
        {"setcellunits", M(setcellunits)},
        {"getcellunitsyms", M(getcellunitsyms)},
        {"getcelldescription", M(getcelldescription)},
        {"getcellfilterval", M(getcellfilterval)},
        {"name_textcolor", M(name_textcolor)},
        {"value_textcolor", M(value_textcolor)},
        {"name_textstyle", M(name_textstyle)},
        {"name_rowcomponent", M(name_rowcomponent)},
        {"value_rowcomponent", M(value_rowcomponent)},
        {"name_setvalue", M(name_setvalue)},
        {"value_beginchange", M(value_beginchange)},
        {"value_setvalue", M(value_setvalue)},
        {"value_endchange", M(value_endchange)},
        {"cell_clue", M(cell_clue)},
    };
    for (const auto &[name, fn] : cant) class_addmethod(c, fn, name, atomtype_cant, 0);
}

// This and the next two give other code the same three steps that the value cell's messages use,
// so a command and a typed value follow one path. They must be called in the order begin, set,
// end, for the same inspector.
void jinspector_value_beginchange(t_inspector *x, t_attreditor *e)
{
    beginchange(x, e);
}

void jinspector_value_setvalue(t_inspector *x, t_attreditor *e, long argc, atom *argv)
{
    setvalue(x, e, argc, argv);
}

void jinspector_value_endchange(t_inspector *x)
{
    endchange(x);
}
