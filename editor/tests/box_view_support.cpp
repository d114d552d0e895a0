// A patcher shown in a windowless patcher view for the editor's box tests, pictures
// of box components and attribute values as numbers.
#include "box_view_support.h"

#include <string>

#include "patcher/view/components/box_component.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace editortest {

ShownPatcher::ShownPatcher(bool locked)
{
    jpatcher_api_init();
    patcher_ = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 0, nullptr));
    // Without a patcher there is nothing to show: view_ stays null, and box() and component() then
    // answer null.
    if (!patcher_) return;
    object_attr_setlong(patcher_, gensym("locked"), locked ? 1 : 0);
    atom av[2];
    atom_setobj(av, patcher_);
    atom_setsym(av + 1, gensym(""));
    view_ = static_cast<object *>(object_new_typed(gensym("nobox"), gensym("patcherview"), 2, av));
}

ShownPatcher::~ShownPatcher()
{
    // The view was made with the patcher as its argument, so it goes while that patcher still
    // exists.
    closeView();
    if (patcher_) object_free(patcher_);
}

void ShownPatcher::closeView()
{
    if (view_) object_free(view_);
    // The null keeps a second closeView, such as the destructor's, from freeing the view twice,
    // and makes component() answer null from here on.
    view_ = nullptr;
}

object *ShownPatcher::box(const char *text) const
{
    // The text is passed as an argument of "%s", so a percent sign in it is not read as a format.
    return patcher_ ? newobject_sprintf(patcher_, "%s", text) : nullptr;
}

BoxComponent *ShownPatcher::component(object *box) const
{
    PatcherComponent *canvas = nullptr;
    // The view writes its canvas through the pointer; with the view closed the canvas stays null.
    if (view_) object_method(view_, gensym("patchercomponent"), &canvas);
    return canvas && box ? canvas->boxComponentFromBox(box) : nullptr;
}

juce::Image snapshot(juce::Component *c, const char *name)
{
    return ruvtest::write_component_picture(*c, std::string(name) + ".png");
}

std::vector<double> attr_doubles(object *x, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    std::vector<double> out;
    if (object_attr_getvalueof(x, gensym(name), &ac, &av) == RUV_ERR_NONE)
        for (long i = 0; i < ac; ++i) out.push_back(atom_getfloat(av + i));
    if (av) sysmem_freeptr(av);
    return out;
}

juce::Colour box_pixel(const juce::Image &image, BoxComponent *c, int x, int y)
{
    // With a margin of 4, the box's (0, 0) is the image's (4, 4). A null component counts as no
    // margin.
    const int m = c ? c->getMarginForScreen() : 0;
    return image.getPixelAt(x + m, y + m);
}

}  // namespace editortest
