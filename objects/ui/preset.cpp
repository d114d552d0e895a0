// The preset box: numbered slots (1 to 2048), each holding the states of objects of
// its patcher as messages the objects wrote from their own "preset" methods; a recall
// sends the messages back. Slots are saved in the box's dictionary and in preset
// files by box id, can follow a linked storage object instead, and are drawn as a
// grid of squares that a click recalls, a shift-click stores and a shift-option-click
// clears.
//
// Records name their objects: a recall messages only objects that are still held by a
// box of the patcher, found among the live boxes rather than by testing the pointer.
#include "ruv/preset.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/objects/class_internal.h"
#include "objects/internals_util.h"
#include "objects/ui/boxface.h"
#include "objects/ui/uiclasses.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/color.h"
#include "ruv/defer.h"
#include "ruv/dialogs.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jfont.h"
#include "ruv/jpatcher_api.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

using ruv::internals::as_method;

// Keeps a vector of slots whose atoms form length-prefixed records of object, class and message.
// Storing opens a binbuf on the symbol "_preset", lets objects write to it through preset_store,
// and packs the result; execute walks the records and sends the messages. Saved data names objects
// by box id and holder data by box number, so both stay pending until finish_pending turns them
// into pointers; save_into turns pointers back into ids. With a storage object linked, store,
// recall, clear, read and write go to it. Mouse and paint methods share one grid calculation.
constexpr long kMaxSlot = 2048;

symbol *S(const char *t)
{
    return gensym(t);
}

// A fresh slot holds the single atom 0. The loops that walk records stop at a length under 1, so
// this placeholder reads as no records, and execute asks for at least two atoms before it starts.
struct Slot {
    char stored = 0;
    char legacy = 0;
    std::vector<atom> data;
    Slot()
    {
        atom a;
        atom_setlong(&a, 0);
        data.push_back(a);
    }
};

// The jbox comes first so that the same pointer serves as the box's object. slots is a pointer
// because object_alloc hands out plain memory and runs no C++ constructor; preset_new creates the
// vector and preset_free deletes it. current, pressed and hovered hold slot numbers from 1, with 0
// for none.
struct Preset {
    jbox b;
    char embed;
    char recalling;
    char storepending;
    char legacypending;
    // Set while a record may still carry a box id as a symbol; resolve_ids clears it.
    char idspending;
    atom_long current;
    atom_long pressed;
    atom_long modifiers;
    atom_long hovered;
    std::vector<Slot> *slots;
    symbol *filetypename;
    outlet *include_out, *recalled_out, *exclude_out, *stored_out;
    long gap;
    long bubblesize;
    long margin;
    jrgba bgcolor, textcolor, emptycolor, stored1, active1;
    symbol *pattrstorage_name;
    object *pattrstorage;
    object *pattrbox;
    // Above 0, save_into writes that one slot alone. write_file sets it for a single call and puts
    // it back to 0.
    atom_long write_restriction;
    symbol *fontname;
    double fontsize;
    char fontface;
};

ruvclass *g_class = nullptr;
method g_box_notify = nullptr;

// ---- the legacy holder ----

struct VPreset {
    object ob;
    std::vector<Slot> *slots;
};
ruvclass *g_vpreset = nullptr;

// Grows the vector to reach slot n and never shrinks it. Growth can move the slots, so a Slot
// reference taken before the call must be fetched again. Numbers outside 1 to 2048 are refused
// with nothing changed.
bool expand_to(std::vector<Slot> &slots, long n)
{
    if (n < 1 || n > kMaxSlot) return false;
    if (static_cast<long>(slots.size()) < n) slots.resize(static_cast<size_t>(n));
    return true;
}

// The first atom is the slot number and the second goes into legacy. The rest is added to what the
// slot already has, so the data of one slot can arrive over several messages.
void vpreset_append(VPreset *x, symbol *, long argc, atom *argv)
{
    if (argc < 2 || !argv) return;
    const long n = static_cast<long>(atom_getlong(argv));
    if (!expand_to(*x->slots, n)) return;
    Slot &slot = (*x->slots)[static_cast<size_t>(n - 1)];
    slot.stored = 1;
    slot.legacy = static_cast<char>(atom_getlong(argv + 1));
    // Drops the placeholder 0 of a fresh slot before real atoms are added.
    if (slot.data.size() < 2) slot.data.clear();
    slot.data.insert(slot.data.end(), argv + 2, argv + argc);
}

// Puts itself on the symbol "#X", where preset_new looks for it, takes over its slots and frees
// it.
void *vpreset_new()
{
    auto *x = static_cast<VPreset *>(object_alloc(g_vpreset));
    if (!x) return nullptr;
    x->slots = new std::vector<Slot>();
    S("#X")->thing = x;
    return x;
}

void vpreset_free(VPreset *x)
{
    // Cleared only if it still points here, as something else may have been put on the symbol
    // since.
    if (S("#X")->thing == x) S("#X")->thing = nullptr;
    delete x->slots;
}

void vpreset_initclass()
{
    if (g_vpreset) return;
    ruvclass *c = class_new("vpreset", as_method(vpreset_new), as_method(vpreset_free),
                            static_cast<long>(sizeof(VPreset)), nullptr, 0);
    class_addmethod(c, as_method(vpreset_append), "append", atomtype_gimme, 0);
    class_register(S("nobox"), c);
    g_vpreset = c;
}

// ---- helpers ----

jpatcher *patcher_of(Preset *x)
{
    return reinterpret_cast<jpatcher *>(jbox_get_patcher(&x->b.ob));
}

void redraw(Preset *x)
{
    jbox_redraw(&x->b);
}

// Gives null for a number the vector has not reached, even one within 2048; callers treat that as
// an empty slot.
Slot *slot_at(Preset *x, atom_long n)
{
    if (n < 1 || n > static_cast<atom_long>(x->slots->size())) return nullptr;
    return &(*x->slots)[static_cast<size_t>(n - 1)];
}

// Messages closed by semicolons into records: length (atoms + 1), then the atoms.
void append_records(Slot &slot, long n, const atom *av)
{
    long start = 0;
    // The loop runs one step past the last atom, so that the end closes a message without a
    // semicolon of its own. Two semicolons in a row give length 0 and add nothing.
    for (long i = 0; i <= n; ++i) {
        if (i < n && av[i].type != atomtype_semi) continue;
        const long len = i - start;
        if (len > 0) {
            atom a;
            // The atoms obj, class, set, 64 are four, so the record becomes 5, obj, class, set,
            // 64, and adding 5 to its index leads to the next record.
            atom_setlong(&a, len + 1);
            slot.data.push_back(a);
            slot.data.insert(slot.data.end(), av + start, av + i);
        }
        start = i + 1;
    }
}

