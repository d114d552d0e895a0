// Text of boxes with a text field: refreshing the field from the box's text, its
// justification, font changes that keep a box's shape (its line count and the share
// of its width the text takes), the font-size rule of old documents, fitting a box
// to its text or to its class's default size, and re-flowing text to a line count.
#include "ruv/jbox_text.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/boxes/records_firstuse.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/newobj_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/fontinfo.h"
#include "ruv/hashtab.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/sched.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"
#include "ruv/textfield.h"

namespace {

constexpr double kDefaultFitWidth = 600;
constexpr double kRelineStep = 2;
constexpr double kRelineWidthLimit = 1200;
constexpr double kSingleLineWidening = 1.2;
constexpr double kLegacyFontSizeFactor = 1.333333333333;
constexpr double kMinimumFontSize = 4;

symbol *S(const char *s)
{
    return gensym(s);
}

// What a font change keeps of a box's text shape, held in the box's extension
// store between measuring and restoring.
struct Measurements {
    object ob;
    long lines;
    double ratio;
    long plines;
    double pratio;
    char haspresentation;
};

ruvclass *s_measurements_class = nullptr;

}  // namespace

void boxtextmeasurements_makeclass(void)
{
    DeferredMaker making(boxtextmeasurements_makeclass);
    if (!making.first() || s_measurements_class) return;
    ruvclass *c = class_new("boxtextmeasurements", nullptr, nullptr, sizeof(Measurements), nullptr, 0);
    if (!c) return;
    class_register(S("nobox"), c);
    s_measurements_class = c;
}

atombuf *jbox_atombuf(jbox *b)
{
    return b && !jnewobj_valid(b) ? static_cast<atombuf *>(b->text) : nullptr;
}

namespace {

Measurements *measurements_new()
{
    if (!s_measurements_class) boxtextmeasurements_makeclass();
    if (!s_measurements_class) return nullptr;
    return static_cast<Measurements *>(object_alloc(s_measurements_class));
}

struct Layout {
    double width = 0, height = 0, minwidth = 0;
    long lines = 0;
};

Layout lay_out_in(object *field, double width, double height, long flag = 0, double *minheight = nullptr)
{
    Layout l;
    l.width = width;
    l.height = height;
    double least = 0;
    object_method(field, S("getlayoutinfo"), reinterpret_cast<void *>(flag), &l.width, &l.height, &l.lines,
                  &l.minwidth, minheight ? minheight : &least);
    return l;
}

Layout lay_out(jbox *b, double width, double height)
{
    return lay_out_in(jbox_textfield(b), width, height);
}

rect rect_of(jbox *b, symbol *which)
{
    rect r{};
    jbox_get_rect_for_sym(reinterpret_cast<object *>(b), which, &r);
    return r;
}

// The justification codes of the text field for left, center and right.
constexpr char kFieldJustification[3] = {1, 4, 2};

void tell_patcher(jbox *b, symbol *what)
{
    if (b->patcher && jpatcher_valid(b->patcher))
        jpatcher_boxnotify(b->patcher, reinterpret_cast<object *>(b), what);
}

bool field_editing(jbox *b)
{
    return jbox_textfield(b) && object_attr_getlong(jbox_textfield(b), S("isediting"));
}

// The text of the box's buffer, in the object-box form when the box shows an object
// box's text.
std::string buffer_text(jbox *b)
{
    atombuf *ab = jbox_atombuf(b);
    const long n = atombuf_count(ab);
    if (n <= 0) return "";
    std::vector<atom> words(static_cast<size_t>(n));
    atombuf_save(ab, words.data(), n);
    char *text = nullptr;
    long size = 0;
    if (atom_gettext(n, words.data(), &size, &text, b->objectboxtext ? 3 : 0) != RUV_ERR_NONE || !text)
        return "";
    std::string out = text;
    sysmem_freeptr(text);
    return out;
}

}  // namespace

