// What the box base's files share: the set of box classes (the live-box check), the
// block of the fields few boxes give values of their own, and the owned texts of a box.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernel/containers/dictionary_internal.h"
#include "ruv/jbox.h"

// The fields few boxes give values of their own, in one block that the first of them
// makes (jbox.extra); a box without it reads the values every box starts with.
struct _jbox_extra {
    rect presentation_rect;  // all 0 while the box is not a presentation member
    jrgba color;
    jrgba bgcolor;          // an object box's own background, read while it is not inherited
    symbol *varname;        // null reads as the empty symbol
    symbol *prototypename;  // null reads as the empty symbol
    char *hint;             // owned, or null
    char *annotation;       // owned, or null
    dictionary *kept;       // owned, or null: the entry's keys no part of the box reads
    object *textfield;      // owned, or null: the box's text field once it is made
};
using jbox_extra = _jbox_extra;

// The box's block, or the values every box starts with when it has none.
const jbox_extra &jbox_extra_of(const jbox *b);
// The box's block, made now when it has none; null only when memory runs out.
jbox_extra *jbox_extra_made(jbox *b);
inline const rect &jbox_presentation_rect(const jbox *b)
{
    return jbox_extra_of(b).presentation_rect;
}
symbol *jbox_varname(const jbox *b);
symbol *jbox_prototypename(const jbox *b);
// Sets the prototype name; null or the empty symbol clears it.
void jbox_store_prototypename(jbox *b, symbol *name);

// A bit of jbox.state (the box files' own bits are 0x8 and 0x40): the box is listed
// in its patcher and the load-time pass has not looked at it yet (LoadListeners).
constexpr char kJboxStateUnexamined = static_cast<char>(0x80);

void jbox_mark_class(ruvclass *c);

// The box base's "subpatcher" protocol method (index, walk data): the subpatchers of
// the box's object when that is not the box. Walks that know it forwards ask the
// object's class, not the box's, whether a box may hold subpatchers.
void *jbox_subpatcher(jbox *b, long index, void *data);
// Whether the class is marked as a box class.
RUV_API bool jbox_class_marked(ruvclass *c);
// Called as a class is freed: a later class at the same address is not a box class
// until it is marked itself.
extern "C" void jbox_forget_class(ruvclass *c);
// The box's atom buffer (jbox.text), or null: an object box has none, its text slot
// holding its typed text.
struct _atombuf;
struct _atombuf *jbox_atombuf(jbox *b);
// The box's text field. An object box keeps its typed text in its own record, so its
// field is made only at the first request (a view, an attribute): a large patcher with
// no window holds none.
object *jbox_textfield(jbox *b);
// A field that measures the box's text as its own field would, without making it: the
// box's field when it has one, else one shared field set up for the box (until the
// next call), or null for a box without text.
object *jbox_measuring_field(jbox *b);
// The box's text field as it is now, made or not (the field that measures for the box
// while it is lent to it), without making one.
RUV_API object *jbox_heldfield(const jbox *b);

// The shared record of that font name and size (made the first time they are asked
// for, and kept for the run: a program uses few of them), or null when memory runs
// out. Boxes share a record but never change one: a box given another font or size
// takes another record.
const struct _jbox_font *jbox_font_shared(symbol *name, double size);
// Gives the box that font name and size (a null name keeps the one it has).
void jbox_store_font(jbox *b, symbol *name, double size);