void collect(Slot &slot, binbuf *buf)
{
    long n = 0;
    atom *av = nullptr;
    if (binbuf_copyatoms(buf, &n, &av) == RUV_ERR_NONE && av) {
        append_records(slot, n, av);
        // binbuf_copyatoms allocated the array for this call, so it is released here.
        sysmem_freeptr(av);
    }
}

// The objects of the patcher's boxes; "newobj" boxes give the object they hold.
std::unordered_set<object *> live_objects(jpatcher *p)
{
    std::unordered_set<object *> live;
    if (!p) return live;
    for (object *box = jpatcher_get_firstobject(reinterpret_cast<object *>(p)); box;
         box = jbox_get_nextobject(box))
        if (object *o = jbox_get_object(box)) live.insert(o);
    return live;
}

object *box_of_object(jpatcher *p, object *o)
{
    for (object *box = jpatcher_get_firstobject(reinterpret_cast<object *>(p)); box;
         box = jbox_get_nextobject(box))
        if (jbox_get_object(box) == o) return box;
    return nullptr;
}

// ---- id resolution and legacy conversion ----

void resolve_ids(Preset *x)
{
    // The patcher's boxes have to exist by now, which is why load_saved just sets the flag and
    // leaves the work to a later call.
    x->idspending = 0;
    jpatcher *p = patcher_of(x);
    for (Slot &slot : *x->slots) {
        if (!slot.stored) continue;
        for (size_t i = 0; i < slot.data.size();) {
            const atom_long len = atom_getlong(&slot.data[i]);
            if (len < 1) break;
            // A record that is already resolved holds an object atom here and is passed over, so a
            // second run leaves it as it is.
            if (i + 1 < slot.data.size() && slot.data[i + 1].type == atomtype_sym) {
                symbol *id = atom_getsym(&slot.data[i + 1]);
                object *box = p && id != S("<invalid>") ? jpatcher_getboxfromid(p, id) : nullptr;
                object *o = box ? jbox_get_object(box) : nullptr;
                // An id without a box becomes a null object and does not stay a symbol. execute
                // then skips the record, and save_into writes "<invalid>" for it.
                if (o)
                    atom_setobj(&slot.data[i + 1], o);
                else
                    atom_setobj(&slot.data[i + 1], nullptr);
            }
            i += static_cast<size_t>(len);
        }
    }
}

void convert_legacy(Preset *x)
{
    x->legacypending = 0;
    jpatcher *p = patcher_of(x);
    for (Slot &slot : *x->slots) {
        if (!slot.stored) continue;
        std::vector<atom> out;
        size_t start = 0;
        for (size_t i = 0; i < slot.data.size(); ++i) {
            const atom &a = slot.data[i];
            const bool semi = a.type == atomtype_semi || (a.type == atomtype_sym && a.value.v_sym == S(";"));
            if (!semi) continue;
            const size_t len = i - start;
            // A record here opens with four header atoms, and the first of them is the box's
            // number in the patcher. Anything shorter is dropped.
            if (len >= 4) {
                object *box = p ? jpatcher_getnthobject(p, static_cast<long>(atom_getlong(&slot.data[start])))
                                : nullptr;
                object *o = box ? jbox_get_object(box) : nullptr;
                atom r[3];
                atom_setobj(r + 1, o);
                atom_setsym(r + 2, o ? object_classname(o) : S("<invalid>"));
                // length counts itself, the object, the class and the message atoms
                const long message = static_cast<long>(len) - 4;
                // Six atoms between semicolons are four of header and two of message, say a
                // selector and one value: message is 2 and the new record's length 5.
                atom_setlong(r, message + 3);
                out.insert(out.end(), r, r + 3);
                out.insert(out.end(), slot.data.begin() + static_cast<long>(start) + 4,
                           slot.data.begin() + static_cast<long>(i));
            }
            start = i + 1;
        }
        if (!out.empty()) slot.data = out;
    }
}

void finish_pending(Preset *x)
{
    // Conversion goes first. It fills the slots with object atoms, which resolve_ids then leaves
    // alone.
    if (x->legacypending) convert_legacy(x);
    if (x->idspending) resolve_ids(x);
}

// ---- storing, recalling, clearing ----

bool has_connection(Preset *x, long outletnum, std::unordered_set<object *> *targets)
{
    // Walks the patcher's lines for those that leave this box at the given outlet, counted from 0
    // at the left. When targets is given, the objects at the far ends are gathered too, so the
    // walk cannot stop at the first match.
    jpatcher *p = patcher_of(x);
    if (!p) return false;
    bool any = false;
    for (object *l = jpatcher_get_firstline(reinterpret_cast<object *>(p)); l;
         l = jpatchline_get_nextline(l)) {
        if (jpatchline_get_box1(l) != reinterpret_cast<object *>(&x->b) ||
            jpatchline_get_outletnum(l) != outletnum)
            continue;
        any = true;
        if (targets)
            if (object *o = jbox_get_object(jpatchline_get_box2(l))) targets->insert(o);
    }
    return any;
}

void store(Preset *x, atom_long n)
{
    // Messages sent by a recall may come back to this box. Refusing a store meanwhile keeps slots
    // from being overwritten halfway through.
    if (n > kMaxSlot || n < 0 || x->recalling) return;
    // 0 stands for the current slot, or for slot 1 when there is none, which then becomes current.
    // A number given outright leaves current alone.
    if (n == 0) {
        if (x->current < 1) x->current = 1;
        n = x->current;
    }
    if (!expand_to(*x->slots, static_cast<long>(n))) return;
    Slot &slot = (*x->slots)[static_cast<size_t>(n - 1)];
    slot.data.clear();
    if (x->pattrstorage) {
        atom a;
        atom_setlong(&a, n);
        typedmess(x->pattrstorage, S("store"), 1, &a);
    } else if (has_connection(x, 0, nullptr)) {
        binbuf *buf = binbuf_new();
        // preset_store writes to the binbuf that hangs here. Objects connected to the left outlet
        // add their messages to this one buffer while outlet_anything runs. The symbol is emptied
        // right after, so a later preset_store outside a store finds no buffer and does nothing.
        S("_preset")->thing = buf;
        outlet_anything(x->include_out, S("preset"), 0, nullptr);
        S("_preset")->thing = nullptr;
        collect(slot, buf);
        object_free(buf);
    } else {
        std::unordered_set<object *> excluded;
        const bool exclude = has_connection(x, 2, &excluded);
        jpatcher *p = patcher_of(x);
        for (object *box = p ? jpatcher_get_firstobject(reinterpret_cast<object *>(p)) : nullptr; box;
             box = jbox_get_nextobject(box)) {
            symbol *cls = jbox_get_ruvclass(box);
            // With nothing connected to the left outlet, the patcher's boxes are asked directly.
            // Objects in "newobj" boxes and bpatchers are left out of this round, so such an
            // object has to be connected to be stored.
            if (cls == S("newobj") || cls == S("bpatcher")) continue;
            object *o = jbox_get_object(box);
            if (!o || o == reinterpret_cast<object *>(x) || jpatcher_is_patcher(o)) continue;
            method m = zgetfn(o, S("preset"));
            // An object without a "preset" method has nothing to write. Connections to the exclude
            // outlet count in this branch alone; once the left outlet is in use they are not
            // looked at.
            if (!m || (exclude && excluded.count(o))) continue;
            binbuf *buf = binbuf_new();
            S("_preset")->thing = buf;
            // Called through the pointer with the object alone, so a "preset" method takes no
            // further arguments.
            reinterpret_cast<void (*)(object *)>(m)(o);
            S("_preset")->thing = nullptr;
            collect(slot, buf);
            object_free(buf);
        }
    }
    // Set even when no object wrote anything; such a slot shows as stored and recalls no messages.
    slot.stored = 1;
    S("_preset")->thing = nullptr;
    redraw(x);
}

