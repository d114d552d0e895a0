// What the device-host box shows: the device's own view inside the box, or, for a
// vrvd~ box with its header on, a header patcher with the toolbar above a holder box
// that shows the device. Also the device's size, its own window, the context menu and
// a device file dropped onto the box.
#include <cstdio>
#include <cstring>
#include <vector>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_geometry.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/loader.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"
#include "ruvtilde.h"

namespace {

// Longest title or file name kept; the snprintf calls cut longer ones instead of overrunning their
// buffers.
constexpr size_t kTitleMax = 512;

symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method M(F fn)
{
    // The cast hides the signature from the compiler, so each function has to match the way its
    // message or deferred call passes arguments.
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

object *self(t_ruvtilde *x)
{
    // The address of the embedded object header, for calls that want an object and not a
    // t_ruvtilde.
    return &x->head.ob;
}

object *device_patcher(t_ruvtilde *x)
{
    // Null when there is no host, and callers also treat a null patcher from the host as no
    // device. A non-null result therefore proves that x->plughost is set.
    return x->plughost ? plughost_getpatcher(x->plughost) : nullptr;
}

bool shows_view(object *box)
{
    // The method is looked up first, so a box whose class does not have it simply counts as not
    // showing a view.
    return box && zgetfn(box, S("displaycontainingview")) && object_method(box, S("displaycontainingview"));
}

// The device's views are made while nothing else a view would open as a window is
// shown: the binding is set aside and put back on every way out.
class InhibitSubpatcherVis {
public:
    // The old binding is kept in the object, so nested instances unwind correctly: each one puts
    // back what it found.
    InhibitSubpatcherVis() : saved_(S("inhibit_subpatcher_vis")->thing)
    {
        S("inhibit_subpatcher_vis")->thing = reinterpret_cast<void *>(intptr_t(-1));
    }
    ~InhibitSubpatcherVis() { S("inhibit_subpatcher_vis")->thing = saved_; }
    // A copy would put the saved binding back a second time, possibly after something else had set
    // it.
    InhibitSubpatcherVis(const InhibitSubpatcherVis &) = delete;
    InhibitSubpatcherVis &operator=(const InhibitSubpatcherVis &) = delete;

private:
    void *saved_;
};

object *holder_box(t_ruvtilde *x)
{
    // Looked up by name every time and not cached, because ruvtilde_buildpatcherview first makes a
    // placeholder of this name and then replaces it with the real holder.
    return x->headerpatcher
               ? jpatcher_getnamedbox(reinterpret_cast<jpatcher *>(x->headerpatcher), S("holderbox"))
               : nullptr;
}

bool shown(object *patcher)
{
    // Decides whether a patcher may be freed at once or has to wait for its views.
    return jpatcher_getviewcount(reinterpret_cast<jpatcher *>(patcher)) > 0;
}

void free_now(object *o, symbol *, long, atom *)
{
    object_free(o);
}

// For what a view still shows as its box goes: the views go first.
void free_later(object *o)
{
    // A header stays alive until the queue runs, and its holder could still be asked for a view.
    // Clearing the owner makes holder_getboxview and holder_subpatcher return null instead of
    // reaching a box that is gone. Objects that are not patchers, such as the plughost, skip this
    // step.
    if (jpatcher_is_patcher(o))
        if (object *holder = jpatcher_getnamedbox(reinterpret_cast<jpatcher *>(o), S("holderbox")))
            if (object *held = jbox_get_object(holder); held && zgetfn(held, S("setowner")))
                object_method(held, S("setowner"), nullptr);
    defer_low(o, M(free_now), S("free"), 0, nullptr);
}

// Takes over the header: from here on it is freed either by ruvtilde_releaseheaders or, when the
// list cannot grow, right here.
void keep_old_header(t_ruvtilde *x, object *header)
{
    auto **room = static_cast<object **>(
        sysmem_resizeptr(x->oldheaders, (x->oldheadercount + 1) * long(sizeof(object *))));
    if (!room) {
        // Without room to remember it the header cannot wait for its view: free it now.
        object_free(header);
        return;
    }
    // Stored only after the resize succeeded, so a failure leaves the old list and its count
    // usable.
    x->oldheaders = room;
    x->oldheaders[x->oldheadercount++] = header;
}

void copy_attr(object *from, object *to, const char *name)
{
    long argc = 0;
    // Starting from null lets the getter allocate the atoms. They are ours to free, also when the
    // value is empty or the call failed after allocating, hence the separate test at the end.
    atom *argv = nullptr;
    if (object_attr_getvalueof(from, S(name), &argc, &argv) == RUV_ERR_NONE && argc > 0)
        object_attr_setvalueof(to, S(name), argc, argv);
    if (argv) sysmem_freeptr(argv);
}

// Once the view exists, the box's background settings are given again, so that the
// holder follows them.
void touch_background(t_ruvtilde *x, symbol *, long, atom *)
{
    // This runs from the queue, by which time the header may have been released or the box may be
    // gone.
    if (!x->headerpatcher || !x->box) return;
    for (const char *name : {"bgmode", "bgcolor"}) object_attr_touch(x->box, S(name));
}

// The first width that is not 0 wins: the one set on the box, the device's own devicewidth, then
// the extent of the device's boxes plus 10. Boxes starting at x 15 and spanning 300 give 325.
// Without a device or a set width the answer is 0.
double calcwidth(t_ruvtilde *x, object *device, object *view)
{
    if (x->devicewidth != 0) return x->devicewidth;
    if (!device) return 0;
    const double own = object_attr_getfloat(device, S("devicewidth"));
    if (own != 0) return own;
    rect span{};
    jpatcher_boxspan(reinterpret_cast<jpatcher *>(device), view, 0, nullptr, &span);
    return span.x + span.width + 10;
}

// ---- the box's messages ----

long candisplayview(t_ruvtilde *)
{
    return 1;
}

object *getboxview(t_ruvtilde *x, void *arg)
{
    if (!x->plughost) return nullptr;
    object *view = ruvtilde_buildpatcherview(x, arg);
    // With a header, the view made here is the header's, so sizing is left to holder_getboxview,
    // which has the device's own view.
    if (x->autosize && !x->headerpatcher) ruvtilde_autosize(x, device_patcher(x), view);
    return view;
}

// While the box shows the device its size is the device's, not its text's.
long oksize(t_ruvtilde *x, object *box, rect *, symbol *)
{
    // 0 refuses the text-based size, 1 allows it; without an explicit box the object's own one is
    // asked.
    return shows_view(box ? box : x->box) ? 0 : 1;
}

void notify_presentation(t_ruvtilde *x, long flag, object *view)
{
    // The holder and the toolbar are placed for both kinds of rectangle before the view switches
    // between them.
    if (x->headerpatcher) ruvtilde_set_holderbox_rect(x);
    if (view) object_attr_setlong(view, S("presentation"), flag);
}

void patcherview_vis(t_ruvtilde *x, long vis)
{
    x->patcherviewvis = vis;
}

long defaultvisibility(t_ruvtilde *x)
{
    // Both conditions are needed: the object was made as a vrvd~ box and it is in a drop.
    return x->createdasvrvd && x->indrop ? 1 : 0;
}

// Runs from the queue with the two atoms packed by open. A left and top of 0, 0 mean that no
// position was asked for, so a window can be moved to 0, 40 but not to 0, 0.
void open_def(t_ruvtilde *x, symbol *, long argc, atom *argv)
{
    const long left = argc > 1 ? long(atom_getlong(argv)) : 0;
    const long top = argc > 1 ? long(atom_getlong(argv + 1)) : (argc > 0 ? long(atom_getlong(argv)) : 0);
    if (x->windowview) {
        if (left || top) {
            // The current rectangle is read first so that only the position changes and the window
            // keeps its size.
            double r[4] = {0, 0, 0, 0};
            object_attr_getdouble_array(x->windowview, S("rect"), 4, r);
            r[0] = double(left);
            r[1] = double(top);
            object_attr_setdouble_array(x->windowview, S("rect"), 4, r);
        }
        object_method(x->windowview, S("vis"));
        return;
    }
    object *device = device_patcher(x);
    if (!device) return;
    // The device was found, so x->plughost cannot be null here.
    object *view = plughost_getpatcherview(x->plughost, nullptr, nullptr);
    if (!view) return;
    x->windowview = view;
    // Attaching makes the view's free message reach ruvtilde_view_notify, which clears windowview.
    // Without it the next open would use a view that no longer exists.
    object_attach_byptr(x, view);
    object_method(view, S("vis"));
    object_attr_setlong(view, S("hashorizscroll"), 0);
    object_attr_setlong(view, S("hasvertscroll"), 0);
    double size[2] = {calcwidth(x, device, view), kRuvtildeDeviceHeight};
    // When the box itself shows the device, the window takes the box's size in place of the
    // computed one.
    if (shows_view(x->box)) object_attr_getdouble_array(x->box, S("patching_size"), 2, size);
    // Starts as null because the getholder method reports its result through the pointer; if it
    // sets nothing, the window keeps its default size.
    object *holder = nullptr;
    object_method(view, S("getholder"), &holder);
    if (!holder) return;
    if (left || top) {
        double r[4] = {double(left), double(top), size[0], size[1]};
        object_attr_setdouble_array(holder, S("rect"), 4, r);
    } else {
        object_attr_setdouble_array(holder, S("size"), 2, size);
    }
}

void open(t_ruvtilde *x, symbol *s, long argc, atom *argv)
{
    // Always two atoms, with 0 for whatever is missing, so open_def can rely on the count. Opening
    // is queued so that no window is made inside the message or double-click itself.
    atom a[2];
    atom_setlong(a, argc > 0 ? atom_getlong(argv) : 0);
    atom_setlong(a + 1, argc > 1 ? atom_getlong(argv + 1) : 0);
    defer_low(x, M(open_def), s, 2, a);
}

void dblclick(t_ruvtilde *x)
{
    open(x, S("open"), 0, nullptr);
}

// Works in two steps on *item. With 0 it fills in a label and sets 1 if there is something to
// offer; with 1 the entry was chosen and the device's file is opened.
void contextmenu(t_ruvtilde *x, long *item, char **labels)
{
    if (!item) return;
    if (*item == 0) {
        *item = 0;
        if (!device_patcher(x) || !labels) return;
        char text[kTitleMax + 64];
        // The translated text serves as the format, so each translation has to keep exactly one %s
        // for the file name.
        std::snprintf(text, sizeof text, str_tr("Open Original %s"), x->patchername->name);
        const long size = long(std::strlen(text) + 1);
        // The label needs memory of its own since text ends with this call; the size includes the
        // closing zero.
        labels[0] = static_cast<char *>(sysmem_newptr(size));
        if (!labels[0]) return;
        std::memcpy(labels[0], text, size_t(size));
        *item = 1;
        return;
    }
    if (*item == 1 && device_patcher(x))
        if (auto *doc = static_cast<object *>(fileload(x->patchername->name, x->path)))
            object_method(doc, S("vis"));
}

long acceptsdrag_unlocked(t_ruvtilde *x, jdrag *d, object *)
{
    // Either role is enough; a drag with neither is refused with 0.
    if (!d || (!jdrag_matchdragrole(d, S("patcher"), 0) && !jdrag_matchdragrole(d, S("ruvforvell"), 0)))
        return 0;
    // The name given here must match the drag_replace method added in ruvtilde_view_addmethods,
    // which receives the drop.
    jdrag_add(d, self(x), S("drag_replace"), str_tr("Exchange Device"), nullptr);
    return 1;
}

// The dropped device replaces this one in one step the user can undo.
void drag_replace(t_ruvtilde *x, jdrag *d, long index)
{
    // Only a drop of exactly one item is taken, as there is one device to replace.
    if (!d || jdrag_itemcount(d) != 1) return;
    const char *item = jdrag_getitemstring(d, index, 0, 0);
    object *patcher = x->box ? jbox_get_patcher(x->box) : nullptr;
    auto *c = patcher ? reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(patcher)) : nullptr;
    // Everything that can fail is checked before the transaction begins, so no return can leave it
    // open.
    if (!item || !*item || !c) return;
    atom target, value;
    atom_setobj(&target, self(x));
    atom_setsym(&value, S(item));
    jpatchercontroller_begintransaction(c, "Exchange Device");
    // The name is set through the controller, not directly on the object, because that is what
    // records the change for undo.
    jpatchercontroller_setattr(c, 1, &target, S("patchername"), 0, 1, &value);
    jpatchercontroller_endtransaction(c);
}

void getfilesquery(t_ruvtilde *x, long *argc, atom **argv)
{
    if (!argc || !argv) return;
    char alloc = 0;
    // Room for two atoms: the kind of file to offer, then the message that receives the choice. If
    // the allocation fails, no answer is written.
    if (atom_alloc_array(2, argc, argv, &alloc) != RUV_ERR_NONE) return;
    atom_setsym(*argv, S(x->createdasvrvd ? "vrvd" : "patcher"));
    atom_setsym(*argv + 1, S("drag_replace"));
    *argc = 2;
}

// ---- the holder box under the header ----

ruvclass *s_holder = nullptr;

// The object header has to stay first, since a pointer to this struct is used as an object
// pointer. The owner is borrowed: the holder never frees it, and null means it has nothing to
// show.
struct t_holder {
    object ob;
    t_ruvtilde *owner;
};

void *holder_new(symbol *, long, atom *)
{
    auto *x = static_cast<t_holder *>(object_alloc(s_holder));
    // The holder is made from box text that cannot carry a pointer, so the owner arrives
    // afterwards through setowner.
    if (x) x->owner = nullptr;
    return x;
}

void holder_setowner(t_holder *x, t_ruvtilde *owner)
{
    // Null is a valid owner: free_later sends it to cut the holder off from its box.
    x->owner = owner;
}

void *holder_subpatcher(t_holder *x, long index, void *arg)
{
    if (!x->owner) return nullptr;
    // The question is passed on to the device box, so the holder answers as that box would. The
    // index is widened to pointer size to travel as a method argument.
    return object_method(self(x->owner), S("subpatcher"), reinterpret_cast<void *>(index), arg);
}

object *holder_getboxview(t_holder *x, void *arg)
{
    t_ruvtilde *owner = x->owner;
    if (!owner || !owner->plughost) return nullptr;
    object *view = nullptr;
    {
        // The inner block ends the inhibition before the sizing below, which can send
        // notifications to other boxes.
        InhibitSubpatcherVis inhibit;
        view = plughost_getpatcherview(owner->plughost, S(""), arg);
    }
    if (owner->autosize) ruvtilde_autosize(owner, device_patcher(owner), view);
    return view;
}

// ---- attribute setters ----

void autosize_def(t_ruvtilde *x, symbol *, long argc, atom *argv)
{
    // Anything but an integer first argument is ignored and the setting stays as it was.
    if (argc < 1 || argv[0].type != atomtype_long) return;
    const long value = long(atom_getlong(argv));
    // Only turning it on rebuilds the view: 0 to 1 does, 1 to 1 and 1 to 0 do not, so switching
    // off keeps the present size.
    const bool turned_on = value && value != x->autosize;
    x->autosize = value;
    if (!turned_on) return;
    ruvtilde_notifyview(x, "freecontainedview");
    ruvtilde_notifyview(x, "rebuildcontainedview");
}

void showheader_def(t_ruvtilde *x, symbol *, long argc, atom *argv)
{
    if (argc < 1 || argv[0].type != atomtype_long) return;
    const char value = atom_getlong(argv) ? 1 : 0;
    // Unlike autosize, both directions rebuild, because the header has to appear or disappear. The
    // new value is stored first since ruvtilde_buildpatcherview reads it.
    const bool changed = value != x->showheader;
    x->showheader = value;
    if (!changed) return;
    ruvtilde_notifyview(x, "freecontainedview");
    ruvtilde_notifyview(x, "rebuildcontainedview");
}

}  // namespace

