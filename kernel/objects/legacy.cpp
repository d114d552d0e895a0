// The legacy class API. A definer describes its class into the current install
// record (c_new or setup, then addmess, addbang, ... and alias); c_install turns the
// record into a class whose method list starts with a header entry naming the class
// (kind word 0, so dispatch treats its objects as legacy objects), registers it with
// its aliases, and pops the record. The bundle loader wraps every bundle's entry in
// such a record, so old-style bundles get a box class and class_new bundles their
// aliases. Class definition runs on the main thread; the stack takes no lock.
#include "ruv/legacy.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/objects/answers.h"
#include "kernel/objects/class_internal.h"
#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"

object *g_ruv_qnewobj = nullptr;
void *g_ruv_newest = nullptr;

struct _installrecord {
    messlist *pending = nullptr;  // grows by INSTALL_CHUNK entries
    long capacity = 0;
    long count = 0;
    ruvclass cls{};                 // the class being described
    bool described = false;         // c_new or setup filled cls
    messlist **classvar = nullptr;  // the variable given to setup
    messlist *newmess = nullptr;    // the loader's constructor entry; null for kernel classes
    short path = 0;
    symbol *filename = nullptr;
    symbol *classname = nullptr;
    std::vector<symbol *> aliases;
    bool refused = false;
    bool owns_newentry = false;  // cls.newentry was made by setup and not handed to a class yet
    void *retval = nullptr;
    installrecord *previous = nullptr;
};

