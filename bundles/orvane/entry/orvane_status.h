// The status class "orvanestatus" of the "nobox" namespace, through which the engine
// starts GL: the thing of the symbol "orvanestatus_initgl" is the start-up function.
#pragma once

#include "ruv/object.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct _orvanestatus {
    object ob;
    object *patcher;   // the status window's patcher (owned), null while no window exists
    object *dictview;  // the dictionary view in that patcher
    object *info;      // the info dictionary (owned)
    object *view;      // the window's first patcher view, or null
} t_orvanestatus;

// Registers the class in "nobox" and publishes the start-up function as the thing of
// "orvanestatus_initgl". Answers 0, or -1 when the class could not be made.
long orvanestatus_init(void);
// Runs the GL start-up and answers its result.
long orvanestatus_initgl(void);

#ifdef __cplusplus
}
#endif
