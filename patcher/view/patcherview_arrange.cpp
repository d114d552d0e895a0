// The Arrange commands of a patcher view: aligning and distributing the selected
// boxes, lining up boxes and cords, routing cords and restacking boxes. Each runs one
// edit of the patcher's controller on the selection, in the order it was selected,
// so that each leaves one undo step named after its menu item.
#include <vector>

#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_command_table.h"
#include "ruv/atom.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/object.h"

namespace {

// Turns the view's selection into typed messages for the patcher's controller. A handler checks
// its minimum count, collects the objects behind the selected components as atoms, puts a
// rectangle attribute and its own command symbol in front where the edit takes them, and lets edit
// send the list. Handlers are registered beside an enabler with the same threshold, so the two
// have to change together. The scaling commands differ: they hand a mode number to the canvas
// instead of calling edit. A locked view, or one without a canvas, counts as having nothing
// selected, so its commands return 0.
jpatchercontroller *controller_of(patcherview *x)
{
    if (!x->patcher || !jpatcher_is_patcher(x->patcher)) return nullptr;
    return reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(x->patcher));
}

// The selection of an unlocked view with a canvas, or null.
PatcherComponent *editable_canvas(patcherview *x)
{
    return x->canvas && !x->locked ? x->canvas : nullptr;
}

// A result above zero also proves that x->canvas is not null, which is why the handlers use the
// canvas directly after their count check.
int selected_boxes(patcherview *x)
{
    PatcherComponent *canvas = editable_canvas(x);
    return canvas ? canvas->getBoxSelection().size() : 0;
}

int selected_lines(patcherview *x)
{
    PatcherComponent *canvas = editable_canvas(x);
    return canvas ? canvas->getLineSelection().size() : 0;
}

// Keeps the set's order. Components without an object are skipped, so the list can be shorter than
// the count the handler tested.
std::vector<atom> objects_of(const SelectedComponentSet &set)
{
    std::vector<atom> out;
    out.reserve(set.items().size());
    for (SelectableComponent *c : set.items())
        if (object *o = c->getObject()) {
            atom a;
            atom_setobj(&a, o);
            out.push_back(a);
        }
    return out;
}

// Names the rectangle attribute that the edit works on: the presentation one while the canvas
// shows presentation, else the patching one.
symbol *rect_name(patcherview *x)
{
    return gensym(x->canvas && x->canvas->getPresentation() ? "presentation_rect" : "patching_rect");
}

// Sends the controller one edit with the leading atoms before the objects.
void edit(patcherview *x, const char *message, std::vector<atom> leading, const std::vector<atom> &objects)
{
    jpatchercontroller *c = controller_of(x);
    if (!c) return;
    // The controller learns which view the edit comes from before the message reaches it.
    jpatchercontroller_setpatcherview(c, reinterpret_cast<object *>(x));
    // Leading atoms first, then the objects: align_left on two boxes in patching mode sends
    // alignboxes_specific with four atoms: patching_rect, align_left, box, box.
    leading.insert(leading.end(), objects.begin(), objects.end());
    atom rv{};
    object_method_typed(c, gensym(message), static_cast<long>(leading.size()), leading.data(), &rv);
}

std::vector<atom> syms(std::initializer_list<symbol *> list)
{
    std::vector<atom> out(list.size());
    size_t i = 0;
    for (symbol *s : list) atom_setsym(&out[i++], s);
    return out;
}

// The command's own symbol travels as an argument and tells the controller which alignment to
// make, so one handler serves six commands.
long cmd_align(patcherview *x, symbol *s, long, atom *, atom *)
{
    if (selected_boxes(x) < 2) return 0;
    edit(x, "alignboxes_specific", syms({rect_name(x), s}), objects_of(x->canvas->getBoxSelection()));
    return 1;
}

// Needs three boxes, since with two there is none in between to space out.
long cmd_distribute(patcherview *x, symbol *s, long, atom *, atom *)
{
    if (selected_boxes(x) < 3) return 0;
    edit(x, "distribute", syms({rect_name(x), s}), objects_of(x->canvas->getBoxSelection()));
    return 1;
}

