// The style menu and the patchers' own styles: the names of a context's styles, the
// popup menu of styles with its item ids and the row of the current one, the style a
// chosen item stands for, copying a library style into a patcher (merging), unique
// names, equality of styles, merging a document's style into the patcher that reads
// it, and the local values that keep a document's look where its definition of a
// style name disagrees with the patcher's.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "graphics/boxstyle/boxstyle_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/hashtab.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// Sorted names of a table's styles whose keys belong to the context (none: plain keys).
std::vector<symbol *> names_in(hashtab *table, object *ctx)
{
    std::vector<symbol *> out;
    if (!table) return out;
    long n = 0;
    symbol **keys = nullptr;
    if (hashtab_getkeys(table, &n, &keys) != RUV_ERR_NONE || !keys) return out;
    for (long i = 0; i < n; ++i) {
        // A patcher's style is stored under a key that carries its context, a library or factory
        // style under its bare name. The owner read back from the key therefore sorts them apart,
        // and a null context picks the bare keys.
        object *owner = nullptr;
        style_unhash(keys[i], &owner);
        if (owner != ctx) continue;
        void *value = nullptr;
        if (hashtab_lookup(table, keys[i], &value) != RUV_ERR_NONE || !value) continue;
        // The name comes from the style itself, because the key of a patcher's style is not its
        // plain name.
        if (symbol *name = style_getname(static_cast<t_style *>(value))) out.push_back(name);
    }
    sysmem_freeptr(keys);
    // Menu ids are positions in this sorted list, so style_getmenu and style_handlemenu agree on a
    // style only while the table holds the same names.
    if (!out.empty()) symbolarray_sort(static_cast<long>(out.size()), out.data());
    return out;
}

std::vector<symbol *> context_names(object *obj)
{
    object *ctx = style_context(obj);
    return names_in(style_gethashtab(ctx, 0), ctx);
}

// Null for a position past the end, as when a style has left the table since the menu was built.
symbol *nth(const std::vector<symbol *> &names, long i)
{
    return i >= 0 && i < static_cast<long>(names.size()) ? names[static_cast<size_t>(i)] : nullptr;
}

// The keys of a dictionary, sorted by name.
std::vector<symbol *> sorted_keys(dictionary *d)
{
    std::vector<symbol *> out;
    long n = 0;
    symbol **keys = nullptr;
    if (!d || dictionary_getkeys(d, &n, &keys) != RUV_ERR_NONE || !keys) return out;
    // The names are copied out before the key array is freed; the symbols themselves are not part
    // of that array.
    out.assign(keys, keys + n);
    dictionary_freekeys(d, n, keys);
    // Sorting makes the comparison in style_equal independent of the order in which the entries
    // were added.
    if (!out.empty()) symbolarray_sort(static_cast<long>(out.size()), out.data());
    return out;
}

// One value of a style as the comparison reads it, as the style's value getter hands
// it into four prepared atoms: a fill dictionary answers its "color".
long prepared_value(dictionary *per_class, symbol *key, atom (&room)[4])
{
    // The answer is the number of atoms put into room, or -1 for a value that cannot be read. Only
    // that many atoms are set, so the counts must be compared before the contents.
    long n = 0;
    atom *v = nullptr;
    if (dictionary_getatoms(per_class, key, &n, &v) != RUV_ERR_NONE || !v) return -1;
    if (n == 1 && atom_gettype(v) == atomtype_obj) {
        auto *d = static_cast<object *>(atom_getobj(v));
        if (!d || object_classname(d) != style_syms().dictionary) return -1;
        // Starts from 0 0 0 1, so a fill without a "color" reads as opaque black, and a colour of
        // three atoms keeps an alpha of 1. A fill whose color is 1. 0. 0. thus equals a plain 1.
        // 0. 0. 1.
        for (atom &a : room) atom_setfloat(&a, 0);
        atom_setfloat(room + 3, 1);
        long cn = 0;
        atom *cv = nullptr;
        if (dictionary_getatoms(reinterpret_cast<dictionary *>(d), style_syms().color, &cn, &cv) == RUV_ERR_NONE)
            for (long i = 0; i < cn && i < 4; ++i) room[i] = cv[i];
        return 4;
    }
    const long k = n < 4 ? n : 4;
    for (long i = 0; i < k; ++i) room[i] = v[i];
    return k;
}

