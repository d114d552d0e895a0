// The text field every box with text owns: its text, colour and margins, the rules
// the box's in-place editor reads, the layout and painting of the text in a view,
// a measurement cached by font, whitespace flag and wrap width, the layout the last
// paint drew kept while what it was made from stays (shared by the fields that show
// the same text the same way), and fitting the box to its text when the text changes.
#include "ruv/textfield.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

#include "graphics/boxstyle/style_paint_pass.h"
#include "graphics/jgraphics/jfont_internal.h"
#include "objects/ui/textfield_internal.h"
#include "patcher/document/jpatcher_hooks.h"
#include "patcher/document/jpatcher_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/color.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Capacities in this file leave out the terminator, so a buffer is allocated one byte larger: a
// capacity of 31 means a 32-byte block.
constexpr long kInitialCapacity = 31;
// Stands for "no limit": the wrap width when word wrap is off, and the widest fit allowed when no
// view can supply a bound.
constexpr double kNoWrap = 1000000000.0;

// A laid-out text and what it was laid out from: the text, the owner's font name,
// size and face with the underline flag and font scale, the room, justification and
// flags, and the view's zoom. Fields showing the same text the same way share one:
// a canvas of boxes lays out each distinct text once, and holds it once.
struct SharedLayout {
    // One count for each field whose llayout points here; release_layout destroys the layout when
    // it reaches zero.
    long refs;
    // A copy, so the comparison still works after the field's own buffer has been edited. It must
    // not change while the entry is in the table, because release_layout looks the entry up by it.
    std::string text;
    symbol *name;
    double size, scale, width, height, zoom;
    long face, just, flags;
    char underline;
    t_jtextlayout *layout;

    // Names compare by pointer, which works because symbols are interned. The text comes last, so
    // the string comparison runs only when all the cheap ones have matched.
    bool same(const char *t, symbol *n, double sz, double sc, double w, double h, double z, long fc, long j,
              long fl, char u) const
    {
        return name == n && size == sz && scale == sc && width == w && height == h && zoom == z &&
               face == fc && just == j && flags == fl && underline == u && text == t;
    }
};

struct t_textfield {
    // Has to stay first: a field pointer is cast to object * and back throughout.
    object ob;
    void *obex;
    object *owner;
    // Terminated and not null once textfield_new has succeeded; the text functions call strlen and
    // strcmp on it without checking.
    char *text;
    long capacity;
    double textcolor[4];
    // Left, top, right, bottom. Entries 0 and 2 reduce the width available to the text, 1 and 3
    // the height.
    double textmargins[4];
    double emwidth;
    double emheight;
    symbol *emptytext;
    // The view in which the text is being edited, or null. textfield_paint skips this view but
    // still draws the field in others.
    object *editview;
    // Whether the measurement below holds, and what its font was made from: the
    // owner's font name, size and face, and the underline flag.
    char cvalid;
    symbol *cname;
    double csize;
    long cface;
    char cunderline;
    char cflag;
    // The wrap width the measurement was made at, with the margins already taken off, or kNoWrap.
    double cwrap;
    // These sizes include the margins and are rounded up, so they can be used directly as box
    // sizes.
    double cwidth, cheight;
    long clines;
    double cminwidth, cminheight;
    // The layout the last paint drew, shared with the fields that show the same.
    struct SharedLayout *llayout;
    // Registered by offset as "char" attributes in textfield_initclass, so each one has to remain
    // a single char.
    char editwhenunlocked, editonclick, selectallonedit, noactivate, readonly, wordwrap, useellipsis,
        autoscroll, wantsreturn, wantstab, autofixwidth, isediting, underline, dontsave, visible, ready,
        justification, ownertextcolor;
};

// Null until textfield_initclass has finished. The functions called from outside compare an
// object's class with it before casting to t_textfield.
ruvclass *g_class = nullptr;

// The shared layouts in use, by text.
std::unordered_multimap<std::string, SharedLayout *> &shared_layouts()
{
    // Allocated once and never deleted, so a field freed late in process exit still finds a live
    // table.
    static auto *table = new std::unordered_multimap<std::string, SharedLayout *>();
    return *table;
}

// Gives up one field's share. The layout and its table entry go when the last share does; a null
// argument does nothing.
void release_layout(SharedLayout *l)
{
    if (!l || --l->refs > 0) return;
    auto &table = shared_layouts();
    // One text can have several entries, differing in font, room or zoom, so the right one is
    // picked out by its pointer.
    auto [from, to] = table.equal_range(l->text);
    for (auto it = from; it != to; ++it)
        if (it->second == l) {
            // The loop has to stop here, since erasing invalidates the iterator. The entry goes
            // before the struct is deleted, so the table holds no dangling pointer.
            table.erase(it);
            break;
        }
    jtextlayout_destroy(l->layout);
    delete l;
}

symbol *S(const char *t)
{
    return gensym(t);
}

// Marks only the measurement as stale. The kept layout can stay, because layout_for_paint compares
// the actual text and settings before using it again.
void empty_cache(t_textfield *x)
{
    x->cvalid = 0;
}

