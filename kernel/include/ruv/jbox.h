// The box base record every box object begins with, the creation flags a box class
// passes to jbox_initclass and jbox_new, the drawing parameters, and the box
// lifecycle: jbox_new first in the constructor, jbox_ready last, jbox_free in the
// free function; redraw requests and the box path.
#pragma once

#include "ruv/core.h"
#include "ruv/jpatcher_api.h"

RUV_BEGIN_C

struct _jpatcher;

// Creation flags of a box class.
enum {
    boxflag_drawfirstin = 0x1,
    boxflag_nooutline = 0x2,
    boxflag_drawinlast = 0x4,
    boxflag_nogrow = 0x10,
    boxflag_growy = 0x20,
    boxflag_growboth = 0x40,
    boxflag_ignoreclick = 0x80,
    boxflag_canhilite = 0x100,
    boxflag_background = 0x200,
    boxflag_textfield = 0x800,
    boxflag_mousedragdelta = 0x1000,
    boxflag_color = 0x2000,
    boxflag_textatoms = 0x4000,
    boxflag_drawiolocked = 0x8000,
    boxflag_drawbackground = 0x10000,
    boxflag_inspectbox = 0x20000,
    boxflag_fontattrs = 0x40000,
    boxflag_fixwidth = 0x80000,
    boxflag_textjustification = 0x200000,
    boxflag_legacycolor = 0x400000,
    boxflag_boxview = 0x800000,
    boxflag_multitouch = 0x4000000
};

// Bits of jbox.state. A box follows styles from its creation (STYLED) but has its
// style inheritance record only once one of its attributes is set locally or it is
// given a fill (STYLERECORD): nearly every box of a large patcher never needs one.
enum {
    JBOX_STATE_READY = 0x1,
    JBOX_STATE_TEXTDEFERRED = 0x2,
    JBOX_STATE_VALIDATING = 0x4,
    JBOX_STATE_STYLED = 0x10,
    JBOX_STATE_STYLERECORD = 0x20
};

// Redraw kinds.
enum { JBOX_REDRAW_CONTENTS = 1, JBOX_REDRAW_ALL = 2 };

// The box base record. A box class's own fields follow it.
typedef struct _jbox {
    object ob;
    void *obex;
    struct _jpatcher *patcher;
    rect patching_rect;
    // The presentation rectangle, scripting name, colour, hint, annotation and prototype
    // name, which few boxes give values of their own: made with the first of them,
    // reached through the box functions and attributes, and freed with the box.
    struct _jbox_extra *extra;
    // The box id, read with jbox_get_id: the number N of an id "obj-N" as N << 1 | 1
    // until its symbol is first asked for, or the id's symbol, so that a patcher's ids
    // become symbols (which are never freed) only when one is asked for.
    uintptr_t idkey;
    object *inner_object;  // the object taking the first inlet; null until set
    // The font name and size, one record shared by every box of that name and size and
    // never changed: read through jbox_get_fontname and jbox_get_fontsize, and given a
    // box through its "fontname" and "fontsize" attributes. Null before the box has one.
    const struct _jbox_font *font;
    // The box's text: an owned atom buffer, or null; an object box keeps its typed text
    // here in a form of its own, so the buffer is read through the box functions.
    // (The box's text field, made when first asked for, and its edit marks are kept
    // beside the box, read through the box functions.)
    void *text;
    char state;  // JBOX_STATE_*
    // JBOX_STYLESET_* bits of the style attributes given to this box; the others
    // follow the patcher's defaults and are not saved.
    char styleset;
    // The fields bound to attributes by their place in the record stay bytes of their
    // own; the other flags are bits, so that the record of an object box keeps to
    // eight pool granules.
    char fontface;
    char textjustification;
    unsigned int redraw_kind : 2;  // 0, JBOX_REDRAW_CONTENTS or JBOX_REDRAW_ALL
    // Each 0 or 1; their attributes read and write them through functions of their own.
    unsigned int hidden : 1;
    unsigned int background : 1;
    unsigned int ignoreclick : 1;
    unsigned int paintoverchildren : 1;
    unsigned int mousedragdelta : 1;
    unsigned int presentation : 1;
    unsigned int opaque : 1;
    unsigned int useimagebuffer : 1;
    unsigned int editactive : 1;
    unsigned int canhilite : 1;
    unsigned int bogus : 1;
    unsigned int drawfirstin : 1;
    unsigned int outline : 1;
    unsigned int growy : 1;
    unsigned int growboth : 1;
    unsigned int nogrow : 1;
    unsigned int drawinlast : 1;
    unsigned int drawiolocked : 1;
    unsigned int draghilite : 1;
    unsigned int drawbackground : 1;
    unsigned int inspectbox : 1;
    unsigned int objectboxtext : 1;
    // Set once jbox_setinlet gave the box its inner object: its first inlet then
    // follows drawfirstin.
    unsigned int portsset : 1;
    // Set for a box that holds a patcher without showing its inlets and outlets (its
    // extension store holds "##noimbedinoutlets##"): it has no ports.
    unsigned int noports : 1;
    // Set on an object box whose text failed to make an object (a placeholder stands in).
    unsigned int creationfailed : 1;
    // The box's edit marks of the first four levels (jpatcher_box_pushtemp and the
    // like); deeper levels are kept beside the box while farmarks is set.
    unsigned int nearmarks : 4;
    unsigned int farmarks : 1;
} jbox;

