// Class factories: what an object box sends its evaluated text to. Patchers of the
// box namespace use the kernel's box creator; a patcher of any other namespace uses
// that namespace's factory, which makes objects of its classes (or lets the domain's
// own creator make them).
#pragma once

#include "ruv/core.h"

RUV_BEGIN_C

struct _jpatcher;

// Makes an object of a class of the namespace from its arguments; null when it cannot.
typedef object *(*jpatcher_classfactory_creator)(symbol *name_space, symbol *classname, long argc,
                                                 atom *argv);

typedef struct _jpatcher_classfactory {
    object ob;
    symbol *name_space;
    jpatcher_classfactory_creator creator;  // null: object_new_typed in the namespace
} t_jpatcher_classfactory;

// Registers the class "jpatcher_classfactory" in "nobox"; a second call does nothing.
RUV_API void jpatcher_classfactory_initclass(void);
RUV_API t_jpatcher_classfactory *jpatcher_classfactory_new(symbol *name_space,
                                                           jpatcher_classfactory_creator creator);
// The object of class `selector` made from the arguments, also recorded as the newest
// object (null too).
RUV_API object *jpatcher_classfactory_anything(t_jpatcher_classfactory *x, symbol *selector, long argc,
                                               atom *argv);
// The factory a patcher's object boxes evaluate their text with: the object bound to
// "#N" without a patcher or in the box namespace, else the namespace's factory (made
// and registered under the namespace on first use; factories are never freed).
RUV_API object *jpatcher_getclassfactory(struct _jpatcher *p);

RUV_END_C
