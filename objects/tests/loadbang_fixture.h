// A patcher fixture for the objects that live in a patcher (loadbang and its kin,
// thispatcher, pvar): patchers read from small JSON documents whose object boxes
// make built-in objects from their "text".
#pragma once

#include <string>
#include <vector>

#include "builtins_support.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/patcher.h"
#include "test_json.h"

namespace builtins_test {

using ruvtest::dictionary_from_json;

// Builds a patcher from a document whose boxes are {"text": "..."} (and optionally
// "varname"); with `loading`, inside the loader's bracket, as a document load is.
inline jpatcher *patcher_from(const std::vector<std::string> &boxes, bool loading = false,
                              const std::vector<std::string> &extra = {})
{
    internals_initclass();
    jpatcher_api_init();
    jnewobj_initclass();
    std::string json = R"({"patcher": {"boxes": [)";
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (i) json += ",";
        json += R"({"box": {"ruvclass": "newobj", )" + boxes[i] + "}}";
    }
    json += "]";
    for (const std::string &e : extra) json += "," + e;
    json += "}}";
    dictionary *d = dictionary_from_json(json.c_str());
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    if (loading) lowload_preload();
    auto *p = static_cast<jpatcher *>(object_new_typed(gensym("nobox"), gensym("jpatcher"), 1, &a));
    if (loading) lowload_postload();
    object_free(d);
    return p;
}

// The object of the patcher's box with the scripting name.
inline object *named(jpatcher *p, const char *varname)
{
    object *box = jpatcher_getboxfromvarname(p, gensym(varname));
    return box ? jbox_get_object(box) : nullptr;
}

}  // namespace builtins_test