void execute(Preset *x, atom_long n)
{
    finish_pending(x);
    // A recall started from within a recall is ignored, so a connection that leads back to this
    // box cannot loop without end.
    if (n < 1 || x->recalling) return;
    Slot *slot = slot_at(x, n);
    if (!slot) return;
    if (x->pattrstorage) {
        atom a;
        atom_setlong(&a, n);
        typedmess(x->pattrstorage, S("int"), 1, &a);
    } else if (slot->data.size() >= 2) {
        x->recalling = 1;
        // A copy: a recalled message may change this slot.
        const std::vector<atom> data = slot->data;
        const std::unordered_set<object *> live = live_objects(patcher_of(x));
        for (size_t i = 0; i < data.size();) {
            const atom_long len = atom_getlong(&data[i]);
            if (len < 1) break;
            // Length, object, class and selector make at least four atoms, and the whole record
            // has to lie inside the data.
            if (len >= 4 && i + static_cast<size_t>(len) <= data.size()) {
                auto *o = static_cast<object *>(data[i + 1].type == atomtype_obj ? data[i + 1].value.v_obj
                                                                                 : nullptr);
                symbol *cls = atom_getsym(&data[i + 2]);
                symbol *sel = atom_getsym(&data[i + 3]);
                if (o && live.count(o) && sel && sel != S("")) {
                    symbol *realclass =
                        object_attr_get(o, S("realclass")) ? object_attr_getsym(o, S("realclass")) : nullptr;
                    // A new object can take the address of one that is gone, so the stored class
                    // has to match as well, either the class name or the "realclass" attribute.
                    if (cls == object_classname(o) || (realclass && cls == realclass)) {
                        // Arguments start behind the four leading atoms: in 5, obj, class, set, 64
                        // the range from 4 up to 5 holds just the 64.
                        std::vector<atom> args(data.begin() + static_cast<long>(i) + 4,
                                               data.begin() + static_cast<long>(i) + len);
                        typedmess(o, sel, static_cast<long>(args.size()),
                                  args.empty() ? nullptr : args.data());
                    }
                }
            }
            // The step is taken whether or not the message was sent, so one unusable record does
            // not hold up the others.
            i += static_cast<size_t>(len);
        }
        x->recalling = 0;
    }
    // current moves here even when the slot had no messages to send.
    x->current = n;
    redraw(x);
}

void clear(Preset *x, atom_long n)
{
    if (n > kMaxSlot || n < -1 || x->recalling) return;
    // -1 means the whole set and 0 the current slot, or slot 1 when none is current.
    if (n == 0) n = x->current > 0 ? x->current : 1;
    if (x->pattrstorage) {
        atom a;
        atom_setlong(&a, n);
        typedmess(x->pattrstorage, S("delete"), n == -1 ? 0 : 1, n == -1 ? nullptr : &a);
    } else if (n == -1) {
        for (Slot &s : *x->slots) {
            s.data.clear();
            s.stored = 0;
        }
    } else if (Slot *s = slot_at(x, n)) {
        s->data.clear();
        s->stored = 0;
    }
    // Without this a later bang would try to recall the slot just cleared.
    if (n == -1 || n == x->current) x->current = 0;
    redraw(x);
}

// ---- saved form ----

void load_saved(Preset *x, long ac, atom *av)
{
    // Entries that are not dictionaries, have no number from 1 to 2048 or carry no data are
    // skipped. Slots the list does not mention keep their contents, so loading adds to the box and
    // replaces only the numbers it names.
    bool any = false;
    for (long i = 0; i < ac; ++i) {
        auto *o = static_cast<object *>(atom_getobj(av + i));
        if (!o || object_classname(o) != S("dictionary")) continue;
        auto *d = reinterpret_cast<dictionary *>(o);
        atom_long number = 0;
        long n = 0;
        atom *data = nullptr;
        if (dictionary_getlong(d, S("number"), &number) != RUV_ERR_NONE || number < 1 || number > kMaxSlot)
            continue;
        if (dictionary_getatoms(d, S("data"), &n, &data) != RUV_ERR_NONE || n < 1) continue;
        if (!expand_to(*x->slots, static_cast<long>(number))) continue;
        Slot &slot = (*x->slots)[static_cast<size_t>(number - 1)];
        slot.data.assign(data, data + n);
        slot.stored = 1;
        x->idspending = 1;
        any = true;
    }
    if (any) redraw(x);
}

void save_into(Preset *x, dictionary *d)
{
    // Ids are looked up from object pointers, so pending records are resolved first; one that
    // still held a symbol would be saved as "<invalid>".
    finish_pending(x);
    if (x->pattrstorage_name && *x->pattrstorage_name->name) {
        // The contents belong to the named storage object, so the name alone is saved.
        dictionary_appendsym(d, S("pattrstorage"), x->pattrstorage_name);
        return;
    }
    bool stored = false;
    for (const Slot &s : *x->slots) stored = stored || s.stored;
    if (!stored) return;
    jpatcher *p = patcher_of(x);
    std::vector<atom> entries;
    for (size_t k = 0; k < x->slots->size(); ++k) {
        const Slot &s = (*x->slots)[k];
        const atom_long number = static_cast<atom_long>(k + 1);
        if (!s.stored || (x->write_restriction > 0 && number != x->write_restriction)) continue;
        // Ids replace the pointers in this copy, while the slot keeps its pointers for the next
        // recall.
        std::vector<atom> data = s.data;
        if (data.empty()) continue;
        for (size_t i = 0; i < data.size();) {
            const atom_long len = atom_getlong(&data[i]);
            if (len < 1) break;
            // The length is the last atom there is, so no object atom follows that could be
            // replaced.
            if (i + 1 >= data.size()) {
                cpost("overwrite detected\n");
                break;
            }
            object *o =
                data[i + 1].type == atomtype_obj ? static_cast<object *>(data[i + 1].value.v_obj) : nullptr;
            object *box = o && p ? box_of_object(p, o) : nullptr;
            symbol *id = box ? jbox_get_id(box) : nullptr;
            atom_setsym(&data[i + 1], id && *id->name ? id : S("<invalid>"));
            i += static_cast<size_t>(len);
        }
        dictionary *e = dictionary_new();
        dictionary_appendlong(e, S("number"), number);
        dictionary_appendatoms(e, S("data"), static_cast<long>(data.size()), data.data());
        atom a;
        atom_setobj(&a, e);
        entries.push_back(a);
    }
    dictionary_appendatoms(d, S("preset_data"), static_cast<long>(entries.size()), entries.data());
}

