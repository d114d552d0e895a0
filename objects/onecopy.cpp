// The onecopy marker class, and opening a document once: a second request shows the
// copy that is open already.
#include "objects/internals_util.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/loader.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

struct Onecopy {
    object ob;
};

ruvclass *s_onecopy_class = nullptr;

void *onecopy_new()
{
    onecopy_init();
    return s_onecopy_class ? object_alloc(s_onecopy_class) : nullptr;
}

}  // namespace

void onecopy_init(void)
{
    if (s_onecopy_class) return;
    ruvclass *c =
        class_new("onecopy", as_method(onecopy_new), nullptr, static_cast<long>(sizeof(Onecopy)), nullptr, 0);
    if (!c) return;
    class_register(gensym("box"), c);
    s_onecopy_class = c;
}

void *onecopy_fileload(const char *name, short path)
{
    void *doc = fileload_unique(name, path, 0, 1);
    if (doc && !object_isnogood(doc)) object_method(doc, gensym("vis"));
    return doc;
}
