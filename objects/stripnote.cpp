// The stripnote object: passes pitch and velocity pairs on only for note-ons, so that
// note-offs (velocity 0) are dropped.
#include <cstddef>
#include <cstring>

#include "objects/internals_util.h"
#include "ruv/class.h"
#include "ruv/inlet.h"
#include "ruv/internals.h"
#include "ruv/msgobjects.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/symbol.h"

namespace {

using namespace ruv::internals;

// The velocity is held from the right inlet until a pitch arrives at the left one and decides the
// output. While it is 0, pitches are dropped.
struct Stripnote {
    object ob;
    atom_long velocity;
    outlet *velocity_out;
    outlet *pitch_out;
    void *obex;
};

ruvclass *s_stripnote_class = nullptr;

void *stripnote_new()
{
    auto *x = static_cast<Stripnote *>(object_alloc(s_stripnote_class));
    if (!x) return nullptr;
    intin(x, 1);
    // The first outlet made is the rightmost, so velocity must be made before pitch to match the
    // indexes in stripnote_assist.
    x->velocity_out = outlet_new(x, "int");
    x->pitch_out = outlet_new(x, "int");
    return x;
}

void stripnote_int(Stripnote *x, atom_long pitch)
{
    // The held velocity isn't used up: after 100, the pitches 60 and 64 both pass, until a
    // velocity of 0 arrives.
    if (x->velocity == 0) return;
    // Velocity goes out before pitch, so a receiver whose left inlet triggers already has the new
    // velocity when the pitch reaches it.
    outlet_int(x->velocity_out, x->velocity);
    outlet_int(x->pitch_out, pitch);
}

void stripnote_float(Stripnote *x, double pitch)
{
    stripnote_int(x, truncate_long(pitch));
}

void stripnote_in1(Stripnote *x, atom_long velocity)
{
    x->velocity = velocity;
}

void stripnote_ft1(Stripnote *x, double velocity)
{
    // The fraction is cut before the test for 0, so a velocity of 0.5 is stored as 0 and counts as
    // a note-off.
    x->velocity = truncate_long(velocity);
}

void stripnote_assist(Stripnote *, void *, long kind, long index, char *text)
{
    if (!text) return;
    if (kind == ASSIST_INLET && index == 0)
        std::strcpy(text, " Pitch (from notein Left Outlet)");
    else if (kind == ASSIST_INLET && index == 1)
        std::strcpy(text, " Velocity (from notein Velocity Outlet)");
    else if (kind == ASSIST_OUTLET && index == 0)
        std::strcpy(text, " Pitch");
    else if (kind == ASSIST_OUTLET && index == 1)
        std::strcpy(text, " Velocity if Note-on Message");
}

}  // namespace

void stripnote_initclass(void)
{
    // A repeated call does nothing once the class exists.
    if (s_stripnote_class) return;
    ruvclass *c = class_new("stripnote", as_method(stripnote_new), nullptr,
                            static_cast<long>(sizeof(Stripnote)), nullptr, 0);
    if (!c) return;
    class_obexoffset_set(c, offsetof(Stripnote, obex));
    class_addmethod(c, as_method(stripnote_int), "int", atomtype_long, 0);
    class_addmethod(c, as_method(stripnote_float), "float", atomtype_float, 0);
    class_addmethod(c, as_method(stripnote_in1), "in1", atomtype_long, 0);
    class_addmethod(c, as_method(stripnote_ft1), "ft1", atomtype_float, 0);
    class_addmethod(c, as_method(stdinletinfo), "inletinfo", atomtype_cant, 0);
    class_addmethod(c, as_method(stripnote_assist), "assist", atomtype_cant, 0);
    class_register(gensym("box"), c);
    // The pointer is set last, so if class_new fails it stays null and a later call tries again.
    s_stripnote_class = c;
}
