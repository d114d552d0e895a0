// The controller's clipboard edits: copy (plain or compressed JSON on the clipboard),
// cut, paste with its growing offset, paste at a point, of a file or a registered
// dictionary, duplicate, and replacing boxes by a box dictionary, with the patcher's
// own "replace" that gives the replacement the old box's id, place, name and cords.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "patcher/boxes/box_id.h"
#include "patcher/boxes/jbox_internal.h"
#include "patcher/document/jpatcher_internal.h"
#include "patcher/document/jpatchercontroller_internal.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/binbuf.h"
#include "ruv/class.h"
#include "ruv/clipboard.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/jboxgroup.h"
#include "ruv/jmouse.h"
#include "ruv/json.h"
#include "ruv/newobj.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/sysmem.h"
#include "ruv/systemclip.h"
#include "ruv/typedcall.h"

using namespace jpc;

namespace {

// Moves boxes and cords between a patcher, dictionaries and the clipboard. Copying turns the named
// boxes and their cords, styles and groups into one dictionary, which goes out as JSON; pasting,
// duplicating and replacing read such a dictionary back in. The controller's pastes run inside a
// transaction and between jpatcher_beginlognewobjects and jpatcher_endlognewobjects, and the new
// objects must be processed before that log closes. The shift comes from c->pasteOffset unless
// c->offsetDisabled is set, in which case the patcher's offset stays as the caller left it.
// Message handlers and exported functions share these paths, and the table at the end binds the
// handlers to message names.
dictionary *entry_of(symbol *key, dictionary *inner)
{
    dictionary *e = dictionary_new();
    if (!e) {
        object_free(inner);
        return nullptr;
    }
    dictionary_appenddictionary(e, key, reinterpret_cast<object *>(inner));
    return e;
}

// Null means the box gave no saved form or the wrapper could not be made; callers then leave the
// box out of the list.
dictionary *box_entry(object *box)
{
    dictionary *inner = jbox_savedform(box);
    return inner ? entry_of(jp_syms().box, inner) : nullptr;
}

// The cord writes itself into a fresh dictionary, which is then wrapped under the patchline key.
// The caller owns the result.
dictionary *line_entry(object *line)
{
    dictionary *inner = dictionary_new();
    if (!inner) return nullptr;
    object_method(line, jp_syms().appendtodictionary, inner);
    return entry_of(jp_syms().patchline, inner);
}

// Takes over the dictionaries in items: they end up owned by the array in d, or are freed here
// when no array can be made. Empty items still write an empty array under the key.
void append_array(dictionary *d, symbol *key, std::vector<atom> &items)
{
    atomarray *a = atomarray_new(static_cast<long>(items.size()), items.empty() ? nullptr : items.data());
    if (!a) {
        free_atoms(items);
        return;
    }
    // With this flag the entries go when the array goes; without it, freeing d would leave them
    // behind.
    atomarray_flags(a, ATOMARRAY_FLAG_FREECHILDREN);
    dictionary_appendatomarray(d, key, reinterpret_cast<object *>(a));
}

// Boxes front to back, as a document lists them, so a paste keeps their stacking order.
std::vector<object *> in_list_order(jpatcher *p, const std::vector<object *> &boxes)
{
    // The temporary marks are pushed and later popped, so a caller that is using the marks itself
    // gets its own back.
    jpatcher_box_pushtemp(p);
    jpatcher_box_cleartemp(p);
    for (object *b : boxes) jpatcher_box_settemp(p, reinterpret_cast<jbox *>(b), 1);
    std::vector<object *> out;
    // The order comes from the patcher's list and not from the argument: with a list A, B, C and a
    // selection C, A, the result is A, C. A box that is not in this patcher's list drops out.
    for (object *b : *p->boxes)
        if (jpatcher_box_checktemp(p, reinterpret_cast<jbox *>(b))) out.push_back(b);
    jpatcher_box_poptemp(p);
    return out;
}

object *new_clipboard()
{
    return clipboard_new();
}

// Copies the dictionary to the clipboard as JSON text.
long put_on_clipboard(dictionary *d, long compress)
{
    // Returns -1 without a clipboard object, else what the clipboard method returns. The
    // dictionary stays the caller's.
    object *clip = new_clipboard();
    if (!clip) return -1;
    const long r = compress ? reinterpret_cast<intptr_t>(object_method(clip, S("fromdictionary_compress"), d,
                                                                       reinterpret_cast<void *>(1)))
                            : reinterpret_cast<intptr_t>(object_method(clip, S("fromdictionary"), d));
    object_free(clip);
    return static_cast<long>(r);
}

// The dictionary the clipboard holds, read inside the clipboard's patcher context.
long clipboard_dictionary(dictionary **out)
{
    *out = nullptr;
    object *clip = new_clipboard();
    if (!clip) return -1;
    // The context must be closed again, so there is no return between here and the matching end
    // call. The result stays -1 when the clipboard holds no patcher data.
    systemclip_beginpatchercontext();
    long r = -1;
    if (object_method(clip, S("hasdatatype"), reinterpret_cast<void *>(CLIPBOARD_PATCHER)))
        r = static_cast<long>(reinterpret_cast<intptr_t>(object_method(clip, S("todictionary"), out)));
    systemclip_endpatchercontext();
    object_free(clip);
    return r;
}

// Serves both "copy" and "copycompressed"; gensym gives one pointer per name, so comparing the
// symbols is enough to tell them apart.
long ctl_copy(jpatchercontroller *c, symbol *s, long argc, atom *argv)
{
    return jpatchercontroller_copyboxes(c, argc, argv, s == S("copycompressed"));
}

long ctl_cut(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return jpatchercontroller_cutboxes(c, argc, argv);
}

// Tries patcher data first and falls back on the legacy text form. Data of neither kind leaves the
// result at -1, and the transaction, context and clipboard object are still closed at the end.
long ctl_paste(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c) return -1;
    // The flags count only when the first atom is a long; without one the paste runs with no
    // flags.
    const long flags =
        argc > 0 && argv && argv[0].type == atomtype_long ? static_cast<long>(argv[0].value.v_long) : 0;
    object *clip = new_clipboard();
    if (!clip) return -1;
    jpatchercontroller_begintransaction_command(c, S("paste"));
    systemclip_beginpatchercontext();
    long result = -1;
    if (object_method(clip, S("hasdatatype"), reinterpret_cast<void *>(CLIPBOARD_PATCHER))) {
        dictionary *d = nullptr;
        result = static_cast<long>(reinterpret_cast<intptr_t>(object_method(clip, S("todictionary"), &d)));
        if (result == 0 && d) result = jpatchercontroller_pastefromdictionary(c, d, flags);
        // Pasting does not take over the dictionary, so it is freed here whether or not the paste
        // succeeded.
        if (d) object_free(d);
    } else if (object_method(clip, S("hasdatatype"), reinterpret_cast<void *>(CLIPBOARD_LEGACY))) {
        binbuf *b = binbuf_new();
        short wrap = 0;
        if (b) {
            result =
                static_cast<long>(reinterpret_cast<intptr_t>(object_method(clip, S("tobinbuf"), b, &wrap)));
            if (result == 0) result = jpatchercontroller_pastefrombinbuf(c, b, 1, flags);
            object_free(b);
        }
    }
    // Grown after the paste, so the shift is that of the next one. A copy sets 15, so the pastes
    // that follow land 15, 30 and 45 away; a cut sets 0, so the first paste lands in place and the
    // second 15 away.
    c->pasteOffset[0] += 15;
    c->pasteOffset[1] += 15;
    systemclip_endpatchercontext();
    object_free(clip);
    jpatchercontroller_endtransaction(c);
    return result;
}

