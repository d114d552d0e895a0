// The method objects of a class made on first look-up, for the library's own
// callers: most classes are asked for their method objects (or the attributes
// those carry) rarely or never, so a class collects its methods in its method list
// and makes their method objects, all at once and in the order they were added,
// when something first asks for one.
#pragma once

#include <cstdarg>

#include "ruv/core.h"

// va_start after the `short type` that the variadic class entries of the C API take
// before their argument types (class_new, setup, addmess): their signatures are fixed.
// The standard leaves va_start after a parameter that undergoes promotion undefined,
// and clang warns of it, but on every ABI this builds for va_start only marks the
// place after the last named parameter, whatever its type.
#define RUV_VA_START_AFTER_SHORT(ap, last)                                                                 \
    do {                                                                                                   \
        _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wvarargs\"") va_start(ap, last); \
        _Pragma("GCC diagnostic pop")                                                                      \
    } while (0)

// Makes the class's method objects if they are still to be made; any thread.
void class_methodobjects_ensure(ruvclass *c);

// Sets a property of a method's object (as object_addattr_parse does) once that
// object exists: at once when it does, else when the class makes its method objects.
ruv_err class_method_addattr_parse(ruvclass *c, symbol *selector, const char *name, symbol *type, long flags,
                                   const char *text);
// The same for an attribute of the given values, set to them when the method object
// has an attribute of that name already (a method's text attributes, kept whole).
ruv_err class_method_setattr_atoms(ruvclass *c, symbol *selector, const char *name, symbol *type, long flags,
                                   long count, const atom *values);

// A built-in class made when something first asks for it by name (most documents use
// few of the interface boxes, and making each costs start-up time): `make` registers
// the class `name` in `name_space`. Asking for the name (exactly or without case),
// listing the namespace's classes, or registering another class of that name makes
// it first. Main thread, at start-up.
void class_register_deferred(symbol *name_space, symbol *name, void (*make)(void));
// Whether `name` waits in `name_space` (null: "nobox") for its maker, without making it.
RUV_API bool class_deferred_pending(symbol *name_space, symbol *name);
// Forgets the pending names that `make` registers, for a maker called directly: it is
// making them now, and its own registration must not start it a second time.
void class_deferred_withdraw(void (*make)(void));

// Opened first thing in the maker of every class registered with
// class_register_deferred, however the maker is started (a look-up of one of its names,
// or a direct call): the first opening for `make` answers first() true, takes the names
// `make` registers off the pending list and marks it running on this thread, so that
// neither its own registrations nor its look-ups of its names start it again; every
// later or nested opening answers false and the maker returns. Another thread's
// opening waits until the running one is done.
//
//     void widget_initclass(void)
//     {
//         DeferredMaker making(widget_initclass);
//         if (!making.first()) return;
//         ...
//     }
class DeferredMaker {
public:
    explicit DeferredMaker(void (*make)(void));
    ~DeferredMaker();
    DeferredMaker(const DeferredMaker &) = delete;
    DeferredMaker &operator=(const DeferredMaker &) = delete;
    bool first() const { return first_; }

private:
    bool first_ = false;
};
