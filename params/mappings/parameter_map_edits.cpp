// Undoable edits of a mapping table through the patcher's controller: creating or
// replacing a mapping (directly and recorded later when it comes off the main
// thread), deleting one, several or all, changing settings, source or destination,
// and reading and writing mapping files.
#include <cmath>
#include <cstring>

#include "params/mappings/parameter_map_internal.h"
#include "ruv/defer.h"
#include "ruv/dialogs.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/object.h"
#include "ruv/parameter.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/systhread.h"

namespace params::mappings {

namespace {

// The file type "rMap", packed with its first letter in the highest byte; the save dialog, the
// file search and the open dialog take it as their one accepted type.
constexpr long kMapType = ('r' << 24) | ('M' << 16) | ('a' << 8) | 'p';

// Null when the table has no patcher, so callers test the result before they begin an edit or open
// a wrapper.
jpatchercontroller *controller(Table *t)
{
    return reinterpret_cast<jpatchercontroller *>(controller_of(t));
}

// The caller owns the result: it frees it after the controller call, or hands it over by appending
// it to another dictionary.
dictionary *full_form(const _parameter_mapinfo &r)
{
    return parameter_mapinfo_todictionary(&r, 1);
}

// Records a creation made off the main thread, without applying it again.
void create_deferred_transaction(Table *t, symbol *, long, atom *argv)
{
    // This dictionary was built by docreate and is owned here from now on, so it is freed below
    // even when there is no controller to record the edit in.
    auto *d = static_cast<dictionary *>(atom_getobj(argv));
    jpatchercontroller *c = controller(t);
    object *del = nullptr, *cre = nullptr;
    dictionary_getdictionary(d, S("delete"), &del);
    dictionary_getdictionary(d, S("create"), &cre);
    if (c) {
        long r = 0;
        // A creation that displaced an older mapping comes with both entries; the wrapper joins
        // them so that one undo brings the older mapping back.
        const bool wrap = del && cre;
        if (wrap) jpatchercontroller_wrapper_begin(c, S("mapping_create_wrapper"));
        // The final 0 asks for recording alone, since docreate has already changed the table;
        // dodelete passes 1 because there the change is still to be made. The deletion goes first,
        // as it did in the table.
        if (del) r = jpatchercontroller_mapping_delete(c, reinterpret_cast<dictionary *>(del), 0);
        if (cre) r = jpatchercontroller_mapping_create(c, reinterpret_cast<dictionary *>(cre), 0);
        if (wrap) jpatchercontroller_wrapper_end(c, r != 0);
    }
    object_free(d);
}

long dodelete(Table *t, const _parameter_mapinfo &record)
{
    jpatchercontroller *c = controller(t);
    if (!c) return -1;
    dictionary *form = full_form(record);
    const long r = jpatchercontroller_mapping_delete(c, form, 1);
    object_free(form);
    return r;
}

// Changes the settings of a mapping that keeps its identity. The answer is -1 both when the edit
// is refused and when there is nothing to change, so callers cannot tell the two apart.
long doupdate(Table *t, const _parameter_mapinfo &record, const _parameter_mapinfo &next)
{
    // Source and destination identify a mapping, so a change of either is refused here and has to
    // go through replace.
    if (record.owner != next.owner || record.srctype != next.srctype || record.srcname != next.srcname ||
        record.dstname != next.dstname)
        return -1;
    rdlock(t);
    _parameter_mapinfo *stored = lookup_dst(t, record.srctype, record.dstname);
    // The entry is copied while the lock is held, because it may be changed or removed once the
    // lock is gone. After that, stored serves just as a found-or-not flag, and the fallback to
    // record is dropped by the next test.
    const _parameter_mapinfo old = stored ? *stored : record;
    rdunlock(t);
    if (!stored) return -1;
    // Settings that differ by no more than kEpsilon count as equal, so confirming unchanged values
    // leaves no empty step in the undo history.
    if (std::fabs(old.min - next.min) <= kEpsilon && std::fabs(old.max - next.max) <= kEpsilon &&
        std::fabs(old.exponent - next.exponent) <= kEpsilon && old.steps == next.steps &&
        old.relative == next.relative && old.trigger == next.trigger && old.pickup == next.pickup)
        return -1;
    jpatchercontroller *c = controller(t);
    if (!c) return -1;
    dictionary *from = full_form(old), *to = full_form(next);
    const long r = jpatchercontroller_mapping_update(c, from, to);
    object_free(from);
    object_free(to);
    return r;
}

// Replaces a mapping by a copy with another source or destination, as one step.
long replace(Table *t, const _parameter_mapinfo &old, const _parameter_mapinfo &next,
             _parameter_mapinfo **out)
{
    jpatchercontroller *c = controller(t);
    if (!c) return -1;
    // Removal and creation share this wrapper. docreate may open a second one inside it when the
    // new destination already has a mapping of the same source type.
    jpatchercontroller_wrapper_begin(c, S("mapping_update_wrapper"));
    long r = remove_edit(t, old, true);
    // The copy is created only after the old mapping has gone; a failed removal leaves the old one
    // as it was.
    if (r == 0) r = docreate(t, next);
    // The caller gets a pointer to the table's own entry, not a copy, so it lasts no longer than
    // that entry. On failure out is not written.
    if (r == 0 && out) {
        rdlock(t);
        *out = lookup_dst(t, next.srctype, next.dstname);
        rdunlock(t);
    }
    // Reached on failure too, since a wrapper once begun must be ended; the flag tells the
    // controller whether the step failed.
    jpatchercontroller_wrapper_end(c, r != 0);
    return r;
}

long dofromdictionary(Table *t, dictionary *d)
{
    object *maps = nullptr;
    if (dictionary_getdictionary(d, S("parameter_map"), &maps) != RUV_ERR_NONE || !maps) return -1;
    jpatchercontroller *c = controller(t);
    if (!c) return -1;
    // The mappings are cloned into a dictionary of their own, so that state and the caller's d can
    // be freed independently.
    dictionary *state = dictionary_new();
    dictionary_appenddictionary(
        state, S("parameter_map"),
        reinterpret_cast<object *>(dictionary_clone(reinterpret_cast<dictionary *>(maps))));
    const long r = jpatchercontroller_mapping_state(c, state);
    object_free(state);
    return r;
}

}  // namespace

object *controller_of(Table *t)
{
    return t->patcher ? jpatcher_get_controller(t->patcher) : nullptr;
}

// Takes just the source, the destination and the flags from the prototype. The range comes from
// the parameter and the remaining settings from parameter_mapinfo_init.
long create(Table *t, const _parameter_mapinfo &prototype)
{
    if (!parameter_map_global_verify_srctype(prototype.srctype) || !prototype.srcname ||
        prototype.srcname == S("") || !prototype.dstname || prototype.dstname == S(""))
        return -1;
    if (!parameter_api_verify_paramname(t->patcher, prototype.dstname)) return -1;
    parameter_info info{};
    if (parameter_api_getinfo(t->patcher, prototype.dstname, &info) != 0) return -1;
    _parameter_mapinfo r;
    parameter_mapinfo_init(&r);
    r.owner = t->patcher;
    r.srctype = prototype.srctype;
    r.srcname = prototype.srcname;
    r.dstname = prototype.dstname;
    r.flags = prototype.flags;
    // A prototype's own range is ignored: for a parameter running from 0 to 127 the new mapping
    // starts out as 0 to 127, whatever the prototype held.
    r.min = info.min;
    r.max = info.max;
    return docreate(t, r);
}

// On the main thread the controller makes the change and records it in one go. On other threads
// the table is changed at once, so that the mapping works immediately, and the recording is queued
// for the main thread.
long docreate(Table *t, const _parameter_mapinfo &record)
{
    if (systhread_ismainthread()) {
        jpatchercontroller *c = controller(t);
        if (!c) return -1;
        rdlock(t);
        _parameter_mapinfo *stored = lookup_dst(t, record.srctype, record.dstname);
        const _parameter_mapinfo existing = stored ? *stored : record;
        rdunlock(t);
        dictionary *form = full_form(record);
        long r = 0;
        if (stored) {
            // A destination holds one mapping per source type, so the old one is deleted first,
            // within the same undo step. The step's outcome is that of the creation.
            jpatchercontroller_wrapper_begin(c, S("mapping_create_wrapper"));
            dodelete(t, existing);
            r = jpatchercontroller_mapping_create(c, form, 1);
            jpatchercontroller_wrapper_end(c, r != 0);
        } else {
            r = jpatchercontroller_mapping_create(c, form, 1);
        }
        object_free(form);
        set_update(t);
        return r;
    }
    dictionary *d = dictionary_new();
    dictionary_appenddictionary(d, S("create"), reinterpret_cast<object *>(full_form(record)));
    // One write lock covers the look-up, the removal and the insertion, so no reader finds the
    // destination unmapped in between.
    wrlock(t);
    if (_parameter_mapinfo *stored = lookup_dst(t, record.srctype, record.dstname)) {
        dictionary_appenddictionary(d, S("delete"), reinterpret_cast<object *>(full_form(*stored)));
        // Both the dictionary form and this copy are taken before remove, which may destroy the
        // entry that stored points to.
        const _parameter_mapinfo existing = *stored;
        remove(t, existing, false);
    }
    const long r = insert(t, record, false);
    wrunlock(t);
    set_update(t);
    atom a;
    atom_setobj(&a, d);
    // From here d belongs to create_deferred_transaction, which frees it.
    defer_low(t, reinterpret_cast<method>(create_deferred_transaction), nullptr, 1, &a);
    return r;
}

// With update false the caller has to call set_update itself, as parameter_map_deletemaps does
// once after its whole batch.
long remove_edit(Table *t, const _parameter_mapinfo &record, bool update)
{
    if (!parameter_map_global_verify_srctype(record.srctype)) return -1;
    const long r = dodelete(t, record);
    if (update && r == 0) set_update(t);
    return r;
}

}  // namespace params::mappings