long ctl_duplicate(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    return jpatchercontroller_duplicateboxes(c, argc, argv);
}

// Returns the former setting so that the sender can put it back. Without an argument it reads the
// setting and leaves it alone.
long ctl_disableoffset(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c) return -1;
    const long was = c->offsetDisabled;
    if (argc > 0 && argv) c->offsetDisabled = static_cast<long>(atom_getlong(argv));
    return was;
}

// Takes an optional long of flags, a box dictionary, and the boxes to replace. It records its own
// undo and redo, then leaves the exchange to jpatcher_replace. This is also the handler that runs
// when the recorded "replace" is redone.
long ctl_replace(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c || !argv) return -1;
    long flags = 0;
    if (argc > 0 && argv[0].type == atomtype_long) {
        flags = static_cast<long>(argv[0].value.v_long);
        ++argv, --argc;
    }
    if (argc < 1 || !atomisdictionary(argv)) return -1;
    auto *d = static_cast<dictionary *>(argv[0].value.v_obj);
    const std::vector<object *> boxes = resolve_boxes(c->patcher, argc - 1, argv + 1);
    // During undo or redo the command being replayed already holds these steps, so nothing is
    // recorded and no transaction is opened.
    const bool inside = replaying(c);
    if (!inside) {
        jpatchercontroller_begintransaction_localized(c, S("replace"));
        std::vector<atom> redo(1);
        atom_setlong(&redo[0], flags);
        atom copy;
        // The redo step needs its own copy: jpatcher_replace writes ids, places and cords into the
        // dictionary it is given, and the caller may free that one afterwards, as
        // jpatchercontroller_pastereplace's handler does.
        dictionary *dc = dictionary_clone(d);
        if (dc) {
            atom_setobj(&copy, dc);
            redo.push_back(copy);
            // Boxes are recorded by id and not by pointer, because the pointers die with the old
            // boxes. The replacement takes over the old id, so the same atoms still find a box
            // later.
            std::vector<atom> m = monikers(c->patcher, boxes);
            redo.insert(redo.end(), m.begin(), m.end());
            add_do(c, S("replace"), redo);
        }
        std::vector<atom> a = object_atoms(boxes);
        // The old boxes have to be saved while they still exist, before jpatcher_replace deletes
        // them.
        jpatchercontroller_saveboxes(c, c->current, UNDOABLE_LIST_UNDO, flags, static_cast<long>(a.size()),
                                     a.data());
        // The ids listed here will by then belong to the replacements, so undoing removes those.
        // The leading 0 is the flags argument of the message.
        std::vector<atom> undo(1);
        atom_setlong(&undo[0], 0);
        std::vector<atom> m = monikers(c->patcher, boxes);
        undo.insert(undo.end(), m.begin(), m.end());
        add_undo(c, S("removeobjects"), undo);
    }
    jpatcher_beginlognewobjects(c->patcher);
    // Only the dictionary and the boxes are passed on, not the flags, so jpatcher_replace works
    // with its flag at 0. With no boxes it gets a single argument and returns -1.
    std::vector<atom> args(1);
    atom_setobj(&args[0], d);
    std::vector<atom> a = object_atoms(boxes);
    args.insert(args.end(), a.begin(), a.end());
    const long result =
        jpatcher_replace(c->patcher, S("replace"), static_cast<long>(args.size()), args.data());
    // The undo and redo steps were recorded above, so JPC_NEW_NORECORD keeps the new objects from
    // being recorded a second time.
    jpatchercontroller_processnewobjects(c, view(c), flags | JPC_NEW_NORECORD);
    jpatcher_endlognewobjects(c->patcher);
    if (!inside) jpatchercontroller_endtransaction(c);
    return result;
}

