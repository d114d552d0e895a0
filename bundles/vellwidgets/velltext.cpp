// "vell.text": a two-state parameter button, momentary (Button) or latching (Toggle),
// drawn as a rounded body with a text label, as a small check square with the label
// beside it, or in LCD colours, and optionally showing one of two pictures instead of
// the label. The left outlet sends the state (Toggle) or a bang (Button), the right
// one the label of the state as a message. Its parameter is an enum whose two items
// mirror the "automation" labels.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bundles/vellwidgets/vellpictures.h"
#include "bundles/vellwidgets/vellutils.h"
#include "bundles/vellwidgets/vellutils_classrecord.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/sched.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

// The numbers are the attribute values and follow the order of the enumvals "Default Label LCD" in
// velltext_initclass, so the two lists must change together.
enum Appearance : int64_t { kDefault = 0, kLabel = 1, kLcd = 2 };
// Same order as the enumvals "Button Toggle". The setter turns every nonzero number into kToggle,
// so the field holds only these two once it has run.
enum Mode : int64_t { kButton = 0, kToggle = 1 };
// Which change of state makes a Button bang, in the order of the attribute's enumvals. Toggle mode
// sends without consulting it.
enum Transition : int64_t { kZeroToOne = 0, kOneToZero = 1, kBoth = 2 };
// kDraggedOut arises only in velltext_mousedrag, for a Button that bangs on the way back to 0.
// kNever is the value from construction until the first press.
enum Press : uint8_t { kReleased = 0, kPressed = 1, kDraggedOut = 2, kNever = 255 };

// These codes are compared with r.code in velltext_notify. kEnumCode and kAutomationCode also
// serve as the info code when the parameter is written or read.
constexpr long kEnumCode = 8;
constexpr long kInvisibleCode = 23;
constexpr long kAutomationCode = 25;
constexpr long kDeviceCode = 35;
constexpr long kFocusCode = 22;
// Time a banged Button stays at 1 before velltext_tick takes it back to 0.
constexpr long kBlinkMs = 150;

// Attributes, colours and the common record are reached by byte offset, so a field's type must
// agree with the type name used when it is registered: int64_t with "long", char with "char",
// double with "float64".
struct velltext {
    // Must stay the first member, because O() and the box calls treat the address of the whole
    // record as the address of the box.
    jbox box;
    vellutils_common common;
    int64_t appearance;
    int64_t mode;
    int64_t transition;
    // Runs velltext_tick. Only velltext_bang in Button mode starts it.
    ruv_clock *blink_clock;
    // Each colour from here to labeltextcolor has a row in kColours, which gives it its palette
    // value and its attribute. A colour added here needs a row there as well.
    jrgba bordercolor;
    jrgba activetextcolor;
    jrgba activetextoncolor;
    jrgba textcolor;
    jrgba textoffcolor;
    jrgba activebgcolor;
    jrgba activebgoncolor;
    jrgba bgcolor;
    jrgba bgoncolor;
    jrgba lcdbgcolor;
    jrgba lcdcolor;
    jrgba inactivelcdcolor;
    jrgba labeltextcolor;
    // The label drawn and sent for the off state, and for both states in Button mode.
    // velltext_symbol also matches incoming symbols against this and texton.
    symbol *text;
    symbol *texton;
    // The two items of the parameter's enum, independent of text and texton. After a change
    // velltext_store_symbol_as_enum has to run, or the parameter keeps the old items.
    symbol *automation;
    symbol *automationon;
    // Corner radius of the check square and of the Toggle body. The Button pill uses the box
    // height instead.
    double rounded;
    // Read in Toggle mode: 0 flips the state on mouse down, 1 flips it on mouse up inside the box.
    char outputmode;
    char remapsvgcolors;
    char usepicture;
    char usesvgviewbox;
    // Index 0 is the off picture and 1 the on picture. The names, slots and paths below are
    // parallel arrays and share that index.
    symbol *pictures[2];
    vellpicture picture_slots[2];
    short picture_paths[2];
    uint8_t press_state;
    // While zero, enum notifications are not mirrored into the labels. It is zero during
    // construction and while mirror_enum writes the enum itself.
    char enum_ready;
};

// Set as the last step of velltext_initclass, so a non-null pointer means a fully registered
// class. It also makes a second initialisation return at once.
ruvclass *s_velltext_class = nullptr;

object *O(velltext *x)
{
    return reinterpret_cast<object *>(x);
}

vellutils_common *C(velltext *x)
{
    return &x->common;
}

// Tests a cached copy that velltext_notify refreshes on kAutomationCode. While the bit is set,
// velltext_setfloat, velltext_assign and velltext_set leave without changing, sending or
// redrawing.
bool macro_held(velltext *x)
{
    return (x->common.automation_state & VELL_MACRO_HELD) != 0;
}

bool toggle(velltext *x)
{
    return x->mode == kToggle;
}

// Painting and the mouse handlers tell on from off by this number, while output and the message
// handlers read common.value.
double distance(velltext *x)
{
    return x->common.distance.load();
}

// Whether the "on" label and picture are shown.
bool shows_on(velltext *x)
{
    // A Button therefore keeps its off label and picture while it is lit, and only its colours
    // change.
    return distance(x) != 0 && toggle(x);
}

// Marks a picture entry as empty. Symbols are unique, so comparing the pointer is enough.
symbol *none()
{
    return __vell_sym__none_;
}

// The label a number stands for: integers as "%ld", floats as "%2.2f".
symbol *label_of(const atom *a)
{
    // A float of 0.5 becomes "0.50" and an integer 3 becomes "3". Other atom types give null,
    // which callers take as a sign to keep the label they have. A longer text would be cut to the
    // buffer by snprintf.
    char text[64];
    switch (a->type) {
        case atomtype_sym:
            return atom_getsym(a);
        case atomtype_long:
            snprintf(text, sizeof text, "%ld", static_cast<long>(atom_getlong(a)));
            return gensym(text);
        case atomtype_float:
            snprintf(text, sizeof text, "%2.2f", atom_getfloat(a));
            return gensym(text);
        default:
            return nullptr;
    }
}

// Sending through the outlets right now on this thread: a further send from inside
// (a receiver that answers with a value) is dropped, one from another thread is not.
thread_local std::vector<const velltext *> t_sending;