namespace {

installrecord *g_top = nullptr;

const char *kOutOfMemory = "out of memory while creating a class";

// Functions of any signature are stored as the generic method type.
template <typename F>
method as_method(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// A bundle is being loaded into this record when the loader gave it a constructor entry.
bool loading(const installrecord *r)
{
    return r && r->newmess;
}

// The file name without a bundle suffix ("ruvprobe.rvq" -> "ruvprobe").
symbol *file_stem(symbol *filename)
{
    if (!filename) return nullptr;
    char buffer[MAX_PATH_CHARS];
    snprintf(buffer, sizeof buffer, "%s", filename->name);
    long bundle = FILETYPE_BUNDLE;
    fileformat_stripsuffix(buffer, &bundle, 1);
    return gensym(buffer);
}

symbol *record_name(const installrecord *r)
{
    if (r->classname) return r->classname;
    if (r->cls.name) return r->cls.name;
    return gensym("(unknown)");
}

// Reads type codes after `first` into out[0..max-1], stopping after a 0; the rest
// of out (and always the byte after the last code) stays 0.
void read_types(char *out, long room, long max, int first, va_list ap)
{
    memset(out, 0, (size_t)room);
    int code = first;
    for (long i = 0; i < max && code != 0; i++) {
        out[i] = (char)code;
        code = va_arg(ap, int);
    }
}

void add_entry(installrecord *r, symbol *sel, method fn, const char *types)
{
    messlist *e = install_add(r);
    if (!e) return;
    e->sel = sel;
    e->fn = fn;
    memset(e->types, 0, sizeof e->types);
    if (types) memcpy(e->types, types, sizeof e->types - 1);
}

// A pending entry on the current record, with an error when no class is being defined.
void add_simple(const char *who, symbol *sel, method fn, char type)
{
    if (!g_top) {
        bug("%s: no class is being defined", who);
        return;
    }
    char types[8] = {type, 0};
    add_entry(g_top, sel, fn, types);
}

void register_aliases(ruvclass *c, const std::vector<symbol *> &aliases)
{
    for (symbol *name : aliases)
        if (name && name != c->name) class_alias(c, name);
}

// The record of the legacy new-object table whose name matches, from "picture" on:
// the first entries ("anything", "vpatcher", "vpreset") are never classes of their own.
messlist *qnew_entry(symbol *name)
{
    if (!g_ruv_qnewobj || !g_ruv_qnewobj->mlist || !name) return nullptr;
    messlist *list = g_ruv_qnewobj->mlist - 1;  // entry 0, the header
    for (long i = 1; list[i].sel; i++)
        if (i >= 4 && list[i].sel == name) return &list[i];
    return nullptr;
}

// Builds the method list {header, pending entries, terminator}; null when memory is out.
messlist *build_list(installrecord *r, ruvclass *c)
{
    long n = r->count + 2;
    auto *list = (messlist *)sysmem_newptrclear(n * (long)sizeof(messlist));
    if (!list) return nullptr;
    list[0].sel = (symbol *)c;
    if (r->count) memcpy(list + 1, r->pending, (size_t)r->count * sizeof(messlist));
    return list;
}

ruvclass *new_class_record()
{
    auto *c = (ruvclass *)sysmem_newptrclear(sizeof(ruvclass));
    if (!c) {
        g_ruv_memislow = 1;
        c = (ruvclass *)sysmem_newptrclear(sizeof(ruvclass));
    }
    if (!c) hate(kOutOfMemory);
    return c;
}

// A bundle that made its class with class_new registered it itself; give it the
// aliases the record collected.
void install_class_new(installrecord *r)
{
    symbol *box = gensym("box");
    ruvclass *c = nullptr;
    if (symbol *stem = file_stem(r->filename)) c = class_getifloaded(box, stem);
    // The file may be named after another object than its class (the name table
    // maps the class to it): the class is then found by the name it was asked as.
    if (!c && r->classname) c = class_getifloaded(box, r->classname);
    if (!c) return;
    nametab_makealiases(r->filename ? r->filename : c->name);
    register_aliases(c, r->aliases);
}

void install_described(installrecord *r, messlist **var)
{
    ruvclass *c = new_class_record();
    if (!c) return;
    *c = r->cls;

    if ((c->flags & CLASS_FLAG_BOX) || loading(r)) {
        char gimme[8] = {(char)atomtype_gimme, 0};
        add_entry(r, gensym("sendbox"), as_method(object_sendbox), gimme);
    }
    messlist *list = build_list(r, c);
    if (!list) {
        hate(kOutOfMemory);
        sysmem_freeptr(c);
        return;
    }
    r->owns_newentry = false;  // the class holds it now (or drops it just below)
    if (*var && (*var)[0].sel) {
        // Defined again: the class named in the old header stays the class.
        auto *old = (ruvclass *)(*var)[0].sel;
        if (c->newentry && c->newentry != old->newentry) sysmem_freeptr(c->newentry);
        list[0] = (*var)[0];
        sysmem_freeptr(c);
        c = old;
        c->mlist = list;
        c->messcount = r->count + 2;
        *var = list;
        ruv_answers::changed();
        return;
    }
    c->messcount = r->count + 2;
    c->mlist = list;
    if (!c->newentry) c->newentry = list;
    *var = list;

    class_setpath(c, r->path);
    if (loading(r)) {
        c->flags |= CLASS_FLAG_BOX;
        check_alias(r->filename, c->name);
    } else if (messlist *entry = qnew_entry(c->name)) {
        c->flags |= CLASS_FLAG_BOX;
        c->newentry = entry;
    }
    // Registered as it is: class_register's extra steps are for classes made with class_new.
    class_register_record(gensym((c->flags & CLASS_FLAG_BOX) ? "box" : "nobox"), c);
    nametab_makealiases(c->filename ? c->filename : c->name);
    register_aliases(c, r->aliases);
}

void pop_record(installrecord *r)
{
    if (g_top == r) {
        g_top = r->previous;
    } else {
        for (installrecord *p = g_top; p; p = p->previous)
            if (p->previous == r) p->previous = r->previous;
    }
}

installrecord *push_record()
{
    auto *r = new installrecord;
    r->previous = g_top;
    g_top = r;
    return r;
}

symbol *selector_of(symbol *sel)
{
    return sel;
}

symbol *selector_of(const char *sel)
{
    return gensym(sel);
}

// Both spellings of addmess: the selector as a symbol or as its name.
template <typename Selector>
void add_message(method fn, Selector sel, short type, va_list ap)
{
    if (!g_top) {
        bug("addmess: no class is being defined");
        return;
    }
    if (!sel) return;
    char types[8];
    read_types(types, sizeof types, CLASS_METHOD_MAXTYPES, type, ap);
    add_entry(g_top, selector_of(sel), fn, types);
}

}  // namespace

void c_setup(messlist *newmess, symbol *name, short path, symbol *filename)
{
    installrecord *r = push_record();
    r->newmess = newmess;
    r->classname = name;
    r->path = path;
    r->filename = filename;
}

void c_new(symbol *name, method freefn, long size, char reducedheader, char nofirstinlet)
{
    installrecord *r = g_top;
    if (!r) {
        bug("c_new: no class is being defined");
        return;
    }
    r->cls = ruvclass{};
    r->cls.name = name;
    r->cls.filename = name;
    r->cls.freefn = freefn;
    r->cls.size = size;
    r->cls.smallheader = reducedheader;
    r->cls.nofirstinlet = nofirstinlet;
    r->classname = name;
    r->filename = name;
    r->described = true;
}

void setup(messlist **classvar, method newfn, method freefn, long size, method menufn, short type, ...)
{
    installrecord *r = g_top;
    if (!r) {
        bug("extern class install: no newmess defined");
        return;
    }
    if (menufn) {
        error("%s: old user interface objects not supported", record_name(r)->name);
        r->refused = true;
        return;
    }
    if (!r->newmess) {
        bug("extern class install: no newmess defined");
        return;
    }
    r->newmess->fn = newfn;
    va_list ap;
    RUV_VA_START_AFTER_SHORT(ap, type);
    read_types(r->newmess->types, sizeof r->newmess->types, CLASS_NEW_MAXTYPES, type, ap);
    va_end(ap);

    auto *entry = (messlist *)sysmem_newptrclear(sizeof(messlist));
    if (!entry) {
        hate(kOutOfMemory);
        r->refused = true;
        return;
    }
    *entry = *r->newmess;
    if (r->owns_newentry && r->cls.newentry) sysmem_freeptr(r->cls.newentry);

    r->cls = ruvclass{};
    r->cls.name = record_name(r);
    r->cls.filename = r->filename ? file_stem(r->filename) : r->cls.name;
    r->cls.freefn = freefn;
    r->cls.size = size;
    r->cls.flags = CLASS_FLAG_BOX | CLASS_FLAG_NOATTRIBUTES;
    r->cls.newentry = entry;
    r->classvar = classvar;
    r->owns_newentry = true;
    r->described = true;
}

void c_addmess(method fn, symbol *sel, short type, ...)
{
    va_list ap;
    RUV_VA_START_AFTER_SHORT(ap, type);
    add_message(fn, sel, type, ap);
    va_end(ap);
}

void addmess(method fn, const char *sel, short type, ...)
{
    va_list ap;
    RUV_VA_START_AFTER_SHORT(ap, type);
    add_message(fn, sel, type, ap);
    va_end(ap);
}

void addbang(method fn)
{
    add_simple("addbang", gensym("bang"), fn, 0);
}
void addint(method fn)
{
    add_simple("addint", gensym("int"), fn, (char)atomtype_long);
}
void addfloat(method fn)
{
    add_simple("addfloat", gensym("float"), fn, (char)atomtype_float);
}

void addinx(method fn, short n)
{
    if (n < 1 || n > 9) {
        error("inlet method out of range");
        n = 1;
    }
    char sel[8];
    snprintf(sel, sizeof sel, "in%d", n);
    add_simple("addinx", gensym(sel), fn, (char)atomtype_long);
}

void addftx(method fn, short n)
{
    if (n < 1 || n > 9) {
        error("inlet method out of range");
        n = 1;
    }
    char sel[8];
    snprintf(sel, sizeof sel, "ft%d", n);
    add_simple("addftx", gensym(sel), fn, (char)atomtype_float);
}

void alias(const char *name)
{
    if (!g_top) {
        bug("alias: no class is being defined");
        return;
    }
    if (!name || !*name) return;
    symbol *s = gensym(name);
    for (symbol *known : g_top->aliases)
        if (known == s) return;
    g_top->aliases.push_back(s);
}

void class_setname(const char *name, const char *filename)
{
    installrecord *r = g_top;
    if (!r) {
        bug("class_setname: no class is being defined");
        return;
    }
    if (name && *name) {
        r->classname = gensym(name);
        if (r->newmess) r->newmess->sel = r->classname;
        if (r->described) r->cls.name = r->classname;
    }
    if (filename && *filename) {
        r->filename = gensym(filename);
        if (r->described) r->cls.filename = file_stem(r->filename);
    }
}

void class_noinlet(messlist *classvar)
{
    if (classvar && classvar->sel) {
        ((ruvclass *)classvar->sel)->nofirstinlet = 1;
    } else if (g_top) {
        g_top->cls.nofirstinlet = 1;
    }
}

void class_setnoinlet(ruvclass *c)
{
    if (c) c->nofirstinlet = 1;
}

void *c_install(messlist **classvar)
{
    installrecord *r = g_top;
    if (!r) {
        bug("c_install: no class is being defined");
        return nullptr;
    }
    if (!r->refused) {
        messlist **var = classvar ? classvar : r->classvar;
        if (!var) {
            install_class_new(r);
        } else if (r->described) {
            install_described(r, var);
        }
    }
    void *result = r->retval;
    pop_record(r);
    install_free(r);
    return result;
}

installrecord *install_current(void)
{
    return g_top;
}

messlist *install_add(installrecord *r)
{
    if (!r) return nullptr;
    if (r->count >= r->capacity) {
        long capacity = r->capacity + INSTALL_CHUNK;
        auto *grown = (messlist *)sysmem_newptrclear(capacity * (long)sizeof(messlist));
        if (!grown) {
            hate(kOutOfMemory);
            return nullptr;
        }
        if (r->count) memcpy(grown, r->pending, (size_t)r->count * sizeof(messlist));
        if (r->pending) sysmem_freeptr(r->pending);
        r->pending = grown;
        r->capacity = capacity;
    }
    return &r->pending[r->count++];
}

void install_free(installrecord *r)
{
    if (!r) return;
    pop_record(r);  // a record freed without c_install must not stay current
    if (r->pending) sysmem_freeptr(r->pending);
    if (r->owns_newentry && r->cls.newentry) sysmem_freeptr(r->cls.newentry);
    delete r;
}

void install_setreturn(installrecord *r, void *value)
{
    if (r) r->retval = value;
}

short install_loadingpath(void)
{
    return g_top ? g_top->path : 0;
}

symbol *install_loadingfilename(void)
{
    return loading(g_top) ? g_top->filename : nullptr;
}

namespace {

void *instantiate(messlist **classvar)
{
    if (!*classvar) return nullptr;
    auto *c = (ruvclass *)(*classvar)[0].sel;
    if (!c) return nullptr;
    if (c->mlist != *classvar) {
        c->mlist = *classvar;
        ruv_answers::changed();
    }
    return object_alloc(c);
}

void *define_and_instantiate(messlist **classvar, method definer, bool box)
{
    if (!classvar) return nullptr;
    if (!*classvar) {
        if (!definer) return nullptr;
        installrecord *r = push_record();
        reinterpret_cast<void (*)(void)>(definer)();
        bool present = false;
        for (installrecord *p = g_top; p; p = p->previous) present = present || p == r;
        if (present) {
            if (g_top != r) {
                // The definer left records of its own behind; they cannot be completed.
                bug("obj_new: class definition left unfinished");
                while (g_top && g_top != r) install_free(g_top);
            }
            if (box) r->cls.flags |= CLASS_FLAG_BOX;
            c_install(classvar);
        }
    }
    return instantiate(classvar);
}

}  // namespace

void *obj_new(messlist **classvar, method definer)
{
    return define_and_instantiate(classvar, definer, false);
}

void *box_obj_new(messlist **classvar, method definer)
{
    return define_and_instantiate(classvar, definer, true);
}

void *c_newobject(messlist *list)
{
    if (!list || !list[0].sel) return nullptr;
    auto *c = (ruvclass *)list[0].sel;
    if (c->mlist != list) {
        c->mlist = list;
        ruv_answers::changed();
    }
    return object_alloc(c);
}

void check_alias(symbol *filename, symbol *classname)
{
    if (!filename || !classname) return;
    symbol *stem = file_stem(filename);
    if (stem != classname && *stem->name) alias(stem->name);
}

ruv_err box_class_register(ruvclass *c)
{
    if (!c) return RUV_ERR_INVALID_PTR;
    if (installrecord *r = g_top) {
        if (r->filename) c->filename = file_stem(r->filename);
        class_setpath(c, r->path);
    }
    return class_register(gensym("box"), c);
}