ruv_err ruvtilde_autosize_set(t_ruvtilde *x, object *, long argc, atom *argv)
{
    // The work goes through defer because it tears down and rebuilds views; the return value only
    // says that the request was accepted, and bad arguments are dropped later in autosize_def.
    defer(x, M(autosize_def), S("autosize"), argc, argv);
    return RUV_ERR_NONE;
}

ruv_err ruvtilde_showheader_set(t_ruvtilde *x, object *, long argc, atom *argv)
{
    defer(x, M(showheader_def), S("showheader"), argc, argv);
    return RUV_ERR_NONE;
}

void ruvtilde_showactive(t_ruvtilde *x)
{
    // The pointer is null when no header is up, as plugintoolbar_forget clears it.
    if (!x->toolbar.power) return;
    atom a;
    atom_setlong(&a, x->active);
    object_method_typed(x->toolbar.power, S("int"), 1, &a, nullptr);
}

// Callers send freecontainedview and then rebuildcontainedview, in that order, to replace the
// view. Before construction is complete, or without a box, no patcher is notified.
void ruvtilde_notifyview(t_ruvtilde *x, const char *what)
{
    object *patcher = x->constructed && x->box ? jbox_get_patcher(x->box) : nullptr;
    if (patcher) jpatcher_boxnotify(reinterpret_cast<jpatcher *>(patcher), x->box, S(what));
    // The views have let go of what they showed: headers nothing shows go now.
    if (!std::strcmp(what, "freecontainedview")) ruvtilde_releaseheaders(x, false);
}

