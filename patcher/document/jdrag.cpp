// The application's one drag object: its items and their roles, its drop actions,
// its text form, and the descriptor objects made for files, colours and texts
// dragged in from other programs (each name kept as one symbol, never as message
// text), and the performing of a drop with the boxes it creates.
#include "ruv/jdrag.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "patcher/boxes/records_firstuse.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/charset.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jmouse.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/jpopupmenu.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Roles, hashes and class names are compared below as pointers, which works because gensym gives
// one symbol for equal text.
symbol *S(const char *s)
{
    return gensym(s);
}

// The flags decide who frees obj, and are tested in the order given below: a borrowed item stays
// borrowed even if bit 2 is also set. A memory block is no object, so code that reads names or
// roles has to test bit 2 before it sends anything to obj.
struct DragItem {
    object *obj;
    method fn;
    long flags;  // bits 0 or 1: borrowed; else bit 2: a memory block; else an owned object
};

// The description may contain %s, which the menu replaces with the first item's name. When
// iterated is set, the message is sent once for each item of the drag, otherwise once for the
// whole drop.
struct DropAction {
    std::string description;
    symbol *message;
    object *obj;
    void *argument;
    char iterated;
};

// Descriptors of things dragged in from outside.
struct FileDrag {
    object ob;
    symbol *dragrole;
    symbol *name;
    symbol *hash;
};

// With the role "object" the name after the prefix stands in objectname; with the role "url"
// objectname is the empty symbol. The descriptor owns the url string and releases it in url_free.
struct UrlDrag {
    object ob;
    symbol *dragrole;
    object *url;  // a string object holding the whole text
    symbol *objectname;
};

struct ColorDrag {
    object ob;
    symbol *dragrole;
    double color[4];
    long colorcount;
    symbol *hash;
    symbol *label;
};

ruvclass *g_drag_class = nullptr;
ruvclass *g_file_class = nullptr;
ruvclass *g_url_class = nullptr;
ruvclass *g_color_class = nullptr;
// Made on first use by the_drag and then reused for every drag, so a pointer kept from an earlier
// drag shows the contents of the current one.
jdrag *g_drag = nullptr;
char g_text[256];
// Shared by all calls of jdrag_getitemstring: its result lasts only until the next call, and a
// name over 2047 characters is cut.
char g_item[2048];

// Frees an item according to its flags: sources added with flag 1 are left alone, blocks go back
// to sysmem, and the descriptors made here (flags 0) are freed as objects.
void free_item(const DragItem &it)
{
    if (!it.obj || (it.flags & 3)) return;
    if (it.flags & 4)
        sysmem_freeptr(it.obj);
    else
        object_free(it.obj);
}

// Going through void (*)(void), the type compilers take as a generic function pointer, lets
// handlers of differing signatures be registered without a cast warning.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Never returns null, so callers read ->name directly. The name starts as the empty symbol, which
// stays when the object is null, no good or without a getname method, or when getname writes
// nothing.
symbol *name_of(object *o)
{
    symbol *name = S("");
    if (o && !object_isnogood(o) && zgetfn(o, S("getname"))) object_method(o, S("getname"), &name);
    return name ? name : S("");
}

void file_getname(FileDrag *x, symbol **out)
{
    if (out) *out = x->name ? x->name : S("");
}

void file_setname(FileDrag *x, symbol *s)
{
    if (s) x->name = s;
}

// Only an "object" drag has a name; a plain url answers with the empty symbol, so its item string
// is empty too.
void url_getname(UrlDrag *x, symbol **out)
{
    if (out) *out = x->dragrole == S("object") ? x->objectname : S("");
}

void url_free(UrlDrag *x)
{
    if (x->url) object_free(x->url);
    x->url = nullptr;
}

void add_sym_attr(ruvclass *c, const char *name, long offset)
{
    class_addattr(c, attr_offset_new(name, S("symbol"), 0, nullptr, nullptr, offset));
}