long cmd_lineup(patcherview *x, symbol *, long, atom *, atom *)
{
    // The two halves are judged apart: one box and one cord selected line up the cord alone.
    const bool boxes = selected_boxes(x) >= 2, lines = selected_lines(x) > 0;
    if (!boxes && !lines) return 0;
    // Boxes and cords lined up together are taken back together.
    jpatchercontroller *c = boxes && lines ? controller_of(x) : nullptr;
    // Only a double edit needs the transaction. It must be closed again below, because the
    // dispatcher refuses commands while the controller is inside one.
    if (c) jpatchercontroller_begintransaction_command(c, gensym("lineup"));
    if (boxes) edit(x, "alignboxes", syms({rect_name(x)}), objects_of(x->canvas->getBoxSelection()));
    if (lines) edit(x, "alignlines", {}, objects_of(x->canvas->getLineSelection()));
    if (c) jpatchercontroller_endtransaction(c);
    return 1;
}

long cmd_route(patcherview *x, symbol *, long, atom *, atom *)
{
    if (selected_lines(x) < 1) return 0;
    edit(x, "route", {}, objects_of(x->canvas->getLineSelection()));
    return 1;
}

// Here the command's name is itself the controller's message, so renaming bringtofront or
// sendtoback in the table also changes what is sent.
long cmd_restack(patcherview *x, symbol *s, long, atom *, atom *)
{
    if (selected_boxes(x) < 1) return 0;
    edit(x, s->name, {}, objects_of(x->canvas->getBoxSelection()));
    return 1;
}

long en_two_boxes(patcherview *x, symbol *)
{
    return selected_boxes(x) >= 2 ? 1 : 0;
}

long en_three_boxes(patcherview *x, symbol *)
{
    return selected_boxes(x) >= 3 ? 1 : 0;
}

long en_lineup(patcherview *x, symbol *)
{
    return selected_boxes(x) >= 2 || selected_lines(x) > 0 ? 1 : 0;
}

long en_line(patcherview *x, symbol *)
{
    return selected_lines(x) > 0 ? 1 : 0;
}

long en_box(patcherview *x, symbol *)
{
    return selected_boxes(x) > 0 ? 1 : 0;
}

// The scaling overlay of the command's mode, toggled.
long cmd_scale(patcherview *x, symbol *s, long, atom *, atom *)
{
    PatcherComponent *canvas = editable_canvas(x);
    if (!canvas) return 0;
    // Spacing gives 1, making space gives 2, and any other name, in this table scaleboxes, gives
    // 0.
    const int mode = s == gensym("scalespacing") ? 1 : (s == gensym("makespace") ? 2 : 0);
    canvas->handle_scale_menu(mode);
    return 1;
}

// Asks for no selection, only an unlocked canvas, the same test cmd_scale makes.
long en_unlocked(patcherview *x, symbol *)
{
    return editable_canvas(x) ? 1 : 0;
}

constexpr const char *kScaleBoxes = "scaleboxes", *kScaleSpacing = "scalespacing", *kMakeSpace = "makespace";

// Named variables instead of literals, because add_command takes the address of the name as its
// template argument and each address yields a separate dispatch method.
constexpr const char *kAlignLeft = "align_left", *kAlignCenter = "align_center", *kAlignRight = "align_right",
                     *kAlignTop = "align_top", *kAlignMiddle = "align_middle", *kAlignBottom = "align_bottom",
                     *kDistributeH = "distribute_horizontally", *kDistributeV = "distribute_vertically",
                     *kLineup = "lineup", *kRoute = "route", *kFront = "bringtofront", *kBack = "sendtoback";

}  // namespace

void patcherview_register_arrange_commands(ruvclass *c)
{
    add_command<&kAlignLeft>(c, M(cmd_align), M(en_two_boxes));
    add_command<&kAlignCenter>(c, M(cmd_align), M(en_two_boxes));
    add_command<&kAlignRight>(c, M(cmd_align), M(en_two_boxes));
    add_command<&kAlignTop>(c, M(cmd_align), M(en_two_boxes));
    add_command<&kAlignMiddle>(c, M(cmd_align), M(en_two_boxes));
    add_command<&kAlignBottom>(c, M(cmd_align), M(en_two_boxes));
    add_command<&kDistributeH>(c, M(cmd_distribute), M(en_three_boxes));
    add_command<&kDistributeV>(c, M(cmd_distribute), M(en_three_boxes));
    add_command<&kLineup>(c, M(cmd_lineup), M(en_lineup));
    add_command<&kRoute>(c, M(cmd_route), M(en_line));
    add_command<&kFront>(c, M(cmd_restack), M(en_box));
    add_command<&kBack>(c, M(cmd_restack), M(en_box));
    add_command<&kScaleBoxes>(c, M(cmd_scale), M(en_unlocked));
    add_command<&kScaleSpacing>(c, M(cmd_scale), M(en_unlocked));
    add_command<&kMakeSpace>(c, M(cmd_scale), M(en_unlocked));
}
