// What the two halves of the automatic help box share: its record, the category
// colour tables, and the calls between the layout half and the content half.
#pragma once

#include <string>

#include "ruv/core.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"

namespace helpweaver {

struct Weaver {
    object ob;
    symbol *helpname;
    long category;  // 0 plain, 1 audio, 2 video, 3 host application
    linklist *rows;
    char haspicture;
    symbol *picpath;
    object *toppanel, *title, *digest, *description, *refbutton, *picture, *pictureframe;
    object *seepanel, *seetitle, *seemenu;
    object *transport, *itmtitle, *itmpanel;
    long linelimit;
    char descmade;
    double pendingshift;
    symbol *helpfontname;
    float helpfontsize;
    float helppanelwidth;
    double pulse[4];
    double step[3];
    long direction;
    long stepcount;
    ruv_clock *clock;
    qelem *pulser;
};

// One row of the see-also menu: a memory block owned by the row list.
struct Row {
    long kind;  // 0 header or separator, 1 object, 2 tutorial, 3 vignette or topic
    char text[512];
};

struct Colour {
    double r, g, b, a;
};

// The tables indexed by category.
extern const Colour kTopRef[4], kTopRefOver[4];

// The help name of an operator class ("+" is "plus"); any other name as it is.
std::string help_name_of(const std::string &classname);
// The menu's symbol for a text: "-" is "\-".
symbol *menu_symbol(const char *text);
// Whether a precedes b in the tutorial order.
bool tutorial_precedes(const char *a, const char *b);

// Fills the top boxes and the menu from the class information.
void fill_top(Weaver *x);
void fill_seealsos(Weaver *x);
// Notices of the buttons and the menu.
void *weaver_notify(Weaver *x, symbol *s, symbol *msg, void *sender, void *data);
// Stops the pulse of the link texts.
void stop_pulse(Weaver *x);

inline symbol *S(const char *s)
{
    return gensym(s);
}

inline bool live(void *o)
{
    return o && !object_isnogood(o);
}

// The object of a box (a face box is its own object), or null for a box that is gone.
inline object *face(object *box)
{
    return live(box) ? jbox_get_object(box) : nullptr;
}

// Sends `set` with one symbol (or nothing for null) to a box's object.
void set_text(object *box, symbol *text);

}  // namespace helpweaver