// Retires the current header, then goes through every waiting one. Those without a view are freed
// at once. Those still shown stay in the list or, when all is true, are queued for freeing, so
// nothing remains listed afterwards.
void ruvtilde_releaseheaders(t_ruvtilde *x, bool all)
{
    if (x->headerpatcher) {
        object *current = x->headerpatcher;
        x->headerpatcher = nullptr;
        // The toolbar's pointers go first, since the header that holds those objects may be freed
        // a few lines below.
        plugintoolbar_forget(&x->toolbar);
        keep_old_header(x, current);
    }
    // The list is packed in place: with three headers of which only the second is shown, the first
    // and third are freed, the second moves to slot 0 and the count becomes 1. Since kept never
    // passes i, no unread entry is overwritten.
    long kept = 0;
    for (long i = 0; i < x->oldheadercount; ++i) {
        object *header = x->oldheaders[i];
        if (!shown(header))
            object_free(header);
        else if (all)
            free_later(header);
        else
            x->oldheaders[kept++] = header;
    }
    x->oldheadercount = kept;
}

void ruvtilde_freeshown(object *plughost, object *helper)
{
    // Done before anything else, so that a setdevicewidth arriving while the device shuts down no
    // longer reaches the box.
    if (helper) reinterpret_cast<t_plugdevice *>(helper)->owner = nullptr;
    object *device = plughost ? plughost_getpatcher(plughost) : nullptr;
    // With no view on the device, nothing needs to wait and both objects go immediately.
    if (!device || !shown(device)) {
        if (plughost) object_free(plughost);
        if (helper) object_free(helper);
        return;
    }
    // The device lives on until the queue runs, so its MIDI output is disconnected now.
    if (object *iface = plughost_getpluginterface(plughost))
        pluginterface_setmidioutput(iface, nullptr, nullptr);
    free_later(plughost);
    if (helper) free_later(helper);
}

