// The drawing layer's table of the patcher model's services, answering none until the
// model fills it in.
#include "graphics/jgraphics/patcher_model_hooks.h"

namespace {

object *no_object(object *)
{
    return nullptr;
}

}  // namespace

PatcherModelHooks &patcher_model_hooks()
{
    static PatcherModelHooks hooks{
        no_object,
        no_object,
        no_object,
        no_object,
        no_object,
        no_object,
        [](object *, object *, rect *) -> ruv_err { return RUV_ERR_GENERIC; },
        [](struct _jbox *) {},
        [](struct _jbox *) {},
        [](struct _jbox *) {},
        [](object *) {},
        []() -> long { return 1; },
        [](object *, symbol *) -> long { return 0; },
        [](object *, long, atom *, symbol **, long, atom *) {},
    };
    return hooks;
}
