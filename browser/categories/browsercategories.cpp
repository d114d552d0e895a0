// Start-up of the file browser's categories: the browser model's and the query kind's
// classes and each owner class, in the order the browser lists its categories. An owner
// class registers its creator with categoryowner_register in its own set-up.
#include "browser/categories/browsermodel.h"
#include "browser/categories/listowners.h"
#include "browser/categories/mediaowner_categories.h"
#include "browser/categories/objects_categoryowner.h"
#include "browser/categories/querykind.h"
#include "ruv/categoryowner.h"

namespace {

struct OwnerClass {
    const char *registration;  // the category name the browser asks for
    const char *classname;
    void (*initclass)();  // null until the owner class is written
};

// The owners in registration order. An entry without a set-up has no owner yet, so the
// browser finds no owner for that category and shows it empty.
constexpr OwnerClass kOwners[] = {
    {"browser_objects", "objects_categoryowner", objects_categoryowner_initclass},
    {"browser_audio", "audio_categoryowner", audio_categoryowner_initclass},
    {"browser_video", "video_categoryowner", video_categoryowner_initclass},
    {"browser_images", "image_categoryowner", image_categoryowner_initclass},
    {"browser_snippet", "snippet_categoryowner", snippet_categoryowner_initclass},
    // Shaders have no category: nothing is registered in their place.
    {"browseglimmo", "glimmo_categoryowner", glimmo_categoryowner_initclass},
    {"browsedrov", "drov_categoryowner", drov_categoryowner_initclass},
    {"browsecollections", "collections_categoryowner", collections_categoryowner_initclass},
    {"browser_plugin", "plugin_categoryowner", plugin_categoryowner_initclass},
    {"browseyazdsp", "yazdsp_categoryowner", yazdsp_categoryowner_initclass},
    {"browseyaztzl", "yaztzl_categoryowner", yaztzl_categoryowner_initclass},
    {"browseyazop_dsp", "yazop_dsp_categoryowner", yazop_dsp_categoryowner_initclass},
    {"browseyazop_tzl", "yazop_tzl_categoryowner", yazop_tzl_categoryowner_initclass},
};

}  // namespace

void browsercategories_initclass(void)
{
    static bool done = false;
    if (done) return;
    done = true;
    browsermodel_initclass();
    querykind_initclass();
    for (const OwnerClass &owner : kOwners)
        if (owner.initclass) owner.initclass();
}