object *ruvtilde_buildpatcherview(t_ruvtilde *x, void *arg)
{
    // A header still shown by another view waits for it; any other goes now.
    ruvtilde_releaseheaders(x, false);
    // Without a header the box shows the device's view directly; only a vrvd~ box with showheader
    // on goes further.
    if (!x->showheader || !x->createdasvrvd) return plughost_getpatcherview(x->plughost, S(""), arg);

    // Lasts until the function ends, the early returns included.
    InhibitSubpatcherVis inhibit;
    object *box = nullptr;
    object_obex_lookup(x, S("#B"), &box);
    // The order matters from here on: init wipes the toolbar, makepatcher gives the header, and
    // x->headerpatcher must be set before holder_box can find anything in it.
    plugintoolbar_init(&x->toolbar, self(x), self(x), box, kRuvtildeHeaderHeight);
    object *header = plugintoolbar_makepatcher(self(x), box, x->patchername->name);
    if (!header) return nullptr;
    x->headerpatcher = header;
    x->headerheight = kRuvtildeHeaderHeight;
    // Stands in for the device's holder until a device is known to exist, and is placed out of
    // sight at -100, -100.
    object *placeholder = newobject_sprintf(
        header,
        "@ruvclass bpatcher @patching_rect -100 -100 10 10 @varname holderbox @embed 1 @viewvisibility 1");