bool values_equal(long na, const atom *a, long nb, const atom *b)
{
    if (na != nb) return false;
    if (na == 1 && atom_gettype(a) == atomtype_obj && atom_gettype(b) == atomtype_obj) return true;
    // Any value of four atoms is compared as a colour, in steps of 1/255, whatever attribute it
    // belongs to.
    if (na == 4) return style_color_equal(a, b) != 0;
    if (na < 1) return true;
    return atom_equal(a, b) != 0;
}

// Takes over the style: it ends up in the context's table or is freed here, so the caller must not
// use it afterwards.
void store_in_patcher(object *obj, t_style *s)
{
    object *ctx = style_context(obj);
    hashtab *table = ctx ? style_gethashtab(ctx, 1) : nullptr;
    // A style meant for one patcher must not land in the library table, where every patcher would
    // find it.
    if (!table || table == style_librarytable()) {
        object_free(s);
        return;
    }
    // The key is hashed with the context, which is what lets names_in find the style again as this
    // context's own.
    hashtab_store(table, style_hash(ctx, style_getname(s)), reinterpret_cast<object *>(s));
}

// Adds two rows, the item and a separator, so a caller that goes on counting rows must move on by
// 2. The added flag lets whichever section comes first put it on top, once.
void add_none(t_jpopupmenu *menu, long flags, symbol *current, long at, long *row, bool &added)
{
    if (added) return;
    jpopupmenu_additem(menu, flags | STYLE_MENU_NONE, str_tr("No Style"), nullptr, 0, 0, nullptr);
    jpopupmenu_addseparator(menu);
    if (current == style_syms().empty && row) *row = at;
    added = true;
}

}  // namespace

void style_getnames(object *obj, long *count, symbol ***names)
{
    if (count) *count = 0;
    if (names) *names = nullptr;
    if (!count || !names) return;
    const std::vector<symbol *> found = context_names(obj);
    if (found.empty()) return;
    // On success the caller owns the array and frees it with sysmem_freeptr; the symbols in it are
    // not the caller's to free. With no styles, or no memory, the count stays 0 and the array
    // null.
    auto **out = static_cast<symbol **>(sysmem_newptr(static_cast<long>(sizeof(symbol *) * found.size())));
    if (!out) return;
    for (size_t i = 0; i < found.size(); ++i) out[i] = found[i];
    *count = static_cast<long>(found.size());
    *names = out;
}

void style_menutitle(object *ctx, symbol *name, const char **title)
{
    // One buffer per thread, as long as the title needs.
    thread_local std::string text;
    // A style "Warm" with the parent "Base" gives "Warm (based on Base)", with the middle words
    // translated. The title points into the thread's buffer, so the next call on the same thread
    // overwrites it.
    text = name ? name->name : "";
    t_style *s = style_lookup(ctx, name);
    symbol *parent = s ? style_getparentname(s) : nullptr;
    if (parent && parent != style_syms().empty) {
        text += " (";
        text += str_tr("based on");
        text += " ";
        text += parent->name;
        text += ")";
    }
    if (title) *title = text.c_str();
}

