// Style-governed attributes of classes and objects: declaring attributes
// style-governed (keeping their custom accessors), the "style" and "parentstyle"
// attributes, style maps and aliases, the questions other code asks about style
// attributes, choosing a style (which drops the local values it governs), the style
// of a creation dictionary applied first, and the "dumpcolors" and "dumpstyle"
// diagnostics.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/boxstyle/boxstyle_internal.h"
#include "graphics/jgraphics/patcher_model_hooks.h"
#include "kernel/attributes/attr_deferred.h"
#include "kernel/attributes/style_hooks.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/jbox.h"
#include "ruv/jbox_text.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysfile.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Bounds of one "dumpcolors" description: the colour attributes of a box and the
// characters of a line.
constexpr size_t kMaxDumpAttrs = 100;
constexpr size_t kMaxDumpLine = 1007;

// Hands one atom back in the form attribute getters use. A caller's array with room for at least
// one atom is reused; otherwise a one-atom array is allocated, which the caller frees with
// sysmem_freeptr. *argc ends as 1, whatever size came in.
void hand_one(const atom &a, long *argc, atom **argv)
{
    if (!*argv || *argc < 1) {
        *argv = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*argv) return;
    }
    **argv = a;
    *argc = 1;
}

// Null means the object holds no style name; the empty symbol means a style was cleared. Callers
// have to expect both.
symbol *stored_style(object *obj)
{
    symbol *name = nullptr;
    if (object_obex_lookupsym(obj, style_syms().style, &name) != RUV_ERR_NONE) return nullptr;
    return name;
}

// Getter of an alias attribute made by class_attr_style_alias. The alias holds no value itself: it
// reads the name of its target from its "stylealias" attribute and answers with the target's
// value. Without that name it fails and leaves argc and argv alone.
ruv_err alias_get(object *obj, object *attr, long *argc, atom **argv)
{
    long n = 0;
    atom *v = nullptr;
    if (object_attr_attr_getvalueof(obj, attr_getname(attr), gensym("stylealias"), &n, &v) != RUV_ERR_NONE ||
        n < 1) {
        if (v) sysmem_freeptr(v);
        return RUV_ERR_GENERIC;
    }
    symbol *target = atom_getsym(v);
    sysmem_freeptr(v);
    return object_attr_getvalueof(obj, target, argc, argv);
}

// Setter counterpart of alias_get. It reports success even when there is no target or the value is
// dropped, so the result does not tell whether anything was set.
ruv_err alias_set(object *obj, object *attr, long argc, atom *argv)
{
    symbol *name = attr_getname(attr);
    long n = 0;
    atom *v = nullptr;
    if (object_attr_attr_getvalueof(obj, name, gensym("stylealias"), &n, &v) != RUV_ERR_NONE || n < 1) {
        if (v) sysmem_freeptr(v);
        return RUV_ERR_NONE;
    }
    symbol *target = atom_getsym(v);
    sysmem_freeptr(v);
    const bool legacy = object_attr_attr_getlong(obj, name, gensym("aliaslegacy")) != 0;
    const bool legacyonly = object_attr_attr_getlong(obj, name, gensym("setlegacyonly")) != 0;
    // All three must hold for the value to be dropped: the alias is marked legacy, its
    // setlegacyonly is not 0, and the hook answers more than 0.
    if (legacy && legacyonly && patcher_model_hooks().dictionary_modernui() > 0) return RUV_ERR_NONE;
    object_attr_setvalueof(obj, target, argc, argv);
    return RUV_ERR_NONE;
}

void write_line(sysfile *file, const std::string &line)
{
    if (file) {
        const std::string text = line + "\n";
        sysfile_offset count = static_cast<sysfile_offset>(text.size());
        sysfile_write(file, &count, text.data());
    } else {
        post("%s", line.c_str());
    }
}

// Cuts text to what still fits into kMaxDumpLine characters. With 1005 characters in the line and
// "label" to add, room is 2 and "la" goes in; once the line is full, nothing more does.
void append_bounded(std::string &line, const char *text)
{
    const size_t room = kMaxDumpLine > line.size() ? kMaxDumpLine - line.size() : 0;
    line.append(text, std::min(room, std::strlen(text)));
}

