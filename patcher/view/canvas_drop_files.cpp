// Files dragged over a view from other programs: the view hands them to its owner
// ("isinterestedinfiledrag", "dragenter", "dragmove", "dragexit", "dropfiles" with the
// canvas point and the file names, each one symbol), and the canvas sends them there
// when the owner takes file drags, else to its patcher as drags; and the view's drag
// highlight ("dragactive").
#include <cstdint>
#include <vector>

#include "patcher/view/patcher_component.h"
#include "patcher/view/patcherview_internal.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jgraphics_types.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

// Carries a file drag from the canvas to the view's owner, and the owner's answer back. The canvas
// turns the mouse position and the file names into a canvas point and atoms and calls its view,
// whose method calls the owner with the view itself as first argument. The question of interest
// has to come first: its answer is kept in filesToOwner_ and decides whether the enter, move, exit
// and drop that follow go to the owner or to DragRecipient.
long answer(void *r)
{
    return static_cast<long>(reinterpret_cast<intptr_t>(r));
}

bool owner_has(patcherview *x, const char *m)
{
    return x && x->owner && !object_isnogood(x->owner) && zgetfn(x->owner, gensym(m));
}

// An owner without the method gives 0, the same as a refusal, so the view methods that only
// forward need no test of their own.
long pass(patcherview *x, const char *m, pt *point, long count, atom *names)
{
    if (!owner_has(x, m)) return 0;
    return answer(object_method(x->owner, gensym(m), x, point, reinterpret_cast<void *>(count), names));
}

long view_isinterestedinfiledrag(patcherview *x, pt *point, long count, atom *names)
{
    if (!x || !x->owner) return 0;
    // An owner that has this method decides for itself, even with 0. One that has only dropfiles
    // counts as interested, and the enter and move messages it lacks then simply yield 0.
    if (owner_has(x, "isinterestedinfiledrag")) return pass(x, "isinterestedinfiledrag", point, count, names);
    return owner_has(x, "dropfiles") ? 1 : 0;
}

long view_dragenter(patcherview *x, pt *point, long count, atom *names)
{
    return pass(x, "dragenter", point, count, names);
}

long view_dragmove(patcherview *x, pt *point, long count, atom *names)
{
    return pass(x, "dragmove", point, count, names);
}

long view_dragexit(patcherview *x, pt *point, long count, atom *names)
{
    return pass(x, "dragexit", point, count, names);
}

long view_dropfiles(patcherview *x, pt *point, long count, atom *names)
{
    return pass(x, "dropfiles", point, count, names);
}

// The canvas shows that what is over it would be taken.
void view_dragactive(patcherview *x, long active)
{
    if (x && x->canvas) x->canvas->setDragAndDropActive(active != 0);
}

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

}  // namespace

void patcherview_register_filedrag_methods(ruvclass *c)
{
    // These methods take raw pointers and a count, not a list of atoms, so a caller must pass
    // exactly those arguments.
    class_addmethod(c, M(view_isinterestedinfiledrag), "isinterestedinfiledrag", atomtype_cant, 0);
    class_addmethod(c, M(view_dragenter), "dragenter", atomtype_cant, 0);
    class_addmethod(c, M(view_dragmove), "dragmove", atomtype_cant, 0);
    class_addmethod(c, M(view_dragexit), "dragexit", atomtype_cant, 0);
    class_addmethod(c, M(view_dropfiles), "dropfiles", atomtype_cant, 0);
    class_addmethod(c, M(view_dragactive), "dragactive", atomtype_cant, 0);
}

namespace {

long to_view(PatcherComponent &canvas, const char *m, const juce::StringArray &files, int x, int y)
{
    // The names and the point are locals, so the pointers handed on are good only until the call
    // returns. The count is widened to pointer size for the untyped call.
    std::vector<atom> names = DragRecipient::fileNames(files);
    pt point{};
    canvas.componentPositionToCanvas(&canvas, x, y, point.x, point.y);
    return answer(object_method(canvas.getView(), gensym(m), &point, reinterpret_cast<void *>(names.size()),
                                names.data()));
}

}  // namespace

bool PatcherComponent::isInterestedInFileDrag(const juce::StringArray &files)
{
    // Stored anew at each query, also when false, so that one drag's choice does not carry over to
    // the next. No mouse position is given here, so the point is that of the component's corner.
    filesToOwner_ = to_view(*this, "isinterestedinfiledrag", files, 0, 0) != 0;
    return filesToOwner_ || DragRecipient::isInterestedInFileDrag(files);
}

void PatcherComponent::fileDragEnter(const juce::StringArray &files, int x, int y)
{
    if (filesToOwner_)
        to_view(*this, "dragenter", files, x, y);
    else
        DragRecipient::fileDragEnter(files, x, y);
}

void PatcherComponent::fileDragMove(const juce::StringArray &files, int x, int y)
{
    if (filesToOwner_)
        to_view(*this, "dragmove", files, x, y);
    else
        DragRecipient::fileDragMove(files, x, y);
}

void PatcherComponent::fileDragExit(const juce::StringArray &files)
{
    if (filesToOwner_)
        to_view(*this, "dragexit", files, 0, 0);
    else
        DragRecipient::fileDragExit(files);
}

void PatcherComponent::filesDropped(const juce::StringArray &files, int x, int y)
{
    if (filesToOwner_)
        to_view(*this, "dropfiles", files, x, y);
    else
        DragRecipient::filesDropped(files, x, y);
}
