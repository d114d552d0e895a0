// What every box holding a value shares: a value received is kept, shown and sent,
// "set" only keeps and shows it, code reads and changes it through "getvalueof" and
// "setvalueof", and attached clients hear "modified" after each change that went
// out, so windows built of boxes can follow what their user does with them.
#pragma once

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/jbox.h"

struct t_valuebox;

// What a class of value box does with its value. Each box holds a pointer to one.
struct valuebox_kind {
    // Takes the atoms as the new value (converting and clipping them); false leaves
    // the value as it was, and then nothing is shown, sent or notified.
    bool (*store)(t_valuebox *x, long ac, atom *av);
    // Writes the value into at most max atoms at out and answers how many it wrote.
    long (*read)(t_valuebox *x, atom *out, long max);
    // Sends the value out of the box's outlets.
    void (*send)(t_valuebox *x);
};

// The record a value box begins with, in place of the plain box record.
struct t_valuebox {
    jbox b;
    const valuebox_kind *kind;
};

// The most atoms a value is read into.
inline constexpr long VALUEBOX_MAXATOMS = 64;

// Binds a new box to its kind; call before the box can receive anything.
void valuebox_init(t_valuebox *x, const valuebox_kind *kind);

// Keeps and shows the value without sending it: false when the kind refused it.
bool valuebox_set(t_valuebox *x, long ac, atom *av);
// Keeps, shows and sends the value, then tells the attached clients "modified".
bool valuebox_change(t_valuebox *x, long ac, atom *av);
// Sends the value as it is (a "bang"): no change, so no "modified".
void valuebox_send(t_valuebox *x);
// The value now held, at most VALUEBOX_MAXATOMS atoms into out; answers the count.
long valuebox_value(t_valuebox *x, atom *out);

// Adds the shared messages to a value box class: "int", "float" and "list" change the
// value, "set" only sets it, "bang" sends it, and "getvalueof"/"setvalueof" (which
// make the class one that holds a value when it is registered). A class that treats
// one of these its own way adds its method after this one.
void valuebox_initclass(ruvclass *c);