// Writes two rows for one box, both starting with its class name: the names of its colour
// attributes, then their labels in the same order. Colours are the attributes whose own "style"
// attribute names rgba.
void describe_box_colors(object *box, sysfile *file)
{
    long count = 0;
    symbol **names = nullptr;
    if (object_attr_getnames(box, &count, &names) != RUV_ERR_NONE) return;
    std::vector<symbol *> sorted(names, names + count);
    if (names) sysmem_freeptr(names);
    // Sorting comes before the cut at kMaxDumpAttrs, so a box with more colours than that shows
    // the alphabetically first ones, whatever order its class declared them in.
    std::sort(sorted.begin(), sorted.end(),
              [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    std::vector<symbol *> colours;
    for (symbol *name : sorted) {
        if (colours.size() >= kMaxDumpAttrs) break;
        long n = 0;
        atom *v = nullptr;
        if (object_attr_attr_getvalueof(box, name, gensym("style"), &n, &v) == RUV_ERR_NONE && n > 0 &&
            atom_getsym(v) == gensym("rgba"))
            colours.push_back(name);
        if (v) sysmem_freeptr(v);
    }
    std::string names_line = object_classname(box)->name;
    std::string labels_line = names_line;
    for (symbol *name : colours) {
        append_bounded(names_line, ",");
        append_bounded(names_line, name->name);
        long n = 0;
        atom *v = nullptr;
        // An attribute without a symbol as its label still gets its comma, with nothing after it,
        // which keeps the later labels in their columns.
        const char *label = "";
        if (object_attr_attr_getvalueof(box, name, gensym("label"), &n, &v) == RUV_ERR_NONE && n > 0 &&
            atom_gettype(v) == atomtype_sym)
            label = atom_getsym(v)->name;
        append_bounded(labels_line, ",");
        append_bounded(labels_line, label);
        if (v) sysmem_freeptr(v);
    }
    write_line(file, names_line);
    write_line(file, labels_line);
}

// A plain file name: no folder part, no way up.
bool plain_file_name(const char *name)
{
    return name && *name && !std::strchr(name, '/') && std::strcmp(name, ".") != 0 &&
           std::strcmp(name, "..") != 0;
}

}  // namespace

// ---- class side ----

namespace {

// Whether the class's attribute name has the attribute attrname of its own, asked
// without making the attributes kept for it until first needed (a class's set-up
// marks many attributes as styled, and making their attributes costs start-up time).
bool has_attr_attr(ruvclass *c, symbol *name, symbol *attrname)
{
    object *attribute = c ? class_attr_get(c, name) : nullptr;
    return attribute && ruv_attr_deferred::has(attribute, attrname);
}

}  // namespace

// Saves a class's own getter or setter before class_attr_setstyle puts the style accessor in its
// place; which picks the side. The pointer goes into the style record of the attribute and also
// into an attribute of the attribute, named by which.
void style_override_custom_accessor(ruvclass *c, symbol *name, symbol *which)
{
    object *a = c ? class_attr_get(c, name) : nullptr;
    // An entry named by which shows that the accessor was saved before. It must not be
    // overwritten, because the attribute may hold the style accessor by now.
    if (!a || has_attr_attr(c, name, which)) return;
    auto *attr = reinterpret_cast<_attr *>(a);
    if (which == style_syms().set ? attr->filterset : attr->filterget) return;
    const bool get = which == style_syms().get;
    method current = get ? attr->get : attr->set;
    method dflt =
        reinterpret_cast<method>(object_method(a, get ? style_syms().get_default : style_syms().set_default));
    if (!current || current == dflt) return;
    StyleAttrInfo &info = style_attrinfo(a);
    (get ? info.get : info.set) = current;
    atom p;
    atom_setobj(&p, reinterpret_cast<void *>(current));
    class_attr_addattr_atoms(c, name->name, which->name, gensym("pointer"), 0, 1, &p);
}

// Makes an attribute style-governed by swapping its accessors for object_style_getter and
// object_style_setter. It fails when the class has no attribute of that name, so the attribute
// must be added first.
long class_attr_setstyle(ruvclass *c, const char *name)
{
    if (!c || !name) return RUV_ERR_GENERIC;
    symbol *n = gensym(name);
    object *a = class_attr_get(c, n);
    if (!a) return RUV_ERR_GENERIC;
    // Both custom accessors must be saved before the two assignments below, which overwrite the
    // pointers they are read from.
    style_override_custom_accessor(c, n, style_syms().get);
    style_override_custom_accessor(c, n, style_syms().set);
    reinterpret_cast<_attr *>(a)->get = reinterpret_cast<method>(object_style_getter);
    reinterpret_cast<_attr *>(a)->set = reinterpret_cast<method>(object_style_setter);
    class_attr_addattr_parse(c, name, "paint", gensym("long"), 0, "1");
    // A class that gave the attribute a "save" of its own beforehand keeps it, whatever its value.
    if (!has_attr_attr(c, n, gensym("save")))
        class_attr_addattr_parse(c, name, "save", gensym("long"), 0, "1");
    // The first styled attribute of a class brings the "style" attribute and its methods with it.
    if (!class_attr_get(c, style_syms().style)) class_addstyleattr(c);
    return RUV_ERR_NONE;
}

// A class that has "style" already gets an error and no change, which keeps the attributes and
// methods from being added twice.
long class_addstyleattr(ruvclass *c)
{
    if (!c || class_attr_get(c, style_syms().style)) return RUV_ERR_GENERIC;
    object *style =
        attribute_new("style", gensym("symbol"), 0, reinterpret_cast<method>(object_style_attr_getnamedstyle),
                      reinterpret_cast<method>(object_style_attr_setnamedstyle));
    object *parent = attribute_new("parentstyle", gensym("symbol"), 0x302,
                                   reinterpret_cast<method>(object_style_attr_getparentstyle), nullptr);
    if (style) {
        class_addattr(c, style);
        class_attr_addattr_parse(c, "style", "style", gensym("symbol"), 0, "style");
        class_attr_addattr_parse(c, "style", "paint", gensym("long"), 0, "1");
        class_attr_addattr_parse(c, "style", "label", gensym("symbol"), 0, "Style");
        class_attr_addattr_parse(c, "style", "category", gensym("symbol"), 0, "Appearance");
        class_attr_addattr_parse(c, "style", "save", gensym("long"), 0, "1");
        atom empty;
        atom_setsym(&empty, style_syms().empty);
        class_attr_addattr_atoms(c, "style", "default", gensym("symbol"), 0, 1, &empty);
    }
    if (parent) {
        class_addattr(c, parent);
        class_attr_addattr_parse(c, "parentstyle", "category", gensym("symbol"), 0, "Appearance");
        class_attr_addattr_parse(c, "parentstyle", "paint", gensym("long"), 0, "1");
        class_attr_addattr_format(c, "parentstyle", "label", gensym("symbol"), 0, "s",
                                  gensym("Parent Style"));
    }
    class_addmethod(c, reinterpret_cast<method>(style_dumpcolors), "dumpcolors", atomtype_defsym, 0);
    class_addmethod(c, reinterpret_cast<method>(box_dumpstyle), "dumpstyle", 0);
    // Patchers look up style attributes and parents through functions of their own. Both kinds
    // answer to the same message names, so a sender need not know which it has.
    const bool patcher = class_nameget(c) == style_syms().jpatcher;
    class_addmethod(c,
                    patcher ? reinterpret_cast<method>(jpatcher_style_attrlookup)
                            : reinterpret_cast<method>(object_style_attrlookup),
                    "style_attrlookup", atomtype_cant, 0);
    class_addmethod(c,
                    patcher ? reinterpret_cast<method>(jpatcher_style_getparent)
                            : reinterpret_cast<method>(object_style_getparent),
                    "style_getparent", atomtype_cant, 0);
    return RUV_ERR_NONE;
}

// Records the mapping in both directions: in the attribute's style record for
// object_attr_stylemapname, and in a table of the class for object_attr_attrname_forstylemap.
long class_attr_stylemap(ruvclass *c, const char *attrname, const char *stylename)
{
    object *a = c && attrname ? class_attr_get(c, gensym(attrname)) : nullptr;
    if (!a || !stylename) return RUV_ERR_GENERIC;
    style_attrinfo(a).stylemap = gensym(stylename);
    class_attr_addattr_parse(c, attrname, "stylemap", gensym("symbol"), 0, stylename);
    auto *table = static_cast<hashtab *>(class_extra_lookup(c, style_syms().stylemaptab));
    if (!table) {
        table = hashtab_new(0);
        if (!table) return RUV_ERR_GENERIC;
        class_extra_store(c, style_syms().stylemaptab, reinterpret_cast<object *>(table));
    }
    // The table is read-only except while an entry goes in, so it has to be unlocked here and
    // locked again afterwards. The key is the style's name and the value the attribute's.
    hashtab_readonly(table, 0);
    hashtab_storesym(table, gensym(stylename), gensym(attrname));
    hashtab_readonly(table, 1);
    return RUV_ERR_NONE;
}

symbol *object_attr_stylemapname(object *obj, symbol *attrname)
{
    object *a = obj && attrname ? object_attr_get(obj, attrname) : nullptr;
    const StyleAttrInfo *info = a ? style_attrinfo_find(a) : nullptr;
    return info ? info->stylemap : nullptr;
}

// Reverse of object_attr_stylemapname. After class_attr_stylemap(c, "color", "elementcolor"),
// asking for elementcolor gives color. A name without a mapping comes back unchanged, so the
// result can be used as an attribute name directly.
symbol *object_attr_attrname_forstylemap(object *obj, symbol *stylename)
{
    auto *table =
        obj ? static_cast<hashtab *>(class_extra_lookup(object_class(obj), style_syms().stylemaptab))
            : nullptr;
    symbol *attr = nullptr;
    if (table && hashtab_lookupsym(table, stylename, &attr) == RUV_ERR_NONE && attr) return attr;
    return stylename;
}

long class_attr_style_alias(ruvclass *c, const char *target, const char *aliasname, long legacy)
{
    if (!c || !target || !aliasname) return RUV_ERR_GENERIC;
    object *a = attribute_new(aliasname, gensym("atom"), 0, reinterpret_cast<method>(alias_get),
                              reinterpret_cast<method>(alias_set));
    if (!a) return RUV_ERR_GENERIC;
    class_addattr(c, a);
    class_attr_addattr_parse(c, aliasname, "stylealias", gensym("symbol"), 0, target);
    if (legacy) class_attr_addattr_parse(c, aliasname, "aliaslegacy", gensym("long"), 0, "1");
    return RUV_ERR_NONE;
}

// Goes by the getter alone, so an attribute counts from the moment class_attr_setstyle has swapped
// its accessors. Attributes read through object_attr_getfilldictionary count as well.
long attribute_isstyleattr(object *attr)
{
    if (!attr) return 0;
    const method get = reinterpret_cast<_attr *>(attr)->get;
    return get == reinterpret_cast<method>(object_style_getter) ||
                   get == reinterpret_cast<method>(object_attr_getfilldictionary)
               ? 1
               : 0;
}

long object_attr_isstyleattr(object *obj, symbol *name)
{
    if (!obj || !name || name == style_syms().style || name == style_syms().parentstyle) return 0;
    return attribute_isstyleattr(object_attr_get(obj, name));
}

// Gives the names sorted, in an array the caller frees with sysmem_freeptr. The outputs are
// cleared first, so an early return leaves a count of 0 and a null pointer.
void object_attr_getstylenames(object *obj, long *count, symbol ***names)
{
    if (count) *count = 0;
    if (names) *names = nullptr;
    auto *table = obj ? static_cast<hashtab *>(class_extra_lookup(object_class(obj), style_syms().stylenames))
                      : nullptr;
    if (!table || !count || !names) return;
    long n = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(table, &n, &keys) != RUV_ERR_NONE) return;
    std::sort(keys, keys + n, [](symbol *a, symbol *b) { return std::strcmp(a->name, b->name) < 0; });
    *count = n;
    *names = keys;
}