// Marks a box as sending for the length of a scope. The thread's own list answers busy(), while
// the outputting counter in the common record is atomic because several threads may send from the
// same box at once.
class Sending {
public:
    explicit Sending(velltext *x) : x_(x)
    {
        t_sending.push_back(x);
        x->common.outputting.fetch_add(1, std::memory_order_relaxed);
    }
    ~Sending()
    {
        x_->common.outputting.fetch_sub(1, std::memory_order_relaxed);
        // velltext_output asks busy() before it creates a guard, so a box is in this thread's list
        // at most once and the first match is the right entry. Different boxes can be listed
        // together when one feeds another.
        t_sending.erase(std::find(t_sending.begin(), t_sending.end(), x_));
    }
    // A copy would lower the counter a second time and search for an entry that is already gone.
    Sending(const Sending &) = delete;
    Sending &operator=(const Sending &) = delete;
    static bool busy(const velltext *x)
    {
        return std::find(t_sending.begin(), t_sending.end(), x) != t_sending.end();
    }

private:
    velltext *x_;
};

// ---- output and the send rule -------------------------------------------------------

void velltext_output(velltext *x, char force)
{
    // Ends feedback loops: if a receiver sends a value back into the box, the value is still
    // applied by the caller, but nothing goes out again.
    if (Sending::busy(x)) return;
    // Handlers for messages pass force 1 and skip this check. The mouse and the keys pass 0 and
    // are subject to it.
    if (!force && !vellutils_output_enabled(C(x))) return;
    Sending sending(x);
    // In Button mode this is false for every value, so the right outlet sends the off label even
    // when the box stands at 1.
    const bool on = std::trunc(x->common.value.load()) != 0 && toggle(x);
    // The right outlet goes first, so a receiver already has the label when the number or bang
    // arrives from the left.
    if (x->common.symbol_outlet) {
        symbol *label = on ? x->texton : x->text;
        outlet_anything(x->common.symbol_outlet, label ? label : __vell_sym_nothing, 0, nullptr);
    }
    if (x->common.value_outlet) {
        // The value is loaded again after the label went out. If a receiver of the label changed
        // the state, its own send was dropped, and the number sent here is the new one.
        if (toggle(x))
            outlet_int(x->common.value_outlet, static_cast<atom_long>(std::trunc(x->common.value.load())));
        else
            outlet_bang(x->common.value_outlet);
    }
}

// In Button mode a change sends only across the transition the box bangs for.
bool transition_sends(velltext *x, double previous, double next)
{
    // With kZeroToOne a change from 0 to 1 sends and the return from 1 to 0 does not; kOneToZero
    // is the reverse. An unchanged value never sends, so setting 1 twice gives one bang at most.
    if (std::trunc(previous) == std::trunc(next)) return false;
    return x->transition == kBoth || (previous == 0 && x->transition == kZeroToOne) ||
           (previous != 0 && x->transition == kOneToZero);
}

void send_by_rule(velltext *x, char force, double previous, double next)
{
    // A Toggle sends on every call, even when the state stays the same. The transition test is for
    // the Button only.
    if (toggle(x) || transition_sends(x, previous, next)) velltext_output(x, force);
}

// Common path of the bang, number, symbol, init and key handlers.
void velltext_setfloat(velltext *x, char force, double v)
{
    // Has to be read before the apply, which replaces the stored value that the transition test
    // needs.
    const double previous = x->common.value.load();
    if (macro_held(x)) return;
    // Every nonzero number counts as on, so -3 and 0.5 are both stored as 1.
    vellutils_apply(O(x), C(x), v != 0 ? 1 : 0);
    // Follows the apply because velltext_output takes the state from the common record and not
    // from an argument.
    send_by_rule(x, force, previous, v);
    vellutils_redraw(O(x), C(x));
}

// ---- messages -----------------------------------------------------------------------

void velltext_tick(velltext *x)
{
    // Second half of a banged Button: the return to 0, which sends a bang itself if transition is
    // kOneToZero or kBoth.
    velltext_setfloat(x, 1, 0);
}

void velltext_bang(velltext *x)
{
    // A Toggle flips, so a bang at 0 sends 1 and the next one sends 0. No clock is involved.
    if (toggle(x)) {
        velltext_setfloat(x, 1, x->common.value.load() == 0 ? 1 : 0);
        return;
    }
    // With kZeroToOne the bang leaves here at once, with kOneToZero it leaves 150 ms later from
    // velltext_tick, and with kBoth at both moments. A second bang while the box is still at 1 is
    // a step from 1 to 1 and sends nothing.
    velltext_setfloat(x, 1, 1);
    if (x->blink_clock) clock_delay(x->blink_clock, kBlinkMs);
}

// Repeats the current state without changing it. No transition is tested, so a Button bangs
// whatever its transition setting is.
void velltext_outputvalue(velltext *x)
{
    velltext_output(x, 1);
}

void velltext_float(velltext *x, double v)
{
    velltext_setfloat(x, 1, v);
}

void velltext_int(velltext *x, atom_long n)
{
    velltext_setfloat(x, 1, static_cast<double>(n));
}

// Same order of steps as velltext_setfloat, but stores through vellutils_apply_assign and always
// forces the output.
void velltext_assign(velltext *x, double v)
{
    const double previous = x->common.value.load();
    if (macro_held(x)) return;
    vellutils_apply_assign(O(x), C(x), v != 0 ? 1 : 0);
    send_by_rule(x, 1, previous, v);
    vellutils_redraw(O(x), C(x));
}

// Silent counterpart of velltext_setfloat: the state and the drawing change, and the send rule is
// not consulted.
void velltext_set(velltext *x, double v)
{
    if (macro_held(x)) return;
    vellutils_apply(O(x), C(x), v != 0 ? 1 : 0);
    vellutils_redraw(O(x), C(x));
}

// Goes through velltext_setfloat, so restoring the initial value also sends it under the usual
// rule.
void velltext_init(velltext *x)
{
    velltext_setfloat(x, 1, vellutils_getinitial(O(x)));
}

void velltext_symbol(velltext *x, symbol *s, long argc, atom *argv)
{
    // One handler serves both messages, and s tells which of them arrived: "symbol" sends,
    // "setsymbol" only sets.
    if (s != __vell_sym_symbol && s != __vell_sym_setsymbol) return;
    if (argc <= 0 || !argv) return;
    if (argv[0].type != atomtype_sym) {
        object_error(O(x), "%s expects a symbol as argument.", s->name);
        return;
    }
    symbol *label = atom_getsym(argv);
    double v = 0;
    // Compares symbol pointers. The off label is tested first, so if both labels are equal the
    // symbol means 0. A symbol that matches neither label is ignored without an error.
    if (label == x->text)
        v = 0;
    else if (label == x->texton)
        v = 1;
    else
        return;
    if (s == __vell_sym_symbol)
        velltext_setfloat(x, 1, v);
    else
        velltext_set(x, v);
}

