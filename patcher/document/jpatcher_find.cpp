// "find", which looks for a text in the class names, box texts and scripting names of
// a patcher's boxes and of its subpatchers', and "listfiles", which opens a text
// window naming each external and abstraction the patcher uses and where it came from.
#include "ruv/jpatcher_find.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"

namespace {

symbol *S(const char *t)
{
    return gensym(t);
}

// A text cut to the longest compared, and lowered unless the search heeds case.
struct Needle {
    char text[JPATCHER_FIND_MAXTEXT + 1];
    size_t length;
};

size_t copy_cut(char *to, const char *from, bool lower)
{
    size_t n = 0;
    // Lowered byte by byte in ASCII: the bytes of other UTF-8 characters stay as they are.
    for (; from[n] && n < JPATCHER_FIND_MAXTEXT; ++n) {
        const char c = from[n];
        to[n] = lower && c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
    }
    to[n] = 0;
    return n;
}

// A growing array of atoms of the caller's: room for 4 at first, doubled when full.
struct AtomArray {
    atom *items = nullptr;
    long count = 0;
    long room = 0;
    bool push(const atom &a)
    {
        if (count == room) {
            const long more = room ? 2 * room : 4;
            auto *grown = static_cast<atom *>(items ? sysmem_resizeptr(items, more * (long)sizeof(atom))
                                                    : sysmem_newptr(more * (long)sizeof(atom)));
            if (!grown) return false;
            items = grown;
            room = more;
        }
        items[count++] = a;
        return true;
    }
};

using GetTextFn = long (*)(object *field, char **text, long *capacity);

struct FindWalk {
    jpatcher *top;
    Needle needle;
    long flags;
    bool lower;
    AtomArray found;
    AtomArray subs;  // pairs: the subpatcher's id, its count
    // Where the last subpatcher's pair is: boxes of one subpatcher come together.
    jpatcher *lastsub = nullptr;
    long lastpair = -1;
    char scratch[JPATCHER_FIND_MAXTEXT + 1];
    ruvclass *fieldclass = nullptr;
    GetTextFn gettext = nullptr;
};

bool matches(FindWalk &w, const char *candidate)
{
    if (!candidate) return false;
    const char *text = candidate;
    if (w.lower || std::strlen(candidate) > JPATCHER_FIND_MAXTEXT) {
        copy_cut(w.scratch, candidate, w.lower);
        text = w.scratch;
    }
    if (w.flags & JPATCHER_FIND_WHOLE) return std::strcmp(text, w.needle.text) == 0;
    return std::strstr(text, w.needle.text) != nullptr;
}

// The text of the box's text field. The text fields of one walk are mostly of one
// class: its method is looked up once for all of them.
const char *box_text(FindWalk &w, object *box)
{
    static symbol *gettextptr = S("gettextptr");
    object *tf = jbox_textfield(reinterpret_cast<jbox *>(box));
    if (!tf) return nullptr;
    ruvclass *c = object_class(tf);
    if (c != w.fieldclass) {
        w.fieldclass = c;
        w.gettext = reinterpret_cast<GetTextFn>(zgetfn(tf, gettextptr));
    }
    char *text = nullptr;
    if (w.gettext) w.gettext(tf, &text, nullptr);
    return text;
}

bool box_matches(FindWalk &w, object *box)
{
    if ((w.flags & JPATCHER_FIND_CLASSNAME) &&
        matches(w, object_classname(reinterpret_cast<jbox *>(box)->inner_object)->name))
        return true;
    if ((w.flags & JPATCHER_FIND_TEXT) && matches(w, box_text(w, box))) return true;
    if (w.flags & JPATCHER_FIND_VARNAME) {
        symbol *name = jbox_varname(reinterpret_cast<jbox *>(box));
        if (name && name->name[0] && matches(w, name->name)) return true;
    }
    return false;
}

// Finds the pair of a subpatcher met before, else makes one.
long pair_of(FindWalk &w, jpatcher *sub)
{
    if (sub == w.lastsub) return w.lastpair;
    for (long i = 0; i < w.subs.count; i += 2)
        if (atom_getsym(w.subs.items + i) == sub->patcherid) {
            w.lastsub = sub;
            return w.lastpair = i;
        }
    atom a[2];
    atom_setsym(a, sub->patcherid);
    atom_setlong(a + 1, 0);
    if (!w.subs.push(a[0]) || !w.subs.push(a[1])) return -1;
    w.lastsub = sub;
    return w.lastpair = w.subs.count - 2;
}

long find_cb(void *data, object *box)
{
    auto &w = *static_cast<FindWalk *>(data);
    // The walk hands over live boxes only, so their records are read straight; boxes
    // without an object hold nothing to find.
    auto *b = reinterpret_cast<jbox *>(box);
    if (!b->inner_object || !box_matches(w, box)) return 0;
    jpatcher *in = b->patcher;
    if (!in || in == w.top) {
        atom a;
        atom_setsym(&a, jbox_get_id(box));
        w.found.push(a);
        return 0;
    }
    const long at = pair_of(w, in);
    if (at >= 0) atom_setlong(w.subs.items + at + 1, atom_getlong(w.subs.items + at + 1) + 1);
    return 0;
}

long jpatcher_find_method(jpatcher *x, const char *text, long flags, long *count, atom **found,
                          long *subcount, atom **sub)
{
    return jpatcher_find(x, text, flags, count, found, subcount, sub);
}

// ---- the file list ----

struct FileEntry {
    object *o;
    bool patcher;
    std::string name;  // the patcher's name, or the class name
};

std::string patcher_label(jpatcher *p)
{
    for (symbol *s : {p->filename, p->title})
        if (s && s->name[0]) return s->name;
    return {};
}

void collect(jpatcher *p, std::vector<FileEntry> &list, int depth)
{
    if (depth > 64) return;
    static symbol *subpatcher = S("subpatcher");
    for (object *box : newest_first(p->boxes)) {
        object *o = jbox_get_object(box);
        if (o && object_isnogood(o)) o = nullptr;
        ruvclass *c = o ? object_class(o) : nullptr;
        if (c && class_getpath(c)) {
            const std::string name = object_classname(o)->name;
            const bool listed = std::any_of(list.begin(), list.end(),
                                            [&](const FileEntry &e) { return !e.patcher && e.name == name; });
            if (!listed) list.push_back({o, false, name});
        }
        // A box that holds subpatchers itself answers for them; else its object does.
        object *holder = zgetfn(box, subpatcher) ? box : o;
        long index = 0;
        while (jpatcher *sub = holder ? object_subpatcher(holder, &index, nullptr) : nullptr) {
            symbol *path = jpatcher_get_filepath(reinterpret_cast<object *>(sub));
            if (path && path->name[0] && sub->name && sub->name->name[0]) {
                const std::string name = sub->name->name;
                const bool listed = std::any_of(list.begin(), list.end(), [&](const FileEntry &e) {
                    return e.patcher && e.name == name;
                });
                if (!listed) list.push_back({reinterpret_cast<object *>(sub), true, name});
            }
            collect(sub, list, depth + 1);
        }
    }
}

std::string entry_label(const FileEntry &e)
{
    if (e.patcher) return patcher_label(reinterpret_cast<jpatcher *>(e.o));
    return e.name + ".rvq";
}

std::string kind_label(const FileEntry &e)
{
    if (e.patcher) return str_tr("Abstraction    ");
    ruvclass *c = object_class(e.o);
    if (class_method(c, S("dsp64"))) return str_tr("Gub64 Object   ");
    if (class_method(c, S("dsp"))) return str_tr("Gub32 Object   ");
    return str_tr("Ruv Object     ");
}

std::string entry_place(const FileEntry &e)
{
    if (e.patcher) {
        symbol *path = jpatcher_get_filepath(e.o);
        return path ? path->name : "";
    }
    char full[MAX_PATH_CHARS];
    if (path_topathname(class_getpath(object_class(e.o)), "", full) != 0) return {};
    return full;
}

}  // namespace