// What a font measures that does not depend on the text, and what texts measure in it,
// kept for the run by what the font is made from: a document of many boxes in a few
// fonts makes each font once, and lays out each distinct text once, when it is read.
struct FontKey {
    symbol *name;
    double size;
    long face;
    char underline;
    bool operator==(const FontKey &o) const
    {
        return name == o.name && size == o.size && face == o.face && underline == o.underline;
    }
};

struct FontMetrics {
    // False when no font could be created. That result is not stored, so a later call tries again.
    bool made;
    double emwidth, emheight, lineheight;
};

struct TextKey {
    FontKey font;
    // The caller's flag reduced to zero or not zero, so different non-zero flags find the same
    // entry.
    bool whitespace;
    double wrap;
    std::string text;
    bool operator==(const TextKey &o) const
    {
        return font == o.font && whitespace == o.whitespace && wrap == o.wrap && text == o.text;
    }
};

struct TextMeasure {
    double width, height;
    long lines;
};

struct FontKeyHash {
    size_t operator()(const FontKey &k) const
    {
        size_t h = std::hash<const void *>()(k.name);
        h = h * 31 + std::hash<double>()(k.size);
        // The underline takes the lowest bit beside the face: face 1 gives 2 plain and 3
        // underlined. Collisions cost time only, as the key's equality decides the match.
        return h * 31 + static_cast<size_t>(k.face * 2 + k.underline);
    }
};

struct TextKeyHash {
    size_t operator()(const TextKey &k) const
    {
        size_t h = FontKeyHash()(k.font) * 31 + std::hash<std::string>()(k.text);
        return (h * 31 + std::hash<double>()(k.wrap)) * 2 + (k.whitespace ? 1 : 0);
    }
};

// Bounds the texts kept: a run that types many distinct texts starts the table again.
constexpr size_t kMostTexts = 8192;

// Guards font_metrics and text_measures. It is held for lookups and inserts but not while a font
// is made or a text measured, so two threads may work out the same value; emplace then keeps the
// first.
std::mutex &measure_lock()
{
    static auto *lock = new std::mutex();
    return *lock;
}

std::unordered_map<FontKey, FontMetrics, FontKeyHash> &font_metrics()
{
    static auto *table = new std::unordered_map<FontKey, FontMetrics, FontKeyHash>();
    return *table;
}

std::unordered_map<TextKey, TextMeasure, TextKeyHash> &text_measures()
{
    static auto *table = new std::unordered_map<TextKey, TextMeasure, TextKeyHash>();
    return *table;
}

void forget_layout(t_textfield *x)
{
    release_layout(x->llayout);
    x->llayout = nullptr;
}

// Ensures room for needed characters plus the terminator. Doubling and adding one keeps the block
// a power of two: from 31, a need of 100 goes through 63 to 127, a 128-byte block. The buffer
// never shrinks.
bool grow_to(t_textfield *x, long needed)
{
    if (needed <= x->capacity) return true;
    long capacity = x->capacity;
    while (capacity < needed) capacity = capacity * 2 + 1;
    // The result is checked before it replaces x->text, so on failure the field keeps its pointer
    // and its recorded capacity.
    auto *bigger = static_cast<char *>(sysmem_resizeptr(x->text, capacity + 1));
    if (!bigger) return false;
    x->text = bigger;
    x->capacity = capacity;
    return true;
}

object *patcher_of(t_textfield *x)
{
    return x->owner ? jbox_get_patcher(x->owner) : nullptr;
}

bool has_method(object *o, const char *name)
{
    return o && zgetfn(o, S(name)) != nullptr;
}

object *view_context(object *view)
{
    return reinterpret_cast<object *>(patcherview_get_jgraphics(view));
}

// The text held by the object in the owner's frozen_text attribute, or null if there is no owner,
// no such object, or it has no getptr method. The pointer belongs to that object, so the caller
// must not free it.
const char *frozen_text(t_textfield *x)
{
    object *frozen = nullptr;
    static symbol *const frozen_text_name = gensym("frozen_text");
    if (!x->owner || !object_attr_get(x->owner, frozen_text_name)) return nullptr;
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(x->owner, frozen_text_name, &ac, &av) == RUV_ERR_NONE && ac > 0 &&
        atom_gettype(av) == atomtype_obj)
        frozen = static_cast<object *>(atom_getobj(av));
    // Frees just the atom array made for the attribute value; the object pointer has already been
    // copied out of it.
    if (av) sysmem_freeptr(av);
    if (!frozen || object_isnogood(frozen) || !has_method(frozen, "getptr")) return nullptr;
    return static_cast<const char *>(object_method(frozen, S("getptr")));
}

// ---- methods ----

long textfield_settext(t_textfield *x, const char *text);
void textfield_textchanged(t_textfield *x);

// Replaces the text without telling anybody: 1 means changed, 0 means it was already the same,
// negative means failure. textfield_new can therefore use it while the box is still being built.
long set_text(t_textfield *x, const char *text, bool post_failure)
{
    if (!text) return -1;
    // Setting the same text again stops here, so it causes no new measurement, no refit and no
    // notification.
    if (!std::strcmp(text, x->text)) return 0;
    const long n = static_cast<long>(std::strlen(text));
    if (!grow_to(x, n)) {
        if (post_failure) post("textfield_settext: out of memory\n");
        return post_failure ? -4 : -1;
    }
    // The extra byte copies the terminator.
    std::memcpy(x->text, text, static_cast<size_t>(n) + 1);
    empty_cache(x);
    return 1;
}