t_jpopupmenu *style_getmenu(object *obj, symbol *current, long flags, long *row, long *section)
{
    // A row of -1 says that no item stands for the current style. Section 0 goes with that and
    // with "No Style".
    if (row) *row = -1;
    if (section) *section = 0;
    if (!obj) return nullptr;
    if (!current) current = style_syms().empty;
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return nullptr;
    jpopupmenu_setstandardstyle(menu, 1, 0, 0);
    // Here r is the row where the next section starts, and k the section number the factory styles
    // get if there is no library section. Headers and separators count as rows.
    long k = 1, r = 0;
    bool none_added = false;
    const std::vector<symbol *> local = context_names(obj);
    if (!local.empty()) {
        add_none(menu, flags, current, 0, row, none_added);
        jpopupmenu_addheader(menu, str_tr("Local Styles:"));
        for (size_t i = 0; i < local.size(); ++i) {
            const char *title = nullptr;
            style_menutitle(nullptr, local[i], &title);
            const bool ticked = local[i] == current;
            jpopupmenu_additem(menu, flags | (STYLE_MENU_LOCAL + static_cast<long>(i)), title, nullptr, ticked, 0,
                               nullptr);
            if (ticked) {
                if (row) *row = static_cast<long>(i) + 3;
                if (section) *section = 1;
            }
        }
        // Item, separator and header come before the local styles. With two of them, they take
        // rows 3 and 4, and the next header is row 5.
        r = static_cast<long>(local.size()) + 3;
        k = 2;
    }
    bool library_section = false;
    const std::vector<symbol *> library = names_in(style_librarytable(), nullptr);
    if (!library.empty()) {
        if (!none_added) {
            add_none(menu, flags, current, r, row, none_added);
            r += 2;
        }
        jpopupmenu_addheader(menu, str_tr("Library Styles:"));
        for (size_t i = 0; i < library.size(); ++i) {
            const char *title = nullptr;
            style_menutitle(nullptr, library[i], &title);
            // Library items get no tick and set no row: choosing one goes through style_merge, and
            // the patcher's copy is then listed among the local styles.
            jpopupmenu_additem(menu, flags | (STYLE_MENU_LIBRARY + static_cast<long>(i)), title, nullptr, 0, 0,
                               nullptr);
        }
        // Continuing with two local and three library styles: the library header is row 5, its
        // items are 6 to 8, and r becomes 9.
        r += 1 + static_cast<long>(library.size());
        library_section = true;
    }
    const std::vector<symbol *> factory = names_in(style_factorytable(), nullptr);
    if (!factory.empty()) {
        if (!none_added) {
            add_none(menu, flags, current, r, row, none_added);
            r += 2;
        }
        jpopupmenu_addheader(menu, str_tr("Factory Styles:"));
        for (size_t i = 0; i < factory.size(); ++i) {
            const bool ticked = factory[i] == current;
            jpopupmenu_additem(menu, flags | (STYLE_MENU_FACTORY + static_cast<long>(i)), factory[i]->name,
                               nullptr, ticked, 0, nullptr);
            if (ticked) {
                // In that example the factory header is row 9 and the first factory style row 10,
                // in section 3. With factory styles alone, the first is row 3, in section 1.
                if (row) *row = r + 1 + static_cast<long>(i);
                if (section) *section = k + (library_section ? 1 : 0);
            }
        }
    }
    return menu;
}

void style_handlemenu(object *obj, long id, symbol **name)
{
    if (!name) return;
    *name = nullptr;
    // The id is tested against the starts of the ranges, highest first, and no flag bits are
    // masked off, so those that style_getmenu mixed in must be gone by now.
    if (id < 0) return;
    if (id >= STYLE_MENU_FACTORY) {
        *name = nth(names_in(style_factorytable(), nullptr), id - STYLE_MENU_FACTORY);
    } else if (id >= STYLE_MENU_LIBRARY) {
        symbol *chosen = nth(names_in(style_librarytable(), nullptr), id - STYLE_MENU_LIBRARY);
        // The merge may change the name, so the caller must use the one handed back and not the
        // one shown in the menu.
        if (chosen) style_merge(obj, &chosen);
        *name = chosen;
    } else if (id >= STYLE_MENU_LOCAL) {
        *name = nth(context_names(obj), id - STYLE_MENU_LOCAL);
    } else {
        *name = style_syms().empty;
    }
}

symbol *style_uniquename(object *obj, symbol *name)
{
    if (!name) return nullptr;
    object *ctx = style_context(obj);
    hashtab *table = style_gethashtab(ctx, 0);
    std::string text;
    // Counting starts at 1, so the bare name is never the answer: for "Warm", with "Warm-1" taken,
    // it is "Warm-2". Without a table the first candidate is free.
    for (long n = 1;; ++n) {
        text = name->name;
        text += "-" + std::to_string(n);
        symbol *candidate = gensym(text.c_str());
        void *found = nullptr;
        if (!table || hashtab_lookup(table, style_hash(ctx, candidate), &found) != RUV_ERR_NONE || !found)
            return candidate;
    }
}