    char title[kTitleMax + 1];
    // A copy is made because the suffix is stripped in place and the name belongs to a symbol.
    std::snprintf(title, sizeof title, "%s", x->patchername->name);
    const long device_type = RUV_FOURCC('v', 'r', 'v', 'd');
    fileformat_stripsuffix(title, &device_type, 1);
    // Sets the toolbar's patcher, without which the layout done by ruvtilde_set_holderbox_rect
    // would do nothing.
    plugintoolbar_makeobjects(&x->toolbar, header, title);

    object *device = device_patcher(x);
    // The header is already stored in x->headerpatcher, so it is not lost here: the next
    // ruvtilde_releaseheaders takes care of it.
    if (!device) return nullptr;
    // Removed before the real holder is made, so that the name holderbox refers to one box only.
    if (placeholder) object_free(placeholder);
    newobject_sprintf(header, "@ruvclass newobj @text ruvtilde_vrvdholder @varname holderbox");
    object *holder = holder_box(x);
    // The holder has to know its owner before the header's view is built, because
    // holder_getboxview returns null without one.
    if (object *o = holder ? jbox_get_object(holder) : nullptr) object_method(o, S("setowner"), x);
    if (holder) {
        object_attr_setlong(holder, S("bgmode"), 1);
        // The device opens in the mode its own openinpresentation setting asks for.
        object_attr_setlong(device, S("presentation"), object_attr_getlong(device, S("openinpresentation")));
        object_attr_setlong(holder, S("presentation"), 1);
        if (box) copy_attr(box, holder, "bgcolor");
    }
    double clear[4] = {0, 0, 0, 0};
    // Alpha 0 makes the header patcher itself transparent; the visible strip is the toolbar's
    // panel.
    object_attr_setdouble_array(header, S("bgcolor"), 4, clear);
    ruvtilde_set_holderbox_rect(x);
    if (holder) object_attr_setlong(holder, S("viewvisibility"), 1);
    // Lets changes of the box's rectangles and background arrive in ruvtilde_view_notify, which
    // passes them on to the header and holder.
    if (box) object_attach_byptr_register(x, box, S("box"));

