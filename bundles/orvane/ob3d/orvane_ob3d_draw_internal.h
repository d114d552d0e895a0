// What the drawing sequence's steps share: the scene graph a record draws in, the
// attributes imposed on it by a camera or node, and the console form of its errors.
#pragma once

#include "ruv/core.h"
#include "ruv/symbol.h"
#include "tzl_ob3d.h"

// A symbol made once at its place of use: drawing runs for every drawable every frame.
#define OB3D_SYM(text)                            \
    ([]() -> symbol * {                           \
        static symbol *const made = gensym(text); \
        return made;                              \
    }())

namespace ob3d_draw {

// The record of an object, null for an object of no 3D class. The last few found are
// kept (a camera's or a scene graph owner's record is asked for by every drawable).
t_ob3d *record_of(void *x);
// Forgets the kept records: called whenever a record is attached to or freed with an object.
void forget_records();
long class_flags(const t_ob3d *r);

// The scene graph the record draws in now: the one drawing when it is one of the
// record's destinations, else that of its first destination name.
void *scene_of(const t_ob3d *r);

// Where an attribute comes from: the override source when the word has its bit.
struct Override {
    const t_ob3d *source = nullptr;
    long word = 0;
    const t_ob3d *pick(const t_ob3d *own, long bit) const { return source && (word & bit) ? source : own; }
};
Override override_of(const t_ob3d *r, void *scenegraph);

// The preamble with the scene graph and override source the caller found, and whether
// it found a context current. True when its last GL call was checked and no error was
// found: a check right after it would find none.
bool draw_preamble(t_ob3d *r, void *scenegraph, const Override &o, bool context_current);

// The object bound by the shading selection ("bind" before drawing, "unbind" after) and
// the label of its GL error check; none when the selection names nothing of its class.
void *shading_object(const t_ob3d *r, const char **label);
// Sends "bind" or "unbind" to that object with the drawable as an object atom, the
// form its atom-list messages can read.
void send_shading(void *bound, symbol *message, const t_ob3d *r);

// The animation node in use: the one bound to the record's node name, else its own.
void *node_in_use(const t_ob3d *r);

// A console error for the drawable, in the form "<box class>: text".
void post_error(const t_ob3d *r, const char *text);
// The same with a name in the text (%s).
void post_error_named(const t_ob3d *r, const char *format, symbol *name);

}  // namespace ob3d_draw