long velltext_key(velltext *x, object *, long key, long, long)
{
    // Keys work on a Toggle only: down selects 0, up selects 1. Pressing up at 1 sends 1 again,
    // since a Toggle sends on unchanged values too.
    if (!toggle(x)) return 0;
    if (key == VELL_KEY_DOWN)
        velltext_setfloat(x, 0, 0);
    else if (key == VELL_KEY_UP)
        velltext_setfloat(x, 0, 1);
    return 0;
}

long velltext_getvalueof(velltext *x, long *ac, atom **av)
{
    char alloc = 0;
    // Returns before *av is touched if no atom could be provided.
    if (!ac || !av || atom_alloc(ac, av, &alloc) != RUV_ERR_NONE) return -1;
    atom_setfloat(*av, x->common.value.load());
    return 0;
}

// Hands the number on without first reducing it to 0 or 1 as the message handlers do. The old
// value is read first for the transition test, and the output is forced.
long velltext_setvalueof(velltext *x, long ac, atom *av)
{
    if (ac < 1 || !av) return 0;
    const double previous = x->common.value.load();
    const double next = atom_getfloat(av);
    vellutils_apply_setvalueof(O(x), C(x), next);
    send_by_rule(x, 1, previous, next);
    vellutils_redraw(O(x), C(x));
    return 0;
}

// Outlets count from the left, so index 0 is the value outlet and 1 the symbol outlet. The text
// for the left one follows mode and transition.
void velltext_assist(velltext *x, void *, long io, long index, char *text)
{
    if (!text) return;
    constexpr size_t kAssist = ASSIST_BUFSIZE;
    if (io == 1) {
        snprintf(text, kAssist, "Messages in");
    } else if (index == 1) {
        snprintf(text, kAssist, "Item Symbol");
    } else if (index == 0) {
        const char *left = "Item Index";
        if (!toggle(x))
            left = x->transition == kZeroToOne   ? "Bang for Transition From 0 to 1"
                   : x->transition == kOneToZero ? "Bang for Transition From 1 to 0"
                                                 : "Bang";
        snprintf(text, kAssist, "%s", left);
    }
}

// ---- the enum of the two automation labels ------------------------------------------

void velltext_store_symbol_as_enum(velltext *x)
{
    // A null label is replaced by a real symbol, so the parameter always receives two symbol
    // atoms.
    atom items[2];
    atom_setsym(items, x->automation ? x->automation : __vell_sym_nothing);
    atom_setsym(items + 1, x->automationon ? x->automationon : __vell_sym_nothing);
    object_parameter_setinfo(O(x), kEnumCode, 2, items);
}

// A new enum of the parameter: its first two items become the labels, and the enum
// is cut back to them.
void mirror_enum(velltext *x, long count, atom *items)
{
    // Storing the enum may bring a kEnumCode notification back to this box. With the flag down
    // velltext_notify does not answer it by calling this function again.
    x->enum_ready = 0;
    if (count > 0 && items) {
        // An item label_of cannot convert leaves the old label in place, and so does a missing
        // second item. A new enum of 0.5, "on" and "x" becomes "0.50" and "on", and those two are
        // written back.
        if (symbol *s = label_of(items)) x->automation = s;
        if (count > 1)
            if (symbol *s = label_of(items + 1)) x->automationon = s;
    }
    velltext_store_symbol_as_enum(x);
    x->enum_ready = 1;
}

void velltext_notify(velltext *x, symbol *s, symbol *msg, void *sender, void *data)
{
    // Zeroed so that r.atoms is null and not an arbitrary address when it is released below after
    // a notification that filled nothing in.
    param_notify_record r{};
    if (object_parameter_notify(O(x), s, msg, sender, data, &r)) {
        if (r.code == kFocusCode) {
            vellutils_handle_focus_notify(O(x), &r);
        } else {
            // Refreshes the cached state before the redraw, so that macro_held and the drawing
            // work with the new one.
            if (r.code == kAutomationCode)
                x->common.automation_state = vellutils_getparaminfo_long(O(x), kAutomationCode);
            vellutils_redraw(O(x), C(x));
            // Skipped until construction has finished, so early notifications cannot replace the
            // labels. mirror_enum reads r.atoms, which therefore has to be released after it.
            if (r.code == kEnumCode && x->enum_ready) mirror_enum(x, static_cast<long>(r.count), r.atoms);
            if (r.code == kDeviceCode) vellutils_setdevicestate_and_output(O(x), C(x));
            if (r.code == kInvisibleCode) {
                // A notification without atoms counts as not hidden, which leaves both automation
                // labels enabled.
                const long hidden = r.count > 0 && r.atoms && atom_getlong(r.atoms) != 0;
                object_attr_setdisabled(x, __vell_sym_automation, hidden);
                object_attr_setdisabled(x, __vell_sym_automationon, hidden);
            }
        }
    }
    sysmem_freeptr(r.atoms);
    // The common code and the box see every notification, including those the parameter has
    // already handled.
    vellutils_notify(O(x), C(x), s, msg, sender, data);
    jbox_notify(&x->box, s, msg, sender, data);
}

// ---- pictures -----------------------------------------------------------------------

void velltext_picture_destroy_index(velltext *x, int i)
{
    vellpicture_destroy(&x->picture_slots[i]);
}

void velltext_picture_load_index(velltext *x, int i)
{
    symbol *name = x->pictures[i];
    // Leaves the slot as velltext_picture_destroy_index left it when there is no name to load.
    if (!name || name == none()) return;
    vellpicture_load(O(x), &x->picture_slots[i], &x->picture_paths[i], name->name);
}

// Runs after either the names or the usepicture switch changes, so these may be set in any order:
// names given while the switch is off are kept and loaded once it goes on. Switching off releases
// both pictures.
void velltext_loadpictures(velltext *x)
{
    for (int i = 0; i < 2; ++i) {
        // Release comes before loading, since a load into an occupied slot would lose the picture
        // held there.
        velltext_picture_destroy_index(x, i);
        if (x->usepicture) velltext_picture_load_index(x, i);
    }
}

void velltext_fileusage(velltext *x, void *usage)
{
    // Files are reported only while pictures are in use, even if names are stored.
    if (!x->usepicture) return;
    for (int i = 0; i < 2; ++i) {
        symbol *name = x->pictures[i];
        if (!name || name == none()) continue;
        vellpicture_fileusage(usage, &x->picture_slots[i], name->name, x->picture_paths[i]);
    }
}