long ctl_pastereplace(jpatchercontroller *c, symbol *, long argc, atom *argv)
{
    if (!c) return -1;
    jpatchercontroller_begintransaction_command(c, S("pastereplace"));
    dictionary *d = nullptr;
    // An unusable clipboard must still close the transaction opened above before returning.
    if (clipboard_dictionary(&d) != 0 || !d) {
        jpatchercontroller_endtransaction(c);
        return -1;
    }
    const long result = jpatchercontroller_replaceboxes(c, d, argc, argv, JPC_NEW_SCROLL | JPC_NEW_SELECT);
    object_free(d);
    jpatchercontroller_endtransaction(c);
    return result;
}

// Pastes with the patcher's paste offset at (x, y) for the duration.
template <typename F>
long at_point(jpatchercontroller *c, double x, double y, F paste)
{
    // Setting offsetDisabled stops the paste functions from putting pasteOffset over the point set
    // here. The old value is restored, rather than 0, so that a caller who had disabled the offset
    // keeps it so; the patcher's own offset goes back to 0, 0.
    const long was = c->offsetDisabled;
    c->offsetDisabled = 1;
    jpatcher_setoffset(c->patcher, x, y);
    const long r = paste();
    c->offsetDisabled = was;
    jpatcher_setoffset(c->patcher, 0, 0);
    return r;
}

}  // namespace

