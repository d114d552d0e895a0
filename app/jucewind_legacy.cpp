// The legacy window protocol of old patchers that script their own window ("window"
// flags, size, title, exec and the queries), and the legacy window lines written
// with such patchers ("savewindow").
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "app/jm_menubar.h"
#include "app/jucewind_internal.h"
#include "app/toplevelwindow.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/post.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace jwind_impl {

namespace {

// Turns scripted "window" messages into changes of a window object and writes the same vocabulary
// back when the window is saved. jwind_window maps a message name to a jw_ method; flags and
// rectangles only collect in the pending fields until jw_exec applies them, while size limits act
// at once. The queries reply through the outlet found under the symbol g_thispatcher_out.
// jwind_savewindow emits lines these same handlers can take back, so its words and corner order
// must stay in step with apply_flag and pend_rect.
constexpr long kMaxPending = 20;
constexpr long kLargest = 32768;
constexpr long kSmallest = 50;

template <typename F>
method M(F fn)
{
    // The step through void (*)(void) keeps GCC's -Wcast-function-type quiet, since the handlers'
    // signatures differ from that of method.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

bool alive(object *o)
{
    // A non-null pointer must also pass object_isnogood, so a stored owner is not used on the
    // strength of its pointer alone.
    return o && !object_isnogood(o);
}

bool number(const atom *a)
{
    return a && (a->type == atomtype_long || a->type == atomtype_float);
}

void pend(t_jwind *x, symbol *flag)
{
    // Flags keep their arrival order. Once the array is full, further flags are dropped silently
    // until jw_exec resets the count; kMaxPending must match the size of pendingFlags.
    if (x->pendingCount < kMaxPending) x->pendingFlags[x->pendingCount++] = flag;
}

void jw_flags(t_jwind *x, object *, long argc, atom *argv)
{
    // Stops at the first atom that is not a symbol: "grow 3 close" queues only "grow".
    for (long i = 0; i < argc && argv[i].type == atomtype_sym; ++i) pend(x, atom_getsym(argv + i));
}

void jw_title(t_jwind *x, object *, long, atom *)
{
    pend(x, S("title"));
}

void jw_notitle(t_jwind *x, object *, long, atom *)
{
    pend(x, S("notitle"));
}

void jw_menu(t_jwind *x, object *, long, atom *)
{
    pend(x, S("menu"));
}

void jw_nomenu(t_jwind *x, object *, long, atom *)
{
    pend(x, S("nomenu"));
}

void jw_zoom(t_jwind *x, object *, long argc, atom *argv)
{
    // A missing argument counts as 0 and queues "restore". This is the window's zoomed state, not
    // the "zoom" flag, which apply_flag maps to the haszoom attribute.
    pend(x, S(argc > 0 && atom_getlong(argv) != 0 ? "maximize" : "restore"));
}

void pend_rect(t_jwind *x, long argc, atom *argv, long kind)
{
    // Anything but exactly four numbers is ignored, and a rectangle queued earlier stays pending.
    if (argc != 4) return;
    for (long i = 0; i < 4; ++i)
        if (!number(argv + i)) return;
    const double x1 = atom_getfloat(argv), y1 = atom_getfloat(argv + 1);
    const double x2 = atom_getfloat(argv + 2), y2 = atom_getfloat(argv + 3);
    // The script gives two corners, the owner's attributes take position and extent: 100 50 500
    // 350 is stored as 100 50 400 300.
    atom_setfloat(x->pendingRect, x1);
    atom_setfloat(x->pendingRect + 1, y1);
    atom_setfloat(x->pendingRect + 2, x2 - x1);
    atom_setfloat(x->pendingRect + 3, y2 - y1);
    // Both kinds share one slot, so of a "size" and a "windowrect" sent before the same exec, only
    // the later one takes effect.
    x->pendingRectKind = kind;
}

void jw_size(t_jwind *x, object *, long argc, atom *argv)
{
    pend_rect(x, argc, argv, 1);
}

void jw_windowrect(t_jwind *x, object *, long argc, atom *argv)
{
    pend_rect(x, argc, argv, 2);
}

// Minimum width and height within 50..32768 (50 when missing); maxima at most 32768
// and never below the minima (32768 when missing).
void constraint_values(long argc, atom *argv, long out[4])
{
    auto arg = [&](long i, long fallback) {
        // A symbol in a numeric place is treated like a missing argument; a float is read as a
        // long.
        return i < argc && number(argv + i) ? (long)atom_getlong(argv + i) : fallback;
    };
    out[0] = std::clamp(arg(0, kSmallest), kSmallest, kLargest);
    out[1] = std::clamp(arg(1, kSmallest), kSmallest, kLargest);
    // The upper limit is applied before the minimum, so the minimum wins a conflict: 200 100 150
    // gives minima 200 and 100, a maximum width raised from 150 to 200, and a maximum height of
    // 32768.
    out[2] = std::max(std::min(arg(2, kLargest), kLargest), out[0]);
    out[3] = std::max(std::min(arg(3, kLargest), kLargest), out[1]);
}

void jw_constrain(t_jwind *x, object *, long argc, atom *argv)
{
    long v[4];
    constraint_values(argc, argv, v);
    if (x->wind) x->wind->getPatcherConstrainer().setSizeLimits((int)v[0], (int)v[1], (int)v[2], (int)v[3]);
    // Zeroes mean that no content limits are set, which makes jwind_savewindow write "constrain"
    // with the window's own limits.
    for (int32_t &c : x->contentConstraints) c = 0;
}

void jw_constraincontent(t_jwind *x, object *, long argc, atom *argv)
{
    long v[4];
    constraint_values(argc, argv, v);
    // The limits are kept without the frame, so a saved patcher does not carry the frame size of
    // one desktop to another.
    for (int i = 0; i < 4; ++i) x->contentConstraints[i] = (int32_t)v[i];
    juce::BorderSize<int> frame;
    if (x->wind)
        if (juce::ComponentPeer *peer = x->wind->getPeer())
            if (auto f = peer->getFrameSizeIfPresent()) frame = *f;
    // The constrainer works on the whole window, so the frame is added to the content limits. With
    // 16 across and 38 down, a minimum of 200 by 100 becomes 216 by 138. Without a native window
    // or a reported frame, both additions are 0.
    const int w = frame.getLeftAndRight(), h = frame.getTopAndBottom();
    if (x->wind)
        x->wind->getPatcherConstrainer().setSizeLimits((int)v[0] + w, (int)v[1] + h, (int)v[2] + w,
                                                       (int)v[3] + h);
}

void jw_exec(t_jwind *x, object *, long, atom *)
{
    // The rectangle goes to the owner's attribute, ahead of the flags. With no usable owner it is
    // discarded, because the kind is reset either way.
    if (x->pendingRectKind && alive(x->assoc)) {
        symbol *name = S(x->pendingRectKind == 2 ? "windowrect" : "rect");
        object_attr_setvalueof(x->assoc, name, 4, x->pendingRect);
    }
    x->pendingRectKind = 0;
    // The flags are applied between beginBatch and endBatch, so a whole set leads to at most one
    // explicit recreation of the desktop window here, and only if endBatch asks for it.
    if (x->wind) x->wind->beginBatch();
    // Queue order decides between opposites: "grow" followed by "nogrow" ends without grow.
    for (long i = 0; i < x->pendingCount; ++i) apply_flag(x, x->pendingFlags[i]);
    if (x->wind && x->wind->endBatch()) x->wind->recreateDesktopWindow();
    x->pendingCount = 0;
}

// ---- queries, answered through the outlet of the object running the script --------

void answer(long argc, atom *argv)
{
    // The symbol's thing is read as a pointer to an outlet pointer. If either is null, the query
    // goes unanswered.
    auto *out = static_cast<outlet **>(S("g_thispatcher_out")->thing);
    if (out && *out) outlet_anything(*out, S("window"), argc, argv);
}

void answer_corners(const char *what, const rect &r)
{
    atom a[5];
    atom_setsym(a, S(what));
    // Reverses the conversion in pend_rect, so an answer can be sent back as a message: position
    // 100 50 with extent 400 300 is reported as 100 50 500 350. The casts drop fractions.
    atom_setlong(a + 1, (atom_long)r.x);
    atom_setlong(a + 2, (atom_long)r.y);
    atom_setlong(a + 3, (atom_long)(r.x + r.width));
    atom_setlong(a + 4, (atom_long)(r.y + r.height));
    answer(5, a);
}

char style_bit(t_jwind *x, int bit)
{
    // Without a window each bit reads as 0, so the queries then answer with the "no" words.
    return x->wind && (x->wind->getDesktopWindowStyleFlags() & bit) ? 1 : 0;
}

void jw_gettitle(t_jwind *x, object *, long, atom *)
{
    atom a;
    atom_setsym(&a, S(style_bit(x, juce::ComponentPeer::windowHasTitleBar) ? "title" : "notitle"));
    answer(1, &a);
}

void jw_getsize(t_jwind *x, object *patcher, long, atom *)
{
    rect r{};
    // Starting from an error means that nothing is answered when neither the owner nor the asking
    // patcher is usable. The patcher's default rectangle serves only when there is no usable
    // owner, not when the owner's query fails.
    ruv_err err = RUV_ERR_GENERIC;
    if (alive(x->assoc))
        err = patcherview_get_rect(x->assoc, &r);
    else if (alive(patcher))
        err = jpatcher_get_defrect(patcher, &r);
    if (err != RUV_ERR_NONE) return;
    answer_corners("size", r);
}

void jw_getwindowrect(t_jwind *x, object *, long, atom *)
{
    rect r{};
    if (alive(x->assoc) && object_attr_get(x->assoc, S("windowrect")))
        object_attr_getdouble_array(x->assoc, S("windowrect"), 4, &r.x);
    answer_corners("windowrect", r);
}

void jw_getvisiblecanvasrect(t_jwind *x, object *, long, atom *)
{
    rect r{};
    if (alive(x->assoc) && object_attr_get(x->assoc, S("visiblecanvasrect")))
        object_attr_getdouble_array(x->assoc, S("visiblecanvasrect"), 4, &r.x);
    answer_corners("visiblecanvasrect", r);
}

void jw_getflags(t_jwind *x, object *, long, atom *)
{
    using P = juce::ComponentPeer;
    struct Bit {
        int bit;
        const char *on, *off;
    };
    // These bits come from the native window's style, whereas jwind_savewindow reads the object's
    // attributes. The words are the ones apply_flag understands.
    const Bit bits[] = {{P::windowIsResizable, "grow", "nogrow"},
                        {P::windowHasCloseButton, "close", "noclose"},
                        {P::windowHasMaximiseButton, "zoom", "nozoom"},
                        {RuvTopLevelWindow::kFloatingStyle, "float", "nofloat"},
                        {P::windowHasMinimiseButton, "minimize", "nominimize"}};
    atom a[6];
    atom_setsym(a, S("flags"));
    for (int i = 0; i < 5; ++i)
        atom_setsym(a + 1 + i, S(style_bit(x, bits[i].bit) ? bits[i].on : bits[i].off));
    answer(6, a);
}

// "window" on behalf of a patcher: the first atom names the legacy message.
void jwind_window(t_jwind *x, object *patcher, long argc, atom *argv)
{
    if (argc < 1 || !argv || argv->type != atomtype_sym) {
        error("patcher: window: bad arguments");
        return;
    }
    // "size 10 10 300 200" calls jw_size with four atoms. The prefix also confines scripts to the
    // jw_ methods: "savewindow" would look for jw_savewindow, which is not registered.
    const std::string selector = std::string("jw_") + atom_getsym(argv)->name;
    symbol *s = S(selector.c_str());
    // An unknown message is ignored without an error, unlike a malformed one.
    if (!zgetfn(x, s)) return;
    // The name atom is skipped, and the count is passed at pointer width for the handlers to
    // receive as a long.
    object_method(x, s, patcher, (void *)(intptr_t)(argc - 1), argv + 1);
}

// ---- the saved window lines ------------------------------------------------------------

void line(binbuf *b, symbol *prefix, std::initializer_list<atom> rest)
{
    std::vector<atom> atoms;
    atom a;
    // With a null prefix the line starts directly at "window"; otherwise the prefix comes before
    // it.
    if (prefix) {
        atom_setsym(&a, prefix);
        atoms.push_back(a);
    }
    atom_setsym(&a, S("window"));
    atoms.push_back(a);
    atoms.insert(atoms.end(), rest.begin(), rest.end());
    binbuf_insert(b, nullptr, (long)atoms.size(), atoms.data());
}

atom sym_atom(const char *name)
{
    atom a;
    atom_setsym(&a, S(name));
    return a;
}

atom long_atom(atom_long v)
{
    atom a;
    atom_setlong(&a, v);
    return a;
}

void jwind_savewindow(t_jwind *x, binbuf *b, symbol *prefix)
{
    if (!x->wind || !b) return;
    auto flag = [x](const char *attribute) { return object_attr_getlong(x, S(attribute)) != 0; };
    line(b, prefix,
         {sym_atom("flags"), sym_atom(flag("hasgrow") ? "grow" : "nogrow"),
          sym_atom(flag("hasclose") ? "close" : "noclose"), sym_atom(flag("haszoom") ? "zoom" : "nozoom"),
          sym_atom(flag("floating") ? "float" : "nofloat"), sym_atom(flag("hasmenu") ? "menu" : "nomenu"),
          sym_atom(flag("hasminimize") ? "minimize" : "nominimize")});
    const int32_t *cc = x->contentConstraints;
    // One non-zero value is enough to choose the content form. After jw_constraincontent the
    // stored values are all at least 50, and jw_constrain clears them.
    if (cc[0] || cc[1] || cc[2] || cc[3]) {
        line(b, prefix,
             {sym_atom("constraincontent"), long_atom(cc[0]), long_atom(cc[1]), long_atom(cc[2]),
              long_atom(cc[3])});
    } else {
        const auto &c = x->wind->getPatcherConstrainer();
        line(b, prefix,
             {sym_atom("constrain"), long_atom(c.getMinimumWidth()), long_atom(c.getMinimumHeight()),
              long_atom(c.getMaximumWidth()), long_atom(c.getMaximumHeight())});
    }
    rect r{};
    // The owner's view rectangle is preferred, as in jw_getsize; the native window's screen bounds
    // stand in when it can't be had.
    if (!alive(x->assoc) || patcherview_get_rect(x->assoc, &r) != RUV_ERR_NONE) {
        const juce::Rectangle<int> bounds = x->wind->getScreenBounds();
        r = rect{(double)bounds.getX(), (double)bounds.getY(), (double)bounds.getWidth(),
                 (double)bounds.getHeight()};
    }
    line(b, prefix,
         {sym_atom("size"), long_atom((atom_long)r.x), long_atom((atom_long)r.y),
          long_atom((atom_long)(r.x + r.width)), long_atom((atom_long)(r.y + r.height))});
    line(b, prefix, {sym_atom(flag("hastitlebar") ? "title" : "notitle")});
    // Has to come last: when the lines are replayed, the flags, size and title before it are only
    // pending until "exec" applies them.
    line(b, prefix, {sym_atom("exec")});
}

}  // namespace

void apply_flag(t_jwind *x, symbol *flag)
{
    struct Row {
        const char *on, *off, *attribute;
    };
    static const Row rows[] = {{"float", "nofloat", "floating"},
                               {"title", "notitle", "hastitlebar"},
                               {"zoom", "nozoom", "haszoom"},
                               {"close", "noclose", "hasclose"},
                               {"minimize", "nominimize", "hasminimize"},
                               {"hud", "nohud", "ishud"},
                               {"menu", "nomenu", "hasmenu"}};
    // Grow has no row in the table because it drives three attributes together, the resize ability
    // and both scroll bars.
    if (flag == S("grow") || flag == S("nogrow")) {
        const char v = flag == S("grow") ? 1 : 0;
        for (const char *a : {"hasgrow", "hashorizscroll", "hasvertscroll"}) object_attr_setchar(x, S(a), v);
        return;
    }
    for (const Row &r : rows) {
        if (flag == S(r.on) || flag == S(r.off)) {
            object_attr_setchar(x, S(r.attribute), flag == S(r.on) ? 1 : 0);
            // Setting the attribute is not enough for the menu: the window is also told to update
            // its menu bar, with the current bar as model.
            if (x->wind && !std::strcmp(r.attribute, "hasmenu"))
                x->wind->showMenuBar(static_cast<RuvMenuModel *>(jm_getbar()));
            return;
        }
    }
    // These two change the window's state rather than an attribute. Any other flag reaching this
    // point has no effect.
    if (x->wind && (flag == S("maximize") || flag == S("restore")))
        x->wind->setFullScreen(flag == S("maximize"));
}

void add_legacy_methods(ruvclass *c)
{
    struct Row {
        const char *name;
        method m;
    };
    const Row rows[] = {
        {"jw_flags", M(jw_flags)},
        {"jw_title", M(jw_title)},
        {"jw_notitle", M(jw_notitle)},
        {"jw_zoom", M(jw_zoom)},
        {"jw_menu", M(jw_menu)},
        {"jw_nomenu", M(jw_nomenu)},
        {"jw_size", M(jw_size)},
        {"jw_windowrect", M(jw_windowrect)},
        {"jw_constrain", M(jw_constrain)},
        {"jw_constraincontent", M(jw_constraincontent)},
        {"jw_exec", M(jw_exec)},
        {"jw_gettitle", M(jw_gettitle)},
        {"jw_getsize", M(jw_getsize)},
        {"jw_getwindowrect", M(jw_getwindowrect)},
        {"jw_getvisiblecanvasrect", M(jw_getvisiblecanvasrect)},
        {"jw_getflags", M(jw_getflags)},
        {"window", M(jwind_window)},
        {"savewindow", M(jwind_savewindow)},
    };
    // atomtype_cant keeps these methods callable from code only, with raw C arguments. Scripts
    // reach the jw_ ones through the "window" method.
    for (const Row &r : rows) class_addmethod(c, r.m, r.name, atomtype_cant, 0);
}

}  // namespace jwind_impl