long textfield_settext(t_textfield *x, const char *text)
{
    const long r = set_text(x, text, true);
    if (r == 1) textfield_textchanged(x);
    // Changed and unchanged both become 0 for the caller; the negative error codes pass through.
    return r == 1 ? 0 : r;
}

long textfield_appendtext(t_textfield *x, const char *text)
{
    if (!text) return -1;
    const long have = static_cast<long>(std::strlen(x->text));
    const long n = static_cast<long>(std::strlen(text));
    if (!grow_to(x, have + n)) return -1;
    // Starts on the old terminator and brings a new one: "ab" with "cde" appended copies four
    // bytes to offset 2.
    std::memcpy(x->text + have, text, static_cast<size_t>(n) + 1);
    empty_cache(x);
    textfield_textchanged(x);
    return 0;
}

long textfield_prependtext(t_textfield *x, const char *text)
{
    if (!text) return -1;
    const long have = static_cast<long>(std::strlen(x->text));
    const long n = static_cast<long>(std::strlen(text));
    if (!grow_to(x, have + n)) return -1;
    // The old text moves first, terminator included, and memmove is needed because the ranges can
    // overlap. The new text is then copied without its terminator, which would otherwise overwrite
    // the first old character: prepending "ab" to "cd" moves "cd" to offset 2, then fills offsets
    // 0 and 1.
    std::memmove(x->text + n, x->text, static_cast<size_t>(have) + 1);
    std::memcpy(x->text, text, static_cast<size_t>(n));
    empty_cache(x);
    textfield_textchanged(x);
    return 0;
}

long textfield_gettextptr(t_textfield *x, char **text, long *capacity)
{
    if (!text) return -1;
    // The caller receives the live buffer and may write to it without a further call, so the
    // measurement is dropped beforehand. The pointer holds until the buffer next grows.
    empty_cache(x);
    *text = x->text;
    if (capacity) *capacity = x->capacity;
    return 0;
}

char *textfield_getptr(t_textfield *x)
{
    // Dropped for the same reason as in textfield_gettextptr: the pointer returned is writable.
    empty_cache(x);
    return x->text;
}

const char *textfield_getptr_forview(t_textfield *x, object *view)
{
    empty_cache(x);
    // With no view, or in a locked one, the live text is shown; an unlocked view prefers the
    // frozen text if the owner has one.
    if (!view || patcherview_get_locked(view)) return x->text;
    const char *frozen = frozen_text(x);
    return frozen ? frozen : x->text;
}

void textfield_seteditview(t_textfield *x, object *view)
{
    x->editview = view;
    // Kept in step with editview. textfield_textchanged reads it to decide whether typing may
    // widen the box.
    x->isediting = view ? 1 : 0;
}

// The caller owns the font and must destroy it. Name, size and face come from the owner, but the
// underline is the field's own setting and has to be added here.
t_jfont *textfield_createfont(t_textfield *x)
{
    t_jfont *f = jbox_createfont(x->owner);
    if (f && x->underline) jfont_set_underline(f, 1);
    return f;
}

// What a view shows of the field: the text, or its prompt when empty.
const char *text_for_view(t_textfield *x, object *view)
{
    // An owner with its own getptr_forview decides what the view shows; otherwise the field's
    // version does.
    const char *text = has_method(x->owner, "getptr_forview")
                           ? static_cast<const char *>(object_method(x->owner, S("getptr_forview"), view))
                           : textfield_getptr_forview(x, view);
    // The fallback comes before the test for emptiness, so the prompt also appears when the owner
    // returned nothing and the field is empty.
    if (!text) text = x->text;
    if (!*text && x->emptytext) text = x->emptytext->name;
    return text;
}

// The room the text is laid out in, and how.
struct LayoutRoom {
    double width, height;
    long justification, flags;
};

LayoutRoom layout_room(t_textfield *x, object *view)
{
    rect r{};
    // A box outside the presentation is laid out in its patching rectangle, which its
    // record holds: every paint of every box with text asks.
    const jbox *box = jbox_valid(x->owner) ? reinterpret_cast<const jbox *>(x->owner) : nullptr;
    if (box && !box->presentation)
        r = box->patching_rect;
    else if (jbox_get_presentation(x->owner))
        jbox_get_rect_for_view(x->owner, view, &r);
    else
        jbox_get_rect_for_sym(x->owner, S("patching_rect"), &r);
    // Margins come off both sides: a box of 100 by 22 with margins 4, 3, 4, 3 leaves 92 by 16.
    // useellipsis is tested first, so it sets the flags even when wordwrap is on.
    return {r.width - x->textmargins[0] - x->textmargins[2], r.height - x->textmargins[1] - x->textmargins[3],
            x->justification,
            x->useellipsis ? 3L
            : !x->wordwrap ? 1L
                           : 0L};
}