void velltext_updatepath(velltext *x)
{
    bool moved = false;
    // One moved file is enough, because the attribute set below reloads both pictures.
    for (int i = 0; i < 2 && !moved; ++i) {
        symbol *name = x->pictures[i];
        if (name && name != none() && vellpicture_moved(name->name, x->picture_paths[i])) moved = true;
    }
    if (!moved) return;
    // The names stay the same. Setting the attribute again goes through velltext_setattr_pictures,
    // which looks the files up anew. A null name is passed as the none symbol.
    symbol *names[2] = {x->pictures[0] ? x->pictures[0] : none(), x->pictures[1] ? x->pictures[1] : none()};
    object_attr_setsym_array(x, __vell_sym_pictures, 2, names);
}

// ---- attributes ---------------------------------------------------------------------

long velltext_setattr_appearance(velltext *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    const double v = atom_getfloat(argv);
    // Takes any number: below 1 is Default, exactly 1 is Label, above 1 is LCD. So 0.9 gives
    // Default, 1.5 gives LCD and 7 gives LCD.
    x->appearance = v < 1 ? kDefault : v > 1 ? kLcd : kLabel;
    // The rest switches off the colour attributes the new style has no use for. Label keeps the
    // body and border colours but takes its text from labeltextcolor; LCD uses its own three
    // colours for everything.
    const bool lcd = x->appearance == kLcd, label = x->appearance == kLabel;
    for (symbol *s : {__vell_sym_lcdbgcolor, __vell_sym_lcdcolor, __vell_sym_inactivelcdcolor})
        object_attr_setdisabled(x, s, !lcd);
    for (symbol *s : {__vell_sym_bgcolor, __vell_sym_activebgcolor, __vell_sym_activebgoncolor,
                      __vell_sym_bgoncolor, __vell_sym_bordercolor})
        object_attr_setdisabled(x, s, lcd);
    for (symbol *s : {__vell_sym_activetextcolor, __vell_sym_textcolor, __vell_sym_textoffcolor,
                      __vell_sym_activetextoncolor})
        object_attr_setdisabled(x, s, label || lcd);
    object_attr_setdisabled(x, __vell_sym_labeltextcolor, !label);
    vellutils_redraw(O(x), C(x));
    return 0;
}

long velltext_setattr_mode(velltext *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    x->mode = atom_getlong(argv) != 0 ? kToggle : kButton;
    // transition matters to a Button only, texton and outputmode to a Toggle only, so each mode
    // disables the attributes of the other.
    object_attr_setdisabled(x, __vell_sym_transition, toggle(x));
    object_attr_setdisabled(x, __vell_sym_texton, !toggle(x));
    object_attr_setdisabled(x, __vell_sym_outputmode, !toggle(x));
    return 0;
}

// A label from a symbol as it is, from a number as its text.
void set_label(symbol **field, const atom *a)
{
    // 3.14159 becomes "3.14". An atom of another type leaves the label unchanged.
    char text[64];
    if (a->type == atomtype_sym) {
        *field = atom_getsym(a);
    } else if (a->type == atomtype_float) {
        snprintf(text, sizeof text, "%2.2f", atom_getfloat(a));
        *field = gensym(text);
    } else if (a->type == atomtype_long) {
        snprintf(text, sizeof text, "%d", static_cast<int>(atom_getlong(a)));
        *field = gensym(text);
    }
}

// Shared by the two label getters. A null label reads as the nothing symbol, so the caller always
// gets a symbol atom on success.
long get_label(symbol *label, long *argc, atom **argv)
{
    char alloc = 0;
    if (!argc || !argv || atom_alloc(argc, argv, &alloc) != RUV_ERR_NONE) return -1;
    atom_setsym(*argv, label ? label : __vell_sym_nothing);
    return 0;
}

long velltext_setattr_text(velltext *x, void *, long argc, atom *argv)
{
    // Changes only what is drawn and sent. The parameter's enum has labels of its own and is not
    // written here.
    if (argc > 0 && argv) set_label(&x->text, argv);
    return 0;
}

long velltext_setattr_texton(velltext *x, void *, long argc, atom *argv)
{
    if (argc > 0 && argv) set_label(&x->texton, argv);
    return 0;
}

long velltext_getattr_text(velltext *x, void *, long *argc, atom **argv)
{
    return get_label(x->text, argc, argv);
}

long velltext_getattr_texton(velltext *x, void *, long *argc, atom **argv)
{
    return get_label(x->texton, argc, argv);
}

long velltext_setattr_automation_off(velltext *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    // An atom that cannot become a label keeps the old one. The enum is then written again with
    // its present items.
    if (symbol *s = label_of(argv)) x->automation = s;
    velltext_store_symbol_as_enum(x);
    return 0;
}

long velltext_setattr_automation_on(velltext *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    if (symbol *s = label_of(argv)) x->automationon = s;
    velltext_store_symbol_as_enum(x);
    return 0;
}

long velltext_setattr_usepicture(velltext *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    // Has to be stored before velltext_loadpictures runs, because that function decides by this
    // field whether to load or only release.
    x->usepicture = atom_getlong(argv) != 0 ? 1 : 0;
    object_attr_setdisabled(x, __vell_sym_pictures, !x->usepicture);
    velltext_loadpictures(x);
    return 0;
}

symbol *picture_name(long argc, atom *argv, long i)
{
    // A missing, non-symbol or empty entry becomes the none symbol.
    if (i >= argc || argv[i].type != atomtype_sym) return none();
    symbol *s = atom_getsym(argv + i);
    return s && s->name[0] ? s : none();
}

long velltext_setattr_pictures(velltext *x, void *, long argc, atom *argv)
{
    if (argc <= 0 || !argv) return 0;
    // Both entries are always written. A list with a single name therefore clears the on picture.
    x->pictures[0] = picture_name(argc, argv, 0);
    x->pictures[1] = picture_name(argc, argv, 1);
    velltext_loadpictures(x);
    return 0;
}

// ---- painting -----------------------------------------------------------------------

bool is_active(velltext *x)
{
    return vellutils_is_active(C(x)) != 0;
}

// The body colour of a state.
const jrgba *velltext_bgcolor_from_val(velltext *x, double d)
{
    // In LCD the on state is inverted: the body takes the foreground colour and label_color gives
    // the text the background colour. The LCD off body looks the same whether the box is active or
    // not.
    const bool lcd = x->appearance == kLcd, act = is_active(x);
    if (d != 0)
        return lcd ? (act ? &x->lcdcolor : &x->inactivelcdcolor)
                   : (act ? &x->activebgoncolor : &x->bgoncolor);
    return lcd ? &x->lcdbgcolor : (act ? &x->activebgcolor : &x->bgcolor);
}

