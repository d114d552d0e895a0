// The status class "orvanestatus" of the "nobox" namespace, through which the engine
// starts GL and shows the GL status: the things of the symbols "orvanestatus_initgl",
// "orvanestatus_show" and "orvanestatus_gl_function" are the start-up, the show
// function and the GL function gateway. The entry also defines the preference
// "tzl_glreadback", how textures read their images back ("fbo", "rtt" or "ctt").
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

// Registers the class in "nobox", interns the gateway's names, publishes the three
// functions and defines the readback preference. Answers 0, or -1 when the class could
// not be made.
long orvanestatus_init(void);
// Runs the GL start-up and answers its result.
long orvanestatus_initgl(void);
// The single status object, made on first use. With a window open, a non-zero flag
// leaves it where it is and 0 brings it to the front; without one it is opened.
t_orvanestatus *orvanestatus_show(long flag);

// The readback method stored while the engine could not take it, else "fbo".
symbol *orvanestatus_default_glreadback(void);
// The preference's getter and setter (the preference store's attribute signatures).
ruv_err tzl_preferences_attr_getglreadback(object *store, object *attr, long *count, atom **atoms);
ruv_err tzl_preferences_attr_setglreadback(object *store, object *attr, long count, atom *atoms);
// The saved window rectangle, four float atoms x, y, width, height.
ruv_err orvanestatus_attr_getrect(t_orvanestatus *x, object *attr, long *count, atom **atoms);
ruv_err orvanestatus_attr_setrect(t_orvanestatus *x, object *attr, long count, atom *atoms);

// Binds the engine's object functions once: whether the engine is there.
long orvanestatus_tazzle_weaklink(void);
// Opens the engine's library of this installation (lib/frameworks/lib<name>.so beside
// libruv, by absolute path only): the library handle, or null.
void *framework_load(const char *name);
// Binds the engine's functions by name from the library: 0, or -1 when one is missing.
long tzl_link(void *library);
// Loads the engine's window box class once: 0, or 'EROR' (tried again next time).
long orvanestatus_check_externs(void);

// The status object's messages.
void orvanestatus_copy(t_orvanestatus *x);
// Marks the command handled and answers whether it is enabled.
long orvanestatus_updatecommand(t_orvanestatus *x, symbol *command, long *handled);

#ifdef __cplusplus
}
#endif