// Builds a dictionary with a boxes array and a lines array, plus styles and groups where there are
// some. On success the caller owns *out; on failure *out is null, and naming no box that resolves
// counts as failure.
long jpatchercontroller_copytodictionary(jpatchercontroller *c, long count, atom *boxes, dictionary **out)
{
    if (out) *out = nullptr;
    if (!c || !out) return -1;
    const std::vector<object *> found = resolve_boxes(c->patcher, count, boxes);
    if (found.empty()) return -1;
    const std::vector<object *> ordered = in_list_order(c->patcher, found);
    dictionary *d = dictionary_new();
    if (!d) return -1;
    std::vector<atom> items;
    for (object *b : ordered)
        if (dictionary *e = box_entry(b)) {
            atom a;
            atom_setobj(&a, e);
            items.push_back(a);
        }
    append_array(d, jp_syms().boxes, items);
    std::vector<atom> a = object_atoms(ordered);
    long n = 0;
    atom *lines = nullptr;
    std::vector<atom> cords;
    // The returned array belongs to this function and is freed once the entries are built; the
    // cords themselves stay in the patcher.
    if (jpatcher_getfullyconnectedlines(c->patcher, static_cast<long>(a.size()), a.data(), &n, &lines) ==
            RUV_ERR_NONE &&
        lines) {
        for (long i = 0; i < n; ++i)
            if (dictionary *e = line_entry(static_cast<object *>(atom_getobj(lines + i)))) {
                atom la;
                atom_setobj(&la, e);
                cords.push_back(la);
            }
        sysmem_freeptr(lines);
    }
    // Written even when there are no cords, so the dictionary has a lines array in either case.
    append_array(d, jp_syms().lines, cords);
    // The patcher's own styles the boxes name go with them, so that a paste elsewhere
    // keeps their look.
    std::vector<symbol *> named;
    // The attribute is looked up first because a box class need not have one; boxes with no style
    // set add nothing.
    for (object *b : ordered)
        if (object_attr_get(b, S("style")))
            if (symbol *style = object_attr_getsym(b, S("style")); style && style != S(""))
                named.push_back(style);
    if (!named.empty()) jpatcher_appendstyles(c->patcher, d, &named);
    // The groups are written by the patcher's first view, so a patcher without a view, or a view
    // without this method, is copied without them.
    object *v = jpatcher_getnthview(c->patcher, 0);
    if (v && zgetfn(v, S("appendgroupstodictionary")))
        object_method(v, S("appendgroupstodictionary"), d,
                      reinterpret_cast<void *>(static_cast<intptr_t>(a.size())), a.data());
    *out = d;
    return 0;
}

long jpatchercontroller_copyboxes(jpatchercontroller *c, long count, atom *boxes, long compress)
{
    if (!c) return -1;
    // A new copy starts the offset afresh, so the next paste lands 15 to the right and 15 down
    // however many pastes came before.
    c->pasteOffset[0] = c->pasteOffset[1] = 15;
    dictionary *d = nullptr;
    const long r = jpatchercontroller_copytodictionary(c, count, boxes, &d);
    if (r != 0) return r;
    // These entries are added here and not in jpatchercontroller_copytodictionary, which also
    // serves duplicating; a duplicate stays in its patcher and adds the app version alone.
    jpatcher_appendappversiontodictionary(d);
    jpatcher_appendclassnamespacetodictionary(c->patcher, d);
    put_on_clipboard(d, compress);
    object_free(d);
    return 0;
}

long jpatchercontroller_cutboxes(jpatchercontroller *c, long count, atom *boxes)
{
    if (!c) return -1;
    jpatchercontroller_begintransaction_command(c, S("cut"));
    jpatchercontroller_copyboxes(c, count, boxes, 0);
    // Has to follow the copy, which sets the offset to 15. At 0 the first paste after a cut puts
    // the boxes back where they were.
    c->pasteOffset[0] = c->pasteOffset[1] = 0;
    if (count > 0 && boxes) jpatchercontroller_removeobjects(c, count, boxes);
    jpatchercontroller_endtransaction(c);
    return 0;
}

// Goes through the message handler, so menu and message share one path. The flags include
// JPC_NEW_KEEPONSCREEN, which pasting at a point replaces with JPC_NEW_OFFSET.
long jpatchercontroller_paste(jpatchercontroller *c)
{
    atom a;
    atom_setlong(&a, JPC_NEW_FRONT | JPC_NEW_SCROLL | JPC_NEW_SELECT | JPC_NEW_KEEPONSCREEN);
    return ctl_paste(c, S("paste"), 1, &a);
}

long jpatchercontroller_pasteat(jpatchercontroller *c, double x, double y)
{
    if (!c) return -1;
    return at_point(c, x, y, [c] {
        atom a;
        atom_setlong(&a, JPC_NEW_FRONT | JPC_NEW_SCROLL | JPC_NEW_OFFSET | JPC_NEW_SELECT);
        return ctl_paste(c, S("paste"), 1, &a);
    });
}

// Copies and pastes through a private dictionary, so neither the clipboard nor c->pasteOffset
// changes.
long jpatchercontroller_duplicateboxes(jpatchercontroller *c, long count, atom *boxes)
{
    if (!c) return -1;
    dictionary *d = nullptr;
    jpatchercontroller_begintransaction_command(c, S("dup"));
    long r = jpatchercontroller_copytodictionary(c, count, boxes, &d);
    if (r == 0) {
        const long was = c->offsetDisabled;
        // Keeps the paste from applying pasteOffset. The fixed shift of 15 is set only if the
        // offset was not disabled already; otherwise the offset the caller gave the patcher is
        // used.
        c->offsetDisabled = 1;
        if (!was) jpatcher_setoffset(c->patcher, 15, 15);
        long flags = JPC_NEW_FRONT | JPC_NEW_SCROLL | JPC_NEW_SELECT;
        // Connecting applies to a single duplicated box, with the preference on and modifier bit 2
        // held.
        if (count == 1 && preferences_getlong(S("patchingmechanics")) &&
            (jkeyboard_getcurrentmodifiers() & 2))
            flags |= JPC_NEW_AUTOCONNECT;
        jpatcher_appendappversiontodictionary(d);
        r = jpatchercontroller_pastefromdictionary(c, d, flags);
        jpatcher_setoffset(c->patcher, 0, 0);
        c->offsetDisabled = was;
        object_free(d);
    }
    jpatchercontroller_endtransaction(c);
    return r;
}

