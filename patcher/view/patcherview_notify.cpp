// What a patcher view makes of the notifications of its patcher, boxes and cords
// ("patchernotify", "boxnotify", "linenotify") and of the objects it listens to
// ("notify"): one call on its canvas each, and notices to its own clients.
#include <unordered_map>

#include "patcher/document/jpatcher_internal.h"
#include "patcher/view/patcher_component.h"
#include "patcher/view/patcher_frame.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

// Turns each notice into work on the view by comparing its selector with interned symbols.
// Patcher, box and cord notices arrive as atom lists, the selector first and the object concerned
// second, and are unpacked by one shared reader; notices from attached objects come as plain C
// arguments. Box notices that need only a canvas call are looked up in a table, while those that
// also tell clients or rebuild components are handled one by one. The canvas may be null, so it is
// tested before use.
symbol *S(const char *text)
{
    return gensym(text);
}

using BoxHandler = void (PatcherComponent::*)(object *);

bool displays_containing_view(object *box);

// Reads the selector and the object; false when the message does not carry them.
bool read_notice(long argc, atom *argv, symbol *&selector, object *&about, bool need_object)
{
    if (argc < 1 || !argv || atom_gettype(argv) != atomtype_sym) return false;
    selector = atom_getsym(argv);
    // A second atom that is not an object counts as none. The list (redraw) alone passes for a
    // patcher notice, but fails for a box or cord notice, which must name its object.
    about = argc > 1 && atom_gettype(argv + 1) == atomtype_obj ? static_cast<object *>(atom_getobj(argv + 1))
                                                               : nullptr;
    if (!need_object) return true;
    return argc >= 2 && about;
}

// Carries a patcher attribute over to the view's attribute of the same name, as a long. If the
// patcher lacks the attribute, the view keeps its own value.
void copy_patcher_char(patcherview *x, symbol *name)
{
    if (!object_attr_get(x->patcher, name)) return;
    atom a;
    atom_setlong(&a, object_attr_getlong(x->patcher, name));
    object_attr_setvalueof(x, name, 1, &a);
}

// Edits restart the window's toolbar timers; an edit's end refreshes the commands.
void transaction_notice(patcherview *x, bool end)
{
    PatcherFrameComponent *frame = nullptr;
    // The frame comes back through the pointer argument and stays null if nothing fills it in.
    object_method(x, S("getframecomponent"), &frame);
    if (frame) frame->updateToolbarTimers();
    if (end) object_method(x, S("commandupdate"));
}

void view_patchernotify(patcherview *x, symbol *, long argc, atom *argv)
{
    symbol *s = nullptr;
    object *about = nullptr;
    if (!read_notice(argc, argv, s, about, false)) return;
    PatcherComponent *canvas = x->canvas;
    if (s == S("redraw") || s == S("snaptogrid")) {
        if (canvas) canvas->getContentComponent()->repaint();
    } else if (s == S("title")) {
        patcherview_updatetitle(x);
    } else if (s == S("imbed")) {
        // The holder is told first, then the title is announced again.
        if (x->holder && !object_isnogood(x->holder)) object_method(x->holder, S("imbed"));
        patcherview_updatetitle(x);
    } else if (s == S("rect")) {
        if (canvas) canvas->patchernotify_rect();
    } else if (s == S("bgcolor") || s == S("locked_bgcolor")) {
        if (canvas) canvas->patchernotify_bgcolor();
        if (x->frame) x->frame->repaint();
    } else if (s == S("bglocked")) {
        if (canvas) canvas->patchernotify_bglocked();
    } else if (s == S("free")) {
        if (canvas) canvas->patchernotify_free();
        // The canvas has to hear of the end while the view still exists. Nothing in this function
        // may use the view after this line.
        object_free(x);
    } else if (s == S("vis")) {
        patcherview_dovisible(x, true);
    } else if (s == S("invis")) {
        patcherview_invis(x);
    } else if (s == S("toolbarvisible") || s == S("enablehscroll") || s == S("enablevscroll")) {
        // The selector doubles as the attribute's name, so one call serves all three notices.
        copy_patcher_char(x, s);
    } else if (s == S("tabschanged")) {
        if (x->frame) x->frame->updateTabs();
    } else if (s == S("obtrusiveerror")) {
        if (x->frame) x->frame->updateObtrusiveErrors();
    } else if (s == S("begintransaction") || s == S("endtransaction")) {
        transaction_notice(x, s == S("endtransaction"));
    } else if (s == S("toolbarid")) {
        atom a;
        // This attribute holds a symbol, so copy_patcher_char, which copies longs, cannot carry
        // it.
        atom_setsym(&a, object_attr_getsym(x->patcher, S("toolbarid")));
        object_attr_setvalueof(x, S("toolbarid"), 1, &a);
    }
}