// A font name and size as boxes share them (jbox.font): never changed once made.
struct _jbox_font {
    symbol *name;
    double size;
};

// The box's own font name (null before it has one) and size (0 then), as its record
// holds them; jbox_get_fontname and jbox_get_fontsize ask its attributes.
static inline symbol *jbox_fontname(const jbox *b)
{
    return b->font ? b->font->name : 0;
}
static inline double jbox_fontsize(const jbox *b)
{
    return b->font ? b->font->size : 0;
}

// What a box of a multitouch class gets, by address, with its "mt_" mouse messages.
typedef struct MultitouchEvent {
    int32_t type;  // 1 mouse, 2 touch, 3 any other source (a pen)
    int64_t index;
    double x, y;  // box point
    int32_t modifiers;
    double pressure, orientation, rotation, tiltx, tilty;
} MultitouchEvent;

enum {
    JBOX_STYLESET_FONTNAME = 0x1,
    JBOX_STYLESET_FONTFACE = 0x2,
    JBOX_STYLESET_FONTSIZE = 0x4,
    JBOX_STYLESET_COLOR = 0x8,
    JBOX_STYLESET_TEXTCOLOR = 0x10,
    JBOX_STYLESET_TEXTJUSTIFICATION = 0x20
};

// What box painting and inlet placement read from the patcher's box settings.
typedef struct _jboxdrawparams {
    float d_inletheight;
    float d_inletvoffset;
    float d_outletheight;
    float d_outletvoffset;
    float d_unused;
    float d_cornersize;
    float d_borderthickness;
    jrgba d_bordercolor;
    jrgba d_boxfillcolor;
} jboxdrawparams;

// Gives a box class the box base: its extension store slot, the box attributes and
// the saved form. Call it before class_register.
RUV_API ruv_err jbox_initclass(ruvclass *c, long flags);
// Builds the base of a freshly allocated box. A class that takes a dictionary
// (CLASS_FLAG_NEWDICTIONARY) passes the box dictionary first, holding the patcher
// under "#P"; any other class passes the patcher, then the box dictionary. 0, or -1
// after "no patcher in box dictionary constructor" when no patcher was given.
RUV_API ruv_err jbox_new(jbox *b, long flags, long argc, atom *argv);
RUV_API void jbox_ready(jbox *b);
RUV_API void jbox_free(jbox *b);
// The text a box was given before an abstraction's arguments replaced its "#n" words
// ("frozen_text"): set once as the box is made; the text to save instead of the
// shown one when the box's patcher saves it that way (null otherwise).
RUV_API void jbox_setfrozentext(object *box, const char *text);
RUV_API const char *jbox_frozentext_forsave(object *box);