void jbox_updatetextfield_lock(jbox *b, long locking, systhread_mutex mutex)
{
    if (!b || !jbox_atombuf(b)) return;
    std::string text;
    if (!locking) {
        text = buffer_text(b);
    } else if (mutex) {
        systhread_mutex_lock(mutex);
        text = buffer_text(b);
        systhread_mutex_unlock(mutex);
    } else {
        // The scheduler thread may rewrite the buffer: read it inside its region.
        critical region =
            scheduler_get_timer_critical(b->patcher ? scheduler_fromobject(b->patcher) : nullptr);
        critical_enter(region);
        text = buffer_text(b);
        critical_exit(region);
    }
    jbox_settext(b, text.c_str());
}

void jbox_updatetextfield(jbox *b)
{
    jbox_updatetextfield_lock(b, 0, nullptr);
}

void jbox_updatetextfield_safe(jbox *b, long locking)
{
    jbox_updatetextfield_lock(b, locking, nullptr);
}

void jbox_updatetextfield_lockmutex(jbox *b, systhread_mutex mutex)
{
    jbox_updatetextfield_lock(b, 1, mutex);
}

void jbox_settext(jbox *b, const char *text)
{
    if (!b || !jbox_textfield(b)) return;
    object_method(jbox_textfield(b), S("settext"), text ? text : "");
    if (b->useimagebuffer) jbox_redraw(b);
}

void jbox_settextjustification(jbox *b, long value)
{
    if (!b) return;
    if (value < 0 || value > 2) value = 0;
    b->textjustification = static_cast<char>(value);
    if (!jbox_textfield(b)) return;
    const long old = object_attr_getlong(jbox_textfield(b), S("justification"));
    object_attr_setlong(jbox_textfield(b), S("justification"), (old & ~7L) | kFieldJustification[value]);
    if (field_editing(b)) object_method(jbox_textfield(b), S("textchanged"));
}

// Wide enough for any one line of box text.
constexpr double kOneLine = 1e6;

void jbox_fit_rect_to_text(jbox *b, rect *r, bool onelinewidth)
{
    if (!b || !r || b->growboth) return;
    // An object box has its text once it is validated or ready: it is measured from then
    // on, without making its field for it.
    object *field =
        (b->state & (JBOX_STATE_READY | JBOX_STATE_VALIDATING)) ? jbox_measuring_field(b) : jbox_heldfield(b);
    if (!field) return;
    // Measured as the field fits the box to its text, so that the two agree.
    double minheight = 0;
    if (onelinewidth)
        r->width = std::max(r->width, lay_out_in(field, kOneLine, r->height, 1, &minheight).width);
    Layout l = lay_out_in(field, r->width, r->height, 1, &minheight);
    if (l.minwidth > r->width) {
        r->width = l.minwidth;
        l = lay_out_in(field, r->width, r->height, 1, &minheight);
    }
    r->height = std::max(l.height, minheight);
}

void jbox_measuretext(jbox *b, symbol *which, long *lines, double *ratio)
{
    if (lines) *lines = 0;
    if (ratio) *ratio = 0;
    if (!b || !jbox_textfield(b)) return;
    const rect r = rect_of(b, which);
    const Layout l = lay_out(b, r.width, r.height);
    if (lines) *lines = l.lines;
    if (ratio) *ratio = r.width > 0 ? l.width / r.width : 0;
}