const jrgba *label_color(velltext *x, double d)
{
    // The text beside the check square has one colour for all states, as the square alone shows
    // on, off and inactive.
    if (x->appearance == kLabel) return &x->labeltextcolor;
    const bool lcd = x->appearance == kLcd;
    if (d != 0) return lcd ? &x->lcdbgcolor : (is_active(x) ? &x->activetextoncolor : &x->textcolor);
    if (is_active(x)) return lcd ? &x->lcdcolor : &x->activetextcolor;
    return lcd ? &x->inactivelcdcolor : &x->textoffcolor;
}

// The colour SVG pictures take with "remapsvgcolors".
const jrgba *svg_color(velltext *x, double d)
{
    const bool act = is_active(x);
    // Follows the same inversion as the text in LCD, so that a remapped picture stays visible on
    // the lit body.
    if (x->appearance == kLcd) return d != 0 ? &x->lcdbgcolor : (act ? &x->lcdcolor : &x->inactivelcdcolor);
    if (std::trunc(d) != 0) return act ? &x->activetextoncolor : &x->textcolor;
    return act ? &x->activetextcolor : &x->textoffcolor;
}

void velltext_svg_render_to_rect(velltext *x, t_jgraphics *g, int i, const rect &content, double d)
{
    // With the view box in use the picture gets the whole content rectangle, otherwise one inset
    // by 1. The colour argument is null unless remapsvgcolors is on.
    const rect target = x->usesvgviewbox ? content : vellpicture_inset(content, 1);
    vellpicture_paint_svg(g, &x->picture_slots[i], &target, x->usesvgviewbox != 0,
                          x->remapsvgcolors ? svg_color(x, d) : nullptr);
}

void velltext_svg_paint(velltext *x, t_jgraphics *g, int i, const rect &content, double d)
{
    // velltext_paint calls this for whichever picture is current, so slots that hold no SVG are
    // turned away here.
    if (!x->picture_slots[i].is_svg || !x->picture_slots[i].svg) return;
    velltext_svg_render_to_rect(x, g, i, content, d);
}

void velltext_surf_paint(velltext *x, t_jgraphics *g, int i, const rect &content)
{
    const rect target = vellpicture_inset(content, 1);
    vellpicture_paint_surface(g, &x->picture_slots[i], &target);
}

void rounded_rect(t_jgraphics *g, double x, double y, double w, double h, double r)
{
    jgraphics_rectangle_rounded(g, x, y, w, h, r, r);
}

// The body: the check square of the Label appearance, or the pill or rectangle of the
// others. Returns the content rectangle.
rect paint_body(velltext *x, t_jgraphics *g, double w, double h, double d)
{
    jgraphics_set_line_width(g, 1);
    if (x->appearance == kLabel) {
        // The square is at most 11 high and centred vertically. In a box 15 high, s is 11 and top
        // is 2, so it covers 2 to 13.
        const double s = std::min(11.0, h), top = (h - s) / 2;
        jgraphics_set_source_jrgba(g, velltext_bgcolor_from_val(x, d));
        rounded_rect(g, 2, top, s, s, x->rounded);
        jgraphics_fill(g);
        jgraphics_set_source_jrgba(g, &x->bordercolor);
        // A stroke of width 1 centred on 1.5 covers 1 to 2 and ends exactly where the fill begins.
        // The focus frame, centred on 0.5, covers 0 to 1 and encloses the border without
        // overlapping it.
        rounded_rect(g, 1.5, top - 0.5, s + 1, s + 1, x->rounded);
        jgraphics_stroke(g);
        if (x->common.hasfocus) {
            jgraphics_set_source_jrgba(g, &x->common.focusbordercolor);
            rounded_rect(g, 0.5, top - 1.5, s + 3, s + 3, x->rounded);
            jgraphics_stroke(g);
        }
        // The text starts 5 to the right of the square and stops 1 before the box edge: with w 44
        // and s 11 it runs from 18 to 43.
        return rect{s + 7, 0, w - 8 - s, h};
    }
    if (!toggle(x)) {
        const bool lcd = x->appearance == kLcd;
        jgraphics_set_source_jrgba(
            g, lcd ? (is_active(x) ? &x->lcdcolor : &x->inactivelcdcolor) : &x->bordercolor);
        // The outline is drawn before the fill. Its stroke reaches from 1.1 to 2.1, and the fill
        // starting at 2 covers the inner rim, so no gap shows between them.
        rounded_rect(g, 1.6, 1.6, w - 3.2, h - 3.2, h);
        jgraphics_stroke(g);
        // When transition is kOneToZero, a release outside the box sends nothing. While the
        // pointer is out, the body is therefore shown in the opposite state: at d 1 it is painted
        // as 0.
        const double shown = x->transition == kOneToZero && x->press_state == kDraggedOut ? 1 - d : d;
        jgraphics_set_source_jrgba(g, velltext_bgcolor_from_val(x, shown));
        rounded_rect(g, 2, 2, w - 4, h - 4, h);
        jgraphics_fill(g);
    } else {
        // Only the body is filled. A Toggle's border is added by velltext_paint after the label or
        // picture.
        jgraphics_set_source_jrgba(g, velltext_bgcolor_from_val(x, d));
        rounded_rect(g, 2, 2, w - 4, h - 4, x->rounded);
        jgraphics_fill(g);
    }
    return rect{2, 2, w - 4, h - 4};
}

void paint_label(velltext *x, t_jgraphics *g, const rect &content, double d)
{
    symbol *label = shows_on(x) ? x->texton : x->text;
    // Leaves before a font or layout exists, so there is nothing to release.
    if (!label || !label->name[0]) return;
    t_jfont *font = vellutils_box_font(O(x));
    t_jtextlayout *layout = jtextlayout_create();
    // Both are owned by this function. If only one could be created nothing is drawn, and the
    // other is still released below.
    if (font && layout) {
        const long justification = x->appearance == kLabel ? 33 : 36;
        jtextlayout_set(layout, label->name, font, content.x, content.y, content.width, content.height,
                        justification, 1);
        jtextlayout_settextcolor(layout, label_color(x, d));
        jtextlayout_draw(layout, g);
    }
    if (layout) jtextlayout_destroy(layout);
    if (font) jfont_destroy(font);
}