using namespace params::mappings;

// Deletes the listed mappings, or the whole table when list is null, as one undo step.
long parameter_map_deletemaps(object *patcher, linklist *list)
{
    Table *t = table_of(patcher, false);
    if (!t) return -1;
    jpatchercontroller *c = controller(t);
    if (!c) return -1;
    jpatchercontroller_wrapper_begin(c, S("mapping_delete_wrapper"));
    if (list) {
        // The records are copied out before the first deletion, because the list may point at
        // entries that the deletions destroy.
        std::vector<_parameter_mapinfo> records;
        for (long i = 0, n = linklist_getsize(list); i < n; ++i)
            if (auto *r = static_cast<_parameter_mapinfo *>(linklist_getindex(list, i)))
                records.push_back(*r);
        for (const _parameter_mapinfo &r : records) remove_edit(t, r, false);
    } else {
        // Deleting everything is recorded as a change to an empty parameter_map, the same kind of
        // edit that loading a file makes.
        dictionary *state = dictionary_new();
        dictionary_appenddictionary(state, S("parameter_map"), reinterpret_cast<object *>(dictionary_new()));
        jpatchercontroller_mapping_state(c, state);
        object_free(state);
        wrlock(t);
        clear(t);
        wrunlock(t);
    }
    jpatchercontroller_wrapper_end(c, 0);
    set_update(t);
    return 0;
}

