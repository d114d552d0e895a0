// The device stand-ins of vellboxes_support.h.
#include "vellboxes_support.h"

#include <cstddef>

#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/object.h"

namespace velltest {

Device *device_new(const char *classname)
{
    // The class is registered on the first call for a name and found again on later ones.
    ruvclass *c = class_findbyname(S("nobox"), S(classname));
    if (!c) {
        c = class_new(classname, nullptr, nullptr, sizeof(Device), nullptr, 0, 0);
        class_addattr(c, attr_offset_new("ready", S("char"), 0, nullptr, nullptr, offsetof(Device, ready)));
        class_register(S("nobox"), c);
    }
    auto *d = static_cast<Device *>(object_alloc(c));
    if (d) d->ready = 1;
    return d;
}

void set_device(object *patcher, Device *device)
{
    if (device)
        object_obex_storeflags(patcher, S("##plugdevice##"), &device->ob, ELEMENT_KEEP);
    else
        object_obex_chuck(patcher, S("##plugdevice##"));
}

}  // namespace velltest