// Builds a fresh layout for the caller, made with the view's graphics context. It does not enter
// the shared table, so release_layout never touches it.
long textfield_newtextlayout(t_textfield *x, object *view, t_jtextlayout **out)
{
    const char *text = text_for_view(x, view);
    if (!out) return -1;
    auto *g = reinterpret_cast<t_jgraphics *>(view_context(view));
    t_jtextlayout *layout = jtextlayout_withbgcolor(g, nullptr);
    if (!layout) {
        *out = nullptr;
        return -1;
    }
    *out = layout;
    t_jfont *font = textfield_createfont(x);
    if (!font) return -1;
    const LayoutRoom room = layout_room(x, view);
    jtextlayout_set(layout, text, font, 0, 0, room.width, room.height, room.justification, room.flags);
    jfont_destroy(font);
    return 0;
}

// The layout a paint draws: the one the last paint drew while nothing it was made
// from has changed, so that a box repainted does not lay its text out again; else
// one another field laid out the same way, or a new one.
t_jtextlayout *layout_for_paint(t_textfield *x, object *view)
{
    static symbol *const fontface = gensym("fontface");
    const char *text = text_for_view(x, view);
    // A box's font is read from its record, which its font attributes read and every
    // way of setting them writes: every paint of every box with text asks.
    const jbox *box = jbox_valid(x->owner) ? reinterpret_cast<const jbox *>(x->owner) : nullptr;
    // The getter is the fallback for an owner that is not a valid box or whose record names no
    // font.
    symbol *name = box && jbox_fontname(box) ? jbox_fontname(box) : jbox_get_fontname(x->owner);
    const double size = box ? jbox_fontsize(box) : jbox_get_fontsize(x->owner),
                 scale = jgraphics_getfontscale();
    const long face =
        box ? static_cast<long>(box->fontface) : static_cast<long>(object_attr_getchar(x->owner, fontface));
    // Zoom is part of the comparison, so a field shown in two views at different zooms changes
    // layouts as each view paints.
    const double zoom = patcherview_get_zoomfactor(view);
    const LayoutRoom room = layout_room(x, view);
    auto same = [&](const SharedLayout *l) {
        return l->same(text, name, size, scale, room.width, room.height, zoom, face, room.justification,
                       room.flags, x->underline);
    };
    if (x->llayout && same(x->llayout)) return x->llayout->layout;
    // The old share is given up before the search. If this field was the last holder, the layout
    // is destroyed here and its entry is already gone when the table is searched.
    forget_layout(x);
    auto &table = shared_layouts();
    auto [from, to] = table.equal_range(text);
    for (auto it = from; it != to; ++it)
        if (same(it->second)) {
            x->llayout = it->second;
            // Joining an existing layout adds a share, which forget_layout later gives back.
            ++x->llayout->refs;
            return x->llayout->layout;
        }
    t_jfont *font = textfield_createfont(x);
    if (!font) return nullptr;
    // Created without a graphics context, unlike in textfield_newtextlayout, because it is kept
    // after this paint and drawn again in later ones.
    t_jtextlayout *layout = jtextlayout_create();
    if (!layout) {
        jfont_destroy(font);
        return nullptr;
    }
    jtextlayout_set(layout, text, font, 0, 0, room.width, room.height, room.justification, room.flags);
    jfont_destroy(font);
    // Starts with one share, for this field. The table's pointer is not counted, which is why
    // release_layout has to remove the entry itself.
    auto *l = new SharedLayout{1,          text,         name,  size, scale,
                               room.width, room.height,  zoom,  face, room.justification,
                               room.flags, x->underline, layout};
    table.emplace(l->text, l);
    x->llayout = l;
    return layout;
}

void textfield_paint(t_textfield *x, object *view)
{
    // The view that is editing the text is left out, so the field does not draw underneath the
    // editor.
    if (!view || view == x->editview) return;
    auto *g = reinterpret_cast<t_jgraphics *>(view_context(view));
    if (!g) return;
    t_jtextlayout *layout = layout_for_paint(x, view);
    if (!layout) return;
    static symbol *const displaycolor = gensym("gettextdisplaycolor"), *const textcolor = gensym("textcolor");
    jrgba color{0, 0, 0, 1};
    // Tests the field's own text, so the grey is used whenever that is empty. Otherwise the colour
    // comes from the owner: its gettextdisplaycolor method if it has one, else its textcolor
    // through the style pass.
    if (x->text[0]) {
        if (x->owner && zgetfn(x->owner, displaycolor))
            object_method(x->owner, displaycolor, &color);
        else
            style_pass_getjrgba(x->owner, textcolor, &color);
    } else {
        // The prompt's grey until the interface colours name one.
        color = {0.5, 0.5, 0.5, 1.0};
    }
    // Has to be set before every draw: colour is not part of what makes layouts shareable, so
    // another field may have left its own colour on this one.
    jtextlayout_settextcolor(layout, &color);
    jtextlayout_draw(layout, g);
}