// The common end of the dictionary pastes. New objects and groups are processed even when the
// patcher reports an error, whose code is then returned. The dictionary remains the caller's.
long jpatchercontroller_pastefromdictionary(jpatchercontroller *c, dictionary *d, long flags)
{
    if (!c || !d) return -1;
    jpatchercontroller_begintransaction(c, "pastefromdictionary");
    if (!c->offsetDisabled) jpatcher_setoffset(c->patcher, c->pasteOffset[0], c->pasteOffset[1]);
    // Taken before pasting, while the selection still names the earlier objects; it is dropped
    // again once the new objects have been processed.
    if (flags & JPC_NEW_AUTOCONNECT) saveselections(c);
    object *group = nullptr;
    // A dictionary with a "group" entry is a wrapper, such as the one built when a file is pasted
    // as a group; then the inner dictionary is what gets pasted.
    const bool grouped = dictionary_getdictionary(d, S("group"), &group) == RUV_ERR_NONE && group;
    jpatcher_beginlognewobjects(c->patcher);
    jboxgroup_beginlognewgroups();
    const long r =
        jpatcher_pastefromdictionary(c->patcher, grouped ? reinterpret_cast<dictionary *>(group) : d);
    // Both calls read the logs opened above, so they must come before the logs are ended.
    jpatchercontroller_processnewobjects(c, view(c), flags);
    jpatchercontroller_processnewgroups(c);
    jboxgroup_endlognewgroups();
    jpatcher_endlognewobjects(c->patcher);
    jpatchercontroller_endtransaction(c);
    freesavedselections(c);
    // Put back to 0 so that later additions to the patcher are not shifted. With the offset
    // disabled this is left to whoever set it.
    if (!c->offsetDisabled) jpatcher_setoffset(c->patcher, 0, 0);
    return r;
}

long jpatchercontroller_pastefrombinbuf(jpatchercontroller *c, binbuf *b, long count, long flags)
{
    if (!c || !b) return -1;
    (void)count;
    jpatchercontroller_begintransaction(c, "pastefrombinbuf");
    if (!c->offsetDisabled) jpatcher_setoffset(c->patcher, c->pasteOffset[0], c->pasteOffset[1]);
    jpatcher_beginlognewobjects(c->patcher);
    jpatcher_pastefrombinbuf(c->patcher, b, 0);
    jpatchercontroller_processnewobjects(c, view(c), flags);
    jpatcher_endlognewobjects(c->patcher);
    jpatchercontroller_endtransaction(c);
    if (!c->offsetDisabled) jpatcher_setoffset(c->patcher, 0, 0);
    return 0;
}

// The groups a paste made become one undoable step, so that undoing the paste takes
// them away and redoing makes them again.
long jpatchercontroller_processnewgroups(jpatchercontroller *c)
{
    const long n = jboxgroup_loggedgroupscount();
    // While replaying, the steps that make or delete groups are in the command already, and
    // recording them again would double them.
    if (!c || n == 0 || replaying(c)) return 0;
    jpatchercontroller_begintransaction_localized(c, S("boxgroup_create_wrapper"));
    for (long i = 0; i < n; ++i) {
        long count = 0;
        atom *boxes = nullptr;
        if (jboxgroup_boxes_forloggedgroup(i, &count, &boxes) != 0 || !boxes) continue;
        std::vector<object *> members;
        for (long k = 0; k < count; ++k) members.push_back(static_cast<object *>(atom_getobj(boxes + k)));
        sysmem_freeptr(boxes);
        // The monikers are made twice on purpose: an invocation takes over the dictionaries in its
        // arguments, so the two steps cannot share one set.
        add_do(c, S("boxgroup_create"), monikers(c->patcher, members));
        add_undo(c, S("boxgroup_delete"), monikers(c->patcher, members));
    }
    jpatchercontroller_endtransaction(c);
    return 0;
}

