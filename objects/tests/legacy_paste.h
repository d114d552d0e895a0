// Pastes one line of legacy text into a patcher, as pasted text reaches it, and
// answers the box it made (null when it made none or more than one).
#pragma once

#include <cstring>
#include <string>

#include "ruv/binbuf.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/sysmem.h"

namespace builtins_test {

inline object *paste_legacy(jpatcher *p, const std::string &line)
{
    binbuf *b = binbuf_new();
    ruv_handle h = sysmem_newhandle(static_cast<long>(line.size()));
    std::memcpy(*h, line.data(), line.size());
    binbuf_text(b, h, static_cast<long>(line.size()));
    sysmem_freehandle(h);
    const long before = jpatcher_getboxcount(p);
    jpatcher_pastefrombinbuf(p, b, 0);
    object_free(b);
    return jpatcher_getboxcount(p) == before + 1 ? jpatcher_get_firstobject(reinterpret_cast<object *>(p))
                                                 : nullptr;
}

}  // namespace builtins_test