void velltext_paint(velltext *x, object *view)
{
    // Taken before the drawing starts and handed to vellutils_common_dirty at its end.
    const long dirty = vellutils_getdirty(O(x));
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    auto *g = static_cast<t_jgraphics *>(patcherview_get_jgraphics(view));
    if (!g) return;
    const double w = r.width, h = r.height, d = distance(x);
    const rect content = paint_body(x, g, w, h, d);
    if (x->usepicture) {
        jgraphics_set_source_rgba(g, 1, 1, 1, 1);
        const int i = shows_on(x) ? 1 : 0;
        // Both painters are called for the same slot. velltext_svg_paint returns unless the slot
        // holds an SVG.
        velltext_svg_paint(x, g, i, content, d);
        velltext_surf_paint(x, g, i, content);
    } else {
        paint_label(x, g, content, d);
    }
    rect local{0, 0, w, h};
    // Only Toggle bodies get their border here. The Button pill and the check square were outlined
    // in paint_body, and a second border would run round the whole box.
    if (toggle(x) && x->appearance == kDefault) {
        vellutils_common_paintborders(C(x), g, &local, &x->bordercolor, x->rounded);
    } else if (toggle(x) && x->appearance == kLcd) {
        vellutils_common_paintborders(C(x), g, &local, is_active(x) ? &x->lcdcolor : &x->inactivelcdcolor,
                                      x->rounded);
    }
    // Drawn after body, content and border so that these marks lie on top.
    vellutils_common_paintlearning(O(x), C(x), g, &local);
    vellutils_common_paintautomation(C(x), g);
    vellutils_common_dirty(g, &local, dirty);
}

// ---- mouse --------------------------------------------------------------------------

bool inside(velltext *x, object *view, double px, double py)
{
    rect r{};
    jbox_get_rect_for_view(O(x), view, &r);
    // Mouse positions are relative to the box, so only the size of the view rectangle is used and
    // its origin is replaced by 0, 0.
    return jgraphics_ptinrect(pt{px, py}, rect{0, 0, r.width, r.height}) != 0;
}

void velltext_mousedown(velltext *x, object *, double, double, long)
{
    if (!vellutils_common_can_change_state(O(x), C(x))) {
        if (x->outputmode == 1) vellutils_redraw(O(x), C(x));
        return;
    }
    if (toggle(x)) {
        // With outputmode 1 the flip waits for velltext_mouseup, and a press only redraws.
        if (x->outputmode == 0) {
            x->press_state = kPressed;
            vellutils_apply(O(x), C(x), distance(x) == 0 ? 1 : 0);
            velltext_output(x, 0);
        }
        vellutils_redraw(O(x), C(x));
        return;
    }
    x->press_state = kPressed;
    // A Button goes to 1 on every press. Whether that sends depends on transition, tested here
    // directly because the step is always one towards 1.
    vellutils_apply(O(x), C(x), 1);
    if (x->transition == kZeroToOne || x->transition == kBoth) velltext_output(x, 0);
    vellutils_redraw(O(x), C(x));
}

void velltext_mousedrag(velltext *x, object *view, double px, double py, long)
{
    // Other boxes need no tracking: only with kOneToZero does dragging out change how a Button is
    // drawn.
    if (toggle(x) || x->transition != kOneToZero) return;
    if (!vellutils_common_can_change_state(O(x), C(x))) return;
    const uint8_t state = inside(x, view, px, py) ? kPressed : kDraggedOut;
    // Drag events arrive for every movement, but a redraw is needed only when the pointer crosses
    // the edge.
    if (state == x->press_state) return;
    x->press_state = state;
    vellutils_redraw(O(x), C(x));
}

void velltext_mouseup(velltext *x, object *view, double px, double py, long)
{
    if (!vellutils_common_can_change_state(O(x), C(x))) return;
    const bool in = inside(x, view, px, py);
    if (toggle(x)) {
        // A release outside the box cancels the flip. With outputmode 0 the flip has already
        // happened on mouse down and nothing is applied here.
        if (x->outputmode == 1 && in) {
            vellutils_apply(O(x), C(x), distance(x) == 0 ? 1 : 0);
            velltext_output(x, 0);
            vellutils_redraw(O(x), C(x));
        }
        x->press_state = kReleased;
        return;
    }
    // The Button returns to 0 wherever the mouse is released, and only the bang depends on the
    // place. kOneToZero bangs on a release inside, kBoth bangs even outside, and kZeroToOne has
    // already sent on mouse down.
    vellutils_apply(O(x), C(x), 0);
    if (x->transition != kOneToZero || in) {
        if (x->transition == kOneToZero || x->transition == kBoth) velltext_output(x, 0);
    }
    vellutils_redraw(O(x), C(x));
    x->press_state = kReleased;
}

// ---- life cycle ---------------------------------------------------------------------

struct Colour {
    // One row serves two places: velltext_new fills the field at the offset from the palette
    // entry, and velltext_initclass registers the attribute under the name.
    const char *name;
    size_t offset;
    const char *entry;
    const char *label;
    bool introduced;
};

// Takes name and offset from the same token, so an attribute is always named exactly like its
// field.
#define VELLTEXT_COLOUR(field, entry, label, introduced)            \
    {                                                               \
#field, offsetof(velltext, field), entry, label, introduced \
    }
// The last column selects the attributes that velltext_initclass passes to introduce().
const Colour kColours[] = {
    VELLTEXT_COLOUR(activetextcolor, "control_fg_off", "Text Color (Off)", false),
    VELLTEXT_COLOUR(activetextoncolor, "control_fg_on", "Text Color (On)", false),
    VELLTEXT_COLOUR(textcolor, "control_fg_on_zombie", "Text Color (On / Inactive)", false),
    VELLTEXT_COLOUR(textoffcolor, "control_fg_off_zombie", "Text Off Color (Off / Inactive)", true),
    VELLTEXT_COLOUR(activebgcolor, "control_bg", "Background Color Off (Active)", false),
    VELLTEXT_COLOUR(activebgoncolor, "control_selection", "Background Color On (Active)", false),
    VELLTEXT_COLOUR(bgcolor, "control_bg", "Background Color Off (Inactive)", false),
    VELLTEXT_COLOUR(bgoncolor, "control_zombie", "Background Color On (Inactive)", false),
    VELLTEXT_COLOUR(bordercolor, "contrast_frame", "Border Color", false),
    VELLTEXT_COLOUR(lcdbgcolor, "lcd_bg", "LCD Background Color", true),
    VELLTEXT_COLOUR(lcdcolor, "lcd_control_fg", "LCD Color", true),
    VELLTEXT_COLOUR(inactivelcdcolor, "lcd_control_fg_zombie", "LCD Color (Inactive)", true),
    VELLTEXT_COLOUR(labeltextcolor, "control_fg", "Label Text Color", true),
};
#undef VELLTEXT_COLOUR