long jpatchercontroller_pastefileat(jpatchercontroller *c, const char *name, double x, double y)
{
    return jpatchercontroller_dopastefileat(c, name, 0, x, y);
}

long jpatchercontroller_dopastefileat(jpatchercontroller *c, const char *name, long group, double x, double y)
{
    if (!c || !name) return 0;
    at_point(c, x, y, [c, name, group] {
        char file[MAX_PATH_CHARS];
        // A writable copy of the name is needed, cut to MAX_PATH_CHARS - 1 characters if it is
        // longer.
        std::snprintf(file, sizeof file, "%s", name);
        short path = 0;
        long type = 0;
        if (locatefile_extended(file, &path, &type, nullptr, 0) != 0) return 0L;
        constexpr long kPasteFlags = JPC_NEW_FRONT | JPC_NEW_SCROLL | JPC_NEW_OFFSET | JPC_NEW_SELECT;
        if (type != FILETYPE_JSON && type != RUV_FOURCC('r', 'S', 'n', 'p')) {
            // Legacy patcher text, or its binary form.
            binbuf *b = binbuf_new();
            if (!b) return 0L;
            if (binbuf_read(b, file, path, type == RUV_FOURCC('r', 'u', 'v', 'b') ? 1 : 0) == 0)
                jpatchercontroller_pastefrombinbuf(c, b, 1, kPasteFlags);
            object_free(b);
            return 0L;
        }
        dictionary *d = nullptr;
        if (dictionary_read(file, path, &d) == 0 && d) {
            object *p = nullptr;
            dictionary *paste = d;
            // Content under the patcher key is pasted in place of the whole; p still lies inside
            // d, so d has to outlive the paste.
            if (dictionary_getdictionary(d, jp_syms().patcher, &p) == RUV_ERR_NONE && p)
                paste = reinterpret_cast<dictionary *>(p);
            dictionary *wrapped = nullptr;
            if (group) {
                // The group is named after the file without its last extension: "drum.kit.json"
                // gives "drum.kit".
                std::string stem = file;
                if (const size_t dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
                dictionary *g = dictionary_new();
                wrapped = dictionary_new();
                if (g && wrapped) {
                    dictionary_appendsym(g, S("name"), gensym(stem.c_str()));
                    // A clone, because g will own its content while paste still belongs to d. Both
                    // are freed below, and sharing would free it twice.
                    dictionary_appenddictionary(g, jp_syms().patcher,
                                                reinterpret_cast<object *>(dictionary_clone(paste)));
                    dictionary_appenddictionary(wrapped, S("group"), reinterpret_cast<object *>(g));
                    paste = wrapped;
                } else {
                    // Only g is freed here, since wrapped is freed after the paste. The content is
                    // then pasted without a group.
                    if (g) object_free(g);
                }
            }
            jpatchercontroller_pastefromdictionary(c, paste, kPasteFlags);
            if (wrapped) object_free(wrapped);
            object_free(d);
        }
        return 0L;
    });
    return 0;
}

void jpatchercontroller_pastefileintoobject(object *o, const char *name)
{
    if (!o || object_isnogood(o) || !name) return;
    long index = 0;
    // An object can hold more than one patcher; index carries the position from call to call until
    // null ends the loop. Patchers without a controller are passed over.
    while (jpatcher *sub = object_subpatcher(o, &index, nullptr)) {
        auto *c =
            reinterpret_cast<jpatchercontroller *>(jpatcher_get_controller(reinterpret_cast<object *>(sub)));
        if (c) jpatchercontroller_pastefileat(c, name, 0, 0);
    }
}

long jpatchercontroller_pastedictobjat(jpatchercontroller *c, dictionary *d, double x, double y)
{
    if (!c || !d) return -1;
    at_point(c, x, y, [c, d] {
        return jpatchercontroller_pastefromdictionary(
            c, d, JPC_NEW_FRONT | JPC_NEW_SCROLL | JPC_NEW_OFFSET | JPC_NEW_SELECT);
    });
    return 0;
}

long jpatchercontroller_pastedictionaryat(jpatchercontroller *c, symbol *name, double x, double y)
{
    if (!c || !name) return -1;
    // The lookup takes a reference, so it is given back with dictobj_release and not with
    // object_free.
    dictionary *d = dictobj_findregistered_retain(name);
    if (!d) {
        error("no dict for %s", name->name);
        return -1;
    }
    jpatchercontroller_pastedictobjat(c, d, x, y);
    dictobj_release(d);
    return 0;
}

// Lays its arguments out as the "replace" message has them, flags, dictionary, boxes, so direct
// calls are recorded the same way as messages.
long jpatchercontroller_replaceboxes(jpatchercontroller *c, dictionary *d, long count, atom *boxes,
                                     long flags)
{
    if (!c || !d) return -1;
    std::vector<atom> a(2);
    atom_setlong(&a[0], flags);
    atom_setobj(&a[1], d);
    if (count > 0 && boxes) a.insert(a.end(), boxes, boxes + count);
    return ctl_replace(c, S("replace"), static_cast<long>(a.size()), a.data());
}

void jpatchercontroller_getpasteoffset(jpatchercontroller *c, double *x, double *y)
{
    if (x) *x = c ? c->pasteOffset[0] : 0;
    if (y) *y = c ? c->pasteOffset[1] : 0;
}

// ---- the patcher's "replace" ----

namespace {

// Rewrites the entry as two or four numbers: (10, 20) alone gives 10 20, and with a size of 50 by
// 22 it gives 10 20 50 22. A negative w means no size.
void set_xy(dictionary *d, symbol *key, double x, double y, double w = -1, double h = -1)
{
    dictionary_deleteentry(d, key);
    atom v[4];
    atom_setfloat(v, x);
    atom_setfloat(v + 1, y);
    long n = 2;
    if (w >= 0) {
        atom_setfloat(v + 2, w);
        atom_setfloat(v + 3, h);
        n = 4;
    }
    dictionary_appendatoms(d, key, n, v);
}

// Reads the third and fourth numbers of a rectangle. A missing or shorter entry gives 0 by 0,
// which jpatcher_replace takes as no size given.
void size_of(dictionary *d, const char *key, double *w, double *h)
{
    long ac = 0;
    atom *av = nullptr;
    *w = *h = 0;
    if (dictionary_getatoms(d, S(key), &ac, &av) == RUV_ERR_NONE && ac >= 4 && av) {
        *w = atom_getfloat(av + 2);
        *h = atom_getfloat(av + 3);
    }
}

// Empty text removes the entry, so the template's own text does not survive on a box that had
// none.
void copy_text(dictionary *d, const char *key, const char *text)
{
    dictionary_deleteentry(d, S(key));
    if (text && *text) dictionary_appendstring(d, S(key), text);
}

void copy_flag(dictionary *d, const char *key, long value)
{
    dictionary_deleteentry(d, S(key));
    dictionary_appendlong(d, S(key), value);
}

}  // namespace

// Takes a dictionary, an optional flag, and the boxes. The first entry of the boxes array serves
// as template: for each old box it is rewritten with that box's id, place and order, the old box
// is deleted, and the dictionary is pasted. The dictionary is changed in the process.
long jpatcher_replace(jpatcher *x, symbol *, long argc, atom *argv)
{
    if (!jpatcher_valid(x) || argc < 2 || !argv || !atomisdictionary(argv)) return -1;
    auto *top = static_cast<dictionary *>(argv[0].value.v_obj);
    long flag = 0;
    long first = 1;
    if (argv[1].type == atomtype_long) {
        flag = static_cast<long>(argv[1].value.v_long);
        first = 2;
    }
    long ac = 0;
    atom *av = nullptr;
    ruv_err e = dictionary_getatoms(top, jp_syms().boxes, &ac, &av);
    if (e != RUV_ERR_NONE) return e;
    if (ac < 1 || !av || !atomisdictionary(av)) return -1;
    object *tb = nullptr;
    e = dictionary_getdictionary(static_cast<dictionary *>(av[0].value.v_obj), jp_syms().box, &tb);
    if (e != RUV_ERR_NONE || !tb) return e ? e : -1;
    auto *tmpl = reinterpret_cast<dictionary *>(tb);
    double tw = 0, th = 0, pw = 0, ph = 0;
    // The sizes are read before the loop because the loop overwrites these rectangles. The
    // replacement keeps the template's size and takes the old box's position.
    size_of(tmpl, "patching_rect", &tw, &th);
    size_of(tmpl, "presentation_rect", &pw, &ph);
    if (pw == 0 || ph == 0) pw = tw, ph = th;
    std::vector<object *> boxes;
    // Resolved up front, before the first deletion changes what the atoms can find.
    for (long i = first; i < argc; ++i)
        if (object *b = jpatcher_boxfromatom(x, argv + i)) boxes.push_back(b);
    for (object *box : boxes) {
        if (!jbox_valid(box)) continue;
        auto *b = reinterpret_cast<jbox *>(box);
        // The cords are written out as dictionaries while the box still exists, so that the paste
        // can make them again.
        std::vector<atom> cords;
        {
            atom one;
            atom_setobj(&one, box);
            long n = 0;
            atom *lines = nullptr;
            if (jpatcher_getsemiconnectedlines(x, 1, &one, &n, &lines) == RUV_ERR_NONE && lines) {
                for (long k = 0; k < n; ++k)
                    if (dictionary *le = line_entry(static_cast<object *>(atom_getobj(lines + k)))) {
                        atom la;
                        atom_setobj(&la, le);
                        cords.push_back(la);
                    }
                sysmem_freeptr(lines);
            }
        }
        // From here to the deletion, whatever the replacement needs is read from the old box,
        // because the pointer is dead afterwards.
        const rect pr = box_rect(box, jp_syms().patching_rect),
                   sr = box_rect(box, jp_syms().presentation_rect);
        const bool inpresentation = jbox_get_presentation(box) != 0;
        object *front = jbox_get_nextobject(box);
        // With the old id the replacement answers to the saved cords and to recorded steps that
        // name the box by id.
        dictionary_deleteentry(tmpl, jp_syms().id);
        dictionary_appendsym(tmpl, jp_syms().id, jbox_idsymbol(b));
        // A box without a name leaves the template's name as it is, whether from the dictionary or
        // from an earlier turn.
        if (jbox_varname(b) != jp_syms().empty) {
            dictionary_deleteentry(tmpl, jp_syms().varname);
            dictionary_appendsym(tmpl, jp_syms().varname, jbox_varname(b));
        }
        if (flag) {
            copy_text(tmpl, "annotation", jbox_get_annotation(box));
            copy_text(tmpl, "hint", jbox_get_hintstring(box));
            copy_flag(tmpl, "background", jbox_get_background(box));
            copy_flag(tmpl, "hidden", jbox_get_hidden(box));
            copy_flag(tmpl, "ignoreclick", jbox_get_ignoreclick(box));
        }
        dictionary_deleteentry(tmpl, S("patching_position"));
        // With a size a full rectangle is written, else a bare position; the other key is removed
        // so that the two cannot disagree. An old box at 10, 20 and a 60 by 22 template give 10 20
        // 60 22.
        if (tw != 0 && th != 0)
            set_xy(tmpl, jp_syms().patching_rect, pr.x, pr.y, tw, th);
        else {
            dictionary_deleteentry(tmpl, jp_syms().patching_rect);
            set_xy(tmpl, S("patching_position"), pr.x, pr.y);
        }
        dictionary_deleteentry(tmpl, S("presentation_position"));
        if (inpresentation) {
            if (pw != 0 && ph != 0)
                set_xy(tmpl, jp_syms().presentation_rect, sr.x, sr.y, pw, ph);
            else {
                dictionary_deleteentry(tmpl, jp_syms().presentation_rect);
                set_xy(tmpl, S("presentation_position"), sr.x, sr.y);
            }
            copy_flag(tmpl, "presentation", 1);
        } else {
            // The old box was not in presentation, so the template's presentation entries must not
            // put the new one there.
            dictionary_deleteentry(tmpl, jp_syms().presentation);
            dictionary_deleteentry(tmpl, jp_syms().presentation_rect);
        }
        // Both keys may be left from the previous turn; just one of them is written for this box.
        dictionary_deleteentry(tmpl, S("orderbefore"));
        dictionary_deleteentry(tmpl, S("orderfront"));
        if (front)
            dictionary_appendsym(tmpl, S("orderbefore"), jbox_get_id(front));
        else
            dictionary_appendlong(tmpl, S("orderfront"), 1);
        // Deleted before the paste, since the replacement carries the same id.
        jpatcher_deleteobj(x, box);
        dictionary_deleteentry(top, jp_syms().lines);
        append_array(top, jp_syms().lines, cords);
        jpatcher_pastefromdictionary(x, top);
        // These cords belong to this box alone and must not be pasted with the next one.
        dictionary_deleteentry(top, jp_syms().lines);
    }
    return 0;
}

// The names must match the messages recorded into invocations: "replace", for instance, is sent
// back here on redo. With atomtype_gimme a handler gets the message symbol, the count and the
// atoms.
void jpatchercontroller_register_paste(ruvclass *c)
{
    struct Entry {
        const char *name;
        long (*fn)(jpatchercontroller *, symbol *, long, atom *);
    };
    const Entry entries[] = {
        {"copy", ctl_copy},           {"copycompressed", ctl_copy},         {"cut", ctl_cut},
        {"paste", ctl_paste},         {"pastereplace", ctl_pastereplace},   {"replace", ctl_replace},
        {"duplicate", ctl_duplicate}, {"disableoffset", ctl_disableoffset},
    };
    for (const Entry &e : entries)
        class_addmethod(c, reinterpret_cast<method>(e.fn), e.name, atomtype_gimme, 0);
}
