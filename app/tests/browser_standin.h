// The browser windows open real windows: tests of what asks for one hear the request
// instead. One stand-in serves every test of the program, so that the first test to
// make it does not decide what later tests hear: when the start-up has registered the
// real class, its constructor is the stand-in's while a test listens, and its own again
// when the test forgets. Each test says what a request does while it runs.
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
    ruvclass *c = class_findbyname(gensym("nobox"), gensym("unibrowser"));
    if (!c) {
        c = class_new("unibrowser", reinterpret_cast<method>(browser_standin_new), nullptr,
                      static_cast<long>(sizeof(object)), nullptr, atomtype_gimme, 0);
        class_register(gensym("nobox"), c);
    }
    static method real = nullptr;
    const method standin = reinterpret_cast<method>(browser_standin_new);
    if (c->newentry && c->newentry->fn != standin) {
        real = c->newentry->fn;
        c->newentry->fn = standin;
    }
    if (!request && real && c->newentry) c->newentry->fn = real;
    browser_request() = std::move(request);
}

}  // namespace apptest
