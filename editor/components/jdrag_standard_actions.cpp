// The standard actions of a drop onto an object or a box: read the dragged item into
// it with a message, or (in an unlocked patcher) connect a message box holding that
// message and the item's name to it.
#include <cstdio>

#include "ruv/attr.h"
#include "ruv/jdrag.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace {

bool unlocked(object *box)
{
    object *p = box ? jbox_get_patcher(box) : nullptr;
    return p && !object_isnogood(p) && object_attr_getlong(p, gensym("locked")) == 0;
}

void add_connect(jdrag *d, object *box, symbol *message, const char *item)
{
    if (!unlocked(box)) return;
    char description[2048];
    std::snprintf(description, sizeof description,
                  str_tr("Connect a message box containing %s %s to this object"), message->name, item);
    jdrag_add(d, box, gensym("drag_jbox_connect"), description, message);
}

}  // namespace

void jdrag_object_add(jdrag *d, object *o, symbol *message)
{
    if (!d || !o || !message) return;
    // Item 0's name, copied: the next drag call reuses the buffer it comes in.
    char item[2048];
    std::snprintf(item, sizeof item, "%s", jdrag_getitemstring(d, 0, 0, 0));
    char description[2048];
    std::snprintf(description, sizeof description, str_tr("Read %s into this object"), item);
    jdrag_add(d, nullptr, gensym("drag_newobj_message"), description, message);
    object *box = nullptr;
    if (object_obex_lookup(o, gensym("#B"), &box) == RUV_ERR_NONE && box && !object_isnogood(box))
        add_connect(d, box, message, item);
}

void jdrag_box_add(jdrag *d, object *box, symbol *message)
{
    if (!d || !box || !message) return;
    char item[2048];
    std::snprintf(item, sizeof item, "%s", jdrag_getitemstring(d, 0, 0, 0));
    char description[2048];
    std::snprintf(description, sizeof description, str_tr("Read %s into this object (using message %s)"),
                  item, message->name);
    jdrag_add(d, box, gensym("drag_jbox_message"), description, message);
    add_connect(d, box, message, item);
}
