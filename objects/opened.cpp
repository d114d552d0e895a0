// The opened object: reports files the application was asked to open and did not open
// itself (documents of kinds it has no opener for, patchers that failed to load), with
// an optional filter by type and a patcher of its own to open when one arrives. Made
// through the legacy creator.
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/legacy.h"
#include "ruv/loader.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

// Live objects sit in one linked list, and opened_load offers a file to each of them. An object
// whose filter accepts the type records the file's names and type, loads its own patcher if it has
// one, and sets its qelem. opened_bang then sends the recorded symbols, run either by that qelem
// or by a bang message. The list holds plain pointers, so opened_new links an object in and
// opened_free must take it out again.
constexpr long kAnyType = RUV_FOURCC('-', '-', '-', '-');

// The symbols are never null once opened_new has run: they start as the empty symbol, so a bang
// before the first file sends empty symbols.
struct Opened {
    object ob;
    qelem *report;
    symbol *pathname;
    symbol *filename;
    symbol *type;
    outlet *type_out;
    outlet *file_out;
    outlet *path_out;
    long filter;
    symbol *patcher;
    Opened *next;
};

messlist *s_opened_class = nullptr;
Opened *g_opened = nullptr;  // newest first
// While an opened object loads its own patcher, a failure of that load is not handed
// round again (it would load the same patcher again and again).
thread_local int t_loading = 0;

void send_symbol(outlet *out, symbol *s)
{
    atom a;
    atom_setsym(&a, s ? s : empty_symbol());
    outlet_anything(out, gensym("symbol"), 1, &a);
}

void opened_bang(Opened *x)
{
    // The type goes first and the pathname last, so whatever acts on the pathname already has the
    // other two.
    send_symbol(x->type_out, x->type);
    send_symbol(x->file_out, x->filename);
    send_symbol(x->path_out, x->pathname);
}

// Reads the code from its highest byte down and drops zero bytes: 0x41420000 gives "AB". The fifth
// byte of text stays 0 and ends the string.
symbol *type_symbol(long type)
{
    char text[5] = {};
    int n = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((type >> (24 - 8 * i)) & 0xff);
        if (c) text[n++] = c;
    }
    return gensym(text);
}

void opened_assist(Opened *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET)
        std::strcpy(text, " bang Reports Opened Filename and Type");
    else if (kind == ASSIST_OUTLET && index == 0)
        std::strcpy(text, " Pathname");
    else if (kind == ASSIST_OUTLET && index == 1)
        std::strcpy(text, " Filename");
    else if (kind == ASSIST_OUTLET && index == 2)
        std::strcpy(text, " Four-character Type Code");
}

void opened_free(Opened *x)
{
    // p points at the link and not at the object, so taking out the head and taking out a later
    // object are the same assignment.
    for (Opened **p = &g_opened; *p; p = &(*p)->next)
        if (*p == x) {
            *p = x->next;
            break;
        }
    if (x->report) qelem_free(x->report);
}

void opened_setup()
{
    c_new(gensym("opened"), as_method(opened_free), sizeof(Opened), 0, 0);
    c_addmess(as_method(opened_bang), gensym("bang"), 0);
    c_addmess(as_method(opened_assist), gensym("assist"), atomtype_cant, 0);
}

void open_own_patcher(Opened *x)
{
    char name[MAX_PATH_CHARS];
    // The test is >= because the terminating zero needs a place in name too.
    if (std::strlen(x->patcher->name) >= sizeof name) {
        error("can't open %s", x->patcher->name);
        return;
    }
    std::strcpy(name, x->patcher->name);
    short path = 0;
    long type = 0;
    const long types[] = {FILETYPE_MESSAGES, FILETYPE_TEXT};
    if (locatefile_extended(name, &path, &type, types, 2) != 0) {
        error("can't open %s", x->patcher->name);
        return;
    }
    ++t_loading;
    void *loaded = fileload(name, path);
    --t_loading;
    if (loaded && !object_isnogood(loaded)) object_method(loaded, gensym("front"));
}

}  // namespace

void *opened_new(symbol *type, symbol *patcher)
{
    auto *x = static_cast<Opened *>(box_obj_new(&s_opened_class, as_method(opened_setup)));
    if (!x) return nullptr;
    x->pathname = x->filename = x->type = empty_symbol();
    x->filter = kAnyType;
    if (type && *type->name) {
        long code = 0;
        for (int i = 0; i < 4; ++i) {
            const unsigned char c = static_cast<unsigned char>(type->name[i]);
            code = (code << 8) | c;
            if (!c) {
                // A short name is padded with zero bytes at the low end. For "AB" the loop stops
                // at i = 2 with 0x414200, and the shift by 8 makes it 0x41420000, the layout
                // type_symbol reads.
                code <<= 8 * (3 - i);
                break;
            }
        }
        x->filter = code;
    }
    x->patcher = patcher ? patcher : empty_symbol();
    x->report = qelem_new(x, as_method(opened_bang));
    // Created from right to left, so the pathname outlet is index 0 in opened_assist.
    x->type_out = outlet_new(x, nullptr);
    x->file_out = outlet_new(x, nullptr);
    x->path_out = outlet_new(x, nullptr);
    // Linked in last, when the fields that opened_load reads are set.
    x->next = g_opened;
    g_opened = x;
    return x;
}

// Returns 1 if at least one object took the file, else 0.
long opened_load(const char *name, short path, long type)
{
    if (!name || t_loading) return 0;
    long taken = 0;
    char full[MAX_PATH_CHARS];
    for (Opened *x = g_opened; x; x = x->next) {
        if (x->filter != type && x->filter != kAnyType) continue;
        x->filename = gensym(name);
        full[0] = 0;
        // Without a full path the bare name is reported in its place.
        x->pathname = path_topathname(path, name, full) == 0 ? gensym(full) : gensym(name);
        x->type = type_symbol(type);
        // A patcher that can't be opened does not stop the report. An opened object created by
        // this load is linked in at the head, so the current walk does not reach it.
        if (*x->patcher->name) open_own_patcher(x);
        if (x->report) qelem_set(x->report);
        taken = 1;
    }
    return taken;
}