// The box's edit marks (jpatcher_box_settemp and the like), one bit a level: the first
// four in the box's record, deeper ones (rarely asked for) beside it.
constexpr int kJboxNearMarkBits = 4;
RUV_API uint64_t jbox_farmarks(const jbox *b);
inline uint64_t jbox_marks(const jbox *b)
{
    return b->farmarks ? (b->nearmarks | jbox_farmarks(b)) : b->nearmarks;
}
// Gives the box marks of levels past its own bits, or takes them away.
RUV_API void jbox_set_farmarks(jbox *b, uint64_t marks);
inline void jbox_set_marks(jbox *b, uint64_t marks)
{
    if (!(marks >> kJboxNearMarkBits) && !b->farmarks)
        b->nearmarks = static_cast<unsigned>(marks);
    else
        jbox_set_farmarks(b, marks);
}
// How many boxes have marks kept beside them.
RUV_API size_t jbox_farmarked_count(void);
// A box read into a patcher that nothing shows, with no display to show it on, keeps
// its rectangles as read (JBOX_STATE_TEXTDEFERRED) until something needs their size:
// measuring text starts the font system, which a patch that only runs never needs.
// Sizes a box so kept now, as it would have been sized when made; the rest is
// untouched. Every reader and writer of a box's size calls it first.
inline void jbox_sizenow(jbox *b)
{
    if (b && (b->state & JBOX_STATE_TEXTDEFERRED)) jbox_validaterects(b);
}
void jbox_set_hint_text(jbox *b, const char *text);
// A box made from a document entry keeps the keys of the entry that nothing of this
// version reads or writes (a document written by hand, or by a newer version), and
// writes them back after its own keys: opening and saving loses none of them. Before
// the box of class c is made (its making may take the entry's entries): a copy of the
// entry's keys that neither the box base nor an attribute of c names, or null.
dictionary *jbox_unread_keys(ruvclass *c, dictionary *entry);
// Once it is made, the box keeps those of them it does not write itself; takes kept.
void jbox_keep_unread_keys(jbox *b, dictionary *kept);
// A new dictionary holding copies of from's entries under keys (which gain a null at
// their end), or null when none of them is there.
dictionary *jbox_copy_of_keys(dictionary *from, std::vector<symbol *> &keys);
// Removes from kept every key that written holds.
void jbox_drop_keys_written(dictionary *kept, dictionary *written);
void jbox_set_annotation_text(jbox *b, const char *text);
// "saved_object_attributes" and "frozen_object_attributes" of an object shown in a
// box: its saved attributes not at their defaults, and its frozen ones, by name.
void jbox_append_object_attributes(object *o, dictionary *d);
void jbox_append_attribute_attributes(object *o, dictionary *d);
// The reading side: attributes added to one box ("instance_attributes") and the
// attributes frozen on it ("frozen_box_attributes", frozen again at jbox_ready).
void jbox_getinstanceattributes(jbox *b, dictionary *d);
void jbox_markfrozenattributes(jbox *b, dictionary *d);
void jbox_process_frozen_pendingattrs(jbox *b);
// What of a view decides which boxes it hides (jbox_hiddenforview), read once so that
// a walk over thousands of boxes does not read the view's attributes for each.
struct JboxViewHiding {
    bool locked = false;        // hidden boxes do not show
    bool presentation = false;  // only boxes in the presentation show
};
JboxViewHiding jbox_viewhiding(object *view);
bool jbox_hiddenby(const jbox *b, const JboxViewHiding &h);

// The drawing order messages of every box class.
void jbox_add_geometry_methods(ruvclass *c);
// The drag messages and drop actions every box answers.
void jbox_add_drag_methods(ruvclass *c);
// The view of the drop the box is taking part in, or null.
object *jbox_get_dropview(jbox *b);
// The box's text messages ("settext", "bfixwidth", "reline" and the font-change ones).
void jbox_add_text_methods(ruvclass *c, long flags);
// Fits a proposed rectangle to the box's text: at least as wide as its widest word
// needs, and exactly as high as the text laid out in it. Nothing for a box without a
// text field or one that grows both ways.
// With onelinewidth, a box asked for no width first widens to its text on one line.
void jbox_fit_rect_to_text(jbox *b, rect *r, bool onelinewidth = false);