void jbox_reline(jbox *b, symbol *which, long lines)
{
    if (!b || !jbox_textfield(b) || object_attr_getlong(jbox_textfield(b), S("useellipsis"))) return;
    const long n = lines ? lines : 1;
    const rect r = rect_of(b, which);
    const double W = r.width, H = r.height;
    const Layout first = lay_out(b, W, H);
    auto set = [&](double w, double h) { jbox_setrect(b, which, r.x, r.y, w, h); };
    if (first.lines == n || first.lines == 0) {
        if (first.height > H)
            set(std::max(W, first.width), first.height);
        else if (first.width > W)
            set(first.width, H);
        return;
    }
    if (lines) {
        // The widths of 2-unit steps from the start; the line count only falls as the
        // width grows, so the first step that reaches n lines (or that would end the
        // stepping) is found by halving instead of by walking every step.
        const bool widen = first.lines > n;
        const double step = widen ? kRelineStep : -kRelineStep;
        const double start = std::max(first.minwidth, W);
        auto width_at = [&](long k) { return start + step * static_cast<double>(k); };
        // The first step at which the stepping ends without reaching n lines.
        long last = 1;
        if (widen)
            last = start >= kRelineWidthLimit
                       ? 1
                       : static_cast<long>(std::floor((kRelineWidthLimit - start) / kRelineStep)) + 1;
        else
            last = start < first.minwidth
                       ? 1
                       : static_cast<long>(std::floor((start - first.minwidth) / kRelineStep)) + 1;
        auto reached = [&](const Layout &l) { return widen ? l.lines <= n : l.lines >= n; };
        auto layout_at = [&](long k) { return lay_out(b, width_at(k), H); };
        long lo = 1, hi = last;
        while (lo < hi) {
            const long mid = lo + (hi - lo) / 2;
            if (reached(layout_at(mid)))
                hi = mid;
            else
                lo = mid + 1;
        }
        const Layout at = layout_at(lo);
        if (at.lines == n) {
            set(width_at(lo), at.height);
        } else {
            const Layout end = lo == last ? at : layout_at(last);
            set(std::max(end.minwidth, W), end.height);
        }
        tell_patcher(b, S("textchanged"));
        return;
    }
    if (first.lines == 2) {
        const Layout wide = lay_out(b, kSingleLineWidening * W, H);
        if (wide.lines != 2) set(wide.width, H);
    }
}

void jbox_fontfixwidth(jbox *b, symbol *which, long lines, double ratio)
{
    if (!b || !jbox_textfield(b)) return;
    jbox_reline(b, which, lines);
    const rect r = rect_of(b, which);
    const Layout l = lay_out(b, r.width, r.height);
    const double width = ratio != 0 ? std::ceil(l.width / ratio) : r.width;
    if (field_editing(b)) object_method(jbox_textfield(b), S("textchanged"));
    jbox_setrect(b, which, r.x, r.y, width, r.height);
}

void jbox_prepareforfontchanges(jbox *b)
{
    static symbol *const key = S("boxtextmeasurements"), *const measuretext = S("measuretext");
    // Sized in the font it was read with, before the font changes.
    jbox_sizenow(b);
    if (!b || !(b->state & JBOX_STATE_READY) || !zgetfn(b, measuretext)) return;
    Measurements *m = measurements_new();
    if (!m) return;
    object_method(b, measuretext, S("patching_rect"), &m->lines, &m->ratio);
    if (b->presentation) {
        object_method(b, measuretext, S("presentation_rect"), &m->plines, &m->pratio);
        m->haspresentation = 1;
    }
    object *old = nullptr;
    if (object_obex_lookup(b, key, &old) == RUV_ERR_NONE && old) object_free(old);
    // Held, not owned, by the store: it goes once the size is restored.
    object_obex_storeflags(b, key, reinterpret_cast<object *>(m), ELEMENT_PLAIN);
}

void jbox_updatesizeafterfontchanges(jbox *b)
{
    static symbol *const key = S("boxtextmeasurements"), *const fontfixwidth = S("fontfixwidth");
    object *held = nullptr;
    if (!b || object_obex_lookup(b, key, &held) != RUV_ERR_NONE || !held) return;
    auto *m = reinterpret_cast<Measurements *>(held);
    if (zgetfn(b, fontfixwidth)) {
        object_method(b, fontfixwidth, S("patching_rect"), reinterpret_cast<void *>(m->lines), &m->ratio);
        if (m->haspresentation)
            object_method(b, fontfixwidth, S("presentation_rect"), reinterpret_cast<void *>(m->plines),
                          &m->pratio);
    }
    object_obex_storeflags(b, key, nullptr, ELEMENT_PLAIN);
    object_free(held);
}

void jbox_fontchanged(jbox *b, symbol *attribute)
{
    if (!b) return;
    jbox_validaterects(b);
    if (attribute == S("textjustification")) jbox_settextjustification(b, b->textjustification);
    jbox_redraw(b);
}

