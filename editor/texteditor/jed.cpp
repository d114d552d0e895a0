// The text editor window's class: creation and freeing, the attributes, showing and
// hiding, the text in and out, the syntax, window rectangles and remembered window
// places, fonts and colours. Saving and opening files are in jed_files.cpp, the
// commands, lines and annotations in jed_commands.cpp.
#include <juce_gui_extra/juce_gui_extra.h>

#include <cstddef>
#include <cstring>

#include "editor/components/fontpanel.h"
#include "editor/texteditor/codebox.h"
#include "editor/texteditor/jed_internal.h"
#include "editor/texteditor/jedframe.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "kernel/objects/class_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/charset.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jfont.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace jed_impl {

symbol *S(const char *name)
{
    return gensym(name);
}

// Null and an object that is no longer good both count as absent, so callers need one test before
// sending a message.
bool alive(object *o)
{
    return o && !object_isnogood(o);
}

// The owner may take over much of the editor's behaviour by having a method of the given name.
// Callers test with this and fall back to their own default when it is false.
bool owner_has(t_jed *x, const char *selector)
{
    return alive(x->owner) && zgetfn(x->owner, S(selector));
}

}  // namespace jed_impl

using namespace jed_impl;

namespace {

// Stays null until make_class has registered the class; jed_new gives up while it is null.
ruvclass *s_class = nullptr;
dictionary *s_locations = nullptr;  // title or file name -> window rectangle
// The default font follows the last one applied in any editor (see apply_font), so a new window
// opens with the font used most recently.
symbol *s_default_fontname = nullptr;
double s_default_fontsize = 12;
// Compared with strcmp, so the case of the extension matters: ".cpp" matches and ".CPP" does not.
const char *const kSyntaxTable[][2] = {
    {".cp", ".cpp"}, {".cpp", ".cpp"}, {".js", ".js"}, {".lua", ".lua"}, {".yazexpr", ".yazexpr"}};

// Nothing checks the signature once it is cast away, so a function passed here must take exactly
// the arguments its message or callback is sent with.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

bool nonempty(symbol *s)
{
    return s && s->name && *s->name;
}

// Looked up on first use, then kept; a preference or an applied font may have filled it in before.
symbol *default_fontname()
{
    if (!s_default_fontname) s_default_fontname = S(jfont_get_default_fixedwidth_name());
    return s_default_fontname;
}

// ---- syntax -------------------------------------------------------------------------

symbol *compute_syntax(t_jed *x)
{
    // The owner's answer wins. If it has no "getsyntax", or leaves the answer null, the text after
    // the last dot of the file name decides: "a.b.js" is looked up as ".js". An unlisted extension
    // or a name without a dot gives the empty symbol.
    if (alive(x->owner)) {
        symbol *answer = nullptr;
        if (zgetfn(x->owner, S("getsyntax"))) object_method(x->owner, S("getsyntax"), &answer, x);
        if (answer) return answer;
    }
    if (nonempty(x->filename)) {
        const char *dot = std::strrchr(x->filename->name, '.');
        if (dot)
            for (const auto &row : kSyntaxTable)
                if (!std::strcmp(dot, row[0])) return S(row[1]);
    }
    return S("");
}

// ---- rectangles -----------------------------------------------------------------------

void getrect(t_jed *x, double r[4])
{
    // Three sources in order: the owner, the window, the stored rectangle. A method that returns 0
    // counts as no answer and the next source is tried.
    if (alive(x->owner) && object_classname(x->owner) != S("tzl.gl.slab") && zgetfn(x->owner, S("getrect")) &&
        object_method(x->owner, S("getrect"), x, r))
        return;
    if (alive(x->window) && object_method(x->window, S("getrect"), r)) return;
    std::memcpy(r, x->rect, sizeof x->rect);
}

// Mirrors the order in getrect. The stored rectangle is written when the owner accepts the new one
// or when there is no window; with a live window the window holds the value and getrect reads it
// back from there.
void setrect(t_jed *x, const double r[4])
{
    double v[4];
    std::memcpy(v, r, sizeof v);
    if (owner_has(x, "setrect") && object_method(x->owner, S("setrect"), x, v)) {
        std::memcpy(x->rect, v, sizeof v);
        return;
    }
    if (alive(x->window)) {
        object_method(x->window, S("setrect"), v);
        return;
    }
    std::memcpy(x->rect, v, sizeof v);
}

// Differs from getrect only when the owner has a "getwindowrect" that returns nonzero.
void getwindowrect(t_jed *x, double r[4])
{
    if (owner_has(x, "getwindowrect") && object_method(x->owner, S("getwindowrect"), x, r)) return;
    getrect(x, r);
}

void setwindowrect(t_jed *x, const double r[4])
{
    double v[4];
    std::memcpy(v, r, sizeof v);
    if (owner_has(x, "setwindowrect") && object_method(x->owner, S("setwindowrect"), x, v)) return;
    if (alive(x->window)) object_method(x->window, S("setrect"), v);
}

// Looks the place up by title, or by file name while the title is empty. With no entry, or fewer
// than four numbers in it, the window stays where it is.
void restore_location(t_jed *x)
{
    symbol *key = nonempty(x->title) ? x->title : x->filename;
    if (!nonempty(key) || !s_locations) return;
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(s_locations, key, &ac, &av) != RUV_ERR_NONE || ac < 4 || !av) return;
    const double r[4] = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2),
                         atom_getfloat(av + 3)};
    setwindowrect(x, r);
}