// The three descriptor classes are made together, which is why testing g_file_class alone is
// enough to make a second call harmless. The attributes are read straight from the struct fields
// by offset, so a field's type has to agree with the type named here; dragrole is the one
// jdrag_matchdragrole looks up.
void init_descriptors()
{
    if (g_file_class) return;
    g_file_class = class_new("filedrag", nullptr, nullptr, sizeof(FileDrag), nullptr, 0);
    add_sym_attr(g_file_class, "dragrole", offsetof(FileDrag, dragrole));
    add_sym_attr(g_file_class, "name", offsetof(FileDrag, name));
    add_sym_attr(g_file_class, "hash", offsetof(FileDrag, hash));
    class_addmethod(g_file_class, M(file_getname), "getname", atomtype_cant, 0);
    class_addmethod(g_file_class, M(file_setname), "setname", atomtype_sym, 0);
    class_register(S("nobox"), g_file_class);

    g_url_class = class_new("urldrag", nullptr, M(url_free), sizeof(UrlDrag), nullptr, 0);
    add_sym_attr(g_url_class, "dragrole", offsetof(UrlDrag, dragrole));
    class_addattr(g_url_class,
                  attr_offset_new("url", S("object"), 0, nullptr, nullptr, offsetof(UrlDrag, url)));
    class_addmethod(g_url_class, M(url_getname), "getname", atomtype_cant, 0);
    class_register(S("nobox"), g_url_class);

    g_color_class = class_new("colordrag", nullptr, nullptr, sizeof(ColorDrag), nullptr, 0);
    add_sym_attr(g_color_class, "dragrole", offsetof(ColorDrag, dragrole));
    add_sym_attr(g_color_class, "hash", offsetof(ColorDrag, hash));
    add_sym_attr(g_color_class, "label", offsetof(ColorDrag, label));
    class_addattr(g_color_class,
                  attr_offset_array_new("color", S("float64"), 4, 0, nullptr, nullptr,
                                        offsetof(ColorDrag, colorcount), offsetof(ColorDrag, color)));
    class_register(S("nobox"), g_color_class);
}

std::vector<DragItem> &items(jdrag *d);
std::vector<DropAction> &actions(jdrag *d);

}  // namespace

// The two vectors are held by pointer because object_alloc reserves the bytes of the class and
// runs no C++ constructor; the_drag creates them right after. The global coordinates place the
// action menu, while the location is where the drop fell in the view.
struct _jdrag {
    object ob;
    std::vector<DragItem> *items;
    std::vector<DropAction> *actions;
    int32_t globalx, globaly;
    int32_t locationx, locationy;
    int64_t selectdropped;
    object *boxlocation;
    symbol *hash;
    char forcemenu;
};

namespace {

std::vector<DragItem> &items(jdrag *d)
{
    return *d->items;
}

std::vector<DropAction> &actions(jdrag *d)
{
    return *d->actions;
}

// Owned items are freed before the list is cleared, as the list holds plain pointers. The hash
// becomes null, which differs even from the empty symbol, so the next file or colour drag is not
// mistaken for the one just dropped. Coordinates, boxlocation and selectdropped keep their values.
void reinitialise(jdrag *d)
{
    for (const DragItem &it : items(d)) free_item(it);
    items(d).clear();
    actions(d).clear();
    d->hash = nullptr;
    d->forcemenu = 0;
}

long drag_matchdragrole(jdrag *d, symbol *role, long flags)
{
    return jdrag_matchdragrole(d, role, flags);
}

void drag_setglobalcoords(jdrag *d, long x, long y)
{
    d->globalx = static_cast<int32_t>(x);
    d->globaly = static_cast<int32_t>(y);
}

object *drag_getobject(jdrag *d, long index)
{
    return jdrag_getobject(d, index);
}

void init_drag_class()
{
    if (g_drag_class) return;
    g_drag_class = class_new("jdrag", nullptr, nullptr, sizeof(jdrag), nullptr, 0);
    class_addmethod(g_drag_class, M(drag_matchdragrole), "matchdragrole", atomtype_cant, 0);
    class_addmethod(g_drag_class, M(drag_setglobalcoords), "setglobalcoords", atomtype_cant, 0);
    class_addmethod(g_drag_class, M(drag_getobject), "getobject", atomtype_cant, 0);
    class_addattr(g_drag_class,
                  attr_offset_new("forcemenu", S("char"), 0, nullptr, nullptr, offsetof(jdrag, forcemenu)));
    class_register(S("nobox"), g_drag_class);
}

}  // namespace