    atom a[2];
    atom_setobj(a, header);
    atom_setsym(a + 1, S(""));
    auto *view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, a));
    defer_low(x, M(touch_background), S("touch"), 0, nullptr);
    return view;
}

void ruvtilde_set_holderbox_rect(t_ruvtilde *x)
{
    object *holder = holder_box(x);
    if (holder && x->box) {
        for (const char *kind : {"patching_rect", "presentation_rect"}) {
            rect r{};
            if (jbox_get_rect_for_sym(x->box, S(kind), &r) != RUV_ERR_NONE) continue;
            // The holder overlaps the header by one unit. With a header height of 26 and a box 200
            // high it starts at 25 and is 174 high, ending at 199.
            rect inside{0, x->headerheight - 1, r.width, r.height - x->headerheight};
            jbox_set_rect_for_sym(holder, S(kind), &inside);
        }
    }
    // Outside the test on purpose: the toolbar is laid out even without a holder, and the call
    // returns by itself when there is no header.
    plugintoolbar_layout(&x->toolbar, nullptr);
}

// Width 0 means no fixed width: the views are rebuilt, and with autosize on the width is then
// measured again. Any other value is applied at once to the box, if it shows the device, and to
// the device's own window.
void ruvtilde_setsize(t_ruvtilde *x, double width)
{
    x->devicewidth = width;
    if (width == 0) {
        ruvtilde_notifyview(x, "freecontainedview");
        ruvtilde_notifyview(x, "rebuildcontainedview");
        return;
    }
    // The box has to make room for the header as well as the device.
    double size[2] = {width, kRuvtildeDeviceHeight + (x->headerpatcher ? x->headerheight : 0)};
    if (shows_view(x->box)) {
        object_attr_setdouble_array(x->box, S("patching_size"), 2, size);
        object_attr_setdouble_array(x->box, S("presentation_size"), 2, size);
    }
    if (x->windowview) {
        object *holder = nullptr;
        object_method(x->windowview, S("getholder"), &holder);
        // The separate window shows the device alone, so the header's height is left out.
        double window[2] = {width, kRuvtildeDeviceHeight};
        if (holder) object_attr_setdouble_array(holder, S("size"), 2, window);
    }
}

void ruvtilde_autosize(t_ruvtilde *x, object *device, object *view)
{
    // The result is stored in devicewidth by ruvtilde_setsize, so a measured width is reused on
    // later calls until something sets it back to 0.
    const double width = x->devicewidth != 0 ? x->devicewidth : calcwidth(x, device, view);
    ruvtilde_setsize(x, width);
    if (x->box) object_method(x->box, S("clearsizecache"));
}