void *velltext_new(symbol *, long argc, atom *argv)
{
    dictionary *d = object_dictionaryarg(argc, argv);
    // The class is flagged for construction from a dictionary, and without one no box is made.
    if (!d) return nullptr;
    auto *x = static_cast<velltext *>(object_alloc(s_velltext_class));
    if (!x) return nullptr;
    if (jbox_new(&x->box, 0x1014f, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->box.inner_object = O(x);
    object_parameter_init(O(x), PARAM_TYPE_ENUM);
    // The right outlet first, then the left; no outlet for the normalised value.
    x->common.symbol_outlet = outlet_new(x, nullptr);
    x->common.value_outlet = outlet_new(x, nullptr);
    x->common.text_dirty = 0;
    x->common.set_status = 0;
    x->common.automation_pos[0] = 1;
    x->common.automation_pos[1] = 1;
    x->common.active = 1;
    vellutils_palette_color("focus_frame", &x->common.focusbordercolor);
    // Palette colours and the defaults below are set before object_parameter_dictionary_process,
    // so that values from the dictionary can replace them and not the other way round.
    for (const Colour &c : kColours)
        vellutils_palette_color(c.entry, reinterpret_cast<jrgba *>(reinterpret_cast<char *>(x) + c.offset));
    x->mode = kToggle;
    x->text = gensym("A");
    x->texton = gensym("B");
    x->automation = gensym("val1");
    x->automationon = gensym("val2");
    x->blink_clock = clock_new(x, vell_method(velltext_tick));
    x->pictures[0] = x->pictures[1] = none();
    x->press_state = kNever;
    object_attr_setlong(x, __vell_sym_parameter_enable, 1);
    // Also entered in the dictionary, so that the processing below finds the same setting as the
    // object.
    dictionary_appendlong(d, __vell_sym_parameter_enable, 1);
    // Stores the default items while enum_ready is still meant to be down, so a notification
    // caused by this is not mirrored.
    velltext_store_symbol_as_enum(x);
    object_parameter_dictionary_process(O(x), d);
    vellutils_init(O(x), C(x));
    jbox_ready(&x->box);
    jbox_redraw(&x->box);
    // From here on enum changes from outside reach the labels. Setting it earlier would let
    // notifications from construction overwrite them.
    x->enum_ready = 1;
    return x;
}

// The box's own resources go first, while the common record, the box and the parameter still
// exist. Releasing the clock keeps a pending velltext_tick from reaching a freed box.
void velltext_free(velltext *x)
{
    for (int i = 0; i < 2; ++i) velltext_picture_destroy_index(x, i);
    if (x->blink_clock) freeobject(reinterpret_cast<object *>(x->blink_clock));
    x->blink_clock = nullptr;
    vellutils_common_free(O(x), C(x));
    jbox_free(&x->box);
    object_parameter_free(O(x));
}

// Registers a field by its offset, with null for an accessor that is not customised. If the
// attribute cannot be created the class simply lacks it.
void add_attr(ruvclass *c, const char *name, const char *type, long offset, method get, method set)
{
    if (object *a = attr_offset_new(name, gensym(type), 0, get, set, offset)) class_addattr(c, a);
}

void introduce(ruvclass *c, const char *name)
{
    vellutils_class_attrattrs(c, name, {{"introduced", "8.0.0"}});
}

}  // namespace

void velltext_initclass(void)
{
    if (s_velltext_class) return;
    ruvclass *c = class_new("vell.text", vell_method(velltext_new), vell_method(velltext_free),
                            sizeof(velltext), nullptr, atomtype_gimme, 0);
    // The class pointer stays null, so a later call tries again from the start.
    if (!c) return;
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0x40000);

    class_addmethod(c, vell_method(velltext_bang), "bang", 0);
    class_addmethod(c, vell_method(velltext_outputvalue), "outputvalue", 0);
    class_addmethod(c, vell_method(velltext_int), "int", atomtype_long, 0);
    class_addmethod(c, vell_method(velltext_float), "float", atomtype_float, 0);
    class_addmethod(c, vell_method(velltext_assign), "assign", atomtype_float, 0);
    class_addmethod(c, vell_method(velltext_set), "set", atomtype_float, 0);
    class_addmethod(c, vell_method(velltext_init), "init", 0);
    class_addmethod(c, vell_method(velltext_symbol), "symbol", atomtype_gimme, 0);
    class_addmethod(c, vell_method(velltext_symbol), "setsymbol", atomtype_gimme, 0);
    // From here to setvalueof, handlers are marked atomtype_cant: the host calls them with their C
    // arguments, and they are not messages to be typed by a user.
    class_addmethod(c, vell_method(velltext_key), "key", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltext_paint), "paint", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltext_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltext_assist), "assist", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltext_mousedown), "mousedown", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltext_mousedrag), "mousedrag", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltext_mouseup), "mouseup", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltext_getvalueof), "getvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltext_setvalueof), "setvalueof", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltext_fileusage), "fileusage", atomtype_cant, 0);
    class_addmethod(c, vell_method(velltext_updatepath), "updatepath", 0);
    vellutils_class_addrecord(c, offsetof(velltext, common));

    vellutils_class_attrattrs(c, "fontname", {{"default", "\"Varnbek Sans Medium\""}});
    vellutils_class_attrattrs(c, "fontsize", {{"default", "9.5"}});
    vellutils_class_attrattrs(c, "fontface", {{"default", "0"}});

    add_attr(c, "appearance", "long", offsetof(velltext, appearance), nullptr,
             vell_method(velltext_setattr_appearance));
    vellutils_class_attrattrs(c, "appearance",
                              {{"label", "Display Style"},
                               {"category", "Appearance"},
                               {"style", "enumindex"},
                               {"enumvals", "Default Label LCD"},
                               {"default", "0"},
                               {"save", "1"},
                               {"paint", "1"}});
    add_attr(c, "mode", "long", offsetof(velltext, mode), nullptr, vell_method(velltext_setattr_mode));
    vellutils_class_attrattrs(c, "mode",
                              {{"label", "Mode"},
                               {"category", "Value"},
                               {"style", "enumindex"},
                               {"enumvals", "Button Toggle"},
                               {"order", "1"},
                               {"default", "1"},
                               {"save", "1"},
                               {"paint", "1"}});
    // Unlike mode it has no "paint" entry. The drawing consults transition only while a press is
    // dragged out, and velltext_mousedrag redraws then.
    add_attr(c, "transition", "long", offsetof(velltext, transition), nullptr, nullptr);
    vellutils_class_attrattrs(c, "transition",
                              {{"label", "Bang when Transition from"},
                               {"category", "Value"},
                               {"style", "enumindex"},
                               {"enumvals", "Zero->One One->Zero Both"},
                               {"order", "2"},
                               {"default", "0"},
                               {"save", "1"}});
    add_attr(c, "text", "symbol", offsetof(velltext, text), vell_method(velltext_getattr_text),
             vell_method(velltext_setattr_text));
    vellutils_class_attrattrs(c, "text",
                              {{"label", "Text Off Label"},
                               {"category", "Value"},
                               {"default", "A"},
                               {"save", "1"},
                               {"paint", "1"}});
    add_attr(c, "texton", "symbol", offsetof(velltext, texton), vell_method(velltext_getattr_texton),
             vell_method(velltext_setattr_texton));
    vellutils_class_attrattrs(
        c, "texton",
        {{"label", "Text On Label"}, {"category", "Value"}, {"default", "B"}, {"save", "1"}, {"paint", "1"}});
    add_attr(c, "automation", "symbol", offsetof(velltext, automation), nullptr,
             vell_method(velltext_setattr_automation_off));
    vellutils_class_attrattrs(c, "automation",
                              {{"label", "Automation Off Label"},
                               {"category", "Value"},
                               {"style", "text_onesymbol"},
                               {"default", "val1"},
                               {"save", "1"},
                               {"paint", "1"}});
    add_attr(c, "automationon", "symbol", offsetof(velltext, automationon), nullptr,
             vell_method(velltext_setattr_automation_on));
    vellutils_class_attrattrs(c, "automationon",
                              {{"label", "Automation On Label"},
                               {"category", "Value"},
                               {"style", "text_onesymbol"},
                               {"default", "val2"},
                               {"save", "1"},
                               {"paint", "1"}});
    vellutils_class_attrattrs(c, "patching_rect", {{"default", "0. 0. 44 15"}});
    // At 8 by 8 the body that paint_body insets by 2 on each side still measures 4 by 4.
    vellutils_class_attrattrs(c, "patching_size", {{"min", "8. 8."}});

    // Uses the rows from which velltext_new takes its colours, so the attribute and the initial
    // value share one palette entry.
    for (const Colour &k : kColours) {
        vellutils_class_addcolor(c, k.name, static_cast<long>(k.offset), k.entry, k.label);
        if (k.introduced) introduce(c, k.name);
    }

    add_attr(c, "remapsvgcolors", "char", offsetof(velltext, remapsvgcolors), nullptr, nullptr);
    vellutils_class_attrattrs(c, "remapsvgcolors",
                              {{"label", "Remap SVG Colors"},
                               {"category", "Pictures"},
                               {"style", "onoff"},
                               {"default", "0"},
                               {"save", "1"},
                               {"paint", "1"}});
    introduce(c, "remapsvgcolors");
    add_attr(c, "usesvgviewbox", "char", offsetof(velltext, usesvgviewbox), nullptr, nullptr);
    vellutils_class_attrattrs(c, "usesvgviewbox",
                              {{"label", "Use SVG ViewBox"},
                               {"category", "Pictures"},
                               {"style", "onoff"},
                               {"default", "0"},
                               {"save", "1"},
                               {"paint", "1"}});
    introduce(c, "usesvgviewbox");
    add_attr(c, "rounded", "float64", offsetof(velltext, rounded), nullptr, nullptr);
    if (object *a = class_attr_get(c, gensym("rounded"))) attr_addfilter_clip(a, 0, 0, 1, 0);
    vellutils_class_attrattrs(c, "rounded",
                              {{"label", "Round-ness of Box Corners"},
                               {"category", "Appearance"},
                               {"defaultname", "0."},
                               {"save", "1"},
                               {"paint", "1"}});
    add_attr(c, "outputmode", "char", offsetof(velltext, outputmode), nullptr, nullptr);
    {
        // Set apart from the other properties because these names are translated at run time.
        // Their order gives the indices: 0 is mouse down and 1 mouse up, as the mouse handlers
        // test them.
        atom items[2];
        atom_setsym(items, gensym_tr("Mouse down"));
        atom_setsym(items + 1, gensym_tr("Mouse up"));
        class_attr_addattr_atoms(c, "outputmode", "enumvals", gensym("atom"), 0, 2, items);
    }
    vellutils_class_attrattrs(c, "outputmode",
                              {{"label", "Output Mode"},
                               {"category", "Behavior"},
                               {"style", "enumindex"},
                               {"default", "0"},
                               {"save", "1"},
                               {"paint", "1"},
                               {"basic", "1"}});
    introduce(c, "outputmode");
    // This colour lies inside the common record, so its offset is the sum of two, and velltext_new
    // fills it separately from the kColours loop.
    vellutils_class_addcolor(c, "focusbordercolor",
                             offsetof(velltext, common) + offsetof(vellutils_common, focusbordercolor),
                             "focus_frame", "Border Color (Focus)");
    add_attr(c, "usepicture", "char", offsetof(velltext, usepicture), nullptr,
             vell_method(velltext_setattr_usepicture));
    vellutils_class_attrattrs(c, "usepicture",
                              {{"label", "Use Pictures"},
                               {"category", "Pictures"},
                               {"style", "onoff"},
                               {"order", "1"},
                               {"default", "0"},
                               {"save", "1"},
                               {"paint", "1"}});
    // An array of exactly two symbols. The custom setter both stores the names and reloads the
    // files, and velltext_updatepath relies on that.
    if (object *a =
            attr_offset_array_new("pictures", gensym("symbol"), 2, 0, nullptr,
                                  vell_method(velltext_setattr_pictures), 0, offsetof(velltext, pictures)))
        class_addattr(c, a);
    vellutils_class_attrattrs(c, "pictures",
                              {{"label", "Images Files"},
                               {"category", "Pictures"},
                               {"order", "2"},
                               {"default", "<none> <none>"},
                               {"save", "1"},
                               {"paint", "1"}});

    class_register(gensym("box"), c);
    atom a;
    atom_setfloat(&a, 1.0);
    class_parameter_setinfo(c, 7, 1, &a);
    // Published last, so velltext_new never meets a class that is only partly set up.
    s_velltext_class = c;
}

// Stops the build if a field or padding comes between the box and the common record.
static_assert(offsetof(velltext, common) == sizeof(jbox), "the common record follows the box base record");