void preset_jsave(Preset *x, dictionary *d)
{
    if (d) save_into(x, d);
}

ruv_err preset_data_get(Preset *x, object *, long *ac, atom **av)
{
    dictionary *d = dictionary_new();
    save_into(x, d);
    long n = 0;
    atom *items = nullptr;
    if (dictionary_getatoms(d, S("preset_data"), &n, &items) == RUV_ERR_NONE && n > 0) {
        char alloc = 0;
        if (atom_alloc_array(n, ac, av, &alloc) == RUV_ERR_NONE)
            for (long i = 0; i < n; ++i) {
                // The entries belong to d, which is freed below, so the caller gets clones that
                // outlive it.
                auto *copy = dictionary_clone(static_cast<dictionary *>(atom_getobj(items + i)));
                atom_setobj(*av + i, copy);
            }
    } else {
        *ac = 0;
    }
    object_free(d);
    return RUV_ERR_NONE;
}

ruv_err preset_data_set(Preset *x, object *, long ac, atom *av)
{
    load_saved(x, ac, av);
    return RUV_ERR_NONE;
}

// ---- linked storage ----

void unlink_storage(Preset *x)
{
    // The slots shown were the linked object's; a box that followed none keeps its own.
    if (!x->pattrbox && !x->pattrstorage) return;
    // Detaching needs the pointer, so it comes before the fields are reset. Once they are null, a
    // second call returns at the top and the slots are not cleared again.
    if (x->pattrbox) object_detach_byptr(x, x->pattrbox);
    x->pattrbox = nullptr;
    x->pattrstorage = nullptr;
    x->pattrstorage_name = S("");
    for (Slot &s : *x->slots) {
        s.data.clear();
        s.stored = 0;
    }
}

void link_storage(Preset *x, symbol *name)
{
    if (!name || !*name->name) {
        unlink_storage(x);
        return;
    }
    jpatcher *p = patcher_of(x);
    if (p) {
        // An earlier link is given up first. That also empties the slots, so the used numbers of
        // two storage objects do not mix.
        unlink_storage(x);
        object *box = jpatcher_resolvebox(p, name, nullptr);
        if (box) {
            // Asks for the box's notifications. preset_notify needs them to follow changed slots
            // and to let go when the box is freed.
            object_attach_byptr_register(x, box, S("nobox"));
            x->pattrbox = box;
            x->pattrstorage_name = name;
            x->pattrstorage = jbox_get_object(box);
            long count = 0;
            long *numbers = nullptr;
            if (x->pattrstorage && zgetfn(x->pattrstorage, S("usedslotlist"))) {
                object_method(x->pattrstorage, S("usedslotlist"), &count, &numbers);
                // Marks the numbers as stored but gives them no data, because the contents stay
                // with the storage object. A list of 3 and 7 makes the vector at least seven long,
                // with those two marked.
                for (long i = 0; numbers && i < count; ++i)
                    if (numbers[i] > 0 && expand_to(*x->slots, numbers[i]))
                        (*x->slots)[static_cast<size_t>(numbers[i] - 1)].stored = 1;
                if (numbers) sysmem_freeptr(numbers);
            }
        }
    }
    object_attr_touch(x, S("pattrstorage"));
    redraw(x);
}

ruv_err pattrstorage_set(Preset *x, object *, long ac, atom *av)
{
    symbol *name = ac > 0 && av ? atom_getsym(av) : S("");
    // With no name and nothing linked there is nothing to undo, so no call is queued.
    if (!*name->name && !x->pattrstorage) {
        x->pattrstorage_name = name;
        return RUV_ERR_NONE;
    }
    x->pattrstorage_name = name;
    atom a;
    atom_setsym(&a, name);
    // defer_low puts the linking at the back of the main thread's queue, so a box created after
    // this attribute is set, as while a patcher loads, can still be found by name. The name
    // travels along as an atom.
    defer_low(x, as_method(+[](Preset *p, symbol *, long n, atom *v) {
                  link_storage(p, n > 0 ? atom_getsym(v) : S(""));
              }),
              nullptr, 1, &a);
    return RUV_ERR_NONE;
}

void preset_notify(Preset *x, symbol *s, symbol *msg, void *sender, void *data)
{
    if (sender && sender == x->pattrbox) {
        if (msg == S("slot_modified")) {
            // Kept in a local because unlink_storage empties the field. Unlinking and linking
            // again reads the list of used slots anew.
            symbol *name = x->pattrstorage_name;
            unlink_storage(x);
            link_storage(x, name);
        } else if (msg == S("free")) {
            unlink_storage(x);
        }
        return;
    }
    // Notifications from other senders go on to the method this one replaced in the class, so the
    // box keeps its usual handling.
    if (g_box_notify)
        reinterpret_cast<void (*)(Preset *, symbol *, symbol *, void *, void *)>(g_box_notify)(x, s, msg,
                                                                                               sender, data);
}

// ---- files ----