void jdrag_makeclasses(void)
{
    DeferredMaker making(jdrag_makeclasses);
    if (!making.first()) return;
    init_drag_class();
    init_descriptors();
}

namespace {

void ensure_classes()
{
    if (!g_drag_class || !g_file_class) jdrag_makeclasses();
}

// Answers null only when the object cannot be allocated. The public functions that build a drag go
// through here, so they all work on the same object.
jdrag *the_drag()
{
    ensure_classes();
    if (!g_drag) {
        g_drag = static_cast<jdrag *>(object_alloc(g_drag_class));
        if (!g_drag) return nullptr;
        g_drag->items = new std::vector<DragItem>();
        g_drag->actions = new std::vector<DropAction>();
    }
    return g_drag;
}

// Flags 0 hands the object to the drag, which frees it at the next reinitialise; the caller must
// not free it as well.
void add_owned(jdrag *d, object *o)
{
    if (o) items(d).push_back({o, nullptr, 0});
}

// An action without a message is dropped silently, since there would be nothing to send. The order
// of adding matters: the first action runs when no menu is shown.
void add_action(jdrag *d, object *o, symbol *message, const char *description, void *argument, char iterated)
{
    if (!d || !message) return;
    actions(d).push_back({description ? description : "", message, o, argument, iterated});
}

}  // namespace

// Empties the one drag object rather than making another: items and actions of the drag before are
// gone once this returns.
jdrag *jdrag_new(void)
{
    jdrag *d = the_drag();
    if (d) reinitialise(d);
    return d;
}

// Flag 1 marks the object as borrowed. The drag never frees it, so its owner has to keep it alive
// while it is listed.
void jdrag_addsource(jdrag *d, object *o, method fn)
{
    if (d) items(d).push_back({o, fn, 1});
}

const char *jdrag_tostring(jdrag *d)
{
    std::snprintf(g_text, sizeof g_text, "%p", static_cast<void *>(d));
    return g_text;
}

// The address in the text is only compared with that of the drag object and never followed, so
// stale or foreign text gives null instead of a bad read.
jdrag *jdrag_fromstring(const char *text)
{
    if (!text || !g_drag) return nullptr;
    void *p = nullptr;
    if (std::sscanf(text, "%p", &p) != 1 || p != g_drag) return nullptr;
    return object_isnogood(g_drag) || object_classname(g_drag) != S("jdrag") ? nullptr : g_drag;
}

long jdrag_itemcount(jdrag *d)
{
    return d ? static_cast<long>(items(d).size()) : 0;
}

long jdrag_actioncount(jdrag *d)
{
    return d ? static_cast<long>(actions(d).size()) : 0;
}

object *jdrag_getobject(jdrag *d, long index)
{
    if (!d || index < 0 || index >= jdrag_itemcount(d)) return nullptr;
    return items(d)[static_cast<size_t>(index)].obj;
}

// Returns 0 when the action exists and -1 otherwise, leaving the outputs untouched in that case.
// The description points into the stored action, so it holds only until the actions are changed or
// cleared.
long jdrag_getaction(jdrag *d, long index, symbol **message, const char **description, void **argument)
{
    if (!d || index < 0 || index >= jdrag_actioncount(d)) return -1;
    const DropAction &a = actions(d)[static_cast<size_t>(index)];
    if (message) *message = a.message;
    if (description) *description = a.description.c_str();
    if (argument) *argument = a.argument;
    return 0;
}

void jdrag_clearactions(jdrag *d)
{
    if (d) actions(d).clear();
}

