// Shared pieces of the text editor tests: symbols and methods written shortly, and a
// stand-in owner class made from the messages a test answers.
#pragma once

#include <initializer_list>

#include "ruv/class.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace jedtest {

inline symbol *S(const char *s)
{
    return gensym(s);
}

template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

struct Owner {
    object ob;
};

struct OwnerMessage {
    method fn;
    const char *name;
    int type;
};

// A new class of Owner objects under the box-less namespace, answering the messages.
inline ruvclass *owner_class_new(const char *name, std::initializer_list<OwnerMessage> messages)
{
    ruvclass *k = class_new(name, nullptr, nullptr, sizeof(Owner), nullptr, 0);
    for (const OwnerMessage &m : messages) class_addmethod(k, m.fn, m.name, m.type, 0);
    class_register(S("nobox"), k);
    return k;
}

}  // namespace jedtest