void style_copy_internal(object *, t_style *src, t_style *dst, long markdefined)
{
    if (!src || !dst || !src->values) return;
    // The clone is made before the old values are freed, so a failed clone leaves the destination
    // as it was.
    dictionary *copy = dictionary_clone(src->values);
    if (!copy) return;
    if (dst->values) object_free(dst->values);
    dst->values = copy;
    // A copy differs from its original in nothing that equality looks at.
    dst->multi = src->multi;
    dst->classname = src->classname;
    if (!markdefined) return;
    // Marks the copied attributes as defined, as style_fromdictionary does for those it reads;
    // style_equal ignores the values of attributes that are not.
    for (symbol *a : sorted_keys(copy)) inheritab_setflag(reinterpret_cast<object *>(dst), a, 1, 1, 0);
}

void style_merge(object *obj, symbol **name)
{
    if (!obj || !name || !*name) return;
    t_style *local = style_lookup(obj, *name);
    t_style *lib = style_lookup(nullptr, *name);
    // A name the library does not know is left unchanged, and nothing is added to the patcher.
    if (!lib) return;
    if (local && style_equal(local, lib)) {
        *name = style_getname(local);
        return;
    }
    // A different local style of that name keeps it, since boxes may refer to it, and the
    // library's version comes in under a numbered name.
    symbol *chosen = local ? style_uniquename(obj, *name) : *name;
    t_style *made = style_new(chosen);
    if (!made) return;
    style_copy_internal(nullptr, lib, made, 1);
    // style_copy_internal leaves the parent alone, so it is set here, before the style is handed
    // over.
    made->parent = lib->parent;
    store_in_patcher(obj, made);
    *name = chosen;
}

long style_color_equal(const atom *a, const atom *b)
{
    // Both sides need four atoms. 0.5 and 0.501 both round to 128 and are equal, while 0.51 rounds
    // to 130 and is not.
    for (int i = 0; i < 4; ++i)
        if (std::lround(atom_getfloat(a + i) * 255.0) != std::lround(atom_getfloat(b + i) * 255.0)) return 0;
    return 1;
}

long style_equal(t_style *a, t_style *b)
{
    if (!a || !b) return a == b;
    if (a == b) return 1;
    // Name, parent and classname take no part in the comparison, so a renamed copy still equals
    // its original.
    if ((a->multi != 0) != (b->multi != 0)) return 0;
    const std::vector<symbol *> attrs = sorted_keys(a->values);
    if (attrs != sorted_keys(b->values)) return 0;
    for (symbol *attr : attrs) {
        object *sa = nullptr, *sb = nullptr;
        dictionary_getdictionary(a->values, attr, &sa);
        dictionary_getdictionary(b->values, attr, &sb);
        auto *da = reinterpret_cast<dictionary *>(sa);
        auto *db = reinterpret_cast<dictionary *>(sb);
        if (!da || !db) {
            if (da != db) return 0;
            continue;
        }
        // Values count only where the style marks the attribute defined.
        const bool defined_a = (inheritab_getflags(reinterpret_cast<object *>(a), attr) & 1) != 0;
        const bool defined_b = (inheritab_getflags(reinterpret_cast<object *>(b), attr) & 1) != 0;
        const atom_long count = dictionary_getentrycount(da);
        if (count != dictionary_getentrycount(db)) return 0;
        if (count == 1) {
            // One class, or "default": the usual case, without sorting.
            atom va[4], vb[4];
            const long na = defined_a ? prepared_value(da, dictionary_getorderedkey(da, 0), va) : -1;
            const long nb = defined_b ? prepared_value(db, dictionary_getorderedkey(db, 0), vb) : -1;
            if (na != nb || (na >= 0 && !values_equal(na, va, nb, vb))) return 0;
            continue;
        }
        const std::vector<symbol *> ka = sorted_keys(da), kb = sorted_keys(db);
        if (ka.size() != kb.size()) return 0;
        for (size_t i = 0; i < ka.size(); ++i) {
            atom va[4], vb[4];
            const long na = defined_a ? prepared_value(da, ka[i], va) : -1;
            const long nb = defined_b ? prepared_value(db, kb[i], vb) : -1;
            // Two values that are both undefined or unreadable count as equal; one such value
            // against a real one makes the styles differ.
            if (na < 0 || nb < 0) {
                if (na != nb) return 0;
                continue;
            }
            if (!values_equal(na, va, nb, vb)) return 0;
        }
    }
    return 1;
}