void read_file(Preset *x, symbol *, long ac, atom *av)
{
    if (x->pattrstorage) {
        typedmess(x->pattrstorage, S("read"), ac, av);
        return;
    }
    long types[TYPELIST_SIZE] = {};
    short count = 0;
    if (x->filetypename && *x->filetypename->name) {
        // A type code is four bytes, so short names are padded with spaces and longer ones cut:
        // "ABC" gives 'A', 'B', 'C', ' '.
        char t[5] = {' ', ' ', ' ', ' ', 0};
        std::memcpy(t, x->filetypename->name, std::min<size_t>(4, std::strlen(x->filetypename->name)));
        types[0] = (static_cast<long>(static_cast<unsigned char>(t[0])) << 24) |
                   (static_cast<long>(static_cast<unsigned char>(t[1])) << 16) |
                   (static_cast<long>(static_cast<unsigned char>(t[2])) << 8) |
                   static_cast<unsigned char>(t[3]);
        count = 1;
    } else {
        typelist_make(types, 1, &count);
    }
    // With several symbols the last one counts; with none, the open dialog asks for a file.
    symbol *given = nullptr;
    for (long i = 0; i < ac; ++i)
        if (av[i].type == atomtype_sym) given = atom_getsym(av + i);
    char name[MAX_PATH_CHARS] = {};
    short path = 0;
    long type = 0;
    if (given && *given->name) {
        std::snprintf(name, sizeof name, "%s", given->name);
        if (locatefile_extended(name, &path, &type, types, count) != 0) {
            object_error(reinterpret_cast<object *>(x), "preset: file %s not found", given->name);
            return;
        }
    } else if (open_dialog(name, &path, &type, types, count) != 0) {
        return;
    }
    constexpr long kJson = ('J' << 24) | ('S' << 16) | ('O' << 8) | 'N';
    long found = type;
    // A type of 0 says nothing about the file, so it is worked out from the name before the check
    // for JSON.
    if (!found) fileformat_type(name, &found);
    if (found != kJson) {
        object_error(reinterpret_cast<object *>(x), "importing old preset files not implemented");
        return;
    }
    dictionary *d = nullptr;
    if (dictionary_read(name, path, &d) != 0 || !d) return;
    long n = 0;
    atom *items = nullptr;
    if (dictionary_getatoms(d, S("preset_data"), &n, &items) == RUV_ERR_NONE) load_saved(x, n, items);
    // The patcher already stands when a file is read, so the ids can be resolved at once instead
    // of waiting for finish_pending.
    resolve_ids(x);
    object_free(d);
}

void write_file(Preset *x, symbol *, long ac, atom *av)
{
    if (x->pattrstorage) {
        typedmess(x->pattrstorage, S("write"), ac, av);
        return;
    }
    // A number limits the file to that slot: "write 5" saves slot 5 alone, while 0 or no number
    // saves whatever is stored.
    atom_long only = 0;
    symbol *given = nullptr;
    for (long i = 0; i < ac; ++i) {
        if (av[i].type == atomtype_long) only = atom_getlong(av + i);
        if (av[i].type == atomtype_sym) given = atom_getsym(av + i);
    }
    constexpr long kJson = ('J' << 24) | ('S' << 16) | ('O' << 8) | 'N';
    char name[MAX_PATH_CHARS] = {};
    short path = 0;
    if (given && *given->name) {
        std::snprintf(name, sizeof name, "%s", given->name);
        char file[MAX_PATH_CHARS] = {};
        short folder = 0;
        // A full path is split into folder and file name, because dictionary_write takes the two
        // separately.
        if (name[0] == '/' && path_frompotentialpathname(name, &folder, file) == 0) {
            std::snprintf(name, sizeof name, "%s", file);
            path = folder;
        }
    } else {
        std::snprintf(name, sizeof name, "untitled.ruvpresets");
        long type = kJson, types[1] = {kJson};
        if (saveasdialog_extended(name, &path, &type, types, 1) != 0) return;
    }
    dictionary *d = dictionary_new();
    x->write_restriction = only;
    save_into(x, d);
    x->write_restriction = 0;
    // save_into adds no list when no slot is stored. An empty one still gives the file the key
    // that read_file looks for.
    if (!dictionary_hasentry(d, S("preset_data"))) dictionary_appendatoms(d, S("preset_data"), 0, nullptr);
    dictionary_write(d, name, path);
    object_free(d);
}

// ---- messages ----

void preset_int_msg(Preset *x, atom_long n)
{
    finish_pending(x);
    Slot *s = slot_at(x, n);
    // An empty slot causes neither a recall nor output. One case passes all the same: the slot now
    // pressed whose store is pending.
    if (!(s && s->stored) && !(x->storepending && n == x->pressed)) return;
    execute(x, n);
    outlet_int(x->recalled_out, n);
}

void preset_float(Preset *x, double f)
{
    // Fractions are cut toward zero, so 2.9 recalls slot 2.
    preset_int_msg(x, static_cast<atom_long>(std::trunc(f)));
}

void preset_bang(Preset *x)
{
    // Recalls the current slot again but, unlike an integer, sends no number from the outlet.
    if (x->current > 0) execute(x, x->current);
}

void preset_list(Preset *x, symbol *, long, atom *)
{
    preset_bang(x);
}

void preset_store_msg(Preset *x, atom_long n)
{
    store(x, n);
}

void preset_clear_msg(Preset *x, atom_long n)
{
    clear(x, n);
}

void preset_clearall(Preset *x)
{
    clear(x, -1);
}

void preset_read(Preset *x, symbol *s, long ac, atom *av)
{
    // defer moves the work to the main thread, where the file dialogs have to run.
    defer(x, as_method(read_file), s, ac, av);
}

void preset_write(Preset *x, symbol *s, long ac, atom *av)
{
    defer(x, as_method(write_file), s, ac, av);
}

void preset_name(Preset *x, symbol *s)
{
    x->filetypename = s ? s : S("");
}

void preset_loadbang(Preset *x)
{
    finish_pending(x);
}

void preset_assist(Preset *, void *, long io, long index, char *text)
{
    static const char *outs[] = {"Connect to Objects to Include in a Preset", "Preset Number When Recalled",
                                 "Connect to Objects to Exclude From a Preset", "Preset Number When Stored"};
    if (io == 1)
        std::snprintf(text, 512, "Store or Recall Presets");
    else if (index >= 0 && index < 4)
        std::snprintf(text, 512, "%s", outs[index]);
}

void preset_stdargs(dictionary *d, symbol *, long argc, atom *argv)
{
    if (!d) return;
    if (argc >= 4 && argv) {
        atom r[4];
        for (int i = 0; i < 4; ++i) atom_setfloat(r + i, atom_getfloat(argv + i));
        dictionary_appendatoms(d, S("patching_rect"), 4, r);
    }
    dictionary_appendlong(d, S("bubblesize"), 8);
    dictionary_appendlong(d, S("margin"), 4);
    dictionary_appendlong(d, S("spacing"), 2);
}

// ---- the grid ----

struct Grid {
    long columns, rows, pitch, margin, size;
};

Grid grid_of(Preset *x, const rect &r)
{
    Grid g{};
    // The floor of 2 plus the gap keeps the pitch above 0 for the divisions below. A box of 100 by
    // 40 with size 8, gap 4 and margin 4 has pitch 12: 96 / 12 gives 8 columns and 36 / 12 gives 3
    // rows, so 24 slots are in view. A box too small for one square still counts one row and one
    // column.
    g.size = std::max<long>(2, x->bubblesize);
    g.pitch = g.size + x->gap;
    g.margin = x->margin;
    g.columns = std::max<long>(1, static_cast<long>((r.width - g.margin) / g.pitch));
    g.rows = std::max<long>(1, static_cast<long>((r.height - g.margin) / g.pitch));
    return g;
}