// With bit 0 of flags one matching item is enough; without it every item that counts must match.
// For a file and a folder asked for "file", the first way gives 1 and the second 0. Memory blocks
// and objects no longer good are passed over, and a drag with nothing left to compare gives 0.
long jdrag_matchdragrole(jdrag *d, symbol *role, long flags)
{
    if (!d || !role) return 0;
    long result = 0;
    for (const DragItem &it : items(d)) {
        if (!it.obj || (it.flags & 4) || object_isnogood(it.obj)) continue;
        // An object without the attribute counts as having no role: it cannot match, and it fails
        // the test that wants all items to match.
        symbol *r =
            object_attr_get(it.obj, S("dragrole")) ? object_attr_getsym(it.obj, S("dragrole")) : nullptr;
        if (flags & 1) {
            if (r == role) return 1;
        } else {
            if (r != role) return 0;
            result = 1;
        }
    }
    return result;
}

void jdrag_add(jdrag *d, object *o, symbol *message, const char *description, void *argument)
{
    add_action(d, o, message, description, argument, 0);
}

void jdrag_add_iterated(jdrag *d, object *o, symbol *message, const char *description, void *argument)
{
    add_action(d, o, message, description, argument, 1);
}

// Quotes are added only when asked for and when the name holds a space, tab or newline: my file
// becomes "my file", while myfile stays as it is. A bad index or a memory block gives the empty
// string.
const char *jdrag_getitemstring(jdrag *d, long index, long quote, long)
{
    g_item[0] = 0;
    object *o = jdrag_getobject(d, index);
    if (!o || (items(d)[static_cast<size_t>(index)].flags & 4)) return g_item;
    const std::string name = name_of(o)->name;
    const bool quoted = quote && name.find_first_of(" \t\n") != std::string::npos;
    const std::string text = quoted ? "\"" + name + "\"" : name;
    std::snprintf(g_item, sizeof g_item, "%s", text.c_str());
    return g_item;
}

// Hands the caller a sysmem array with one symbol per item. Memory blocks get the empty symbol
// instead of being skipped, so that position i in the array is still item i of the drag. The count
// stays 0 until the array is filled, which covers an empty drag and a failed allocation.
void jdrag_attribute_getnames(jdrag *d, long *count, atom **names)
{
    if (!count || !names) return;
    *count = 0;
    *names = nullptr;
    const long n = jdrag_itemcount(d);
    if (n < 1) return;
    *names = static_cast<atom *>(sysmem_newptrclear(n * static_cast<long>(sizeof(atom))));
    if (!*names) return;
    for (long i = 0; i < n; ++i) {
        object *o = jdrag_getobject(d, i);
        atom_setsym(*names + i, o && !(items(d)[static_cast<size_t>(i)].flags & 4) ? name_of(o) : S(""));
    }
    *count = n;
}

// The drop has one location, so the index is ignored and every item answers the same point.
void jdrag_getlocation(jdrag *d, long, double *x, double *y)
{
    if (!d) return;
    if (x) *x = d->locationx;
    if (y) *y = d->locationy;
}

void jdrag_getglobalcoords(jdrag *d, long *x, long *y)
{
    if (!d) return;
    if (x) *x = d->globalx;
    if (y) *y = d->globaly;
}