// Counts the line break characters at the two ends of the text and ignores those inside:
// "\n\nab\ncd\n" gives 2 + 1 = 3. Each character counts, so "\r\n" at an end adds 2.
long count_newlines(const char *text)
{
    const size_t n = std::strlen(text);
    size_t lead = 0;
    while (lead < n && (text[lead] == '\n' || text[lead] == '\r')) ++lead;
    long k = static_cast<long>(lead);
    // A text made only of line breaks was counted in full by the leading scan; without this test
    // its end would be counted twice.
    if (lead < n) {
        size_t end = n;
        while (end > lead && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
        k += static_cast<long>(n - end);
    }
    return k;
}

// Rounds up to a whole unit but forgives a tiny excess from floating point: 12.3 becomes 13, while
// 12.00005 stays 12.
double up(double v)
{
    return std::ceil(v - 0.0001);
}

// Each output is optional; a null pointer is skipped.
void hand_out_cache(t_textfield *x, double *width, double *height, long *numlines, double *minwidth,
                    double *minheight)
{
    if (width) *width = x->cwidth;
    if (height) *height = x->cheight;
    if (numlines) *numlines = x->clines;
    if (minwidth) *minwidth = x->cminwidth;
    if (minheight) *minheight = x->cminheight;
}

// The metrics of the field's font; the font is made (into *font) only when they are
// not known yet.
FontMetrics metrics_of(t_textfield *x, const FontKey &key, t_jfont **font)
{
    {
        std::lock_guard<std::mutex> guard(measure_lock());
        // The lock is released at the end of this block, before any font is created.
        if (auto found = font_metrics().find(key); found != font_metrics().end()) return found->second;
    }
    if (!*font) *font = textfield_createfont(x);
    if (!*font) return {false, 0, 0, 0};
    double emw = 0, emh = 0;
    jfont_get_em_dimensions(*font, &emw, &emh);
    t_jgraphics_font_extents e{};
    jfont_extents(*font, &e);
    // The em sizes are rounded up, but the line height stays exact because it is multiplied by a
    // line count before rounding.
    const FontMetrics m{true, up(emw), up(emh), e.height};
    std::lock_guard<std::mutex> guard(measure_lock());
    // If another thread stored the same font meanwhile, emplace inserts nothing and returns that
    // entry, so both callers get the same metrics.
    return font_metrics().emplace(key, m).first->second;
}

// The text measured in the field's font at the wrap width, laid out only the first time.
TextMeasure measure_of(t_textfield *x, const FontKey &key, long flag, double wrap, const char *text,
                       t_jfont **font)
{
    TextKey tk{key, flag != 0, wrap, text};
    {
        std::lock_guard<std::mutex> guard(measure_lock());
        if (auto found = text_measures().find(tk); found != text_measures().end()) return found->second;
    }
    if (!*font) *font = textfield_createfont(x);
    TextMeasure t{0, 0, 0};
    // Without a font the zero measure is returned but not stored, so the failure is not
    // remembered.
    if (!*font) return t;
    jfont_text_measuretext_wrapped(*font, text, flag, &t.width, &t.height, &t.lines, wrap);
    std::lock_guard<std::mutex> guard(measure_lock());
    // Emptying the table disturbs no field, since measurements are handed out by value and each
    // field keeps its own copy.
    if (text_measures().size() >= kMostTexts) text_measures().clear();
    text_measures().emplace(std::move(tk), t);
    return t;
}

// width and height work both ways: width comes in as the room, margins included, and goes out as
// the size the text needs, margins included. The minimum sizes are one em plus margins. Without an
// owner or a font the outputs are left untouched.
void textfield_getlayoutinfo(t_textfield *x, long flag, double *width, double *height, long *numlines,
                             double *minwidth, double *minheight)
{
    static symbol *const fontface = gensym("fontface");
    // Without an owner there is no font to measure with.
    if (!x->owner) return;
    symbol *name = jbox_get_fontname(x->owner);
    const double size = jbox_get_fontsize(x->owner);
    const long face = static_cast<long>(object_attr_getchar(x->owner, fontface));
    // The same font asked for again with nothing else changed: the cached answer.
    if (x->cvalid && name == x->cname && size == x->csize && face == x->cface &&
        x->underline == x->cunderline && (x->cflag != 0) == (flag != 0) && !frozen_text(x)) {
        // The em width of the last measurement can be used because the font was just found to be
        // the same. With word wrap, a width of 100 and side margins of 4 give a wrap width of 92.
        const double w = width ? std::max(*width, x->emwidth) : x->emwidth;
        const double wrap = x->wordwrap ? w - x->textmargins[0] - x->textmargins[2] : kNoWrap;
        // With word wrap off both sides are kNoWrap, so any requested width finds the cached
        // answer.
        if (wrap == x->cwrap) {
            hand_out_cache(x, width, height, numlines, minwidth, minheight);
            return;
        }
    }
    const FontKey key{name, size, face, x->underline};
    // Stays null when both tables already have the answer. Otherwise metrics_of or measure_of
    // creates it, and the second reuses what the first made.
    t_jfont *font = nullptr;
    const FontMetrics metrics = metrics_of(x, key, &font);
    if (!metrics.made) return;
    const char *text = x->text;
    if (const char *frozen = frozen_text(x))
        if (std::strlen(frozen) > std::strlen(x->text)) {
            text = frozen;
            empty_cache(x);
        }
    const long k = count_newlines(text);
    // Stored before w and h are worked out, since both use the em size as their lower limit and
    // the font may have changed.
    x->emwidth = metrics.emwidth;
    x->emheight = metrics.emheight;
    double w = width ? std::max(*width, x->emwidth) : x->emwidth;
    double h = height ? std::max(*height, x->emheight) : x->emheight;
    const double wrap = x->wordwrap ? w - x->textmargins[0] - x->textmargins[2] : kNoWrap;
    const bool hit = x->cvalid && (x->cflag != 0) == (flag != 0) && name == x->cname && size == x->csize &&
                     face == x->cface && x->underline == x->cunderline && wrap == x->cwrap;
    if (!hit) {
        const TextMeasure t = measure_of(x, key, flag, wrap, text, &font);
        w = std::max(t.width, x->emwidth);
        h = std::max(t.height, x->emheight);
        // Allows for the line breaks at the ends of the text: "ab\n" adds one line height. clines
        // remains the count the measurement returned.
        if (k > 0) h += static_cast<double>(k) * metrics.lineheight;
        // Rounding comes before the margins: a text 50.3 wide with side margins of 4 gives 51 + 8
        // = 59.
        x->cwidth = up(w) + x->textmargins[0] + x->textmargins[2];
        x->cheight = up(h) + x->textmargins[1] + x->textmargins[3];
        x->clines = t.lines;
        x->cminwidth = x->emwidth + x->textmargins[0] + x->textmargins[2];
        x->cminheight = x->emheight + x->textmargins[1] + x->textmargins[3];
        x->cflag = flag ? 1 : 0;
        x->cwrap = wrap;
        x->cvalid = 1;
        x->cname = name;
        x->csize = size;
        x->cface = face;
        x->cunderline = x->underline;
    }
    jfont_destroy(font);
    if (width) *width = x->cwidth;
    if (height) *height = x->cheight;
    if (numlines) *numlines = x->clines;
    if (minwidth) *minwidth = x->cminwidth;
    if (minheight) *minheight = x->cminheight;
}

void fit(t_textfield *x, symbol *rectname, double lo, double hi)
{
    textfield_sizeboxtofittext(reinterpret_cast<object *>(x), rectname, lo, hi);
}

// Called after each change of the text: drops the measurement, refits the box's rectangles if the
// field is editable when unlocked, then tells the patcher and the owner.
void textfield_textchanged(t_textfield *x)
{
    empty_cache(x);
    // Until ready is set the box is still being built, so it is neither resized nor notified.
    if (!x->ready || !x->owner) return;
    auto *box = reinterpret_cast<jbox *>(x->owner);
    // The owner can put off fitting and notification with this state bit. The measurement has
    // already been dropped, so later requests see the new text.
    if (box->state & JBOX_STATE_TEXTDEFERRED) return;
    object *patcher = patcher_of(x);
    if (patcher) {
        if (x->editwhenunlocked) {
            double m = 0;
            bool p = false;
            // While held is true, the lower and upper limits are both the present width, so only
            // the height follows the text. Typing may widen the box only when it is being edited
            // and both the preference and the field's autofixwidth are on.
            bool held = true;
            if (x->isediting && preferences_getlong(S("autofixwidth")) && x->autofixwidth) {
                object *view = x->editview ? x->editview : jpatcher_get_firstview(patcher);
                held = false;
                if (view) {
                    // Growth stops at the widest the box can be in this view. p records which
                    // rectangle that view shows, because only that one may widen.
                    m = jbox_maxonscreenwidth_forview(x->owner, view);
                    p = patcherview_get_presentation(view) != 0;
                } else {
                    m = kNoWrap;
                }
            }
            rect r{};
            if (jbox_get_presentation(x->owner)) {
                jbox_get_rect_for_sym(x->owner, S("presentation_rect"), &r);
                // Fitted only for a box in the presentation. With a present width of 60 and m at
                // 300, the box may grow from 60 to 300 in a presentation view; from a patching
                // view it stays at 60.
                fit(x, S("presentation_rect"), r.width, held || !p ? r.width : m);
            }
            jbox_get_rect_for_sym(x->owner, S("patching_rect"), &r);
            // The reverse case: this rectangle keeps its width while the editing view shows the
            // presentation.
            fit(x, S("patching_rect"), r.width, held || p ? r.width : m);
        }
        jpatcher_boxnotify(reinterpret_cast<jpatcher *>(patcher), x->owner, S("textchanged"));
    }
    // Sent even without a patcher, and after the fitting, so the owner already has its new size
    // when it hears of the change.
    object_method(x->owner, S("textchanged"));
}

void textfield_notify(t_textfield *x, symbol *, symbol *msg, object *sender, void *data)
{
    // Attributes set during construction only make the measurement stale; nobody is told.
    if (!x->ready) {
        empty_cache(x);
        return;
    }
    // Reacts only to changes of the field's own attributes, not to notifications from other
    // objects.
    if (msg != S("attr_modified") || sender != reinterpret_cast<object *>(x)) return;
    object *patcher = patcher_of(x);
    if (!patcher) {
        error("textfield_notify: no patcher.");
        return;
    }
    auto *name = static_cast<symbol *>(object_method(data, S("getname")));
    if (!name) return;
    // These settings can alter the layout without altering the font, and the cache does not
    // compare all of them, so the measurement has to be dropped.
    for (const char *n : {"textmargins", "wordwrap", "useellipsis", "justification"})
        if (name == S(n)) {
            empty_cache(x);
            jpatcher_boxnotify(reinterpret_cast<jpatcher *>(patcher), x->owner, name);
            return;
        }
    // These need no new measurement here. That includes underline, because textfield_getlayoutinfo
    // compares it with the value it measured with.
    for (const char *n : {"textcolor", "noactivate", "readonly", "autoscroll", "wantsreturn", "wantstab",
                          "underline", "editonclick"})
        if (name == S(n)) {
            jpatcher_boxnotify(reinterpret_cast<jpatcher *>(patcher), x->owner, name);
            return;
        }
}

void textfield_appendtodictionary(t_textfield *x, dictionary *d)
{
    if (d) dictionary_appendstring(d, S("text"), x->text);
}

void *textfield_new(symbol *, long argc, atom *argv)
{
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_obj) {
        error("textfield_new: first parameter needs to be the owner.");
        return nullptr;
    }
    auto *x = static_cast<t_textfield *>(object_alloc(g_class));
    if (!x) return nullptr;
    // Clears everything from owner onward and leaves ob and obex as object_alloc set them. A
    // member that needs to start at zero must be declared after owner.
    std::memset(reinterpret_cast<char *>(x) + offsetof(t_textfield, owner), 0,
                sizeof(t_textfield) - offsetof(t_textfield, owner));
    x->text = static_cast<char *>(sysmem_newptr(kInitialCapacity + 1));
    if (!x->text) {
        error("textfield_new: can't allocate text buffer.");
        // text and llayout are null by now, which textfield_free accepts.
        object_free(x);
        return nullptr;
    }
    // Must come before any set_text, which compares the new text with the old.
    x->text[0] = '\0';
    x->capacity = kInitialCapacity;
    x->owner = static_cast<object *>(atom_getobj(argv));
    x->textcolor[3] = 1;
    x->textmargins[0] = 4;
    x->textmargins[1] = 3;
    x->textmargins[2] = 4;
    x->textmargins[3] = 3;
    x->emptytext = S("");
    x->editonclick = x->selectallonedit = x->wordwrap = x->wantsreturn = x->visible = 1;
    x->justification = 1;
    object_obex_autostimulate_set(x, 1);
    if (argc > 1 && atom_gettype(argv + 1) == atomtype_obj) {
        auto *d = static_cast<dictionary *>(atom_getobj(argv + 1));
        const char *text = nullptr;
        // The optional second argument is read only if it really is a dictionary. set_text is used
        // directly because ready is still 0 and there is nobody to tell.
        if (d && object_classname(d) == S("dictionary") &&
            dictionary_getstring(d, S("text"), &text) == RUV_ERR_NONE && text)
            set_text(x, text, true);
    }
    return x;
}

