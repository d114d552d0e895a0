// The file browser is not built: one stand-in class of its name serves every test of
// the program, so that the first test to make it does not decide what later tests
// hear. Each test says what a request does while it runs, and forgets it afterwards.
#pragma once

#include <functional>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/symbol.h"

namespace apptest {

using BrowserRequest = std::function<void(long argc, atom *argv)>;

inline BrowserRequest &browser_request()
{
    static BrowserRequest request;
    return request;
}

inline void *browser_standin_new(symbol *, long argc, atom *argv)
{
    if (const BrowserRequest &r = browser_request()) r(argc, argv);
    return nullptr;
}

// Makes the stand-in once and hands it `request` (none forgets the last one).
inline void browser_standin(BrowserRequest request)
{
    if (!class_findbyname(gensym("nobox"), gensym("unibrowser"))) {
        ruvclass *c = class_new("unibrowser", reinterpret_cast<method>(browser_standin_new), nullptr,
                                static_cast<long>(sizeof(object)), nullptr, atomtype_gimme, 0);
        class_register(gensym("nobox"), c);
    }
    browser_request() = std::move(request);
}

}  // namespace apptest