// The keys of a box's entry that the box base reads, in the order it applies them,
// then those an object box reads: one walk over the entry finds them all.
namespace jbox_entry {
enum Slot : int {
    kPatchingRect,
    kPatchingPosition,
    kPresentation,
    kPresentationRect,
    kPresentationPosition,  // the first of the attributes a style may set
    kHint,
    kHidden,
    kFontName,
    kFontFace,
    kFontSize,
    kColor,
    kVarName,  // the last of them
    kId,
    kBackground,
    kIgnoreClick,
    kAnnotation,
    kPrototypeName,
    kInstanceAttributes,
    kFrozenBoxAttributes,
    kPoundP,
    kRect,
    // The object box's own.
    kText,
    kNoEval,
    kSave,
    kSave2,
    kSavedAttributes,
    // The style attributes an object box takes from its entry once its object is made.
    kStyle,
    kTextJustification,
    kTextColor,
    kBgColor,
    // The patcher's, once the box is made.
    kReplacedArgs,
    kOrderBefore,
    kOrderFront,
    kSlots
};
}  // namespace jbox_entry

// A box's entry with every key of jbox_entry looked up at once.
struct JboxEntry {
    dictionary *d = nullptr;
    DictionaryPeek found[jbox_entry::kSlots];

    static const PeekKeys &keys();
    void look(dictionary *entry)
    {
        d = entry;
        dictionary_peek_entries(d, keys(), found);
    }
    bool has(int slot) const { return found[slot].kind != PeekKind::Missing; }
    // The stored atoms, as the getter answers them (one that needs converting goes
    // through it).
    bool atoms(int slot, long &ac, atom *&av) const
    {
        const DictionaryPeek &f = found[slot];
        if (f.kind == PeekKind::Missing) return false;
        if (f.kind != PeekKind::Plain) return atoms_got(slot, ac, av);
        ac = f.ac;
        av = f.av;
        return true;
    }
    // The value as a symbol, as the symbol getter answers it.
    bool sym(int slot, symbol *&out) const;
    // The object the entry holds, as the object getter answers it.
    object *obj(int slot) const;

private:
    bool atoms_got(int slot, long &ac, atom *&av) const;
};

// An object box (the caller knows it is one) being made takes its entry's "patching_rect" through the setter
// of its class's attribute, as the attribute layer would, without the search and with no "attr_modified": it
// has no attributes of its own yet and nothing is attached to it. False when its class's attribute is not the
// box base's (the caller then goes through the attribute layer).
bool jbox_newobj_take_patching_rect(jbox *b, long ac, atom *av);

// The rectangle `which` ("patching_rect" or "presentation_rect") of a live box as
// reading the attribute answers it, straight from the record: the widgets ask for it
// at every paint. False, and nothing written, when the box's class reads it other
// than with the box base's own getter (or through a filter or a target of its own), or
// the box has an attribute of that name of its own; the caller then reads the attribute.
bool jbox_read_rect_directly(jbox *b, symbol *which, rect *r);

// jbox_setinlet, answering whether inner, on return, is known to name b as the box it
// was made in ("#B" in its extension store); false when that is not known.
bool jbox_setinlet_madein(jbox *b, object *inner);

// jbox_new for a box whose class takes its entry alone (CLASS_FLAG_NEWDICTIONARY),
// with the entry given as the live dictionary d: entry comes back with d looked up,
// as the box left it.
ruv_err jbox_new_fromentry(jbox *b, long flags, dictionary *d, JboxEntry &entry);

// The patcher that is making a box from the entry, for a class whose entry is not
// given "#P" (an object box: only the box base reads it). The box base clears entry
// when it takes the patcher, and says what the entry held of the keys the patcher
// reads once the box is made: hadkey, a "#P" of its own, which the patcher removes
// as if it had been its own; replaced, "replaced_args"; ordered, "orderbefore" or
// "orderfront".
struct JboxMaking {
    dictionary *entry = nullptr;
    struct _jpatcher *patcher = nullptr;
    bool hadkey = false;
    bool replaced = true;
    bool ordered = true;
};
JboxMaking &jbox_making();