bool ruvtilde_view_notify(t_ruvtilde *x, symbol *message, void *sender, void *data)
{
    // The toolbar goes first; it claims its own clicks and the owner's active and autosavesnapshot
    // changes, and leaves the rest to the tests below.
    if (plugintoolbar_notify(&x->toolbar, message, sender, data)) return true;
    // The window is already being freed by someone else, so it is only detached and forgotten. The
    // next open then makes a new one.
    if (x->windowview && sender == x->windowview && message == S("free")) {
        object_detach_byptr(x, x->windowview);
        x->windowview = nullptr;
        return true;
    }
    // Box attributes matter only while a header is up, because without one there is no holder or
    // toolbar to keep in step.
    if (message != S("attr_modified") || !x->box || sender != x->box || !data || !x->headerpatcher)
        return false;
    symbol *name = attr_getname(static_cast<object *>(data));
    object *holder = holder_box(x);
    // Position, size and visibility changes all end in the same layout, which recomputes both
    // kinds of rectangle from the box.
    if (name == S("patching_rect") || name == S("presentation_rect") || name == S("patching_size") ||
        name == S("presentation_size") || name == S("viewvisibility")) {
        // Hiding the view sets drawiolocked to 1 and showing it sets 0.
        if (name == S("viewvisibility"))
            reinterpret_cast<jbox *>(x->box)->drawiolocked =
                object_attr_getlong(x->box, S("viewvisibility")) ? 0 : 1;
        ruvtilde_set_holderbox_rect(x);
    } else if (name == S("bgmode")) {
        double clear[4] = {0, 0, 0, 0};
        // The header is made transparent again here, so that the new mode shows on the holder
        // alone.
        object_attr_setdouble_array(x->headerpatcher, S("bgcolor"), 4, clear);
        if (holder) copy_attr(x->box, holder, "bgmode");
    } else if (name == S("bgcolor")) {
        if (holder) copy_attr(x->box, holder, "bgcolor");
    } else if (name == S("snapshotvalid")) {
        // The value is read from the object, not the box. The restore button is highlighted while
        // snapshotvalid is 0.
        plugintoolbar_colormap(x->toolbar.restore, object_attr_getlong(self(x), S("snapshotvalid")) == 0);
    } else {
        return false;
    }
    return true;
}

void ruvtilde_view_addmethods(ruvclass *c)
{
    // The type given for each method must fit its C signature, which M has hidden: open takes a
    // symbol and an atom list and is registered as gimme, while the others take direct C
    // arguments.
    class_addmethod(c, M(candisplayview), "candisplayview", atomtype_cant, 0);
    class_addmethod(c, M(getboxview), "getboxview", atomtype_cant, 0);
    class_addmethod(c, M(notify_presentation), "notify_presentation", atomtype_cant, 0);
    class_addmethod(c, M(oksize), "oksize", atomtype_cant, 0);
    class_addmethod(c, M(patcherview_vis), "patcherview_vis", atomtype_cant, 0);
    class_addmethod(c, M(defaultvisibility), "defaultvisibility", atomtype_cant, 0);
    class_addmethod(c, M(dblclick), "dblclick", atomtype_cant, 0);
    class_addmethod(c, M(open), "open", atomtype_gimme, 0);
    class_addmethod(c, M(contextmenu), "contextmenu", atomtype_cant, 0);
    class_addmethod(c, M(acceptsdrag_unlocked), "acceptsdrag_unlocked", atomtype_cant, 0);
    class_addmethod(c, M(drag_replace), "drag_replace", atomtype_cant, 0);
    class_addmethod(c, M(getfilesquery), "getfilesquery", atomtype_cant, 0);
}

void ruvtilde_vrvdholder_initclass(void)
{
    if (s_holder) return;
    // No free function is given, as the holder owns nothing beyond its own memory.
    ruvclass *c = class_new("ruvtilde_vrvdholder", M(holder_new), nullptr, long(sizeof(t_holder)), nullptr,
                            atomtype_gimme, 0);
    if (!c) return;
    // It takes its box dictionary, and shows the device with no inlet of its own.
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    c->nofirstinlet = 1;
    // Can be shared with the device box because candisplayview never touches its argument.
    class_addmethod(c, M(candisplayview), "candisplayview", atomtype_cant, 0);
    class_addmethod(c, M(holder_getboxview), "getboxview", atomtype_cant, 0);
    class_addmethod(c, M(holder_setowner), "setowner", atomtype_cant, 0);
    class_addmethod(c, M(holder_subpatcher), "subpatcher", atomtype_cant, 0);
    // Registered among the boxes so that the box text in ruvtilde_buildpatcherview can create it
    // by name.
    if (class_register(S("box"), c) != RUV_ERR_NONE) {
        class_free(c);
        return;
    }
    // Set only after registration succeeded, so after a failure the next call tries again;
    // holder_new allocates from this pointer.
    s_holder = c;
}