void jbox_updatefont(jbox *b, symbol *attribute, symbol *fontname, long fontface, long justification,
                     double fontsize)
{
    if (!b) return;
    jbox_prepareforfontchanges(b);
    jbox_store_font(b, fontname, fontsize);
    b->fontface = static_cast<char>(fontface);
    b->textjustification = static_cast<char>(justification);
    // A value given to the box itself no longer follows its style.
    if (attribute == S("fontname")) b->styleset |= JBOX_STYLESET_FONTNAME;
    if (attribute == S("fontface")) b->styleset |= JBOX_STYLESET_FONTFACE;
    if (attribute == S("fontsize")) b->styleset |= JBOX_STYLESET_FONTSIZE;
    if (attribute == S("textjustification")) b->styleset |= JBOX_STYLESET_TEXTJUSTIFICATION;
    jbox_updatesizeafterfontchanges(b);
    jbox_fontchanged(b, attribute);
}

namespace {

// The size a box takes when given `size`: old documents' sizes are of the character
// height, and no text gets smaller than the least size.
double settable_fontsize(jbox *b, double size)
{
    if (b->patcher && object_attr_getlong(b->patcher, S("fileversion")) == 0) {
        symbol *fontname = jbox_fontname(b);
        const char *name = fontname && *fontname->name ? fontname->name : "Arial";
        if (t_jfont *f = jfont_create(name, 0, 0, size)) {
            const double ratio = jfont_get_heighttocharheightratio(f);
            if (ratio > 0) size = size * kLegacyFontSizeFactor / ratio;
            jfont_destroy(f);
        }
    }
    return std::max(size, kMinimumFontSize);
}

}  // namespace

void jbox_setfontsize(jbox *b, double size)
{
    if (!b) return;
    jbox_updatefont(b, S("fontsize"), jbox_fontname(b), b->fontface, b->textjustification,
                    settable_fontsize(b, size));
}

void jbox_bfont(jbox *b, double size, long fontindex)
{
    if (!b) return;
    symbol *name = fontinfo_getname(static_cast<short>(fontindex));
    jbox_store_font(b, name && name != S("") ? name : nullptr, size > 0 ? size : jbox_fontsize(b));
    object_method(b, S("fontchanged"), S("fontsize"));
}

double jbox_maxonscreenwidth_forview(object *box, object *view)
{
    rect visible{};
    if (view && zgetfn(view, S("getvisiblecanvasrect")))
        object_method(view, S("getvisiblecanvasrect"), &visible);
    rect r{};
    jbox_get_rect_for_view(box, view, &r);
    return visible.x + visible.width - r.x - 5;
}

void jbox_bfixwidth(jbox *b, symbol *, long argc, atom *argv)
{
    if (!b || !jbox_textfield(b)) return;
    object *view = nullptr;
    symbol *which = jbox_whichviewrect(nullptr, argc, argv, &view);
    if (which == S("presentation_rect")) {
        const rect pr = rect_of(b, which);
        if (!b->presentation || pr.width <= 0 || pr.height <= 0) return;
    }
    const double lo = jbox_iowidth(b);
    const double hi =
        view ? jbox_maxonscreenwidth_forview(reinterpret_cast<object *>(b), view) : kDefaultFitWidth;
    if (patcher_hooks().textfield_sizeboxtofittext)
        patcher_hooks().textfield_sizeboxtofittext(jbox_textfield(b), which, lo, hi);
    tell_patcher(b, S("textchanged"));
}

void jbox_set_to_defaultsize(jbox *b, symbol *, long argc, atom *argv)
{
    if (!b) return;
    dictionary *proto = dictionary_prototypefromclass(object_class(b));
    if (!proto) return;
    symbol *which = jbox_whichviewrect(nullptr, argc, argv, nullptr);
    auto size_of = [&](symbol *key, double *w, double *h) {
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(proto, key, &ac, &av) != RUV_ERR_NONE || ac < 4 || !av) return false;
        *w = atom_getfloat(av + 2);
        *h = atom_getfloat(av + 3);
        return *w != 0 && *h != 0;
    };
    double w = 0, h = 0;
    const bool found = size_of(which, &w, &h) ||
                       (which == S("presentation_rect") && size_of(S("patching_rect"), &w, &h)) ||
                       size_of(S("rect"), &w, &h);
    if (!found) return;
    const rect r = rect_of(b, which);
    jbox_setrect(b, which, r.x, r.y, w, h);
}