const char *jdrag_color_tostring(symbol *label, double red, double green, double blue, double alpha)
{
    jdrag *d = the_drag();
    if (!d) return "";
    ensure_classes();
    auto byte = [](double v) {
        // A value that is not finite becomes 0 and others are held to 0 to 1 before scaling, so
        // each channel fits two hex digits.
        const double c = std::isfinite(v) ? std::fmin(1.0, std::fmax(0.0, v)) : 0.0;
        return static_cast<unsigned>(std::lround(c * 255));
    };
    char hex[16];
    // Alpha comes first: red 1, green 0.5, blue 0 and alpha 1 give ffff8000, as 0.5 * 255 is 127.5
    // and rounds to 128, hex 80.
    std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", byte(alpha), byte(red), byte(green), byte(blue));
    symbol *hash = S(hex);
    if (!label) label = S("");
    // The same colour dragged again keeps its descriptor and the actions already added; only the
    // label is brought up to date. Colours that round to the same eight digits count as the same.
    if (d->hash == hash && !items(d).empty()) {
        if (object *o = items(d)[0].obj) object_attr_setsym(o, S("label"), label);
        return jdrag_tostring(d);
    }
    reinitialise(d);
    d->hash = hash;
    auto *c = static_cast<ColorDrag *>(object_alloc(g_color_class));
    if (c) {
        c->dragrole = S("color");
        c->color[0] = red;
        c->color[1] = green;
        c->color[2] = blue;
        c->color[3] = alpha;
        c->colorcount = 4;
        c->hash = hash;
        c->label = label;
        add_owned(d, reinterpret_cast<object *>(c));
    }
    return jdrag_tostring(d);
}

const char *jdrag_url_tostring(const char *text)
{
    if (!text) text = "";
    jdrag *d = the_drag();
    if (!d) return "";
    ensure_classes();
    if (!items(d).empty()) {
        object *o = items(d)[0].obj;
        if (o && !object_isnogood(o) && object_classname(o) == S("urldrag")) {
            auto *u = reinterpret_cast<UrlDrag *>(o);
            // An unchanged text keeps the current drag with its actions instead of starting over.
            if (u->url && std::strcmp(string_getptr(reinterpret_cast<string *>(u->url)), text) == 0)
                return jdrag_tostring(d);
        }
    }
    auto *u = static_cast<UrlDrag *>(object_alloc(g_url_class));
    // Empties the drag even when the descriptor could not be made, so a failure leaves an empty
    // drag rather than the one before. The hash is null afterwards: url drags are recognised by
    // their text, not by a hash.
    jdrag_new();
    if (!u) return jdrag_tostring(d);
    // The prefix is seven characters long, so "object:my synth" gets the role "object" and the
    // single name "my synth".
    const bool named = std::strncmp(text, "object:", 7) == 0;
    u->dragrole = S(named ? "object" : "url");
    u->url = reinterpret_cast<object *>(string_new(text));
    // The whole rest of the text is one name: it is never read as a message.
    u->objectname = named ? S(text + 7) : S("");
    add_owned(d, reinterpret_cast<object *>(u));
    return jdrag_tostring(d);
}

// Called repeatedly with the same names during a drag, it answers the existing drag with isnew 0,
// so a caller can add its actions only when isnew is 1. Atoms that are not symbols are ignored
// both in the hash and in the items.
jdrag *jdrag_filedrag(long count, atom *names, long *isnew)
{
    if (isnew) *isnew = 0;
    jdrag *d = the_drag();
    if (!d) return nullptr;
    ensure_classes();
    std::string joined;
    for (long i = 0; i < count && names; ++i)
        if (atom_gettype(names + i) == atomtype_sym) joined += atom_getsym(names + i)->name;
    char *digest = nullptr;
    symbol *hash = S("");
    if (!joined.empty() &&
        md5_hash(joined.data(), static_cast<long>(joined.size()), &digest) == RUV_ERR_NONE && digest) {
        hash = S(digest);
        // The digest's text lives on in the symbol, so the block can be released at once.
        sysmem_freeptr(digest);
    }
    if (d->hash == hash) return d;
    reinitialise(d);
    d->hash = hash;
    if (isnew) *isnew = 1;
    for (long i = 0; i < count && names; ++i) {
        if (atom_gettype(names + i) != atomtype_sym) continue;
        const char *name = atom_getsym(names + i)->name;
        auto *f = static_cast<FileDrag *>(object_alloc(g_file_class));
        if (!f) continue;
        struct stat st {};
        // A path that cannot be read by stat counts as a file; only an existing directory gets the
        // role "folder".
        f->dragrole = S(::stat(name, &st) == 0 && S_ISDIR(st.st_mode) ? "folder" : "file");
        f->name = S(name);
        f->hash = hash;
        add_owned(d, reinterpret_cast<object *>(f));
    }
    return d;
}