// ---- attributes -------------------------------------------------------------------------

ruv_err out_atoms(long *ac, atom **av, long n)
{
    // A null count or array pointer is reported with the same error as a failed allocation, so the
    // getters need only one check before they write through *av.
    char alloc = 0;
    if (!ac || !av || atom_alloc_array(n, ac, av, &alloc) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    *ac = n;
    return RUV_ERR_NONE;
}

// Showing goes through showwindow even when the flag is already set, which puts the window back at
// its remembered place and gives the editor the focus. Hiding does nothing unless the flag is set.
ruv_err set_visible(t_jed *x, object *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    if (atom_getlong(av)) {
        showwindow(x);
    } else if (x->visible) {
        if (alive(x->window)) object_method(x->window, S("invis"));
        x->visible = 0;
    }
    return RUV_ERR_NONE;
}

// Shares its field with "visible" but only records the state; it neither shows nor hides the
// window.
ruv_err set_listwindow(t_jed *x, object *, long ac, atom *av)
{
    if (ac < 1 || !av) return RUV_ERR_GENERIC;
    x->visible = atom_getlong(av) ? 1 : 0;
    return RUV_ERR_NONE;
}

// Serves both "title" and "filename", told apart by the attribute's name. Either one can change
// the key under which the window's place is remembered, so the place is looked up again once a
// window exists.
ruv_err set_named(t_jed *x, object *attr, long ac, atom *av)
{
    if (ac < 1 || !av || atom_gettype(av) != atomtype_sym) return RUV_ERR_GENERIC;
    if (attr_getname(attr) == S("title"))
        x->title = atom_getsym(av);
    else
        x->filename = atom_getsym(av);
    if (alive(x->window)) restore_location(x);
    return RUV_ERR_NONE;
}

// Worked out afresh at each query, so it can differ from x->syntax, which records what
// updatesyntax last applied.
ruv_err get_syntax(t_jed *x, object *, long *ac, atom **av)
{
    if (out_atoms(ac, av, 1) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    atom_setsym(*av, compute_syntax(x));
    return RUV_ERR_NONE;
}

ruv_err get_filepath(t_jed *x, object *, long *ac, atom **av)
{
    if (out_atoms(ac, av, 1) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    symbol *result = nonempty(x->filename) ? x->filename : S("");
    // Only a negative path id is turned into a full path. With the initial 0, or when the
    // conversion fails, the bare file name is the answer.
    if (x->path < 0 && nonempty(x->filename)) {
        char full[MAX_PATH_CHARS] = "";
        if (path_topathname(x->path, x->filename->name, full) == 0) result = S(full);
    }
    atom_setsym(*av, result);
    return RUV_ERR_NONE;
}

// Integers and floats are both accepted and values past the fourth are ignored. On false, r may be
// partly filled, so callers must not use it: for 1, 2, foo, 4 the first two are already written.
bool four_numbers(long ac, atom *av, double r[4])
{
    if (ac < 4 || !av) return false;
    for (int i = 0; i < 4; ++i) {
        if (atom_gettype(av + i) != atomtype_long && atom_gettype(av + i) != atomtype_float) return false;
        r[i] = atom_getfloat(av + i);
    }
    return true;
}

ruv_err get_rect_attr(t_jed *x, object *attr, long *ac, atom **av)
{
    double r[4];
    if (attr_getname(attr) == S("windowrect"))
        getwindowrect(x, r);
    else
        getrect(x, r);
    // The rectangle is complete before the output is allocated, so a failure here leaves no
    // half-filled result.
    if (out_atoms(ac, av, 4) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    for (int i = 0; i < 4; ++i) atom_setfloat(*av + i, r[i]);
    return RUV_ERR_NONE;
}

ruv_err set_rect_attr(t_jed *x, object *attr, long ac, atom *av)
{
    double r[4];
    if (!four_numbers(ac, av, r)) return RUV_ERR_GENERIC;
    if (attr_getname(attr) == S("windowrect"))
        setwindowrect(x, r);
    else
        setrect(x, r);
    return RUV_ERR_NONE;
}

void refresh_colours(t_jed *x, symbol *, long, atom *)
{
    if (x->editor) x->editor->getEditor().updateColors();
}

// Always queued, even on the main thread: the colour link sets this while a theme
// is being switched.
ruv_err set_dummycolor(t_jed *x, object *, long, atom *)
{
    // The four colour values are not read: being set is merely the signal to refresh. jed_new
    // links "jed_background" to this attribute, which is how a theme change arrives here.
    defer_low(x, M(refresh_colours), nullptr, 0, nullptr);
    return RUV_ERR_NONE;
}

void add_attributes(ruvclass *c)
{
    symbol *chr = S("char"), *sym = S("symbol"), *obj = S("object"), *f64 = S("float64");
    const long readonly = ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET;
#define OFF(f) static_cast<long>(offsetof(t_jed, f))
    class_addattr(c, attr_offset_new("dirty", chr, 0, nullptr, nullptr, OFF(dirty)));
    class_addattr(c, attr_offset_new("visible", chr, 0, nullptr, M(set_visible), OFF(visible)));
    class_addattr(c, attr_offset_new("filename", sym, 0, nullptr, M(set_named), OFF(filename)));
    class_addattr(c, attr_offset_new("syntax", sym, 0, M(get_syntax), nullptr, OFF(syntax)));
    class_addattr(c, attr_offset_new("title", sym, 0, nullptr, M(set_named), OFF(title)));
    // Deliberately the same offset as "visible", with a setter that only stores the flag.
    class_addattr(c, attr_offset_new("listwindow", chr, 0, nullptr, M(set_listwindow), OFF(visible)));
    class_addattr(c, attr_offset_new("wind", obj, readonly, nullptr, nullptr, OFF(window)));
    class_addattr(c, attr_offset_new("scratch", chr, 0, nullptr, nullptr, OFF(scratch)));
    class_addattr(c, attribute_new("filepath", sym, readonly, M(get_filepath), nullptr));
    class_addattr(c,
                  attr_offset_array_new("rect", f64, 4, 0, M(get_rect_attr), M(set_rect_attr), 0, OFF(rect)));
    // Names the offset of rect as well, but both accessors are custom: reading reaches that field
    // only through the fallback in getrect, and setting never writes it.
    class_addattr(
        c, attr_offset_array_new("windowrect", f64, 4, 0, M(get_rect_attr), M(set_rect_attr), 0, OFF(rect)));
    class_addattr(
        c, attr_offset_array_new("dummycolor", f64, 4, 0, nullptr, M(set_dummycolor), 0, OFF(dummycolor)));
    class_attr_addattr_parse(c, "dummycolor", "paint", S("long"), 0, "1");
#undef OFF
}

// ---- preferences --------------------------------------------------------------------------

ruv_err fontname_set(object *, object *, long ac, atom *av)
{
    symbol *s = ac > 0 && av && atom_gettype(av) == atomtype_sym ? atom_getsym(av) : nullptr;
    if (!nonempty(s)) return RUV_ERR_GENERIC;
    // Becomes the default for editors created later; those already open keep their font. The name
    // stored may differ from the one chosen, since it first passes through the fixed-width check.
    s_default_fontname = fontpanel_enforce_fixedwidth(s);
    return RUV_ERR_NONE;
}

ruv_err fontsize_set(object *, object *, long ac, atom *av)
{
    const double size = ac > 0 && av ? atom_getfloat(av) : 0;
    // Written as !(size > 0) so that a NaN is refused too; accepted sizes are above 0 and up to
    // 1000.
    if (!(size > 0) || size > 1000) return RUV_ERR_GENERIC;
    s_default_fontsize = size;
    return RUV_ERR_NONE;
}

void define_preferences()
{
    const char *category = str_tr("Font");
    preferences_define("jed_fontname", "symbol", str_tr("Text Editor Font"), "font", category, 0, nullptr,
                       M(fontname_set), 0);
    preferences_define("jed_fontsize", "float64", str_tr("Text Editor Font Size"), nullptr, category, 0,
                       nullptr, M(fontsize_set), 0);
    atom a;
    // The same 12 that s_default_fontsize starts with; change the two together.
    atom_setfloat(&a, 12);
    preferences_setdefault(S("jed_fontsize"), 1, &a);
}

// ---- messages ----------------------------------------------------------------------------

long jed_filename_method(t_jed *x, const char *name, long path)
{
    if (!x) return -1;
    setfilename(x, name, (short)path);
    return 0;
}

// Without an owner's list the answer is a single type in a newly allocated sysmem block. Nothing
// here keeps a pointer to it, so releasing it falls to the caller. A failed allocation gives a
// count of 0 and a null list.
void jed_gettypelist(t_jed *x, long *count, long **types)
{
    if (owner_has(x, "gettypelist")) {
        object_method(x->owner, S("gettypelist"), x, count, types);
        return;
    }
    if (!count || !types) return;
    *types = static_cast<long *>(sysmem_newptr(sizeof(long)));
    if (!*types) {
        *count = 0;
        return;
    }
    **types = (long)RUV_FOURCC('T', 'E', 'X', 'T');
    *count = 1;
}

void jed_getdefext(t_jed *x, char *ext)
{
    if (owner_has(x, "getdefext")) {
        object_method(x->owner, S("getdefext"), x, ext);
        return;
    }
    // The caller's buffer needs room for at least five bytes, the terminator included.
    if (ext) std::strcpy(ext, ".txt");
}

void jed_getdeftype(t_jed *x, long *type)
{
    if (owner_has(x, "getdeftype")) {
        object_method(x->owner, S("getdeftype"), x, type);
        return;
    }
    if (type) *type = (long)RUV_FOURCC('T', 'E', 'X', 'T');
}

void jed_getwind(t_jed *x, object **out)
{
    if (out) *out = x->window;
}

void jed_getcomponent(t_jed *x, juce::Component **out)
{
    if (out) *out = x->frame;
}

void jed_vis(t_jed *x)
{
    showwindow(x);
}

// The flag is cleared even when the window is already gone, so a later call has nothing to do.
void jed_invis(t_jed *x)
{
    if (!x->visible) return;
    if (alive(x->window)) object_method(x->window, S("invis"));
    x->visible = 0;
}

void jed_normalize(t_jed *x)
{
    if (x->editor) x->editor->normalize();
}

long jed_settext_method(t_jed *x, const char *text, symbol *charset)
{
    return settext(x, text, charset);
}

// Hands out the text as UTF-8 in a new sysmem block that the caller has to free. The block is
// cleared and one byte longer than the text, which supplies the terminator; an empty document
// gives a one-byte block.
long jed_gettext(t_jed *x, char **out)
{
    if (!out || !x->editor) return -1;
    const std::string text = text_of(x);
    *out = static_cast<char *>(sysmem_newptrclear((long)text.size() + 1));
    if (!*out) return -1;
    std::memcpy(*out, text.data(), text.size());
    return 0;
}

void jed_getpath(t_jed *x, short *out)
{
    if (out) *out = x->path;
}

// A null charset means UTF-8 here, where settext would guess. Any other charset is converted
// first, and a failed conversion inserts nothing.
long jed_inserttext(t_jed *x, const char *text, symbol *charset)
{
    if (!text || !x->editor) return -1;
    char *converted = nullptr;
    const char *utf8 = text;
    if (charset && charset != S("utf-8")) {
        long length = 0;
        if (charset_convert(charset, text, (long)std::strlen(text), S("utf-8"), &converted, &length) != 0 ||
            !converted)
            return -1;
        utf8 = converted;
    }
    x->editor->getEditor().insertTextAtCaret(juce::String::fromUTF8(utf8));
    // Can go now, because the juce::String made above holds its own copy.
    if (converted) sysmem_freeptr(converted);
    return 0;
}

// 4 cancel, 3 close without asking, 2 mark clean and close, else ask.
void jed_okclose(t_jed *x, char *prompt, short *result)
{
    if (!result) return;
    *result = x->scratch ? 3 : 0;
    // The result is preset, 3 for scratch text and 0 otherwise, so an owner that leaves it alone
    // gets the default and one that writes to it overrides even scratch.
    if (owner_has(x, "okclose")) {
        if (object_class(x->owner)->flags & 0x800000) g_ruv_advise_nosave = 0;
        object_method(x->owner, S("okclose"), prompt, result);
    }
}

// The place is saved first because it is read from the window, which jed_free destroys. x must not
// be used after this.
void jed_close(t_jed *x)
{
    remember_location(x, x->title);
    object_free(x);
}

// Asks the window to close, unlike "close", which frees the editor outright.
void jed_wclose(t_jed *x)
{
    if (alive(x->window)) object_method(x->window, S("close"));
}

void jed_fontinfochanged(t_jed *x)
{
    symbol *name = nullptr;
    double size = 0;
    long face = 0;
    // An empty name or a size of 0 leaves the current value in place. The face keeps its two low
    // bits, 1 for bold and 2 for italic, so 5 becomes 1. apply_font then passes the result to the
    // editor, the defaults and the preferences.
    fontpanel_clientwindow_getfontinfo(&x->ob, &name, &size, &face);
    if (nonempty(name)) x->fontname = name;
    if (size > 0) x->fontsize = size;
    x->fontface = (char)(face & 3);
    apply_font(x);
}

void jed_errorstatuschanged(t_jed *x)
{
    if (x->frame && x->frame->getStatusLine()) x->frame->getStatusLine()->repaint();
}

// Without an owner's method *text is left untouched, so the caller should set it beforehand.
void jed_geterrorstatus(t_jed *x, char **text)
{
    if (owner_has(x, "geterrorstatus")) object_method(x->owner, S("geterrorstatus"), text);
}

void jed_openwindow(t_jed *x)
{
    openwindow(x);
}

long jed_saveto_method(t_jed *x, const char *name, long path)
{
    return saveto(x, name, (short)path);
}

// ---- the class ---------------------------------------------------------------------------

void jed_free(t_jed *x)
{
    if (x->visible && alive(x->window)) object_method(x->window, S("invis"));
    x->visible = 0;
    // The owner gets the final text while the editor still exists to supply it. The size sent with
    // "edclose" leaves out the terminator, and the handle is freed as soon as the call returns, so
    // an owner that wants the text must copy it.
    if (alive(x->owner) && x->editor) {
        const std::string text = text_of(x);
        ruv_handle h = sysmem_newhandleclear((long)text.size() + 1);
        if (!h) {
            object_error(nullptr, "jed_free: error allocating memory");
        } else {
            std::memcpy(*h, text.data(), text.size());
            object_method(x->owner, S("edclose"), h, reinterpret_cast<void *>((intptr_t)text.size()), x);
            sysmem_freehandle(h);
        }
    }
    // The editor came from the frame and is not deleted separately. Its pointer is cleared first,
    // so a message arriving while the frame is torn down finds a null editor, which the text
    // methods check for.
    x->editor = nullptr;
    delete x->frame;
    x->frame = nullptr;
    if (x->window) object_free(x->window);
    x->window = nullptr;
    object_unregister(x);
    if (x->errors) object_free(x->errors);
    x->errors = nullptr;
}

void make_class()
{
    ruvclass *c = class_new("jed", M(jed_new), M(jed_free), (long)sizeof(t_jed), nullptr, atomtype_cant, 0);
    if (!c) return;
    struct Row {
        const char *name;
        method fn;
    } const rows[] = {
        {"filename", M(jed_filename_method)},
        {"gettypelist", M(jed_gettypelist)},
        {"getdefext", M(jed_getdefext)},
        {"getdeftype", M(jed_getdeftype)},
        {"getwind", M(jed_getwind)},
        {"getcomponent", M(jed_getcomponent)},
        {"vis", M(jed_vis)},
        {"invis", M(jed_invis)},
        {"normalize", M(jed_normalize)},
        {"settext", M(jed_settext_method)},
        {"gettext", M(jed_gettext)},
        {"getpath", M(jed_getpath)},
        {"inserttext", M(jed_inserttext)},
        {"okclose", M(jed_okclose)},
        {"close", M(jed_close)},
        {"wclose", M(jed_wclose)},
        {"saveto", M(jed_saveto_method)},
        {"fontinfochanged", M(jed_fontinfochanged)},
        {"errorstatuschanged", M(jed_errorstatuschanged)},
        {"geterrorstatus", M(jed_geterrorstatus)},
        {"openwindow", M(jed_openwindow)},
    };
    // Registered as "cant" methods: they are called from C code with typed arguments and get no
    // argument checking.
    for (const Row &r : rows) class_addmethod(c, r.fn, r.name, atomtype_cant, 0);
    add_commands(c);
    add_attributes(c);
    fontpanel_clientwindow_initclass(c);
    class_register(S("nobox"), c);
    // Set last, so a class that could not be created leaves it null and jed_new returns null.
    s_class = c;
}

}  // namespace

// ---- shared with the other files ------------------------------------------------------------

namespace jed_impl {

// No editor and an empty document both give an empty string; a caller that must tell them apart
// checks x->editor first, as jed_free does.
std::string text_of(t_jed *x)
{
    if (!x->editor) return {};
    return x->editor->getDocument().getAllContent().toStdString();
}

long settext(t_jed *x, const char *text, symbol *charset)
{
    if (!text || !x->editor) return -1;
    const long length = (long)std::strlen(text);
    // With no charset given, text that is valid UTF-8, plain ASCII included, is taken as it is and
    // everything else is read as Mac Roman: a lone byte 0x8E is not valid UTF-8, so it becomes an
    // e with an acute accent.
    if (!charset) charset = charset_isvalidutf8(text, length, nullptr) ? S("utf-8") : S("macroman");
    char *converted = nullptr;
    const char *utf8 = text;
    if (charset != S("utf-8")) {
        long outlength = 0;
        const ruv_err err = charset_convert(charset, text, length, S("utf-8"), &converted, &outlength);
        if (err != 0 || !converted) return err != 0 ? err : -1;
        utf8 = converted;
    }
    // Also catches text the caller declared as UTF-8 that is not. The editor's present text stays
    // as it was.
    if (!charset_isvalidutf8(utf8, -1, nullptr)) {
        object_error(alive(x->owner) ? x->owner : nullptr,
                     "invalid text data, could not display in editor window");
        if (converted) sysmem_freeptr(converted);
        return -1;
    }
    x->editor->setText(juce::String::fromUTF8(utf8), false, true);
    if (converted) sysmem_freeptr(converted);
    return 0;
}

void updatesyntax(t_jed *x)
{
    symbol *syntax = compute_syntax(x);
    // Symbols are unique per name, so comparing pointers is enough. An unchanged syntax stops here
    // and spares the rebuild.
    if (syntax == x->syntax) return;
    x->syntax = syntax;
    if (!x->frame || !x->editor) return;
    // The text has to be read before makeEditorComponents replaces the editor. Afterwards
    // x->editor is fetched again, since the old pointer is stale, and the font, the text and then
    // the annotations are put back on the new one.
    const juce::String text = x->editor->getDocument().getAllContent();
    x->frame->makeEditorComponents();
    x->frame->resized();
    x->editor = x->frame->getTextEditor();
    apply_font(x);
    x->editor->setText(text, false, true);
    const long n = linklist_getsize(x->errors);
    for (long i = 0; i < n; ++i)
        annotation_component_add_annotation_to_editor(
            &x->editor->getContainer(), static_cast<dictionary *>(linklist_getindex(x->errors, i)));
}

void setfilename(t_jed *x, const char *name, short path)
{
    // The file name is set first because the title is copied from it. Both go through their
    // attribute setters, so with a window open its place is looked up each time, the second time
    // under the new title.
    object_attr_setsym(x, S("filename"), S(name ? name : ""));
    x->path = path;
    object_attr_setsym(x, S("title"), x->filename);
}

void remember_location(t_jed *x, symbol *key)
{
    if (!nonempty(key) || !s_locations) return;
    // A full screen rectangle is not stored, so the last ordinary place survives.
    if (alive(x->window) && object_attr_getlong(x->window, S("fullscreen"))) return;
    double r[4];
    getwindowrect(x, r);
    atom av[4];
    for (int i = 0; i < 4; ++i) atom_setfloat(av + i, r[i]);
    // Removing the old entry first leaves one set of four numbers per key, the form
    // restore_location expects.
    dictionary_deleteentry(s_locations, key);
    dictionary_appendatoms(s_locations, key, 4, av);
}

void showwindow(t_jed *x)
{
    if (!alive(x->window)) return;
    // Done before "vis", so the window appears at its remembered place instead of jumping there.
    if (nonempty(x->title)) restore_location(x);
    object_method(x->window, S("vis"));
    x->visible = 1;
    // JUCE gives keyboard focus only to a component that is on screen, hence the test.
    if (x->editor && x->editor->getEditor().isShowing()) x->editor->getEditor().grabKeyboardFocus();
}

// Fills in a missing name or size from the defaults, applies the font, then makes it the new
// default. The font scale affects only the editor: size 12 at a scale of 1.5 is drawn at 18 while
// 12 is what gets stored.
void apply_font(t_jed *x)
{
    if (!nonempty(x->fontname)) x->fontname = default_fontname();
    if (!(x->fontsize > 0)) x->fontsize = s_default_fontsize;
    const bool bold = x->fontface == 1 || x->fontface == 3;
    const bool italic = x->fontface == 2 || x->fontface == 3;
    if (x->editor)
        x->editor->getEditor().setFont(
            jfont_make_juce_font(x->fontname->name, italic, bold, x->fontsize * jgraphics_getfontscale()));
    s_default_fontname = x->fontname;
    s_default_fontsize = x->fontsize;
    // The preferences follow, without calling back into a font change.
    if (preferences_getsym(S("jed_fontname")) != x->fontname)
        preferences_setsym(S("jed_fontname"), x->fontname);
    if (preferences_getfloat(S("jed_fontsize")) != x->fontsize)
        preferences_setfloat(S("jed_fontsize"), x->fontsize);
}

}  // namespace jed_impl

// ---- the C interface ----------------------------------------------------------------------------

namespace jed_impl {

symbol *default_font()
{
    return default_fontname();
}

}  // namespace jed_impl

// Reached both through the deferred registration and from jed_new; once s_class is set, further
// calls do nothing.
void jed_makeclass(void)
{
    DeferredMaker making(jed_makeclass);
    if (making.first() && !s_class) make_class();
}

void jed_initclass(void)
{
    static bool done = false;
    if (done) return;
    // Set before the work, so a nested call returns at once. Only the makers are registered here;
    // each class is built when it is first needed.
    done = true;
    if (!s_class) class_register_deferred(S("nobox"), S("jed"), jed_makeclass);
    define_preferences();
    // The code box is made when a patch first names it.
    class_register_deferred(S("box"), S("codebox"), codebox_initclass);
}

// Bit 0 of flags keeps the window hidden; otherwise it is shown at the end. Returns null if the
// class or the object could not be made.
t_jed *jed_new(object *owner, long flags)
{
    jed_initclass();
    jed_makeclass();
    if (!s_class) return nullptr;
    if (!s_locations) s_locations = dictionary_new();
    auto *x = static_cast<t_jed *>(object_alloc(s_class));
    if (!x) return nullptr;
    object_register(S("nobox"), symbol_unique(), x);
    object_attr_setchar(x, S("fontpanel_isfixedwidth"), 1);
    x->owner = alive(owner) ? owner : nullptr;
    x->window = nullptr;
    x->frame = nullptr;
    x->editor = nullptr;
    x->filename = S("");
    x->title = S("");
    // Reads the owner and the file name, so both must be set by now. With the name still empty,
    // only the owner can supply a syntax.
    x->syntax = compute_syntax(x);
    x->path = 0;
    x->dirty = x->visible = x->scratch = 0;
    x->rect[0] = x->rect[1] = 0;
    x->rect[2] = 640;
    x->rect[3] = 480;
    x->errors = linklist_new();
    x->fontname = default_fontname();
    x->fontsize = s_default_fontsize;
    x->fontface = 0;
    // Built after the fields it may ask for are filled in. x owns the frame and jed_free deletes
    // it; the editor pointer is only borrowed from it.
    x->frame = new JedFrameComponent(&x->ob);
    x->editor = x->frame->getTextEditor();
    fontpanel_clientwindow_setfontinfo(&x->ob, x->fontname, 0, x->fontsize);
    atom self;
    atom_setobj(&self, x);
    // Comes after the frame, so a "getcomponent" sent back to x already has one to return.
    x->window = static_cast<object *>(object_new_typed(S("nobox"), S("jwind"), 1, &self));
    jcolor_linkcolor(&x->ob, S("jed_background"), S("dummycolor"));
    apply_font(x);
    if (!(flags & 1)) showwindow(x);
    return x;
}

namespace {

// New From Clipboard opens plain text in a new text window.
[[maybe_unused]] const bool g_textwindow_installed = (
    patcher_hooks().textwindow_new = [] { return reinterpret_cast<object *>(jed_new(nullptr, 0)); }, true);

}  // namespace