// A field that measures for boxes whose own field is not made yet serves each in turn:
// it forgets what it measured for the last.
void textfield_measurefor(t_textfield *x, object *owner)
{
    x->owner = owner;
    empty_cache(x);
    forget_layout(x);
}

void textfield_free(t_textfield *x)
{
    empty_cache(x);
    // Returns this field's share only; other fields showing the same layout keep it.
    forget_layout(x);
    if (x->text) sysmem_freeptr(x->text);
    x->text = nullptr;
}

// No getter or setter is given, so the attribute reads and writes the member directly at its
// offset.
void add_char(ruvclass *c, const char *name, size_t offset, long flags = 0)
{
    if (object *a = attr_offset_new(name, S("char"), flags, nullptr, nullptr, static_cast<long>(offset)))
        class_addattr(c, a);
}

}  // namespace

bool textfield_textmargins(object *field, double margins[4])
{
    // The class has to match before the cast, since callers may pass objects of other kinds.
    if (!field || !g_class || !margins || object_isnogood(field) || object_class(field) != g_class)
        return false;
    const auto *x = reinterpret_cast<const t_textfield *>(field);
    std::copy(x->textmargins, x->textmargins + 4, margins);
    return true;
}

// Through the attribute, so that the field lays its text out again and tells its owner.
ruv_err textfield_set_textmargins(object *tf, double left, double top, double right, double bottom)
{
    if (!tf || object_isnogood(tf)) return RUV_ERR_INVALID_PTR;
    double margins[4] = {left, top, right, bottom};
    return object_attr_setdouble_array(tf, S("textmargins"), 4, margins);
}