long parameter_map_updatemap(object *patcher, _parameter_mapinfo *record, _parameter_mapinfo *newrecord)
{
    Table *t = table_of(patcher, false);
    if (!t || !record || !newrecord) return -1;
    return doupdate(t, *record, *newrecord);
}

long parameter_map_updatesrcdst(object *patcher, _parameter_mapinfo *record, symbol *text, long isdestination,
                                _parameter_mapinfo **out)
{
    Table *t = table_of(patcher, false);
    if (!t || !record || !text) return -1;
    // Copied because record may be the table's own entry, which replace deletes before it creates
    // the new one.
    const _parameter_mapinfo old = *record;
    _parameter_mapinfo next = old;
    if (isdestination) {
        if (!parameter_api_verify_paramname(t->patcher, text)) return -1;
        next.dstname = text;
    } else {
        _parameter_map_source *s = parameter_map_global_getsource(old.srctype);
        if (!s || !s->setreadablename) return -1;
        // The text is the name a user reads; the source turns it into the internal source name, or
        // answers null when it cannot.
        symbol *name = s->setreadablename(s->provider, text);
        if (!name) return -1;
        next.srcname = name;
    }
    return replace(t, old, next, out);
}

void parameter_map_savemappings(object *patcher, symbol *name)
{
    Table *t = table_of(patcher, false);
    if (!t) return;
    char filename[MAX_PATH_CHARS] = {};
    short path = 0;
    // Without a usable name the user is asked for one, and cancelling the dialog writes nothing.
    if (!name || !name->name[0] || path_frompotentialpathname(name->name, &path, filename) != 0) {
        long type = kMapType, types[1] = {kMapType};
        std::strncpy(filename, "Untitled.ruvmap", sizeof filename - 1);
        if (saveasdialog_extended(filename, &path, &type, types, 1) != 0) return;
    }
    dictionary *d = dictionary_new();
    parameter_map_appendtodictionary(t->patcher, d);
    dictionary_write(d, filename, path);
    object_free(d);
}

void parameter_map_loadmappings(object *patcher, symbol *name)
{
    Table *t = table_of(patcher, true);
    if (!t) return;
    char filename[MAX_PATH_CHARS] = {};
    short path = 0;
    long type = 0, types[1] = {kMapType};
    bool found = false;
    // A name that is too long or not found leads to the open dialog. The buffer starts zeroed and
    // the copy stops one short of its size, so the text stays terminated.
    if (name && name->name[0] && std::strlen(name->name) <= 2048) {
        std::strncpy(filename, name->name, sizeof filename - 1);
        found = locatefile_extended(filename, &path, &type, types, 1) == 0;
    }
    if (!found && open_dialog(filename, &path, &type, types, 1) != 0) return;
    dictionary *d = nullptr;
    if (dictionary_read(filename, path, &d) != 0 || !d) return;
    dofromdictionary(t, d);
    object_free(d);
}