long jpatcher_find(jpatcher *x, const char *text, long flags, long *count, atom **found, long *subcount,
                   atom **sub)
{
    if (!x || !text || !count || !found || !subcount || !sub) return -1;
    *count = *subcount = 0;
    *found = *sub = nullptr;
    if (!jpatcher_valid(x) || !text[0]) return 0;
    auto *w = new FindWalk;
    w->top = x;
    w->flags = flags;
    w->lower = !(flags & JPATCHER_FIND_CASESENSITIVE);
    w->needle.length = copy_cut(w->needle.text, text, w->lower);
    jpatcher_iterate(x, find_cb, w,
                     JPATCHER_ITERATE_SUBPATCHERS | JPATCHER_ITERATE_BOXES | JPATCHER_ITERATE_SKIPEMPTY,
                     nullptr);
    *count = w->found.count;
    *found = w->found.items;
    *subcount = w->subs.count / 2;
    *sub = w->subs.items;
    delete w;
    return 0;
}

void jpatcher_listfiles(jpatcher *x)
{
    if (!jpatcher_valid(x)) return;
    auto *ed = static_cast<object *>(object_new(S("nobox"), S("jed"), nullptr, nullptr));
    if (!ed) return;
    const char *name = x->name ? x->name->name : "";
    char line[MAX_PATH_CHARS * 2];
    std::snprintf(line, sizeof line, str_tr("File List (%s)"), name);
    object_attr_setsym(ed, S("title"), gensym(line));
    std::snprintf(line, sizeof line, str_tr("Externals and subpatcher files for %s:\n"), name);
    static symbol *utf8 = S("utf-8");
    object_method(ed, S("inserttext"), line, utf8);

    std::vector<FileEntry> list;
    collect(x, list, 0);
    std::stable_sort(list.begin(), list.end(), [](const FileEntry &a, const FileEntry &b) {
        if (a.patcher != b.patcher) return a.patcher;
        return std::strcmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    size_t longest = 0;
    for (const FileEntry &e : list) longest = std::max(longest, entry_label(e).size());
    for (const FileEntry &e : list) {
        const std::string label = entry_label(e);
        std::string text = label.empty() ? std::string() : kind_label(e) + label;
        if (text.size() < longest + 19) text.append(longest + 19 - text.size(), ' ');
        text += entry_place(e) + "\n";
        object_method(ed, S("inserttext"), text.c_str(), utf8);
    }
    object_attr_setchar(ed, S("dirty"), 0);
}

void jpatcher_register_find_methods(ruvclass *c)
{
    class_addmethod(c, reinterpret_cast<method>(jpatcher_find_method), "find", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(jpatcher_listfiles), "listfiles", 0);
}