// Boxes' clients hear that the box moved in this view.
void tell_moved(patcherview *x, object *box)
{
    object_notify(box, S("moved_or_resized"), x);
}

// Symbols are unique for their text, so the pointer serves as the key. The table is built on the
// first call and kept. A notice that needs nothing beyond one canvas call with the box can be
// added here; the selectors tested by name in view_boxnotify never reach the table.
const std::unordered_map<symbol *, BoxHandler> &box_table()
{
    static const std::unordered_map<symbol *, BoxHandler> table = {
        {S("hidden"), &PatcherComponent::boxnotify_hidden},
        {S("canhilite"), &PatcherComponent::boxnotify_canhilite},
        {S("background"), &PatcherComponent::boxnotify_background},
        {S("ignoreclick"), &PatcherComponent::boxnotify_ignoreclick},
        {S("redraw"), &PatcherComponent::boxnotify_redraw},
        {S("redrawcontents"), &PatcherComponent::boxnotify_redrawcontents},
        {S("color"), &PatcherComponent::boxnotify_color},
        {S("textmargins"), &PatcherComponent::boxnotify_textmargins},
        {S("grabfocus"), &PatcherComponent::boxnotify_grabfocus},
        {S("outline"), &PatcherComponent::boxnotify_outline},
        {S("inletoutlet"), &PatcherComponent::boxnotify_inletoutlet},
        {S("presentation"), &PatcherComponent::boxnotify_presentation},
        {S("opaque"), &PatcherComponent::boxnotify_opaque},
        {S("useimagebuffer"), &PatcherComponent::boxnotify_useimagebuffer},
        {S("annotation"), &PatcherComponent::boxnotify_annotation},
        {S("textchanged"), &PatcherComponent::boxnotify_textchanged},
        {S("textcolor"), &PatcherComponent::boxnotify_textcolor},
        {S("readonly"), &PatcherComponent::boxnotify_readonly},
        {S("wordwrap"), &PatcherComponent::boxnotify_wordwrap},
        {S("useellipsis"), &PatcherComponent::boxnotify_useellipsis},
        {S("autoscroll"), &PatcherComponent::boxnotify_autoscroll},
        {S("wantsreturn"), &PatcherComponent::boxnotify_wantsreturn},
        {S("wantstab"), &PatcherComponent::boxnotify_wantstab},
        {S("showcaption"), &PatcherComponent::boxnotify_showcaption},
        {S("hidecaption"), &PatcherComponent::boxnotify_hidecaption},
        {S("editonclick"), &PatcherComponent::boxnotify_editonclick},
    };
    return table;
}

bool displays_containing_view(object *box)
{
    // The method is looked up before it is called, so a box without it counts as not showing a
    // view.
    return zgetfn(box, S("displaycontainingview")) && object_method(box, S("displaycontainingview"));
}

void view_boxnotify(patcherview *x, symbol *, long argc, atom *argv)
{
    symbol *s = nullptr;
    object *box = nullptr;
    if (!read_notice(argc, argv, s, box, true)) return;
    PatcherComponent *canvas = x->canvas;
    // Without a canvas the whole notice is dropped, the messages to clients included.
    if (!canvas) return;
    if (s == S("patching_rect")) {
        canvas->boxnotify_rect(box);
        // Both rectangles lead to the same message, sent after the canvas has taken in the change,
        // so clients cannot tell from it which of the two moved.
        tell_moved(x, box);
    } else if (s == S("presentation_rect")) {
        canvas->boxnotify_presentation_rect(box);
        tell_moved(x, box);
    } else if (s == S("newobject")) {
        canvas->boxnotify_newobject(box);
        object_notify(x, S("boxnotify_newobject"), box);
        patcherview_find_boxes_changed(x);
        // A box that shows a view needs the bounds and visibility worked out again once its
        // component exists.
        if (displays_containing_view(box)) canvas->initBoundsAndVisibility();
    } else if (s == S("free")) {
        canvas->boxnotify_free(box);
        object_notify(x, S("boxnotify_freeobject"), box);
        patcherview_find_boxes_changed(x);
    } else if (s == S("zorder")) {
        canvas->boxnotify_zorder(box);
        object_notify(x, S("boxnotify_zorder"), box);
    } else if (s == S("freecontainedview")) {
        if (!displays_containing_view(box)) return;
        // The box lets go of its inner view first, and only then does this view forget the
        // component that belonged to it.
        object_method(box, S("freepatcherview"), x);
        object_method(x, S("forgetcontainedcomponent"), box);
    } else if (s == S("rebuildcontainedview")) {
        if (displays_containing_view(box)) object_method(box, S("internalnewpatcherview"), x);
    } else if (s == S("viewvisibilitychanged")) {
        // The box starts or stops showing the view it contains: its component is made
        // again, and it alone is selected.
        if (!zgetfn(box, S("displaycontainingview"))) return;
        // Only the presence of the method was tested, not its answer: the component must be
        // rebuilt both when the box starts showing its view and when it stops.
        canvas->boxnotify_free(box);
        canvas->boxnotify_newobject(box);
        SelectedComponentSet &selection = canvas->getBoxSelection();
        selection.deselectAll();
        if (BoxComponent *c = canvas->boxComponentFromBox(box)) selection.select(c);
        canvas->initBoundsAndVisibility();
    } else {
        auto it = box_table().find(s);
        // A selector missing from the table is ignored.
        if (it != box_table().end()) (canvas->*(it->second))(box);
    }
}

