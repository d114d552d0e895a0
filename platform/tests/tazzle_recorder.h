// What the engine's box tests share: a receiver that keeps what reaches it on a box's
// outlet, one line a message.
#pragma once

#include <string>
#include <vector>

#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "test_atoms.h"

namespace tazzletest {

inline std::vector<std::string> &heard()
{
    static std::vector<std::string> lines;
    return lines;
}

struct Recorder {
    object ob;
};

inline void recorder_anything(Recorder *, symbol *s, long argc, atom *argv)
{
    heard().push_back(std::string(s->name) + (argc ? " " + ruvtest::atoms_text(argc, argv) : ""));
}

inline object *make_recorder()
{
    static ruvclass *c = [] {
        ruvclass *r = class_new("tazzle_test_recorder", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(r, ruvtest::as_method(recorder_anything), "anything", atomtype_gimme, 0);
        class_register(gensym("nobox"), r);
        return r;
    }();
    return static_cast<object *>(object_alloc(c));
}

}  // namespace tazzletest
