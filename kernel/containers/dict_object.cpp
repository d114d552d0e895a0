// The dict box object: construction and freeing (shared with the wrapper), the name
// attribute that moves an instance between registered dictionaries, the list of all
// instances and the change notice that reaches every instance of a name, and the
// class with its messages.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "kernel/containers/dict_object_internal.h"
#include "kernel/objects/class_internal.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dict.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/filewatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/proxy.h"
#include "ruv/registry.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

// The outside classes the dict object reaches by name register themselves when their
// stand-ins are linked in.
extern "C" __attribute__((weak)) void coll_initclass(void);
// Weak, so it is null when nothing linked in defines it; dictobj_initclass tests the pointer
// before it calls.
extern "C" __attribute__((weak)) void yaml_initclass(void);

namespace ruv_dictobj {

namespace {

// Stays null until make_dict_class has fully set up the class. dictobj_new answers null while it
// is, and as_dictobj recognizes a box by comparing with this pointer.
ruvclass *g_dict = nullptr;
ruvclass *g_dictwrap = nullptr;

// Guards the instance list. It is held just long enough to add, erase or copy entries, not while
// notifications go out.
std::mutex g_instances_mutex;
// Plain pointers, not owned: dictobj_new adds an instance as its last step and free_instance takes
// it out.
std::vector<t_dictobj *> &instances()
{
    // Allocated and not deleted, so the list still exists if an instance is freed while static
    // objects are being destroyed at exit.
    static auto *list = new std::vector<t_dictobj *>;
    return *list;
}

// Turns a typed handler into the generic method pointer. The signature is lost here, so the
// argument type given to class_addmethod has to agree with the parameters of the function.
template <typename F>
method M(F *fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// ---- the name ---------------------------------------------------------------------

void set_name(t_dictobj *x, symbol *name)
{
    // Null and ps_ both ask for a fresh unique name.
    if (!name || name == ps_) name = symbol_unique();
    // The same name is a no-op only when a dictionary is already held; without one the lookup
    // below still has to run.
    if (name == x->name && x->dict) return;
    // The lookup takes a reference, which x gives back through dictobj_release when it changes
    // name again or is freed.
    dictionary *d = dictobj_findregistered_retain(name);
    if (!d) {
        dictionary *fresh = dictionary_new();
        if (!fresh) return;
        // The address of name is passed, so the value the registration leaves there is what
        // x->name gets below. Likewise the returned pointer is the one kept, not fresh.
        d = dictobj_register(fresh, &name);
        if (!d) return;
    }
    // The new dictionary is in place before the old reference goes, so x does not point at a
    // released one in between. The early returns above leave the old name and dictionary as they
    // were.
    dictionary *old = x->dict;
    x->dict = d;
    x->name = name;
    if (old) dictobj_release(old);
}

// Accepts a symbol or a string object. No value, or an atom of another kind such as the integer 5,
// leaves s null, and set_name then picks a unique name.
ruv_err name_setter(t_dictobj *x, void *, long ac, atom *av)
{
    symbol *s = ac > 0 && atom_gettype(av) == atomtype_sym ? atom_getsym(av) : nullptr;
    if (!s && ac > 0 && atomisstring(av)) s = gensym(string_getptr(static_cast<string *>(atom_getobj(av))));
    set_name(x, s);
    return RUV_ERR_NONE;
}

// ---- messages of the dict class ----------------------------------------------------

void m_bang(t_dictobj *x)
{
    output_bang(x);
}

void m_dictionary(t_dictobj *x, symbol *s)
{
    // Read before the copying, so nothing that clone_from sets off can alter which inlet the
    // decision below sees.
    long inlet = proxy_getinlet(&x->ob);
    clone_from(x, s);
    if (inlet == 0) output_bang(x);
}

void m_clone(t_dictobj *x, symbol *s)
{
    clone_from(x, s);
}

// Empties the dictionary that all instances of the name share, then tells them; nothing is sent
// from the outlets.
void m_clear(t_dictobj *x)
{
    if (!x->dict) return;
    dictionary_clear(x->dict);
    dictobj_modify(&x->ob, nullptr);
}

void m_get(t_dictobj *x, symbol *, long argc, atom *argv)
{
    if (argc < 1) return;
    long ac = 0;
    atom *av = nullptr;
    if (!get_values(x, argv, &ac, &av, x->quiet != 0)) return;
    // The outlet call needs a symbol in front, so a key given as a number is turned into text
    // first: 5 becomes the symbol "5".
    symbol *key = atom_gettype(argv) == atomtype_sym ? atom_getsym(argv) : gensym(atom_string(argv));
    dictobj_outlet_atoms_prefix(x->outlets[1], key, ac, av);
}

// Serves both "set" and "replace"; the selector is handed on so that set_values can tell which one
// was sent.
void m_set(t_dictobj *x, symbol *s, long argc, atom *argv)
{
    set_values(x, s, argc, argv);
}

void m_append(t_dictobj *x, symbol *, long argc, atom *argv)
{
    append_values(x, argc, argv);
}

void m_parse(t_dictobj *x, symbol *, long argc, atom *argv)
{
    parse_all(x, argc, argv);
}

void m_setparse(t_dictobj *x, symbol *, long argc, atom *argv)
{
    setparse(x, argc, argv);
}

void m_remove(t_dictobj *x, symbol *, long argc, atom *argv)
{
    if (argc >= 1) remove_key(x, argv);
}

void m_contains(t_dictobj *x, symbol *, long argc, atom *argv)
{
    if (argc < 1) return;
    outlet_int(x->outlets[2], contains(x, argv) ? 1 : 0);
}

// The argument is optional and defaults to 0, which asks for unsorted keys. The array belongs to
// this call and is freed once the outlet returns, so a receiver has to copy any atoms it wants to
// keep.
void m_getkeys(t_dictobj *x, atom_long sorted)
{
    atomarray *keys = keys_array(x, sorted != 0);
    if (!keys) return;
    outlet_atomarray(x->outlets[2], keys);
    object_free(keys);
}

void m_getnames(t_dictobj *x, atom_long with_unique)
{
    atomarray *names = names_array(with_unique != 0);
    if (!names) return;
    outlet_atomarray(x->outlets[3], names);
    object_free(names);
}

// The key is echoed as it came, followed by the result: a size of 3 for the key foo goes out as
// the list "foo 3". A failed lookup sends nothing.
void m_getsize(t_dictobj *x, symbol *, long argc, atom *argv)
{
    atom_long size = 0;
    if (argc < 1 || !getsize(x, argv, &size)) return;
    atom out[2];
    out[0] = argv[0];
    atom_setlong(&out[1], size);
    outlet_list(x->outlets[1], nullptr, 2, out);
}

void m_gettype(t_dictobj *x, symbol *, long argc, atom *argv)
{
    symbol *type = nullptr;
    if (argc < 1 || !gettype(x, argv, &type)) return;
    atom out[2];
    out[0] = argv[0];
    atom_setsym(&out[1], type);
    outlet_list(x->outlets[1], nullptr, 2, out);
}

// Also bound to "import" and "readany"; the selector goes along with the arguments.
void m_read(t_dictobj *x, symbol *s, long argc, atom *argv)
{
    import_deferred(x, s, argc, argv);
}

// A typed one-symbol method is called with the symbol alone, not the selector; the
// suffix of the name (or the save dialog) chooses the kind of file.
void m_write(t_dictobj *x, symbol *name)
{
    export_deferred(x, gensym("write"), name);
}

void m_writeagain(t_dictobj *x)
{
    writeagain(x);
}

void m_readagain(t_dictobj *x)
{
    readagain(x);
}

void m_pull(t_dictobj *x, symbol *s)
{
    pull_from_coll(x, s);
}

void m_push(t_dictobj *x, symbol *s)
{
    push_to_coll(x, s);
}

void m_filechanged(t_dictobj *x, const char *name, long path)
{
    filechanged(x, name, path);
}

// When the patcher saves this box with embed on, the dictionary goes with it.
void m_appendtodictionary(t_dictobj *x, dictionary *d)
{
    // With embed off nothing is added to the saved patcher. dictobj_new reads the "data" entry
    // back, so the two key names must stay the same.
    if (!x->embed || !x->dict || !d) return;
    // A copy, because the saved dictionary takes ownership of what is appended while x->dict stays
    // in use. If appending fails the copy still belongs to this function and is freed.
    dictionary *copy = dictionary_clone(x->dict);
    if (copy &&
        dictionary_appenddictionary(d, gensym("data"), reinterpret_cast<object *>(copy)) != RUV_ERR_NONE)
        object_free(copy);
}

void *m_getsyntax(t_dictobj *)
{
    return gensym(".js");
}

void m_assist(t_dictobj *, void *, long io, long index, char *text)
{
    static const char *const inlets[] = {"dictionary input clones and sends, bang sends",
                                         "dictionary input clones but does not send"};
    static const char *const outlets[] = {"dictionary",
                                          "value for an invidual key in response to the 'get' message",
                                          "list of keys in response to 'getkeys' message",
                                          "list of dictionaries in response to 'getnames' message"};
    if (!text) return;
    // An io of 1 means an inlet and 2 an outlet. An index out of range leaves t null and the
    // caller's text untouched.
    const char *t = nullptr;
    if (io == 1 && index >= 0 && index < 2) t = inlets[index];
    if (io == 2 && index >= 0 && index < 4) t = outlets[index];
    // The caller's buffer must have room for 512 bytes, the terminating zero included.
    if (t) snprintf(text, 512, "%s", t);
}

// Inlet 1 only copies (it is cold).
void m_inletinfo(t_dictobj *, void *, long index, char *t)
{
    if (t) *t = index == 1 ? 1 : 0;
}

ruv_err m_getvalueof(t_dictobj *x, long *ac, atom **av)
{
    if (!ac || !av) return RUV_ERR_INVALID_PTR;
    // A caller's buffer with room for one atom is reused; otherwise a block is allocated, which
    // becomes the caller's to free.
    if (!*av || *ac < 1) {
        *av = static_cast<atom *>(sysmem_newptr(sizeof(atom)));
        if (!*av) return RUV_ERR_OUT_OF_MEMORY;
    }
    *ac = 1;
    // The atom carries the live dictionary, not a copy, and no extra reference is taken for it.
    atom_setobj(*av, x->dict);
    return RUV_ERR_NONE;
}

ruv_err m_setvalueof(t_dictobj *x, long ac, atom *av)
{
    // Two forms are accepted: the word "dictionary" followed by a name, or one atom holding a
    // dictionary object. Other values are ignored without an error.
    if (ac >= 2 && atom_getsym(av) == gensym("dictionary")) {
        clone_from(x, atom_getsym(av + 1));
        // Being handed x's own dictionary, as m_getvalueof gives it out, is skipped, since source
        // and target of the copy would be the same object.
        output_bang(x);
    } else if (ac >= 1 && atomisdictionary(av) && x->dict && atom_getobj(av) != x->dict) {
        dictionary_clone_to_existing(static_cast<dictionary *>(atom_getobj(av)), x->dict);
        dictobj_modify(&x->ob, nullptr);
        output_bang(x);
    }
    return RUV_ERR_NONE;
}

void *m_getdictionary(t_dictobj *x)
{
    return x->dict;
}

// ---- the editor ------------------------------------------------------------------------

// The dictionary as JSON text (a new block), or null.
char *json_text(dictionary *d)
{
    jsonwriter *w = jsonwriter_new();
    if (!w) return nullptr;
    jsonwriter_writedictionary(w, d);
    ruv_handle h = nullptr;
    jsonwriter_getoutput(w, &h);
    char *text = nullptr;
    if (h && *h) {
        // The output handle has not been detached from the writer, so the text is copied before
        // the writer is freed. The block includes the terminating zero: "{}" has a length of 2 and
        // takes 3 bytes.
        size_t n = strlen(*h);
        text = static_cast<char *>(sysmem_newptr(static_cast<long>(n + 1)));
        if (text) memcpy(text, *h, n + 1);
    }
    object_free(w);
    return text;
}

void open_editor(t_dictobj *x)
{
    if (!x->dict) return;
    // An editor that is already open is just shown again. Its text is not loaded anew, so edits
    // not yet applied are kept.
    if (x->editor && !object_isnogood(x->editor)) {
        object_attr_setlong(x->editor, gensym("visible"), 1);
    } else {
        x->editor = nullptr;
        // Looked up first so that a missing editor class gives the user a message instead of a
        // failed object creation.
        if (!class_findbyname(gensym("nobox"), gensym("jed"))) {
            object_error(&x->ob, "no text editor available");
            return;
        }
        atom owner;
        atom_setobj(&owner, x);
        x->editor = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jed"), 1, &owner));
        if (!x->editor) return;
        object_attr_setsym(x->editor, gensym("title"), gensym("Dictionary Editor"));
        object_attr_setchar(x->editor, gensym("scratch"), 1);
        char *text = json_text(x->dict);
        // If no JSON text could be made, the editor starts out empty.
        object_method(x->editor, gensym("settext"), text ? text : "", gensym("utf-8"));
        if (text) sysmem_freeptr(text);
    }
    // Done for a reused editor too, as the file belonging to x may have changed since the window
    // was first opened.
    if (x->filename)
        object_method(x->editor, gensym("filename"), x->filename->name, static_cast<long>(x->path));
    object_method(x->editor, gensym("openwindow"));
}

void m_edit(t_dictobj *x)
{
    open_editor(x);
}

// Runs later than the request, when the editor may already be gone, so the pointer is tested here
// and not in m_wclose.
void do_wclose(t_dictobj *x, symbol *, long, atom *)
{
    if (x->editor && !object_isnogood(x->editor)) object_method(x->editor, gensym("wclose"));
}

void m_wclose(t_dictobj *x)
{
    defer_low(x, reinterpret_cast<method>(do_wclose), nullptr, 0, nullptr);
}

void m_edclose(t_dictobj *x)
{
    // Forgetting the pointer keeps x from messaging or freeing the closed editor, and makes the
    // next "edit" create a new one.
    x->editor = nullptr;
    if (x->dict) object_notify(x->dict, gensym("editor_closed"), x->name);
    dictobj_modify(&x->ob, nullptr);
}

// The editor's window is closing: its text, parsed as JSON, becomes the dictionary.
// The answer is the close reply: 3 closes without asking, 4 keeps the window open.
void m_okclose(t_dictobj *x, char *, short *reply)
{
    if (!x->editor || object_isnogood(x->editor)) return;
    char **text = nullptr;
    long size = 0;
    object_method(x->editor, gensym("gettext"), &size, &text);
    // Empty text changes neither the dictionary nor the caller's reply.
    if (!text || !*text || !**text) return;
    dictionary *d = nullptr;
    // Zeroed so that message[0] tells below whether the parser gave a reason.
    char message[DICTOBJ_ERRORSTRING_SIZE] = {0};
    if (dictobj_dictionaryfromstring(&d, *text, 1, message) != RUV_ERR_NONE || !d) {
        // No window layer to ask the user yet: keep the text and say why.
        object_error(&x->ob, "unable to parse dictionary from the editor window");
        if (message[0]) object_error(&x->ob, "%s", message);
        if (reply) *reply = 4;
        return;
    }
    if (reply) *reply = 3;
    // The contents are copied into the existing dictionary instead of replacing the pointer,
    // because other instances of the name hold that same dictionary.
    dictionary_clone_to_existing(d, x->dict);
    object_free(d);
    dictobj_modify(&x->ob, nullptr);
}

void m_eddidsave(t_dictobj *x, const char *name, short path)
{
    if (!name) return;
    // One watcher at a time: the old one goes before the saved file gets its own. A call without a
    // name returns above and keeps the current watcher.
    if (x->watcher) object_free(x->watcher);
    x->watcher = filewatcher_new(x, path, name);
    if (x->watcher) filewatcher_start(x->watcher);
}

// ---- the classes -----------------------------------------------------------------------

void add_attributes(ruvclass *c, bool box)
{
    symbol *sym = gensym("symbol"), *chr = gensym("char");
    // Needs its own setter: writing the field alone would change the name while x kept the
    // dictionary of the old one.
    class_addattr(c, attr_offset_new("name", sym, 0, nullptr, M(name_setter), offsetof(t_dictobj, name)));
    class_attr_addattr_parse(c, "name", "label", sym, 0, "Name");
    class_attr_addattr_parse(c, "name", "basic", gensym("long"), 0, "1");
    // The wrapper class comes here with box false and gets name and quiet, but no embed, which
    // concerns a box saved in a patcher.
    if (box) {
        class_attr_addattr_parse(c, "name", "category", sym, 0, "Dictionary");
        class_addattr(c, attr_offset_new("embed", chr, 0, nullptr, nullptr, offsetof(t_dictobj, embed)));
        class_attr_addattr_parse(c, "embed", "category", sym, 0, "Storage");
        class_attr_addattr_parse(c, "embed", "label", sym, 0, "Embed");
        class_attr_addattr_parse(c, "embed", "style", sym, 0, "onoff");
        class_attr_addattr_parse(c, "embed", "basic", gensym("long"), 0, "1");
        class_attr_addattr_parse(c, "embed", "save", gensym("long"), 0, "1");
    }
    class_addattr(c, attr_offset_new("quiet", chr, 0, nullptr, nullptr, offsetof(t_dictobj, quiet)));
    class_attr_addattr_parse(c, "quiet", "label", sym, 0, "Quiet");
    class_attr_addattr_parse(c, "quiet", "basic", gensym("long"), 0, "1");
    if (box) class_attr_addattr_parse(c, "quiet", "introduced", sym, 0, "7.0.0");
}

}  // namespace

// Also runs for an instance that dictobj_new gives up on half built, so each member is tested
// before it is let go and the list may not contain x yet.
void free_instance(t_dictobj *x)
{
    // The watcher goes first, so a file change is not reported to an instance being taken apart.
    if (x->watcher) object_free(x->watcher);
    x->watcher = nullptr;
    {
        // Off the list before the dictionary is released, so that a change notice for the name no
        // longer collects x.
        std::lock_guard<std::mutex> lock(g_instances_mutex);
        std::erase(instances(), x);
    }
    if (x->stringify) object_free(x->stringify);
    x->stringify = nullptr;
    // Released, not freed: other instances of the name may still hold the dictionary.
    if (x->dict) dictobj_release(x->dict);
    x->dict = nullptr;
    if (x->editor && !object_isnogood(x->editor)) object_free(x->editor);
    x->editor = nullptr;
    if (x->proxy) proxy_delete(x->proxy);
    x->proxy = nullptr;
}

namespace {

void make_dict_class()
{
    ruvclass *c =
        class_new("dict", M(dictobj_new), M(free_instance), sizeof(t_dictobj), nullptr, atomtype_gimme, 0);
    if (!c) return;
    // The type is the argument list of the message: 0 for none, atomtype_gimme for any atoms, and
    // the def types for an argument that may be left out.
    struct {
        const char *name;
        method fn;
        short type;
    } const messages[] = {
        {"bang", M(m_bang), 0},
        {"dictionary", M(m_dictionary), atomtype_sym},
        {"clone", M(m_clone), atomtype_sym},
        {"clear", M(m_clear), 0},
        {"get", M(m_get), atomtype_gimme},
        {"set", M(m_set), atomtype_gimme},
        {"replace", M(m_set), atomtype_gimme},
        {"append", M(m_append), atomtype_gimme},
        {"parse", M(m_parse), atomtype_gimme},
        {"setparse", M(m_setparse), atomtype_gimme},
        {"remove", M(m_remove), atomtype_gimme},
        {"contains", M(m_contains), atomtype_gimme},
        {"getkeys", M(m_getkeys), atomtype_deflong},
        {"getnames", M(m_getnames), atomtype_deflong},
        {"getsize", M(m_getsize), atomtype_gimme},
        {"gettype", M(m_gettype), atomtype_gimme},
        {"read", M(m_read), atomtype_gimme},
        {"import", M(m_read), atomtype_gimme},
        {"readany", M(m_read), atomtype_gimme},
        {"write", M(m_write), atomtype_defsym},
        {"export", M(m_write), atomtype_defsym},
        {"writeagain", M(m_writeagain), 0},
        {"readagain", M(m_readagain), 0},
        {"pull_from_coll", M(m_pull), atomtype_sym},
        {"push_to_coll", M(m_push), atomtype_sym},
        {"edit", M(m_edit), 0},
        {"wclose", M(m_wclose), 0},
    };
    // The type list passed to class_addmethod ends with 0, so a message without arguments passes
    // just that 0 instead of a type and a terminator.
    for (const auto &m : messages) {
        if (m.type)
            class_addmethod(c, m.fn, m.name, m.type, 0);
        else
            class_addmethod(c, m.fn, m.name, 0);
    }
    // Added as atomtype_cant: these are called from C code with raw C arguments, so a message
    // typed in a patcher must not reach them.
    struct {
        const char *name;
        method fn;
    } const untyped[] = {
        {"filechanged", M(m_filechanged)}, {"appendtodictionary", M(m_appendtodictionary)},
        {"dblclick", M(m_edit)},           {"edclose", M(m_edclose)},
        {"eddidsave", M(m_eddidsave)},     {"okclose", M(m_okclose)},
        {"getsyntax", M(m_getsyntax)},     {"assist", M(m_assist)},
        {"inletinfo", M(m_inletinfo)},     {"getvalueof", M(m_getvalueof)},
        {"setvalueof", M(m_setvalueof)},   {"getdictionary", M(m_getdictionary)},
    };
    for (const auto &m : untyped) class_addmethod(c, m.fn, m.name, atomtype_cant, 0);
    add_attributes(c, true);
    class_register(gensym("box"), c);
    for (const char *name : {"gettype", "parse", "readany", "setparse", "wclose"})
        class_method_addattr_parse(c, gensym(name), "introduced", gensym("symbol"), 0, "7.0.0");
    // Set last, so other code sees the class with its methods and attributes complete.
    g_dict = c;
}

std::once_flag g_once;

}  // namespace

// Gives null for null, for a bad object and for an object of another class, which lets the public
// functions below take any object pointer.
t_dictobj *as_dictobj(void *x)
{
    if (!x || object_isnogood(x)) return nullptr;
    ruvclass *c = object_class(x);
    if (!c || (c != g_dict && c != g_dictwrap)) return nullptr;
    return static_cast<t_dictobj *>(x);
}

// Sends the name, not the contents; the receiver looks the dictionary up by it. The wrapper is
// made without outlets, so for it this does nothing.
void output_bang(t_dictobj *x)
{
    if (!x->outlets[0] || !x->name) return;
    atom a;
    atom_setsym(&a, x->name);
    outlet_anything(x->outlets[0], gensym("dictionary"), 1, &a);
}

// Until this has been called, dictobj_new answers null for "dictwrap" and as_dictobj does not
// recognize wrapper instances.
void register_dictwrap_class(ruvclass *c)
{
    g_dictwrap = c;
}

void add_shared(ruvclass *c)
{
    class_addmethod(c, M(m_getdictionary), "getdictionary", atomtype_cant, 0);
    class_addmethod(c, M(m_filechanged), "filechanged", atomtype_cant, 0);
    add_attributes(c, false);
}

}  // namespace ruv_dictobj

using namespace ruv_dictobj;

// Builds a box or a wrapper, depending on classname. The name is settled in order of strength: the
// name attribute, then the first argument, then a unique name. The instance joins the list when
// everything else is done.
void *dictobj_new(symbol *classname, long argc, atom *argv)
{
    dictobj_initclass();
    bool wrapper = classname == gensym("dictwrap");
    ruvclass *c = wrapper ? g_dictwrap : g_dict;
    if (!c) return nullptr;
    auto *x = static_cast<t_dictobj *>(object_alloc(c));
    if (!x) return nullptr;
    x->wrapper = wrapper ? 1 : 0;
    symbol *name = symbol_unique();
    if (!wrapper) {
        // Outlets are created from right to left, so the last one made, "dictionary", is number 0
        // in the loop below.
        outlet_new(x, nullptr);
        outlet_new(x, nullptr);
        outlet_new(x, nullptr);
        outlet_new(x, "dictionary");
        for (int i = 0; i < 4; i++) x->outlets[i] = outlet_nth(&x->ob, i);
        // The second inlet; m_dictionary asks proxy_getinlet which of the two a message came
        // through.
        x->proxy = proxy_new(x, 1, &x->inletnum);
    }

    // The count is capped at SHRT_MAX because it is passed as a short: 40000 would otherwise turn
    // into -25536. The result is the number of arguments before the first attribute, so "foo
    // data.json @embed 1" gives 2, with foo as the name and data.json as the file.
    long attrstart = attr_args_offset(static_cast<short>(std::min<long>(argc, SHRT_MAX)), argv);
    bool named_by_dictionary = false;
    symbol *file = nullptr;
    if (attrstart > 0) {
        if (atom_gettype(argv) == atomtype_sym) {
            name = atom_getsym(argv);
        } else if (atomisstring(argv)) {
            name = gensym(string_getptr(static_cast<string *>(atom_getobj(argv))));
        } else if (atomisdictionary(argv)) {
            // A dictionary object serves through its registered name, so x shares it. One that is
            // not registered leaves the unique name in force.
            symbol *registered = dictobj_namefromptr(static_cast<dictionary *>(atom_getobj(argv)));
            if (registered) {
                name = registered;
                named_by_dictionary = true;
            }
        }
        if (attrstart > 1 && atom_gettype(argv + 1) == atomtype_sym) file = atom_getsym(argv + 1);
    }
    // Must come before the test of x->name: a name attribute has then already gone through
    // name_setter, and the argument is not used.
    attr_args_process(x, static_cast<short>(std::min<long>(argc, SHRT_MAX)), argv);
    if (!x->name) set_name(x, name);
    // Without a dictionary the object is useless; object_free runs free_instance on what has been
    // built so far.
    if (!x->dict) {
        object_free(x);
        return nullptr;
    }

    // Loading a patcher: the box's saved contents come back.
    if (!named_by_dictionary && !wrapper) {
        void *loading = gensym("#D")->thing;
        // The class is checked by name before the cast, as the symbol's thing could be some other
        // object.
        if (loading && !object_isnogood(loading) && object_classname(loading) == gensym("dictionary")) {
            object *data = nullptr;
            if (dictionary_getdictionary(static_cast<dictionary *>(loading), gensym("data"), &data) ==
                    RUV_ERR_NONE &&
                data)
                dictionary_clone_to_existing(reinterpret_cast<dictionary *>(data), x->dict);
        }
    }
    if (file) {
        atom a;
        atom_setsym(&a, file);
        import_deferred(x, gensym("read"), 1, &a);
    }
    {
        // Last step, so other threads do not find an unfinished instance and the failure return
        // above leaves nothing on the list.
        std::lock_guard<std::mutex> lock(g_instances_mutex);
        instances().push_back(x);
    }
    return x;
}

dictionary *dictobj_getdictionary(object *x)
{
    t_dictobj *d = as_dictobj(x);
    return d ? d->dict : nullptr;
}

symbol *dictobj_getname(object *x)
{
    t_dictobj *d = as_dictobj(x);
    return d ? d->name : nullptr;
}

// Every code path that changes a dictionary's contents in place should end here, so that all
// instances of the name hear of it. It does nothing for an object that is not a dict or has no
// dictionary.
void dictobj_modify(object *ox, dictionary *target)
{
    t_dictobj *x = as_dictobj(ox);
    if (!x || !x->dict) return;
    static symbol *s_modified = gensym("modified");
    dictionary *t = target ? target : x->dict;
    object_notify(t, s_modified, nullptr);
    // When target is a different dictionary, both it and the one x holds are reported as modified.
    if (t != x->dict) object_notify(x->dict, s_modified, nullptr);
    // The matches are copied under the lock and notified after it is dropped. A receiver may
    // create or free a dict object, which takes the same mutex and would deadlock if it were still
    // held.
    std::vector<t_dictobj *> same;
    {
        std::lock_guard<std::mutex> lock(g_instances_mutex);
        for (t_dictobj *i : instances())
            if (i->name == x->name) same.push_back(i);
    }
    for (t_dictobj *i : same) {
        if (object_isnogood(i)) continue;
        object_notify(i, s_modified, nullptr);
        // Embedded contents are part of the saved patcher, so a change to them marks the patcher
        // as unsaved.
        if (i->embed) {
            object *patcher = nullptr;
            object_obex_lookup(i, gensym("#P"), &patcher);
            if (patcher && !object_isnogood(patcher)) object_attr_setchar(patcher, gensym("dirty"), 1);
        }
    }
}

void dictobj_initclass(void)
{
    // dictobj_new comes through here each time, and call_once limits the work to the first call.
    // The two outside classes are set up when they are linked in.
    std::call_once(g_once, [] {
        make_dict_class();
        dictwrap_makeclass();
        if (coll_initclass) coll_initclass();
        if (yaml_initclass) yaml_initclass();
    });
}