namespace {

void box_bfixwidth(jbox *b, symbol *s, long argc, atom *argv)
{
    if (jbox_textfield(b))
        jbox_bfixwidth(b, s, argc, argv);
    else
        jbox_set_to_defaultsize(b, s, argc, argv);
}

void box_fontfixwidth(jbox *b, symbol *which, long lines, double *ratio)
{
    jbox_fontfixwidth(b, which, lines, ratio ? *ratio : 0);
}

void box_settext(jbox *b, const char *text)
{
    jbox_settext(b, text);
}

}  // namespace

void jbox_add_text_methods(ruvclass *c, long flags)
{
    auto M = [](auto f) { return reinterpret_cast<method>(f); };
    class_addmethod(c, M(box_bfixwidth), "bfixwidth", atomtype_gimme, 0);
    class_addmethod(c, M(jbox_fontchanged), "fontchanged", atomtype_cant, 0);
    if (!(flags & boxflag_textfield)) return;
    class_addmethod(c, M(box_settext), "settext", atomtype_cant, 0);
    class_addmethod(c, M(jbox_measuretext), "measuretext", atomtype_cant, 0);
    class_addmethod(c, M(box_fontfixwidth), "fontfixwidth", atomtype_cant, 0);
    class_addmethod(c, M(jbox_reline), "reline", atomtype_cant, 0);
    class_addmethod(c, M(jbox_bfont), "bfont", atomtype_cant, 0);
}

void jbox_setrect_scalefontsize(object *box, symbol *which, rect *r)
{
    jbox *b = reinterpret_cast<jbox *>(box);
    if (!b || !r) return;
    if (!jbox_textfield(b) || b->growboth) {
        jbox_set_rect_for_sym(box, which, r);
        return;
    }
    // Sized in the font it was read with, before the font changes.
    jbox_sizenow(b);
    const rect now = rect_of(b, which);
    long lines = 0;
    jbox_measuretext(b, which, &lines, nullptr);
    const double size = jbox_get_fontsize(box) * r->height / now.height;
    if (!(now.height > 0 && std::isfinite(size) && size > 0)) {
        jbox_set_rect_for_sym(box, which, r);
        jbox_reline(b, which, lines);
        return;
    }
    // A font change keeps the text shape of both of the box's rectangles; this one is
    // given its rectangle right away, so only the other view's rectangle is measured in
    // the old font and fitted again in the new one. Scaling many boxes at each step of a
    // drag would otherwise lay every text out for a shape that is thrown away at once.
    static symbol *const measuretext = S("measuretext"), *const fontfixwidth = S("fontfixwidth");
    symbol *patching = S("patching_rect"), *presentation = S("presentation_rect");
    symbol *other = which == presentation ? patching : (b->presentation ? presentation : nullptr);
    const bool keep = other && (b->state & JBOX_STATE_READY) && zgetfn(b, measuretext);
    long otherLines = 0;
    double otherRatio = 0;
    if (keep) object_method(b, measuretext, other, &otherLines, &otherRatio);
    jbox_store_font(b, nullptr, settable_fontsize(b, size));
    b->styleset |= JBOX_STYLESET_FONTSIZE;
    if (keep && zgetfn(b, fontfixwidth))
        object_method(b, fontfixwidth, other, reinterpret_cast<void *>(otherLines), &otherRatio);
    jbox_set_rect_for_sym(box, which, r);
    // Both rectangles are fitted to the new font now, unless the other one could not
    // be measured.
    if (other && !keep) jbox_validaterects(b);
    jbox_redraw(b);
    jbox_reline(b, which, lines);
}