ruv_err textfield_get_textmargins(object *tf, double *left, double *top, double *right, double *bottom)
{
    double margins[4] = {0, 0, 0, 0};
    // Anything other than four values counts as failure, and then none of the outputs are written.
    if (!tf || object_isnogood(tf) || object_attr_getdouble_array(tf, S("textmargins"), 4, margins) != 4)
        return RUV_ERR_INVALID_PTR;
    if (left) *left = margins[0];
    if (top) *top = margins[1];
    if (right) *right = margins[2];
    if (bottom) *bottom = margins[3];
    return RUV_ERR_NONE;
}

int textfield_visible(object *field)
{
    if (!field || !g_class || object_isnogood(field) || object_class(field) != g_class) return -1;
    return reinterpret_cast<const t_textfield *>(field)->visible ? 1 : 0;
}

void textfield_initclass(void)
{
    // Calling this again after it has succeeded does nothing.
    if (g_class) return;
    ruvclass *c =
        class_new("textfield", reinterpret_cast<method>(textfield_new),
                  reinterpret_cast<method>(textfield_free), sizeof(t_textfield), nullptr, atomtype_gimme, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(t_textfield, obex));
    if (object *a =
            attr_offset_new("owner", S("object"), 514, nullptr, nullptr, offsetof(t_textfield, owner)))
        class_addattr(c, a);
    if (object *a = attr_offset_array_new("textcolor", S("float64"), 4, 0, nullptr, nullptr, 0,
                                          offsetof(t_textfield, textcolor)))
        class_addattr(c, a);
    if (object *a = attr_offset_array_new("textmargins", S("float64"), 4, 0, nullptr, nullptr, 0,
                                          offsetof(t_textfield, textmargins)))
        class_addattr(c, a);
    if (object *a =
            attr_offset_new("emptytext", S("symbol"), 0, nullptr, nullptr, offsetof(t_textfield, emptytext)))
        class_addattr(c, a);
    if (object *a =
            attr_offset_new("editview", S("object"), 514, nullptr, nullptr, offsetof(t_textfield, editview)))
        class_addattr(c, a);
// The member's name also becomes the attribute's name, so renaming a member renames the attribute
// that others look up.
#define CHAR_ATTR(n) add_char(c, #n, offsetof(t_textfield, n))
    CHAR_ATTR(editwhenunlocked);
    CHAR_ATTR(editonclick);
    CHAR_ATTR(selectallonedit);
    CHAR_ATTR(noactivate);
    CHAR_ATTR(readonly);
    CHAR_ATTR(wordwrap);
    CHAR_ATTR(useellipsis);
    CHAR_ATTR(autoscroll);
    CHAR_ATTR(wantsreturn);
    CHAR_ATTR(wantstab);
    CHAR_ATTR(autofixwidth);
    CHAR_ATTR(isediting);
    CHAR_ATTR(underline);
    CHAR_ATTR(dontsave);
    CHAR_ATTR(visible);
    add_char(c, "ready", offsetof(t_textfield, ready), 514);
    CHAR_ATTR(justification);
    CHAR_ATTR(ownertextcolor);
#undef CHAR_ATTR
    // The cast discards each function's signature and atomtype_cant registers it untyped, so a
    // caller has to pass exactly the parameters the function declares.
    auto m = [c](auto fn, const char *name) {
        class_addmethod(c, reinterpret_cast<method>(fn), name, atomtype_cant, 0);
    };
    m(textfield_settext, "settext");
    m(textfield_appendtext, "appendtext");
    m(textfield_prependtext, "prependtext");
    m(textfield_gettextptr, "gettextptr");
    m(textfield_getptr, "getptr");
    m(textfield_getptr_forview, "getptr_forview");
    m(textfield_seteditview, "seteditview");
    m(textfield_textchanged, "textchanged");
    m(textfield_newtextlayout, "newtextlayout");
    m(textfield_createfont, "createfont");
    m(textfield_paint, "paint");
    m(textfield_getlayoutinfo, "getlayoutinfo");
    m(textfield_measurefor, "measurefor");
    m(textfield_notify, "notify");
    m(textfield_appendtodictionary, "appendtodictionary");
    class_register(S("nobox"), c);
    // Set last, so a failed class_new leaves it null and a later call can try again.
    g_class = c;
}