void view_linenotify(patcherview *x, symbol *, long argc, atom *argv)
{
    symbol *s = nullptr;
    object *line = nullptr;
    if (!read_notice(argc, argv, s, line, true)) return;
    PatcherComponent *canvas = x->canvas;
    // These two are passed on before the canvas is tested, so clients hear of them even when the
    // view has none.
    if (s == S("lineconnected") || s == S("linedisconnected")) {
        object_notify(x, s, line);
        return;
    }
    // The patcher announces a new cord as new; to the view's clients it is a cord
    // connected in the view.
    if (s == S("newobject") && jpatchline_get_box1(line) && jpatchline_get_box2(line))
        object_notify(x, S("lineconnected"), line);
    // A new cord goes on from here to the canvas as well, even one that lacks a box at an end and
    // so was not announced as connected.
    if (!canvas) return;
    if (s == S("linechanged"))
        canvas->linenotify_linechanged(line);
    else if (s == S("color"))
        canvas->linenotify_color(line);
    else if (s == S("hidden"))
        canvas->linenotify_hidden(line);
    else if (s == S("newobject"))
        canvas->linenotify_newobject(line);
    else if (s == S("free"))
        canvas->linenotify_free(line);
    else if (s == S("addwiretap"))
        canvas->linenotify_addwiretap(line);
    else if (s == S("removewiretap"))
        canvas->linenotify_removewiretap(line);
    else if (s == S("pulsate"))
        canvas->linenotify_pulsate(line);
    else if (s == S("watchpoint_gotmessage"))
        canvas->linenotify_watchpoint_gotmessage(line);
}

// The console's badge state: whether it has unseen rows and whether those
// include an error (never cleared by a later "seen").
void view_ruvwindow_updated(patcherview *x, long data)
{
    // An error that comes while rows already wait counts as well.
    if (data == -1) x->consoleerror = 1;
    // With -1 both flags end up set; with 3 only this one is set; with 0 it is cleared while
    // consoleerror keeps its value.
    x->consolenew = data != 0;
}

void view_notify(patcherview *x, symbol *, symbol *msg, void *sender, void *data)
{
    if (msg == S("free")) {
        // The remembered pointer is dropped as its object goes, so it is never left pointing at
        // freed memory.
        if (sender && sender == x->explorertarget) x->explorertarget = nullptr;
        // The view's own free notice is left out, as there is no attachment to another object to
        // undo.
        if (sender != x) object_detach_byptr(x, sender);
    } else if (msg == S("begintransaction") || msg == S("endtransaction")) {
        transaction_notice(x, msg == S("endtransaction"));
    } else if (msg == S("ruvwindow_updated")) {
        // The number travels inside the pointer argument itself; it is not an address to read
        // from.
        view_ruvwindow_updated(x, static_cast<long>(reinterpret_cast<intptr_t>(data)));
    }
}

void view_resizenotify(patcherview *x)
{
    // Nothing is stored: this only announces that the attribute has changed.
    patcherview_notify_attr(x, S("rect"));
}

void view_visiblecanvasrectnotify(patcherview *x)
{
    patcherview_notify_attr(x, S("visiblecanvasrect"));
}

}  // namespace

void patcherview_register_notify_methods(ruvclass *c)
{
    // Methods of this type get a selector, a count and atoms. The selector is the method's own
    // name, which is why the handlers ignore it and read the notice from the first atom.
    class_addmethod(c, reinterpret_cast<method>(view_patchernotify), "patchernotify", atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(view_boxnotify), "boxnotify", atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(view_linenotify), "linenotify", atomtype_gimme, 0);
    class_addmethod(c, reinterpret_cast<method>(view_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(view_resizenotify), "resizenotify", 0);
    class_addmethod(c, reinterpret_cast<method>(view_visiblecanvasrectnotify), "visiblecanvasrectnotify", 0);
}