// ---- performing a drop ------------------------------------------------------------

symbol *jdrag_getitemsymbol(jdrag *d, long index)
{
    // Copied into a string of its own because the result stands in the shared g_item buffer.
    // Quoting is off, as a quote mark would end up in the symbol.
    std::string name = jdrag_getitemstring(d, index, 0, 0);
    // Either kind of slash ends the folder part, so /a/b/synth and a\b\synth both leave synth; a
    // name without one is kept whole.
    const size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    long types[TYPELIST_SIZE];
    short count = 0;
    typelist_make(types, TYPELIST_PATCHERS, &count);
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer, "%s", name.c_str());
    // Only suffixes belonging to the patcher file types are taken off, in place, which is why the
    // name is first copied to a plain buffer.
    fileformat_stripsuffix(buffer, types, count);
    return S(buffer);
}

void jdrag_setboxlocation(jdrag *d, object *box)
{
    if (d) d->boxlocation = box;
}

// Makes one box through the patcher's controller and tells the dragged item about it. Without a
// box dictionary, a patcher or a controller it returns null and creates nothing. The dictionary
// stays the caller's to free, though a position may have been added to it.
object *jdrag_createobject(jdrag *d, object *view, dictionary *box, long index)
{
    if (!d || !box) return nullptr;
    object *patcher = view ? patcherview_get_patcher(view) : nullptr;
    auto *c = patcher ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher)) : nullptr;
    if (!c) return nullptr;
    // Each further item is set 25 lower and to the right so the new boxes do not cover each other:
    // for a drop at 100, 80 item 2 goes to 150, 130.
    const double step = 25.0 * static_cast<double>(index);
    double x = d->locationx + step, y = d->locationy + step;
    long flags = JPC_NEW_FRONT;
    rect near{};
    // A box set by jdrag_setboxlocation takes the place of the drop point: with its corner at 200,
    // 300 item 0 goes to 200, 260, and collisions are avoided.
    if (d->boxlocation && !object_isnogood(d->boxlocation) &&
        jbox_get_rect_for_view(d->boxlocation, view, &near) == RUV_ERR_NONE) {
        x = near.x + step;
        y = near.y + step - 40;
        flags |= JPC_NEW_AVOIDCOLLISION;
    }
    // The location box serves one creation only; the next one goes by the drop point unless it is
    // set again.
    d->boxlocation = nullptr;
    if (d->selectdropped) flags |= JPC_NEW_SELECT | JPC_NEW_RECENT;
    // A box description that carries its own patching_rect keeps it, and the position worked out
    // above is then not used.
    if (!dictionary_hasentry(box, S("patching_rect"))) {
        atom where[2];
        atom_setfloat(where, x);
        atom_setfloat(where + 1, y);
        dictionary_appendatoms(box, S("patching_position"), 2, where);
    }
    // The controller works with this view only while the box is made; the view is taken away again
    // right after, whether or not creation succeeded.
    jpatchercontroller_setpatcherview(c, view);
    object *made = jpatchercontroller_createobject(c, box, flags);
    jpatchercontroller_setpatcherview(c, nullptr);
    object *item = jdrag_getobject(d, index);
    // Lets the item that was dropped finish the new box, if it has a dragobjectcreated method. The
    // item is looked up again by index after creation.
    if (made && item && !object_isnogood(item) && zgetfn(item, S("dragobjectcreated")))
        object_method(item, S("dragobjectcreated"), made);
    return made;
}

namespace {

// Shared by the object box and message box makers. The dictionary belongs to this function and is
// freed after creation on success and failure alike.
object *create_with_text(jdrag *d, object *view, const char *ruvclass, const std::string &text, long index)
{
    dictionary *box = dictionary_new();
    if (!box) return nullptr;
    dictionary_appendsym(box, S("ruvclass"), S(ruvclass));
    dictionary_appendstring(box, S("text"), text.c_str());
    object *made = jdrag_createobject(d, view, box, index);
    object_free(box);
    return made;
}

}  // namespace