// Fits one rectangle of the owner: the width goes as near to the text's as lo and hi allow, then
// the height follows. With limits 60 and 300, a text measuring 140 gives 140, and one measuring 40
// gives 60.
void textfield_sizeboxtofittext(object *field, symbol *rectname, double lo, double hi)
{
    auto *x = reinterpret_cast<t_textfield *>(field);
    if (!x || !x->owner || !rectname) return;
    rect r{};
    jbox_get_rect_for_sym(x->owner, rectname, &r);
    // The first measurement wraps at the widest width allowed, which shows how much of it the text
    // really uses.
    double w = hi, h = r.height, minw = 0, minh = 0;
    long lines = 0;
    textfield_getlayoutinfo(x, 1, &w, &h, &lines, &minw, &minh);
    const double measured = w;
    // An empty text has no width to fit, so the rectangle's present width goes into the limits
    // instead.
    if (x->text[0]) r.width = measured;
    // The lower limit wins over hi: with a minimum of 20 and hi of 10, the width becomes 20.
    const double low = std::max(minw, lo);
    if (low > r.width)
        r.width = low;
    else if (r.width > hi)
        r.width = hi;
    // The limits changed the width, and a different width can wrap into a different number of
    // lines, so the height is measured again. Only the heights of this second pass are used.
    if (r.width != measured) {
        w = r.width;
        h = r.height;
        textfield_getlayoutinfo(x, 1, &w, &h, &lines, &minw, &minh);
    }
    // Leaves room for at least one em of height plus the margins, even for an empty text.
    r.height = std::max(h, minh);
    jbox_set_rect_for_sym(x->owner, rectname, &r);
}

namespace {

// Boxes of the model read a text field's margins on every paint, and fit their width to
// its text, from below.
[[maybe_unused]] const bool g_hooks_installed = [] {
    // Runs during static initialisation, so the hooks are set without any call to
    // textfield_initclass.
    patcher_hooks().textfield_textmargins = textfield_textmargins;
    patcher_hooks().textfield_sizeboxtofittext = textfield_sizeboxtofittext;
    return true;
}();

}  // namespace