long pt2index(Preset *x, const rect &r, double px, double py)
{
    const Grid g = grid_of(x, r);
    auto cell = [&](double v, long limit) {
        // A gap counts with the square before it, and points outside the grid go to the nearest
        // edge cell, so there is no "no slot" result. With pitch 12 and 8 columns, the point (30,
        // 20) gives column 2 and row 1, and so slot 1 * 8 + 2 + 1 = 11.
        const double q = (v - g.margin) / g.pitch;
        long c = q > 0 ? static_cast<long>(q) : 0;
        return std::min(c, limit - 1);
    };
    return cell(py, g.rows) * g.columns + cell(px, g.columns) + 1;
}

// 0 is pressed, 1 current, 2 stored and 3 empty, tested in that order, so a current slot that is
// pressed reads as 0. A slot waiting for its store counts as pressed even while empty. The
// numbering matters outside the painting too: preset_mousedown takes 2 or less as something to
// recall.
long getstate(Preset *x, atom_long n)
{
    Slot *s = slot_at(x, n);
    const bool stored = s && s->stored;
    if ((n == x->pressed && stored) || (x->storepending && n == x->pressed)) return 0;
    if (stored && n == x->current) return 1;
    if (stored) return 2;
    return 3;
}

jrgba state_colour(Preset *x, long state)
{
    jrgba c = x->emptycolor;
    if (state == 0) {
        c = x->active1;
        jgraphics_jrgba_set_brightness(&c, 0.4);
    } else if (state == 1) {
        c = x->active1;
    } else if (state == 2) {
        c = x->stored1;
    }
    return c;
}

void fill_square(t_jgraphics *g, double x, double y, double side, const jrgba &c)
{
    jgraphics_rectangle(g, x, y, side, side);
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_fill(g);
}

void draw_label(Preset *x, t_jgraphics *g, const rect &r, atom_long n, double X, double Y)
{
    if (x->textcolor.alpha <= 0) return;
    char text[256];
    std::snprintf(text, sizeof text, "%ld", static_cast<long>(n));
    if (x->pattrstorage && zgetfn(x->pattrstorage, S("slotname_get"))) {
        // object_method takes untyped arguments, so the slot number is widened to pointer size and
        // passed as a pointer.
        auto *name = static_cast<symbol *>(object_method(x->pattrstorage, S("slotname_get"),
                                                         reinterpret_cast<void *>(static_cast<intptr_t>(n))));
        if (name && *name->name) {
            const size_t used = std::strlen(text);
            std::snprintf(text + used, sizeof text - used, ": %s", name->name);
        }
    }
    t_jfont *f = boxface::font(x->fontname, x->fontsize, x->fontface);
    if (!f) return;
    double w = 0, h = 0;
    jfont_text_measure(f, text, &w, &h);
    const double size = static_cast<double>(std::max<long>(2, x->bubblesize)),
                 gap = static_cast<double>(x->gap);
    const double W = r.width, H = r.height;
    rect box{};
    long justification = JGRAPHICS_TEXT_JUSTIFICATION_CENTERED;
    // Text that fits inside the square is centred on it; otherwise the label goes beside the
    // square.
    if (size > w + 1 && size > h + 2) {
        box = {X, Y, size, size};
    } else {
        // Moves the label up when its text would pass the bottom edge: in a box 40 high, text 16
        // high at Y 28 starts at 24 instead.
        const double top = Y + h > H ? H - h : Y;
        if (size > w && size > h) {
            box = {X + size + w + 5 <= W - 2 ? X + size + gap : X - size - gap, top, size, size};
        } else {
            const double height = std::max(size, h);
            // The right side is tried first. In a box 100 wide with size 8, gap 4 and text 20
            // wide, a square at X 76 needs 76 + 8 + 20 + 5 = 109, more than 98, so the label goes
            // left, to 76 - 20 - 4 = 52.
            if (X + size + w + 5 <= W - 2) {
                box = {X + size + gap, top, w, height};
            } else {
                box = {X - w - gap, top, w, height};
                // The left side is too narrow as well, so the side with more room is taken and the
                // label cut to it; the layout flags then shorten the text with an ellipsis.
                if (box.x < 5) {
                    if (W - (X + size) > X)
                        box = {X + size + gap, top, W - 2 - (X + size + gap), height};
                    else
                        box = {2, top, X - 2 - gap, height};
                }
            }
        }
    }
    jrgba behind = jgraphics_jrgba_contrasting(&x->textcolor, 1);
    behind.alpha = x->textcolor.alpha * 0.4;
    jgraphics_rectangle_rounded(g, box.x - 2, box.y - 2, box.width + 4, box.height + 4, 4, 4);
    jgraphics_set_source_jrgba(g, &behind);
    jgraphics_fill(g);
    t_jtextlayout *layout = jtextlayout_withbgcolor(g, &x->bgcolor);
    if (layout) {
        jtextlayout_set(layout, text, f, box.x, box.y, box.width, box.height, justification,
                        JGRAPHICS_TEXTLAYOUT_NOWRAP | JGRAPHICS_TEXTLAYOUT_USEELLIPSIS);
        jtextlayout_settextcolor(layout, &x->textcolor);
        jtextlayout_draw(layout, g);
        jtextlayout_destroy(layout);
    }
    // The font was obtained for this label, so it is given back once the layout is done with it.
    jfont_destroy(f);
}

void preset_paint(Preset *x, object *view)
{
    t_jgraphics *g = nullptr;
    rect r{};
    if (!boxface::face(&x->b.ob, view, &g, &r)) return;
    jgraphics_rectangle(g, 0, 0, r.width, r.height);
    jgraphics_set_source_jrgba(g, &x->bgcolor);
    jgraphics_fill(g);
    const Grid grid = grid_of(x, r);
    const bool locked = view && patcherview_get_locked(view);
    const double side = static_cast<double>(grid.size);
    atom_long labelled = 0;
    double lx = 0, ly = 0;
    const long total = grid.columns * grid.rows;
    for (long n = 1; n <= total; ++n) {
        // n counts from 1, so n - 1 splits into column and row. This has to stay the inverse of
        // pt2index, or clicks would reach other slots than the ones drawn. With 8 columns and
        // pitch 12, slot 11 is column 2, row 1, at X 28 and Y 16.
        const double X = static_cast<double>(grid.margin + ((n - 1) % grid.columns) * grid.pitch);
        const double Y = static_cast<double>(grid.margin + ((n - 1) / grid.columns) * grid.pitch);
        const jrgba c = state_colour(x, getstate(x, n));
        if (locked && n == x->hovered) {
            const bool shift = (x->modifiers & 2) != 0, option = (x->modifiers & 8) != 0;
            jrgba fill = c;
            // Shows in advance what a click with these keys would do: the empty colour for a
            // clear, the active colour for a store, each at 40 percent of its alpha.
            if (shift && option) {
                fill = x->emptycolor;
                fill.alpha *= 0.4;
            } else if (shift) {
                fill = x->active1;
                fill.alpha *= 0.4;
            }
            fill_square(g, X, Y, side, fill);
            const jrgba outline = jgraphics_jrgba_contrasting(&c, 0.4);
            jgraphics_rectangle(g, X + 0.5, Y + 0.5, side - 1, side - 1);
            jgraphics_set_source_jrgba(g, &outline);
            jgraphics_set_line_width(g, 1);
            jgraphics_stroke(g);
            labelled = n;
            lx = X;
            ly = Y;
        } else {
            fill_square(g, X, Y, side, c);
        }
    }
    // Drawn after the loop, so that squares painted later do not cover the label.
    if (labelled) draw_label(x, g, r, labelled, lx, ly);
}