// Applies just the "style" entry of a creation dictionary. Choosing a style resets the attributes
// it governs, so this has to run before the other entries are set, or their local values would be
// lost.
void object_attr_style_process(object *obj, dictionary *dict)
{
    if (!obj || !dict || !object_attr_get(obj, style_syms().style)) return;
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(dict, style_syms().style, &n, &v) != RUV_ERR_NONE || n < 1) return;
    std::vector<atom> copy(v, v + n);
    // Documents may hold the name as a string object.
    for (atom &a : copy)
        if (atomisstring(&a)) {
            const char *text = string_getptr(static_cast<string *>(atom_getobj(&a)));
            atom_setsym(&a, gensym(text ? text : ""));
        }
    object_attr_setvalueof(obj, style_syms().style, n, copy.data());
}

// ---- object side ----

ruv_err object_style_attr_getnamedstyle(object *obj, object *, long *argc, atom **argv)
{
    symbol *name = stored_style(obj);
    atom a;
    atom_setsym(&a, name ? name : style_syms().empty);
    hand_one(a, argc, argv);
    return RUV_ERR_NONE;
}

// A value that is missing or not a symbol clears the style.
ruv_err object_style_attr_setnamedstyle(object *obj, object *, long argc, atom *argv)
{
    symbol *chosen =
        argc > 0 && argv && atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : style_syms().empty;
    symbol *current = stored_style(obj);
    // Clearing a style that is not there changes nothing and skips the redraw. Naming the current
    // style again does go through, which drops local values set since.
    if (chosen == style_syms().empty && (!current || current == style_syms().empty)) return RUV_ERR_NONE;
    // The style may bring another font: the box keeps its shape through the change.
    const bool patcher = object_classname(obj) == style_syms().jpatcher;
    const bool box = !patcher && class_is_box(object_class(obj));
    const PatcherModelHooks &model = patcher_model_hooks();
    if (box) model.box_prepareforfontchanges(reinterpret_cast<jbox *>(obj));
    // The name must be stored first, because object_updateinherited_forstyle reads it back to find
    // the style. The style attribute itself is then marked with 0, the opposite of the governed
    // attributes, as its value was set on the object.
    object_obex_storesym(obj, style_syms().style, chosen);
    object_updateinherited_forstyle(obj);
    object_attr_setinherited(obj, style_syms().style, 0, 1);
    if (box) {
        model.box_updatesizeafterfontchanges(reinterpret_cast<jbox *>(obj));
        model.box_redraw(reinterpret_cast<jbox *>(obj));
    } else if (patcher) {
        model.patcher_restyled(obj);
    }
    return RUV_ERR_NONE;
}