// Class name and arguments are joined by one space, so foo and "1 2" give "foo 1 2"; a null part
// counts as empty.
object *jdrag_createnewobj(jdrag *d, object *view, const char *classname, const char *arguments, long index)
{
    std::string text = classname ? classname : "";
    text += " ";
    text += arguments ? arguments : "";
    return create_with_text(d, view, "newobj", text, index);
}

object *jdrag_createmessage(jdrag *d, object *view, symbol *message, long argc, atom *argv, long index)
{
    std::string text = message ? message->name : "";
    text += " ";
    char *values = nullptr;
    long size = 0;
    if (argc > 0 && argv && atom_gettext(argc, argv, &size, &values, 64) == RUV_ERR_NONE && values)
        text += values;
    // atom_gettext allocates the text since values starts null, and the block is released even
    // when the call reports an error.
    if (values) sysmem_freeptr(values);
    return create_with_text(d, view, "message", text, index);
}

namespace {

// The index of the action the user picks from a menu of every action's description
// (-1 when the menu is dismissed).
long choose_action(jdrag *d)
{
    t_jpopupmenu *menu = jpopupmenu_create();
    if (!menu) return -1;
    jpopupmenu_setstandardstyle(menu, 1, 0, 11);
    const std::string first = name_of(jdrag_getobject(d, 0))->name;
    // Menu ids start at 1 because 0 stands for a dismissed menu; taking 1 off the choice gives the
    // action's index, or -1 for no choice.
    long id = 1;
    for (const DropAction &a : actions(d)) {
        std::string text = a.description;
        const size_t at = text.find("%s");
        // Only the first %s is replaced, and as plain text: the description is never used as a
        // format, so percent signs in a name do no harm.
        if (at != std::string::npos) text.replace(at, 2, first);
        jpopupmenu_additem(menu, id++, text.c_str(), nullptr, 0, 0, nullptr);
    }
    const long chosen = jpopupmenu_popup(menu, 0, d->globalx, d->globaly);
    jpopupmenu_destroy(menu);
    return chosen - 1;
}

}  // namespace

// Stores the drop point, settles on one action and sends its message to target. The handler
// receives the drag, the run's number, the view and the action's argument, and may call
// jdrag_createobject with that number as index.
void jdrag_process_drop(jdrag *d, object *target, object *view, symbol *, double x, double y)
{
    if (!d || !target || object_isnogood(target)) return;
    d->locationx = static_cast<int32_t>(std::lround(std::isfinite(x) ? x : 0));
    d->locationy = static_cast<int32_t>(std::lround(std::isfinite(y) ? y : 0));
    long chosen = 0;
    // The menu opens only when there is a real choice and the Alt key or forcemenu asks for it;
    // otherwise action 0 runs. A dismissed menu or a drag without actions ends the drop in the
    // next check.
    if (actions(d).size() >= 2 && ((jkeyboard_getcurrentmodifiers() & eAltKey) || d->forcemenu))
        chosen = choose_action(d);
    if (chosen < 0 || chosen >= jdrag_actioncount(d)) return;
    // The handler may add or clear actions: run from a copy.
    const DropAction action = actions(d)[static_cast<size_t>(chosen)];
    // Counted once, before any handler runs, so items added by a handler cause no further runs.
    const long runs = action.iterated ? jdrag_itemcount(d) : 1;
    for (long i = 0; i < runs; ++i) {
        // Set afresh for each run, since the first item may write 0 through the pointer below to
        // leave new boxes unselected; jdrag_createobject reads it for its selection flags.
        d->selectdropped = 1;
        object *first = jdrag_getobject(d, 0);
        if (first && !object_isnogood(first) && zgetfn(first, S("selectdropped")))
            object_method(first, S("selectdropped"), &d->selectdropped);
        object_method(target, action.message, d, reinterpret_cast<void *>(static_cast<intptr_t>(i)), view,
                      action.argument);
    }
}