long preset_mousedown(Preset *x, object *view, double px, double py, long modifiers)
{
    const long n = pt2index(x, boxface::local_rect(&x->b.ob, view), px, py);
    // Reset before getstate is asked, because a store left pending would make an empty slot count
    // as pressed.
    x->storepending = 0;
    x->pressed = 0;
    x->modifiers = modifiers;
    const bool shift = (modifiers & 2) != 0, option = (modifiers & 8) != 0;
    if (shift && option) {
        clear(x, n);
    } else if (shift) {
        // The store itself waits for the button to come up; until then the slot is drawn as
        // pressed.
        x->pressed = n;
        x->storepending = 1;
        redraw(x);
    } else if (getstate(x, n) <= 2) {
        execute(x, n);
        outlet_int(x->recalled_out, n);
        x->pressed = n;
    }
    return 1;
}

long preset_mouseup(Preset *x, object *, double, double, long)
{
    x->modifiers = 0;
    if (x->storepending && x->pressed) {
        // The slot stored is the one pressed, wherever the button is released. pressed and
        // storepending stay set while the number goes out, so preset_int_msg lets it through if a
        // connection brings it back.
        const atom_long n = x->pressed;
        store(x, n);
        outlet_int(x->stored_out, n);
        x->storepending = 0;
    }
    if (x->pressed) {
        x->pressed = 0;
        redraw(x);
    }
    return 1;
}

void preset_mousemove(Preset *x, object *view, double px, double py, long modifiers)
{
    const long n = pt2index(x, boxface::local_rect(&x->b.ob, view), px, py);
    // Nothing is redrawn while the mouse stays on one square with the same keys held.
    if (n == x->hovered && modifiers == x->modifiers) return;
    x->hovered = n;
    x->modifiers = modifiers;
    redraw(x);
}

void preset_mouseleave(Preset *x, object *, double, double, long)
{
    x->modifiers = 0;
    if (x->hovered) {
        x->hovered = 0;
        redraw(x);
    }
}

// ---- the box ----

ruv_err bubblesize_set(Preset *x, object *, long ac, atom *av)
{
    // The same floor of 2 as in grid_of; smaller values are raised to it, not refused.
    if (ac > 0 && av) x->bubblesize = std::max<long>(2, static_cast<long>(atom_getlong(av)));
    return RUV_ERR_NONE;
}

// Reports no values, and obsolete_set accepts and drops what it is given, so the names tied to
// this pair can be read and written without effect.
ruv_err obsolete_get(Preset *, object *, long *ac, atom **)
{
    *ac = 0;
    return RUV_ERR_NONE;
}

ruv_err obsolete_set(Preset *, object *, long, atom *)
{
    return RUV_ERR_NONE;
}

#define FIELD(f) static_cast<long>(offsetof(Preset, f))
const boxface::Attr kAttrs[] = {
    {"bgcolor", "float64", 4, FIELD(bgcolor), ".94 .94 .94 1.", "rgba", "Background Color"},
    {"textcolor", "float64", 4, FIELD(textcolor), ".5 .5 .5 1.", "rgba", "Text Color"},
    {"stored1", "float64", 4, FIELD(stored1), ".412 .412 .412 1.", "rgba", "Stored Color"},
    {"active1", "float64", 4, FIELD(active1), ".79 .83 1. 1.", "rgba", "Active Color"},
    {"emptycolor", "float64", 4, FIELD(emptycolor), ".83 .83 .83 1.", "rgba", "Empty Color"},
    BOXFACE_FONT_ATTRS(FIELD),
};
const boxface::Attr kEmbed = {"embed", "char", 0, FIELD(embed), "1", "onoff", "Save Preset in Patcher"};
const boxface::Attr kBubble = {"bubblesize", "long", 0, FIELD(bubblesize), "8", nullptr, "Slot Size"};

void *preset_new(symbol *, long argc, atom *argv)
{
    if (!object_dictionaryarg(argc, argv)) return nullptr;
    auto *x = static_cast<Preset *>(object_alloc(g_class));
    if (!x) return nullptr;
    x->slots = new std::vector<Slot>();
    if (!boxface::open_box(&x->b, argc, argv, 0x1004f)) {
        // object_free runs preset_free, which deletes slots too, so the pointer is set to null
        // before that call.
        delete x->slots;
        x->slots = nullptr;
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // outlet_new adds outlets from right to left, so the last one made is the leftmost: include is
    // 0, recalled 1, exclude 2 and stored 3. has_connection and the texts in preset_assist count
    // on these numbers.
    x->stored_out = outlet_new(x, nullptr);
    x->exclude_out = outlet_new(x, nullptr);
    x->recalled_out = outlet_new(x, nullptr);
    x->include_out = outlet_new(x, nullptr);
    x->filetypename = S("");
    x->gap = 4;
    x->margin = 4;
    x->pattrstorage_name = S("");
    auto *legacy = static_cast<object *>(S("#X")->thing);
    if (legacy && g_vpreset && !object_isnogood(legacy) && object_classname(legacy) == S("vpreset")) {
        auto *v = reinterpret_cast<VPreset *>(legacy);
        // Swapping takes over the holder's slots without a copy and leaves it the empty vector,
        // which it deletes when freed on the next line.
        x->slots->swap(*v->slots);
        object_free(legacy);
        // The records still name boxes by number, and the patcher may not be complete yet, so
        // their conversion waits for finish_pending.
        x->legacypending = 1;
    }
    x->embed = 1;
    x->bubblesize = 8;
    boxface::close_box(&x->b, kAttrs, argc, argv);
    x->current = x->pressed = x->hovered = 0;
    return x;
}

void preset_free(Preset *x)
{
    // Has to run while slots still exists, because giving up a link clears them. It also detaches
    // from the storage box, which could otherwise notify a freed object.
    unlink_storage(x);
    jbox_free(&x->b);
    delete x->slots;
    x->slots = nullptr;
}

const boxface::Method kMethods[] = {
    {"bang", as_method(preset_bang), 0},
    {"int", as_method(preset_int_msg), atomtype_long},
    {"float", as_method(preset_float), atomtype_float},
    {"list", as_method(preset_list), atomtype_gimme},
    {"store", as_method(preset_store_msg), atomtype_long},
    {"clear", as_method(preset_clear_msg), atomtype_long},
    {"clearall", as_method(preset_clearall), 0},
    {"read", as_method(preset_read), atomtype_gimme},
    {"write", as_method(preset_write), atomtype_gimme},
    {"name", as_method(preset_name), atomtype_defsym},
    {"loadbang", as_method(preset_loadbang), 0},
    {"jsave", as_method(preset_jsave), atomtype_cant},
    {"assist", as_method(preset_assist), atomtype_cant},
    {"paint", as_method(preset_paint), atomtype_cant},
    {"mousedown", as_method(preset_mousedown), atomtype_cant},
    {"mouseup", as_method(preset_mouseup), atomtype_cant},
    {"mousemove", as_method(preset_mousemove), atomtype_cant},
    {"mouseleave", as_method(preset_mouseleave), atomtype_cant},
    // The slot under a point (two doubles) of a box rectangle.
    {"pt2index", as_method(+[](Preset *x, rect *r, const double *point) -> void * {
         // Numbers go back to the caller in pointer form. A missing rectangle or point gives 0,
         // which is no slot.
         return reinterpret_cast<void *>(
             static_cast<intptr_t>(r && point ? pt2index(x, *r, point[0], point[1]) : 0));
     }),
     atomtype_cant},
    {"getstate", as_method(+[](Preset *x, long n) -> void * {
         return reinterpret_cast<void *>(static_cast<intptr_t>(getstate(x, n)));
     }),
     atomtype_cant},
};

}  // namespace