// The inner object, or the box itself when there is none.
RUV_API object *jbox_getobject(jbox *b);
RUV_API void jbox_set_object(jbox *b, object *inner);
RUV_API char jbox_get_bogus(jbox *b);
RUV_API void jbox_getdrawparams(jbox *b, object *view, struct _jboxdrawparams *params);
RUV_API void jbox_redraw(jbox *b);
// The box base's handling of a notification (changes of the box's own attributes):
// classes with a "notify" of their own pass what they received on to it last.
RUV_API ruv_err jbox_notify(jbox *b, symbol *s, symbol *msg, void *sender, void *data);
// Puts a box above the box, connected to inlet `inlet`, that sends the message or sets
// the attribute `name`, as one undoable edit "insertobject".
RUV_API void jbox_quickref_makeobject(object *box, object *view, long inlet, symbol *name);
RUV_API void jbox_redrawcontents(jbox *b);
RUV_API void jbox_redraw_imp(jbox *b, char kind);
RUV_API void jbox_redrawpeers(jbox *b);
// The box's id after the ids of the boxes that hold its patchers, outermost first,
// joined by "::". Null (after a console error) when the path would exceed 2,048 bytes.
RUV_API symbol *jbox_get_boxpath(jbox *b);
RUV_API long jpatcher_hasvisibleview(object *patcher);
// Gives the box a scripting name unique in its patcher (see the "varname" attribute).
RUV_API void jbox_setname(jbox *b, symbol *name);
RUV_API void jbox_setbackground(jbox *b, char on);
RUV_API void jbox_setignoreclick(jbox *b, char on);
// The inner object's class name ("patcher - file" for a patcher).
RUV_API symbol *jbox_getdescription(jbox *b);
// The number of items the box's context menu offers.
RUV_API long jbox_boxcontextmenu(jbox *b, object *view);
RUV_API void jbox_show_caption(jbox *b);
RUV_API void jbox_hide_caption(jbox *b);
RUV_API void jbox_grabfocus(jbox *b);
// Asks the patcher to replace the box by one made from the dictionary.
RUV_API void jbox_swapme(jbox *b, dictionary *d);
RUV_API long jbox_containsbpatcher(jbox *b);
RUV_API long jbox_containsvsttilde(jbox *b);
RUV_API long jbox_containsruvtilde(jbox *b);
// Box colour index 1 to 16 (entries 0 to 15 of the box palette; others give entry 0).
RUV_API void set_jrgba_from_boxcolor_index(long index, jrgba *c);
// Writes the box's saved form into a dictionary the caller made.
RUV_API void jbox_appendtodictionary(jbox *b, dictionary *d);
// 1 when the object's attribute holds its default (the object defaults' value for an
// attribute with "defaultname", else its "default"); 0 otherwise or without one.
RUV_API long jbox_isdefaultattribute(object *o, symbol *name);
// Removes the entries of the dictionary that hold the object's defaults.
RUV_API void jbox_removedefaultattributes(object *o, dictionary *d);
// Live boxes.
RUV_API long jbox_instancecount(void);

// ---- geometry ----

// What lies under a point of a box (jbox_hittest).
enum {
    JBOX_HIT_NOTHING = 0,
    JBOX_HIT_CONTENT = 1,  // the click goes to the object
    JBOX_HIT_INLET = 2,
    JBOX_HIT_OUTLET = 3,
    JBOX_HIT_FRAME = 7  // select, move, resize
};

// Sets "patching_rect" or "presentation_rect" (other names change nothing) within the
// box's size limits; a changed patching rectangle re-places the ports. The patcher is
// told the rectangle's name.
RUV_API void jbox_setrect(jbox *b, symbol *which, double x, double y, double width, double height);
// The named rectangle with its first 1 to 4 values replaced by the numbers given.
RUV_API ruv_err jbox_setrect_fromatoms(jbox *b, symbol *which, long argc, atom *argv);
RUV_API void jbox_getrect(jbox *b, symbol *which, rect *r);
// Brings a proposed rectangle within the minimum and maximum sizes and the object's
// "oksize"; a pure move of a settled box is left alone.
RUV_API void jbox_checksize(jbox *b, symbol *which, rect *r);
// Applies the size rules again to the current rectangles.
RUV_API void jbox_validaterects(jbox *b);
// Joining copies the patching rectangle; leaving clears the presentation rectangle.
RUV_API void jbox_setpresentation(jbox *b, char on);
RUV_API long jbox_intersectsrect(jbox *b, symbol *which, rect *r);
RUV_API long jbox_intersectspt(jbox *b, symbol *which, pt *p);
// Nonzero when the view does not show the box.
RUV_API long jbox_hiddenforview(jbox *b, object *view);
// The rectangle a message's arguments name: a view (stored into *view) names the one
// it shows, a symbol names itself; anything else "patching_rect".
RUV_API symbol *jbox_whichviewrect(void *ignored, long argc, atom *argv, object **view);
// `x`, `y` in canvas coordinates; the view may be null. *result is a JBOX_HIT_ code,
// *index the inlet or outlet number for those.
RUV_API void jbox_hittest(jbox *b, object *view, long modifiers, long *result, long *index, double x,
                          double y);
// Drawing order: background boxes stay at the back of the patcher's list. 0, or -1
// when the box is not in its patcher's list or the other box is in another patcher.
RUV_API long jbox_bringtofront(jbox *b);
RUV_API long jbox_sendtoback(jbox *b);
RUV_API long jbox_orderafter(jbox *b, object *other);
RUV_API long jbox_orderbefore(jbox *b, object *other);
// Whether the box's component is selected in the view (0 in a locked view).
RUV_API long jbox_is_selected_in_view(object *box, object *view);

RUV_END_C

#ifdef __cplusplus
static_assert(offsetof(jbox, obex) == 32 && offsetof(jbox, patcher) == 40 &&
                  offsetof(jbox, patching_rect) == 48 && offsetof(jbox, idkey) == 88 &&
                  offsetof(jbox, inner_object) == 96,
              "box base layout");
#endif
