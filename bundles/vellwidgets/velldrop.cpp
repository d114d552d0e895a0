// "vell.drop": a drop target for files that is a parameter of type File. A file
// dropped from the file manager or the file browser, or named by "set", becomes its
// value and the box sends the file's type code and path. Inside a device document of
// the host edition the parameter service holds the file reference and the box shows
// and sends what it holds; everywhere else the box keeps the path itself.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

#include "bundles/vellwidgets/vellboxes.h"
#include "bundles/vellwidgets/vellhost.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/internals.h"
#include "ruv/jdrag.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/strutils.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

enum : long { kFocus = 22, kFilePath = 32 };

struct velldrop {
    jbox box;
    vellutils_common common;
    symbol *legend;
    jrgba textcolor;
    jrgba circlecolor;
    jrgba circleoncolor;
    jrgba bordercolor;
    outlet *type_outlet;
    outlet *path_outlet;
    symbol *display_name;
    symbol *display_path;
    symbol *path;
    long filerefprogress;
    char decodemode;
    symbol *last_path;
    object *plugdevice;
};

ruvclass *g_class = nullptr;

object *O(velldrop *x)
{
    return reinterpret_cast<object *>(x);
}

symbol *empty()
{
    return __vell_sym_nothing;
}

bool is_empty(symbol *s)
{
    return !s || !s->name[0];
}

// A path that fits the path buffers; a longer one is taken for a missing file.
bool fits(const char *text)
{
    return text && std::strlen(text) < MAX_PATH_CHARS;
}

// The absolute path of an existing file (not a folder) named by a path text.
bool existing_file(const char *text, std::string *absolute)
{
    if (!fits(text) || !text[0]) return false;
    short path = 0;
    char name[MAX_PATH_CHARS] = {};
    if (path_frompathname(text, &path, name) != 0 || !name[0]) return false;
    fileinfo info{};
    if (path_extendedfileinfo(name, path, &info, nullptr, 0, PATH_EXTENDED_FOLLOWALIASES) != 0) return false;
    if (info.flags & PATH_FILEINFO_FOLDER) return false;
    char full[MAX_PATH_CHARS] = {};
    if (path_topathname(path, name, full) != 0) return false;
    *absolute = full;
    return true;
}

}  // namespace

VELL_API symbol *velldropfile_typesym(long type)
{
    char text[5];
    for (int i = 0; i < 4; ++i) text[i] = static_cast<char>((static_cast<unsigned long>(type) >> (24 - 8 * i)) & 0xff);
    text[4] = 0;
    return gensym(text);
}

VELL_API long velldrop_isinqzv(object *ox)
{
    auto *x = reinterpret_cast<velldrop *>(ox);
    return x->plugdevice && !is_host_ruvtilde(ox) ? 1 : 0;
}