// Called by objects from within their "preset" methods. Each letter of fmt takes one argument and
// adds one atom, and a semicolon closes the message. When no store is under way the symbol holds
// no buffer and the call does nothing.
void preset_store(const char *fmt, ...)
{
    auto *buf = static_cast<binbuf *>(S("_preset")->thing);
    if (!buf || !fmt) return;
    std::vector<atom> atoms;
    va_list ap;
    va_start(ap, fmt);
    for (const char *f = fmt; *f; ++f) {
        atom a;
        switch (*f) {
            case 'l':
                // The argument must be passed as a long, which is why preset_set and preset_int
                // cast theirs. The value is then cut to 32 bits.
                atom_setlong(&a, static_cast<int32_t>(va_arg(ap, long)));
                break;
            case 'f':
                atom_setfloat(&a, static_cast<float>(va_arg(ap, double)));
                break;
            case 's':
                atom_setsym(&a, va_arg(ap, symbol *));
                break;
            case 'o':
                atom_setobj(&a, va_arg(ap, void *));
                break;
            default:
                // Other characters in fmt are skipped without taking an argument, so spaces
                // between the letters are allowed.
                continue;
        }
        atoms.push_back(a);
    }
    va_end(ap);
    atom semi{};
    // append_records splits the buffer at this atom; without it two messages in a row would run
    // together into one record.
    semi.type = atomtype_semi;
    atoms.push_back(semi);
    binbuf_insq(buf, static_cast<long>(atoms.size()), atoms.data(), 1, 1);
}

void preset_set(object *obj, atom_long value)
{
    // For the value 64 this writes obj, class, set, 64 and a semicolon, which append_records turns
    // into 5, obj, class, set, 64. The object and class have to lead, as execute finds and checks
    // the target by them.
    if (obj) preset_store("ossl", obj, object_classname(obj), S("set"), static_cast<long>(value));
}

void preset_int(object *obj, atom_long value)
{
    if (obj) preset_store("ossl", obj, object_classname(obj), S("int"), static_cast<long>(value));
}

void preset_initclass(void)
{
    DeferredMaker making(preset_initclass);
    if (!making.first()) return;
    if (g_class) return;
    // The holder class has to be there first, because preset_new takes over slots only when
    // g_vpreset is set.
    vpreset_initclass();
    ruvclass *c = boxface::new_class("preset", as_method(preset_new), as_method(preset_free),
                                     static_cast<long>(sizeof(Preset)), 0x40000, kMethods, kAttrs);
    if (!c) return;
    // Fetched before the class gets its own "notify"; afterwards the lookup would give
    // preset_notify, which would then call itself.
    g_box_notify = class_method(c, S("notify"));
    class_addmethod(c, as_method(preset_notify), "notify", atomtype_cant, 0);
    class_addmethod(c, as_method(preset_stdargs), "stdargs", atomtype_cant, 0);
    for (const char *name : {"bgcolor", "textcolor", "stored1", "active1", "emptycolor"})
        class_attr_addattr_parse(c, name, "category", S("symbol"), 0, "Color");
    boxface::add_attr(c, kEmbed, nullptr, nullptr);
    class_attr_addattr_parse(c, "embed", "category", S("symbol"), 0, "Behavior");
    class_attr_addattr_parse(c, "embed", "basic", S("long"), 0, "1");
    class_attr_addattr_parse(c, "embed", "paint", S("long"), 0, "0");
    boxface::add_attr(c, kBubble, nullptr, as_method(bubblesize_set));
    class_attr_addattr_parse(c, "bubblesize", "category", S("symbol"), 0, "Appearance");
    class_addattr(c, attr_offset_new("pattrstorage", S("symbol"), 0, nullptr, as_method(pattrstorage_set),
                                     FIELD(pattrstorage_name)));
    class_attr_addattr_format(c, "pattrstorage", "label", S("symbol"), 0, "s", S("Pattrstorage"));
    // Backed by no field: the getter builds the list from the slots and the setter loads it into
    // them.
    class_addattr(c, attr_offset_array_new("preset_data", S("atom"), 32767, 0x200, as_method(preset_data_get),
                                           as_method(preset_data_set), 0, 0));
    class_attr_addattr_parse(c, "preset_data", "invisible", S("long"), 0, "1");
    for (const char *old : {"active2", "bordercolor", "circlecolor", "clicked1", "clicked2", "margin",
                            "showtrack", "spacing", "stored2"}) {
        class_addattr(c, attribute_new(old, S("atom"), 0, as_method(obsolete_get), as_method(obsolete_set)));
        class_attr_addattr_parse(c, old, "invisible", S("long"), 0, "1");
    }
    // In this default size the grid has 8 columns and 3 rows, so slots above 24 are reached by
    // message or by enlarging the box.
    boxface::register_class(c, "0. 0. 100. 40.");
    g_class = c;
}
