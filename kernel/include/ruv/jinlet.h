// Inlet and outlet boxes: the boxes inside a patcher that give the patcher object its
// inlets and outlets, and so give the box holding the patcher its ports, left to right
// by the boxes' places. Also the box side of it: a box whose object is a patcher
// follows that patcher's inlet and outlet boxes, and the assistance texts of ports.
#pragma once

#include "ruv/core.h"
#include "ruv/jbox.h"
#include "ruv/patcher.h"

RUV_BEGIN_C

struct inlet;
struct outlet;

// Registers "inlet" and "outlet" in "box"; a second call does nothing.
RUV_API void jinlet_initclass(void);
RUV_API void joutlet_initclass(void);

// The legacy creator "comlet": keeps its words as the comment of the next inlet or
// outlet box read from legacy text. Answers nothing.
RUV_API void *comlet_new(symbol *s, long argc, atom *argv);

// The 1-based position of the box's port among the ports of the box that holds its
// patcher; 0 when the patcher is in no box.
RUV_API long jinlet_getindex(object *inletbox);
RUV_API long joutlet_getindex(object *outletbox);
// 0 and the patcher inlet (outlet) an inlet (outlet) box holds; -1 for any other object.
RUV_API long jinlet_get_inlet(object *inletbox, struct inlet **in);
RUV_API long joutlet_get_outlet(object *outletbox, struct outlet **out);
// The inlet (outlet) box whose port is the patcher's inlet (outlet) `index` (0-based,
// left to right); null when there is none.
RUV_API object *jpatcher_inletbox_at(jpatcher *p, long index);
RUV_API object *jpatcher_outletbox_at(jpatcher *p, long index);

// Puts the patcher's inlets and outlets in the order of their inlet and outlet boxes:
// by x, and at the same x the newer box first.
RUV_API void jpatcher_orderports(jpatcher *p);

// The ports of a box whose object is a patcher are that patcher's inlets and outlets,
// which follow its inlet and outlet boxes: no first inlet of the patcher's own, the
// ports put in order, the box's cords keep their ends (their numbers are read again)
// and its views hear "inletoutlet". A box holding a patcher calls it once the patcher
// is its object, and again whenever it must catch up.
RUV_API void jbox_followpatcherports(jbox *b);
// An inlet (outlet) of the box's patcher was added or its inlet (outlet) box moved:
// the same as jbox_followpatcherports.
RUV_API void jbox_inlet(jbox *b, struct inlet *in);
RUV_API void jbox_outlet(jbox *b, struct outlet *out);
RUV_API void jbox_moveinlet(jbox *b, struct inlet *in);
RUV_API void jbox_moveoutlet(jbox *b, struct outlet *out);
// The box's object changed its inlets or outlets at run time: "dynlet_begin" enters
// the global critical region, "dynlet_end" updates the box and leaves it.
RUV_API void jbox_dynlet_begin(jbox *b);
RUV_API void jbox_dynlet_end(jbox *b);
RUV_API void jbox_dynlet_update(jbox *b);
// Makes every cord of the box's patcher that ends or starts at the box read its inlet
// or outlet number again from the port it is plugged into.
RUV_API void jbox_renumbercords(jbox *b);

// The assistance text of inlet (kind 1) or outlet (kind 2) `index` of the box into
// `text` (512 bytes), and for an inlet whether it is cold into *inletinfo (1 byte).
// Nothing is written when the box has no object.
RUV_API void assist_getstring(jbox *b, long kind, long index, char *text, char *inletinfo);

RUV_END_C