namespace {

bool host_mode(velldrop *x)
{
    return velldrop_isinqzv(O(x)) != 0;
}

// Sends the file's type code, or "????" when it cannot be found, then its path.
void send_file(velldrop *x, symbol *path)
{
    if (is_empty(path)) return;
    if (!fits(path->name)) return;
    char name[MAX_PATH_CHARS];
    strncpy_zero(name, path->name, MAX_PATH_CHARS);
    short where = 0;
    long type = 0;
    symbol *code = gensym("????");
    if (locatefile_extended(name, &where, &type, nullptr, 0) == 0 && type != 0) code = velldropfile_typesym(type);
    outlet_anything(x->type_outlet, code, 0, nullptr);
    outlet_anything(x->path_outlet, path, 0, nullptr);
}

symbol *current_path(velldrop *x)
{
    if (!host_mode(x)) return x->path;
    long ac = 0;
    atom *av = nullptr;
    symbol *s = empty();
    if (object_parameter_getinfo(O(x), kFilePath, &ac, &av) == 0 && ac > 0 && av && atom_getsym(av)) s = atom_getsym(av);
    sysmem_freeptr(av);
    return s;
}

void output(velldrop *x)
{
    symbol *p = current_path(x);
    send_file(x, is_empty(p) ? __vell_sym_none : p);
}

void change_value(velldrop *x, symbol *path)
{
    if (!path) path = empty();
    if (host_mode(x)) {
        atom a;
        atom_setsym(&a, path);
        object_parameter_setinfo(O(x), kFilePath, 1, &a);
    } else if (fits(path->name)) {
        char folder[MAX_PATH_CHARS] = {}, file[MAX_FILENAME_CHARS] = {};
        path_splitnames(path->name, folder, file);
        x->display_name = file[0] ? gensym(file) : folder[0] ? gensym(folder) : empty();
        x->path = path;
        x->display_path = path;
        output(x);
        object_parameter_value_changed_nonotify(O(x), 1);
    }
    jbox_redraw(&x->box);
}

// While the host's device object is not ready, the message waits on the queue.
bool waiting(velldrop *x, symbol *s, long ac, atom *av, method again)
{
    if (!is_host_vell(O(x)) && !is_host_ruvtilde(O(x))) return false;
    if (!x->plugdevice || object_attr_getlong(x->plugdevice, gensym("ready")) != 0) return false;
    defer_low(x, again, s, ac, av);
    return true;
}

void do_clear(velldrop *x, symbol *, long, atom *)
{
    if (object *view = jpatcher_get_firstview(reinterpret_cast<object *>(x->box.patcher)))
        object_method(view, __vell_sym_select);
    x->filerefprogress = 100;
    // The last file goes too: else getvalueof would still answer it.
    x->last_path = empty();
    change_value(x, empty());
}

void do_set(velldrop *x, symbol *, long ac, atom *av)
{
    if (ac < 1 || !av) return;
    symbol *s = atom_getsym(av);
    std::string full;
    if (is_empty(s) || !existing_file(s->name, &full)) return;
    x->last_path = gensym(full.c_str());
    change_value(x, x->last_path);
}

void velldrop_bang(velldrop *x);

void retry_bang(velldrop *x, symbol *, long, atom *)
{
    velldrop_bang(x);
}

void velldrop_bang(velldrop *x)
{
    if (waiting(x, nullptr, 0, nullptr, vell_method(retry_bang))) return;
    output(x);
}

void velldrop_clear(velldrop *x);

void retry_clear(velldrop *x, symbol *, long, atom *)
{
    velldrop_clear(x);
}

void velldrop_clear(velldrop *x)
{
    if (waiting(x, nullptr, 0, nullptr, vell_method(retry_clear))) return;
    defer(x, vell_method(do_clear), nullptr, 0, nullptr);
}

void velldrop_set(velldrop *x, symbol *s, long ac, atom *av);

void retry_set(velldrop *x, symbol *s, long ac, atom *av)
{
    velldrop_set(x, s, ac, av);
}

void velldrop_set(velldrop *x, symbol *s, long ac, atom *av)
{
    if (waiting(x, s, ac, av, vell_method(retry_set))) return;
    defer(x, vell_method(do_set), s, ac, av);
}

long velldrop_dropfiles(velldrop *x, object *, pt *, long count, atom *names)
{
    for (long i = 0; i < count && names; ++i) {
        symbol *s = atom_getsym(names + i);
        std::string full;
        if (is_empty(s) || !existing_file(s->name, &full)) continue;
        symbol *path = gensym(full.c_str());
        if (host_mode(x)) {
            // In a host device the drop becomes the value; elsewhere it is only sent,
            // and the value (and what getvalueof answers) stays as it was.
            x->last_path = path;
            change_value(x, path);
        } else {
            send_file(x, path);
        }
    }
    return 1;
}

long velldrop_acceptsdrag(velldrop *x, jdrag *drag, object *)
{
    if (drag) jdrag_add(drag, O(x), __vell_sym_filefrombrowser, "Open", nullptr);
    return 1;
}

void velldrop_filefrombrowser(velldrop *x, jdrag *drag)
{
    if (!drag) return;
    const long n = jdrag_itemcount(drag);
    for (long i = 0; i < n; ++i) {
        const char *text = jdrag_getitemstring(drag, i, 0, 0);
        if (!text || !fits(text)) continue;
        const std::string item = text;
        std::string full;
        if (existing_file(item.c_str(), &full)) {
            x->last_path = gensym(full.c_str());
            change_value(x, x->last_path);
            continue;
        }
        if (item.empty()) continue;
        char name[MAX_PATH_CHARS];
        strncpy_zero(name, item.c_str(), MAX_PATH_CHARS);
        short where = 0;
        long type = 0;
        if (locatefile_extended(name, &where, &type, nullptr, 0) != 0) continue;
        char located[MAX_PATH_CHARS] = {};
        if (path_topathname(where, name, located) != 0 || !existing_file(located, &full)) continue;
        // Found by name on the search path: kept by its name, except in a host device.
        x->last_path = host_mode(x) ? gensym(full.c_str()) : gensym(name);
        change_value(x, x->last_path);
    }
}

long velldrop_getvalueof(velldrop *x, long *ac, atom **av)
{
    char alloc = 0;
    if (!ac || !av || atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return -1;
    symbol *p = current_path(x);
    bool resolved = false;
    if (!is_empty(p) && fits(p->name)) {
        short path = 0;
        char name[MAX_PATH_CHARS] = {};
        resolved = path_frompathname(p->name, &path, name) == 0;
        if (!resolved && !host_mode(x) && std::strlen(p->name) < MAX_FILENAME_CHARS) {
            char lookup[MAX_PATH_CHARS];
            strncpy_zero(lookup, p->name, MAX_FILENAME_CHARS);
            long type = 0;
            resolved = locatefile_extended(lookup, &path, &type, nullptr, 0) == 0;
        }
    }
    atom_setsym(*av, resolved ? p : (x->last_path ? x->last_path : empty()));
    return 0;
}

long velldrop_setvalueof(velldrop *x, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    symbol *s = atom_getsym(av);
    if (!s) s = empty();
    eventcontext *ctx = eventcontext_findtype(9);
    if (ctx && (ctx->variant & 0xffff) == 0x905) {
        x->path = s;
        jbox_redraw(&x->box);
        return 0;
    }
    change_value(x, s);
    return 0;
}

long velldrop_key(velldrop *x, object *, long key, long, long)
{
    if (key != VELL_KEY_BACKSPACE) return 0;
    velldrop_clear(x);
    return 1;
}

void velldrop_mousedown(velldrop *x, object *, double, double, long)
{
    jbox_redraw(&x->box);
}

void velldrop_mouseenter(velldrop *x, object *, double, double, long)
{
    jbox_redraw(&x->box);
}

void velldrop_mouseleave(velldrop *, object *, double, double, long) {}

void velldrop_notify(velldrop *x, symbol *s, symbol *msg, void *sender, void *data)
{
    param_notify_record r{};
    if (object_parameter_notify(O(x), s, msg, sender, data, &r)) {
        if (r.code == kFocus) vellutils_handle_focus_notify(O(x), &r);
        sysmem_freeptr(r.atoms);
    }
    jbox_notify(&x->box, s, msg, sender, data);
}

void draw_text(t_jgraphics *g, const char *text, t_jfont *font, const rect &r, long justification,
               const jrgba &colour)
{
    t_jtextlayout *layout = jtextlayout_create();
    if (!layout) return;
    jtextlayout_set(layout, text, font, r.x, r.y, r.width, r.height, justification, 3);
    jtextlayout_settextcolor(layout, &colour);
    jtextlayout_draw(layout, g);
    jtextlayout_destroy(layout);
}

void velldrop_paint(velldrop *x, object *view)
{
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    const double w = r.width, h = r.height;
    double t = 0;
    if (!is_empty(x->legend)) {
        if (t_jfont *font = vellutils_box_font(O(x))) {
            draw_text(g, x->legend->name, font, {0, 0, w, h}, 4 | 32, x->textcolor);
            double tw = 0;
            jfont_text_measure(font, x->legend->name, &tw, &t);
            jfont_destroy(font);
        }
    }
    char progress[32] = {};
    const char *under = nullptr;
    if (x->filerefprogress == 100 && !is_empty(x->display_name)) {
        under = x->display_name->name;
    } else if (x->filerefprogress != 100) {
        snprintf(progress, sizeof progress, "%ld%%", x->filerefprogress);
        under = progress;
    }
    if (under) {
        symbol *name = jbox_get_fontname(O(x));
        const double size = jbox_get_fontsize(O(x));
        if (t_jfont *font = jfont_create(name && name->name[0] ? name->name : "Varnbek Sans Medium", 1,
                                         jbox_get_font_weight(O(x)), (size > 0 ? size : 9.5) * 0.9)) {
            jrgba faded = x->textcolor;
            faded.alpha *= 0.7;
            draw_text(g, under, font, {0, (h + t) / 2 + 2, w, t}, 4 | 8, faded);
            jfont_destroy(font);
        }
    }
    if (x->common.hasfocus) {
        jgraphics_set_line_width(g, 1);
        jgraphics_set_source_jrgba(g, &x->bordercolor);
        jgraphics_rectangle(g, 1.5, 1.5, w - 3, h - 3);
        jgraphics_stroke(g);
    }
    rect local{0, 0, w, h};
    vellutils_common_paintborders(&x->common, g, &local, &x->bordercolor, 0);
}

void velldrop_assist(velldrop *, void *, long io, long index, char *text)
{
    if (!text) return;
    const char *s = io == 1       ? "Message In (colors...)"
                    : index == 0 ? "Pathname of the Dropped File"
                                 : "Type Code of Dropped File";
    snprintf(text, ASSIST_BUFSIZE, "%s", s);
}

void *velldrop_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    if (!d) return nullptr;
    auto *x = static_cast<velldrop *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->decodemode = dictionary_hasentry(d, gensym("varname")) && !dictionary_hasentry(d, gensym("decodemode")) ? 0 : 1;
    if (jbox_new(&x->box, 331, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.inner_object = O(x);
    x->type_outlet = outlet_new(x, nullptr);
    x->path_outlet = outlet_new(x, nullptr);
    x->path = x->display_name = x->display_path = x->last_path = empty();
    x->filerefprogress = 100;
    x->legend = gensym("Drop Something Here!");
    x->common.active = 1;
    object *patcher = nullptr;
    if (object_obex_lookup(x, __vell_sym_P, &patcher) == RUV_ERR_NONE && patcher)
        object_obex_lookup(patcher, __vell_sym_plugdevice, &x->plugdevice);
    vellutils_palette_color("focus_frame", &x->common.focusbordercolor);
    vellutils_palette_color("control_fg", &x->textcolor);
    vellutils_palette_color("control_bg", &x->circlecolor);
    vellutils_palette_color("value_arc", &x->circleoncolor);
    vellutils_palette_color("contrast_frame", &x->bordercolor);
    object_parameter_init(O(x), PARAM_TYPE_FILE);
    vellbox_enable_parameter(O(x), d);
    x->common.cached_type = PARAM_TYPE_FILE;
    x->common.cached_type_valid = 1;
    attr_dictionary_process(x, d);
    jbox_ready(&x->box);
    return x;
}

void velldrop_free(velldrop *x)
{
    jbox_free(&x->box);
    object_parameter_free(O(x));
}

}  // namespace

void velldrop_initclass(void)
{
    if (g_class) return;
    ruvclass *c = class_new("vell.drop", vell_method(velldrop_new), vell_method(velldrop_free), sizeof(velldrop),
                            nullptr, atomtype_gimme, 0);
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x40000);
    class_addmethod(c, vell_method(velldrop_bang), "bang", 0);
    class_addmethod(c, vell_method(velldrop_clear), "clear", 0);
    class_addmethod(c, vell_method(velldrop_set), "set", atomtype_gimme, 0);
    class_addmethod(c, vell_method(velldrop_dropfiles), "dropfiles", atomtype_cant, 0);
    class_addmethod(c, vell_method(method_true), "candropfiles", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldrop_acceptsdrag), "acceptsdrag_unlocked", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldrop_acceptsdrag), "acceptsdrag_locked", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldrop_filefrombrowser), "filefrombrowser", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldrop_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldrop_setvalueof), "setvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldrop_key), "key", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldrop_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldrop_mouseenter), "mouseenter", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldrop_mouseleave), "mouseleave", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldrop_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldrop_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, vell_method(velldrop_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellutils_generic_focusgained), "focusgained", atomtype_cant, 0);
    class_addmethod(c, vell_method(vellutils_generic_focuslost), "focuslost", atomtype_cant, 0);
    class_addattr(c, attr_offset_new("legend", gensym("symbol"), 0, nullptr, nullptr, offsetof(velldrop, legend)));
    vellbox_attrattr(c, "legend", "label", "symbol", "\"Legend Text\"");
    vellbox_attrattr(c, "legend", "category", "symbol", "Appearance");
    vellbox_attrattr(c, "legend", "save", "long", "1");
    vellbox_attrattr(c, "legend", "paint", "long", "1");
    vellbox_attrattr(c, "legend", "default", "symbol", "\"Drop Something Here!\"");
    vellbox_attrattr(c, "patching_rect", "default", "float64", "0. 0. 140 60.");
    vellbox_attrattr(c, "patching_size", "min", "float64", "40. 20.");
    vellbox_attrattr(c, "fontname", "default", "symbol", "\"Varnbek Sans Medium\"");
    vellbox_attrattr(c, "fontsize", "default", "float64", "9.5");
    vellbox_attrattr(c, "fontface", "default", "long", "0");
    const struct {
        const char *name;
        long offset;
        const char *entry;
        const char *label;
    } colours[] = {
        {"textcolor", offsetof(velldrop, textcolor), "control_fg", "Text Color"},
        {"circlecolor", offsetof(velldrop, circlecolor), "control_bg", "Circle Color (Off)"},
        {"circleoncolor", offsetof(velldrop, circleoncolor), "value_arc", "Circle Color (On)"},
        {"bordercolor", offsetof(velldrop, bordercolor), "contrast_frame", "Border Color"},
        {"focusbordercolor", offsetof(velldrop, common) + offsetof(vellutils_common, focusbordercolor),
         "focus_frame", "Border Color (Focus)"},
    };
    for (const auto &k : colours) vellutils_class_addcolor(c, k.name, k.offset, k.entry, k.label);
    vellbox_attrattr(c, "circlecolor", "invisible", "long", "1");
    vellbox_attrattr(c, "circleoncolor", "invisible", "long", "1");
    vellbox_class_addnumber(c, "decodemode", "char", offsetof(velldrop, decodemode), "Attempt File Decode",
                            "Behavior", nullptr);
    vellbox_attrattr(c, "decodemode", "style", "symbol", "onoff");
    vellbox_attrattr(c, "decodemode", "save", "long", "1");
    class_addattr(c, attr_offset_new("filerefprogress", gensym("long"), 0, nullptr, nullptr,
                                     offsetof(velldrop, filerefprogress)));
    vellbox_attrattr(c, "filerefprogress", "invisible", "long", "1");
    vellbox_attrattr(c, "filerefprogress", "paint", "long", "1");
    if (object *a = attr_offset_new("hasfocus", gensym("char"), 512, nullptr, nullptr,
                                    offsetof(velldrop, common) + offsetof(vellutils_common, hasfocus)))
        class_addattr(c, a);
    vellbox_attrattr(c, "hasfocus", "invisible", "long", "1");
    vellbox_attrattr(c, "hasfocus", "paint", "long", "1");
    class_parameter_init(c);
    vellbox_attrattr(c, "parameter_enable", "invisible", "long", "1");
    class_register(gensym("box"), c);
    g_class = c;
}

static_assert(offsetof(velldrop, common) == sizeof(jbox), "the common record follows the box base record");