long atom_approx_equal(const atom *a, const atom *b)
{
    if (!a || !b) return a == b;
    // Two floats may differ by just under 0.001, enough to absorb rounding in a saved file. Atoms
    // of other or mixed types go to the exact comparison.
    if (atom_gettype(a) == atomtype_float && atom_gettype(b) == atomtype_float)
        return std::fabs(atom_getfloat(a) - atom_getfloat(b)) < 0.001;
    return atom_equal(a, b);
}

long style_diff_equal(long count1, atom *atoms1, long count2, atom *atoms2)
{
    // Two empty values are equal, and their atom pointers are not touched, so they may be null.
    if (count1 != count2) return 0;
    for (long i = 0; i < count1; ++i)
        if (!atom_approx_equal(atoms1 + i, atoms2 + i)) return 0;
    return 1;
}

void style_mergetopatcher(object *patcher, dictionary *d, long *differs)
{
    if (!patcher || !d) return;
    t_style *s = style_fromdictionary(d);
    if (!s) return;
    if (t_style *existing = style_lookup(patcher, style_getname(s))) {
        // The patcher's own definition stays and the document's is dropped. The flag is set but
        // not cleared here, so the caller zeroes it first and may collect the answer over several
        // styles.
        if (!style_equal(s, existing) && differs) *differs = 1;
        object_free(s);
        return;
    }
    store_in_patcher(patcher, s);
}

void style_applydifferences(object *patcher, object *box, symbol *name, dictionary *d)
{
    if (!patcher || !box || !name || !d) return;
    t_style *t = style_fromdictionary(d);
    if (!t) return;
    symbol *u = symbol_unique();
    // The document's definition enters the patcher's table under a unique name for the length of
    // this call, so that the box can take it on without disturbing the patcher's style of the real
    // name.
    t->name = u;
    hashtab *table = style_gethashtab(patcher, 1);
    if (!table || table == style_librarytable()) {
        object_free(t);
        return;
    }
    symbol *key = style_hash(patcher, u);
    hashtab_store(table, key, reinterpret_cast<object *>(t));

    long count = 0;
    symbol **names = nullptr;
    object_attr_getstylenames(box, &count, &names);
    struct Value {
        symbol *attr;
        long n = 0;
        atom *v = nullptr;
    };
    std::vector<Value> document, here;
    const symbol *style = style_syms().style;
    // Every change of the box's style leaves its style values inherited, so what the
    // box reads under each name is that definition's value.
    for (std::vector<Value> *into : {&document, &here}) {
        // The patcher's definition must come second: that pass leaves the box on the real style
        // name, and nothing sets it again later.
        object_attr_setsym(box, const_cast<symbol *>(style), into == &document ? u : name);
        for (long i = 0; i < count; ++i) {
            if (!object_attr_isstyleattr(box, names[i])) continue;
            Value v{names[i]};
            object_attr_getvalueof(box, names[i], &v.n, &v.v);
            into->push_back(v);
        }
    }
    // Local values are written only after both passes have read everything. Entry i of both lists
    // must be the same attribute, which holds because both passes walk the same names with the
    // same test.
    for (size_t i = 0; i < document.size(); ++i) {
        Value &doc = document[i];
        Value &pat = here[i];
        // A document value of 0.2 against the patcher's 0.8 becomes a local value of the box; 0.5
        // against 0.5004 stays inherited.
        if (!style_diff_equal(doc.n, doc.v, pat.n, pat.v) && doc.n > 0)
            object_attr_setvalueof(box, doc.attr, doc.n, doc.v);
    }
    for (std::vector<Value> *list : {&document, &here})
        for (Value &v : *list)
            if (v.v) sysmem_freeptr(v.v);
    if (names) sysmem_freeptr(names);
    // The box has left the temporary style by now. The key goes before the object is freed, so the
    // table is not left pointing at a dead style.
    hashtab_chuckkey(table, key);
    object_free(t);
}