// When the stored name finds no style, that name itself is the answer. With no style chosen, or
// one without a parent, the answer is the empty symbol.
ruv_err object_style_attr_getparentstyle(object *obj, object *, long *argc, atom **argv)
{
    symbol *name = stored_style(obj);
    symbol *answer = style_syms().empty;
    if (name && name != style_syms().empty) {
        t_style *s = style_lookup(obj, name);
        answer = s ? style_getparentname(s) : name;
    }
    atom a;
    atom_setsym(&a, answer ? answer : style_syms().empty);
    hand_one(a, argc, argv);
    return RUV_ERR_NONE;
}

// Marks the attributes in the class's list of style names as inherited, so their values come from
// the style again. When the stored name finds no style it returns before that, and the local
// values stay.
void object_updateinherited_forstyle(object *obj)
{
    symbol *name = stored_style(obj);
    if (!name || !style_lookup(obj, name)) return;
    long count = 0;
    symbol **names = nullptr;
    object_attr_getstylenames(obj, &count, &names);
    for (long i = 0; i < count; ++i) object_attr_setinherited(obj, names[i], 1, 1);
    if (names) sysmem_freeptr(names);
}

// obj is the patcher itself or a box in it. With a plain file name the rows go to a new file in
// the default folder; without a name, or when the file cannot be created, file is null and
// write_line posts them.
void style_dumpcolors(object *obj, symbol *filename)
{
    const PatcherModelHooks &model = patcher_model_hooks();
    object *patcher = object_classname(obj) == style_syms().jpatcher ? obj : model.box_patcher(obj);
    if (!patcher) return;
    sysfile *file = nullptr;
    if (filename && filename != style_syms().empty) {
        if (!plain_file_name(filename->name)) {
            object_error(obj, "dumpcolors: %s: not a plain file name", filename->name);
            return;
        }
        const short folder = path_getdefault();
        sysfile *existing = nullptr;
        // Opening succeeds when the file is there, so success leads to the refusal and the
        // existing file is left as it is.
        if (path_opensysfile(filename->name, folder, &existing, 1) == 0) {
            sysfile_close(existing);
            object_error(obj, "dumpcolors: %s exists already", filename->name);
            return;
        }
        if (path_createsysfile(filename->name, folder, static_cast<long>(0x54455854) /* TEXT */, &file) != 0)
            file = nullptr;
    }
    for (object *box = model.first_box(patcher); box; box = model.next_box(box))
        describe_box_colors(box, file);
    if (file) sysfile_close(file);
}

void box_dumpstyle(object *obj)
{
    symbol *name = stored_style(obj);
    t_style *s = name && name != style_syms().empty ? style_lookup(obj, name) : nullptr;
    if (!s) return;
    std::fprintf(stderr, "style object %s:\n", style_getname(s)->name);
    symbol *parent = style_getparentname(s);
    if (parent && parent != style_syms().empty) std::fprintf(stderr, " parent style %s\n", parent->name);
}

namespace {

// The kernel's attribute code asks the styles about their attributes.
[[maybe_unused]] const bool g_style_hooks_installed =
    (style_hooks() = StyleHooks{attribute_isstyleattr, object_attr_style_process}, true);

}  // namespace
