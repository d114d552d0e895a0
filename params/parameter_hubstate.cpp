// What the parameter hub saves and restores: the "parameters" entry of a patcher
// document, the values dictionary with its blob and file-reference parts (also as
// JSON text), the byte blob a host keeps, the file references of File parameters,
// the remote objects' numbers, and the restore bracket through which every restore
// reaches all parameters in one step.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "params/param_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/eventcontext.h"
#include "ruv/jbox.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace params {

namespace {

// Bytes taken from a host or a document as a blob or JSON text: far above any real
// state, low enough that a broken peer cannot make the hub parse without end.
constexpr long kMaxStateBytes = 64L << 20;

constexpr long kFileRefContext = PARAM_NOTIFY_BIT | 0x905;
// Both codes carry the notify bit, so a comparison with the bare code has to mask it off first, as
// is_in_endrestorepreset does.
constexpr long kPresetContext = PARAM_NOTIFY_BIT | 0x904;

bool in_vell(ParamObject *p)
{
    return device_is_vell(plugdevice_of(p));
}

bool in_ruvtilde(ParamObject *p)
{
    object *device = plugdevice_of(p);
    // A parameter with no host device counts as outside this one. Class names are symbols, so
    // comparing pointers is enough.
    return device && object_classname(device) == syms().ruvtilde_plugdevice;
}

bool restore_covered(ParamObject *p)
{
    // Decides whose present value beginrestore records: those kept in the blob and, inside this
    // device class, also the others whose invisible is not 2.
    return is_blob_stored(p) || (p->invisible != 2 && in_ruvtilde(p));
}

bool file_referenced(ParamObject *p)
{
    // For a File parameter this is the opposite of is_blob_stored, so its path is saved either
    // under "fileref" or in the blob, not in both.
    return p->type == PARAM_TYPE_FILE && (p->invisible == 2 || in_vell(p));
}

bool restoring(Hub *h)
{
    // restore is set between begin and end, applying while endrestore hands the values out; the
    // two together cover the whole bracket.
    return h->restore || h->applying;
}

void gather_and_swap(Hub *h)
{
    // Gathering fills the spare set and the swap makes it current, so a HubSet pointer fetched
    // earlier must be fetched again.
    hub_gather(h, false);
    hub_swap(h);
}

// The current list as it is now: setting values may change the hub's sets, and the
// walks below go on over the parameters they started with.
std::vector<ParamObject *> current_list(Hub *h)
{
    HubSet *s = h->sets->current();
    return s ? s->list : std::vector<ParamObject *>();
}

atomarray *owned_array(long ac, const atom *av)
{
    std::vector<atom> fixed(static_cast<size_t>(std::max<long>(ac, 0)));
    // The atoms are adjusted in a local copy, so the caller's list is left as it was.
    for (long i = 0; i < ac; ++i) param_atom_fix_objects(av + i, &fixed[static_cast<size_t>(i)], false);
    atomarray *a = atomarray_new(ac, fixed.data());
    if (a) atomarray_flags(a, 1);
    return a;
}

std::vector<atom> atoms_of(atomarray *a)
{
    long n = 0;
    atom *av = nullptr;
    // A null array, a failed read and an empty array all give an empty list, so callers need only
    // test for emptiness.
    if (!a || atomarray_getatoms(a, &n, &av) != RUV_ERR_NONE || n <= 0 || !av) return {};
    return std::vector<atom>(av, av + n);
}

}  // namespace

RestoreTable::~RestoreTable()
{
    // An entry owns its array; a single atom needs no release.
    for (auto &[name, e] : entries_)
        if (e.array) object_free(e.array);
}

void RestoreTable::store(symbol *name, const atom &a)
{
    if (!name) return;
    Entry &e = entries_[name];
    if (e.array) object_free(e.array);
    // Must be cleared, because lookup prefers the array: a stale pointer here would be read after
    // its release and would hide the new atom.
    e.array = nullptr;
    e.single = a;
}

// Takes over the array in all cases, even when there is no name to file it under, so the caller
// must not free it. A second value for the same name replaces the first, which is how restored
// data overrides what capture recorded.
void RestoreTable::store_owned(symbol *name, atomarray *a)
{
    if (!name || !a) {
        if (a) object_free(a);
        return;
    }
    Entry &e = entries_[name];
    if (e.array) object_free(e.array);
    e.array = a;
}

bool RestoreTable::lookup(symbol *name, std::vector<atom> &out) const
{
    auto it = name ? entries_.find(name) : entries_.end();
    if (it == entries_.end()) return false;
    // out is touched only when the name is found. A found entry can still give an empty list,
    // which apply_entry treats differently from a missing one.
    out = it->second.array ? atoms_of(it->second.array) : std::vector<atom>{it->second.single};
    return true;
}

namespace {

// The list is taken by value because the setter wants writable atoms. An empty list sets nothing.
void set_owner_value(ParamObject *p, std::vector<atom> v)
{
    if (p->owner && !v.empty())
        object_attr_setvalueof(p->owner, syms().valueof, static_cast<long>(v.size()), v.data());
}

// A File value set on behalf of the host: marked so that the owner does not take it
// for a user's choice.
void set_fileref_value(ParamObject *p, symbol *path)
{
    // Tested before the context is opened, so the begin and end calls below stay paired.
    if (!p->owner) return;
    eventcontext_begin(PARAM_EVENTCONTEXT, kFileRefContext, nullptr, O(p));
    atom a;
    atom_setsym(&a, path ? path : syms().empty);
    object_attr_setvalueof(p->owner, syms().valueof, 1, &a);
    eventcontext_end();
}

// A number applied as the automation value with no ramp, through the parameter's own
// value path; the raised suppression count keeps it from going back to the host.
void apply_automation(ParamObject *p, double x)
{
    p->autoval = x;
    // With rate and remaining steps at 0, a ramp still under way does not carry on from the new
    // value.
    p->arate = 0;
    p->aremain = 0;
    // A count rather than a flag, so a suppression already in force outside this call survives the
    // matching decrease.
    suppress_add(p, 1);
    param_object_parameter_setvellval(p, x);
    suppress_add(p, -1);
}

void free_restore_blob(Hub *h)
{
    sysmem_freeptr(h->restore_blob);
    h->restore_blob = nullptr;
    // Pointer and size are reset together, since getblob tests the one and copies by the other.
    h->restore_blob_size = 0;
}

// The copy belongs to the caller and is released with sysmem_freeptr. It is null when memory runs
// out, and callers set the size only after checking.
char *copy_bytes(const char *bytes, long n)
{
    auto *out = static_cast<char *>(sysmem_newptr(n));
    if (out) std::memcpy(out, bytes, static_cast<size_t>(n));
    return out;
}

// ---- the "parameters" entry ----

void appendtodictionary(Hub *h, dictionary *patcherdict)
{
    hashtab *names = h->patcher ? registry_of(h->patcher) : nullptr;
    if (!names || !patcherdict) return;
    dictionary *out = dictionary_new();
    if (!out) return;
    long n = 0;
    symbol **keys = nullptr;
    hashtab_getkeys(names, &n, &keys);
    // Written in byte order of the box paths: the table keeps no order of its own, and
    // a document saved twice must come out the same.
    std::vector<std::pair<symbol *, ParamObject *>> entries;
    for (long i = 0; i < n; ++i) {
        void *v = nullptr;
        if (hashtab_lookup(names, keys[i], &v) != RUV_ERR_NONE || !v) continue;
        auto *p = static_cast<ParamObject *>(v);
        object *va = p->owner ? owner_valueattr(p->owner) : nullptr;
        // The box path comes from the owner's value attribute, so a parameter whose owner has none
        // gets no entry.
        if (!va) continue;
        bool failed = false;
        entries.emplace_back(parameter_path_of(va, &failed), p);
    }
    sysmem_freeptr(keys);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return std::strcmp(a.first->name, b.first->name) < 0; });
    for (auto &[path, p] : entries) {
        atom items[3];
        atom_setsym(items, p->longname);
        atom_setsym(items + 1, p->shortname);
        atom_setlong(items + 2, p->order);
        dictionary_appendatoms(out, path, 3, items);
        // Only indexed parameters lose their dirty mark on saving.
        if (p->index >= 0) p->dirty = 0;
    }
    // A hub with no host device renews its set here, before the parameter banks are written.
    if (!h->device) gather_and_swap(h);
    // n counts the registered names, not the entries written. With no names the patcher gets no
    // "parameters" entry at all and the unused dictionary is freed.
    if (n > 0) {
        dictionary_appenddictionary(out, syms().parameterbanks,
                                    reinterpret_cast<object *>(param_banks_todictionary(h)));
        dictionary_appenddictionary(patcherdict, syms().parameters, reinterpret_cast<object *>(out));
    } else {
        object_free(out);
    }
}

// An entry names a box path's parameter with three atoms; any other is skipped.
void drop_malformed(Hub *h, dictionary *d)
{
    long n = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &n, &keys) != RUV_ERR_NONE || !keys) return;
    for (long i = 0; i < n; ++i) {
        // The banks share this dictionary but have a shape of their own, so the three-atom rule
        // does not apply to them.
        if (keys[i] == syms().parameterbanks) continue;
        long ac = 0;
        atom *av = nullptr;
        // An entry such as "Filter Cutoff" "Cutoff" 0 is kept, while one with two atoms, or a
        // nested dictionary, is reported and deleted.
        if (!dictionary_entryisdictionary(d, keys[i]) &&
            dictionary_getatoms(d, keys[i], &ac, &av) == RUV_ERR_NONE && ac == 3)
            continue;
        object_error(h->patcher, "parameters: the entry of %s is not [long name, short name, order]: skipped",
                     keys[i]->name);
        // The loop runs over a separate list of keys, so deleting an entry does not upset the
        // walk.
        dictionary_deleteentry(d, keys[i]);
    }
    dictionary_freekeys(d, n, keys);
}

void restorefromdictionary(Hub *h, dictionary *d)
{
    if (h->cached_parameters) object_free(h->cached_parameters);
    // A clone, so that dropping malformed entries leaves the caller's dictionary alone. A null d
    // just empties the cache.
    h->cached_parameters = d ? dictionary_clone(d) : nullptr;
    if (h->cached_parameters) drop_malformed(h, h->cached_parameters);
}

// ---- the restore bracket ----

void capture(Hub *h, ParamObject *p)
{
    std::vector<atom> v;
    // The initial value is used for one capture only. Once initial_applied is set, later restores
    // record the owner's present value, so a restore that does not mention the parameter leaves it
    // where it is.
    if (p->initial_enable && p->initial && !p->initial_applied) {
        v = atoms_of(p->initial);
        p->initial_applied = 1;
    } else {
        long n = 0;
        atom *av = nullptr;
        if (object_attr_getvalueof(p->owner, syms().valueof, &n, &av) == RUV_ERR_NONE && n > 0 && av)
            v.assign(av, av + n);
        sysmem_freeptr(av);
    }
    // The table holds what an automated parameter's value path takes: linear values.
    if (!v.empty() && is_automated(p) && atom_gettype(&v[0]) != atomtype_sym &&
        atom_gettype(&v[0]) != atomtype_obj)
        atom_setfloat(&v[0], param_object_real2linear(O(p), atom_getfloat(&v[0])));
    // An owner without a value gets no entry, and apply_entry then follows its path for a missing
    // one.
    if (v.empty()) return;
    // Filed by long name, the key under which the blob and the file references arrive later in the
    // bracket and replace it.
    h->restore->store_owned(p->longname, owned_array(static_cast<long>(v.size()), v.data()));
}

void beginrestore(Hub *h, void *)
{
    // A bracket still open is thrown away with its values, none of which are applied; only the
    // newest one counts.
    if (h->restore) {
        cpost("param hub restore -- recursive restore: THIS IS BAD\n");
        delete h->restore;
        h->restore = nullptr;
        free_restore_blob(h);
    }
    if (h->applying) {
        // The running "endrestore" owns the table it walks and frees it when done.
        cpost("param hub restore -- recursive restore (inrestore): THIS IS BAD\n");
        h->applying = nullptr;
        free_restore_blob(h);
    }
    // Enough slots that a restore of thousands of parameters keeps its lookups short.
    const size_t n = h->sets->current() ? h->sets->current()->list.size() : 0;
    // The plain form of new would throw; here a failure leaves restore null, and the code that
    // uses the bracket has to test for that.
    h->restore = new (std::nothrow) RestoreTable(n);
    if (!h->restore) return;
    for (ParamObject *p : current_list(h)) {
        if (!is_param(O(p)) || !p->owner) continue;
        // Stays 0 until endrestore reaches this parameter and sets it to 1.
        p->accept_restore = 0;
        // The table starts with present values as defaults, and what the host or document supplies
        // then overwrites them.
        if (restore_covered(p)) capture(h, p);
    }
}

// found is null when the table has no entry. That differs from an entry with no atoms, which
// leaves a number untouched.
void apply_entry(ParamObject *p, const std::vector<atom> *found)
{
    static const std::vector<atom> none;
    const std::vector<atom> &v = found ? *found : none;
    if (is_number(p)) {
        if (found) {
            if (v.empty()) return;
            // Only an indexed and visible number goes through the automation path; the others get
            // the value through their owner.
            if (p->index < 0 || p->invisible != 0)
                set_owner_value(p, v);
            else
                apply_automation(p, atom_getfloat(&v[0]));
        } else if (p->invisible != 2) {
            apply_automation(p, p->curval);
        }
        return;
    }
    if (p->type == PARAM_TYPE_FILE) {
        if (!found) {
            // A File the restore did not mention is set again to the path the parameter already
            // holds.
            set_owner_value(p, {[&] {
                                atom a;
                                atom_setsym(&a, p->fileref_path);
                                return a;
                            }()});
        } else if (p->invisible == 2 || in_vell(p)) {
            // The same test as file_referenced: such paths are set inside the file reference
            // context, and an entry whose first atom is not a symbol is ignored.
            if (!v.empty() && atom_gettype(&v[0]) == atomtype_sym) set_fileref_value(p, atom_getsym(&v[0]));
        } else {
            set_owner_value(p, v);
        }
        return;
    }
    // Other types, such as a Blob, keep their value when there is no entry.
    if (found) set_owner_value(p, v);
}

void endrestore(Hub *h)
{
    if (!h->restore) {
        cpost("param hub restore -- end restore called without begin: THIS IS BAD\n");
        return;
    }
    RestoreTable *table = h->restore;
    // The table moves from restore to applying before any value is set. Code that reacts to the
    // values still sees a restore in progress, while a new beginrestore can open a table of its
    // own.
    h->restore = nullptr;
    h->applying = table;
    // With nothing recorded the whole walk is skipped, including the handling of parameters
    // without an entry.
    if (!table->empty()) {
        std::vector<atom> v;
        for (ParamObject *p : current_list(h)) {
            if (!is_param(O(p)) || !p->owner) continue;
            p->accept_restore = 1;
            // v is reused from one parameter to the next; that is sound because a miss passes null
            // rather than the values left over from the previous hit.
            apply_entry(p, table->lookup(p->longname, v) ? &v : nullptr);
        }
    }
    // A beginrestore called from within the loop has already reset applying, so it is cleared only
    // if it still names this table. The local pointer is what gets deleted, once.
    if (h->applying == table) h->applying = nullptr;
    delete table;
    // A restore begun while this one applied keeps the bytes it was given.
    if (!h->restore) free_restore_blob(h);
}

void endrestorepreset(Hub *h)
{
    // The context surrounds the whole restore, so anything that runs while values are applied can
    // learn through is_in_endrestorepreset that a preset is the cause.
    eventcontext_begin(PARAM_EVENTCONTEXT, kPresetContext, nullptr, h->device);
    endrestore(h);
    eventcontext_end();
}

long is_in_endrestorepreset(Hub *h)
{
    // Contexts nest, and setting a File value opens a further one inside the preset's, so the
    // whole chain is searched. Comparing the source with this hub's device keeps another device's
    // preset from matching.
    for (eventcontext *c = eventcontext_get(); c; c = c->enclosing)
        if (c->type == PARAM_EVENTCONTEXT && (c->variant & ~PARAM_NOTIFY_BIT) == 0x904 &&
            c->source == h->device)
            return 1;
    return 0;
}

// Ends the bracket without applying anything: the recorded values and the host's bytes are
// discarded. Without an open bracket it does nothing.
void endrestorepreset_invalid(Hub *h)
{
    if (!h->restore) return;
    delete h->restore;
    h->restore = nullptr;
    h->applying = nullptr;
    free_restore_blob(h);
}

// ---- the blob ----

dictionary *blob_dictionary(Hub *h)
{
    dictionary *d = nullptr;
    for (ParamObject *p : current_list(h)) {
        if (!is_param(O(p)) || !p->owner || p->bogus != 0 || !is_blob_stored(p)) continue;
        // The stored copy is normally reused. It is fetched from the owner when there is none yet,
        // or when the parameter asks not to be cached.
        if (!p->stored || p->noblobcache) {
            long n = 0;
            atom *av = nullptr;
            if (object_getvalueof_ext(p->owner, &n, &av, p) == RUV_ERR_NONE && n > 0 && av)
                param_object_parameter_setblobval(p, n, av);
            sysmem_freeptr(av);
        }
        // The owner gave no value, so the parameter is left out of the blob.
        if (!p->stored) continue;
        std::vector<atom> v = atoms_of(p->stored);
        // Works on the copy in v, so the parameter's stored array is not changed.
        for (atom &a : v) param_atom_fix_objects(&a, &a, false);
        // Created at the first value, so a null result tells the caller there is nothing to save
        // and no empty dictionary has to be freed.
        if (!d && !(d = dictionary_new())) return nullptr;
        dictionary_appendatoms(d, p->longname, static_cast<long>(v.size()), v.data());
    }
    return d;
}

double round_half_away_single(double x)
{
    // Going through single precision first can change the outcome: 0.49999999 becomes 0.5 as a
    // float and so rounds to 1, not 0. Halves move away from zero, 2.5 to 3 and -2.5 to -3.
    const double f = static_cast<float>(x);
    return std::trunc(f >= 0 ? f + 0.5 : f - 0.5);
}

// Inside a bracket the values only go into the open table and wait for endrestore. Outside one a
// temporary table collects them and they are set at once. Parameters the blob does not name are
// not touched.
void apply_blob(Hub *h, dictionary *blob)
{
    RestoreTable *table = h->restore;
    const bool temporary = table == nullptr;
    if (temporary && !(table = new (std::nothrow) RestoreTable())) return;
    for (ParamObject *p : current_list(h)) {
        if (!is_param(O(p)) || !is_blob_stored(p)) continue;
        long n = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(blob, p->longname, &n, &av) != RUV_ERR_NONE || n <= 0 || !av) continue;
        std::vector<atom> v(av, av + n);
        // Integer and enum values may arrive as floats; they are rounded so that their owners
        // receive whole numbers.
        if (p->type == PARAM_TYPE_INT || p->type == PARAM_TYPE_ENUM)
            for (atom &a : v)
                if (atom_gettype(&a) == atomtype_float)
                    atom_setlong(&a, static_cast<atom_long>(round_half_away_single(atom_getfloat(&a))));
        table->store_owned(p->longname, owned_array(n, v.data()));
    }
    if (!temporary) return;
    std::vector<atom> v;
    // A second pass with a fresh list, so the owners are set only after the whole blob has been
    // read.
    for (ParamObject *p : current_list(h)) {
        if (!is_param(O(p)) || !p->owner || !is_blob_stored(p)) continue;
        if (table->lookup(p->longname, v)) set_owner_value(p, v);
    }
    delete table;
}

long getblob(Hub *h, char **out, long *length)
{
    // The block returned belongs to the hub and lasts until the next getblob or until the hub is
    // freed; the host must copy it to keep it.
    sysmem_freeptr(h->returned_blob);
    h->returned_blob = nullptr;
    h->returned_blob_size = 0;
    // In the middle of a restore the parameters hold a mix of old and new values, so the bytes the
    // host supplied are returned instead of a fresh serialisation.
    if (restoring(h) && h->restore_blob) {
        h->returned_blob = copy_bytes(h->restore_blob, h->restore_blob_size);
        if (h->returned_blob) h->returned_blob_size = h->restore_blob_size;
    } else if (dictionary *d = blob_dictionary(h)) {
        ruv_handle text = nullptr;
        if (dictionary_serializeblob(d, &text) == RUV_ERR_NONE && text && *text) {
            const long n = sysmem_handlesize(text);
            h->returned_blob = copy_bytes(*text, n);
            if (h->returned_blob) h->returned_blob_size = n;
        }
        if (text) sysmem_freehandle(text);
        object_free(d);
    }
    if (out) *out = h->returned_blob;
    if (length) *length = h->returned_blob_size;
    // With nothing to save, or no memory, the outputs are null and 0 and the result is -1.
    return h->returned_blob ? 0 : -1;
}

long setblob(Hub *h, const char *bytes, long length)
{
    if (!bytes || length <= 0) return 0;
    // The limit itself is allowed: 67108864 bytes pass and one more is refused. The result is 0 in
    // either case, so the message is the only sign of a refusal.
    if (length > kMaxStateBytes) {
        object_error(h->patcher, "parameter blob of %ld bytes refused: more than %ld", length,
                     kMaxStateBytes);
        return 0;
    }
    // Raw bytes are kept only while a bracket is open, for getblob to give back; endrestore frees
    // them.
    if (h->restore) {
        free_restore_blob(h);
        h->restore_blob = copy_bytes(bytes, length);
        if (h->restore_blob) h->restore_blob_size = length;
    }
    dictionary *d = dictionary_new();
    if (!d) return 0;
    // Keeps hub_blob_changed_test from reporting the host's own values back to it as a change.
    h->in_setblob = 1;
    if (dictionary_deserializeblob(d, length, bytes) == RUV_ERR_NONE) apply_blob(h, d);
    h->in_setblob = 0;
    object_free(d);
    return 0;
}

void blobtest(Hub *h, void *)
{
    // Sends the present state through a full save and restore. The block belongs to the hub, and
    // setblob takes its own copy and reads it before anything replaces it; a null block is ignored
    // there.
    beginrestore(h, nullptr);
    char *block = nullptr;
    long length = 0;
    getblob(h, &block, &length);
    setblob(h, block, length);
    endrestore(h);
}

void blobchanged_qfn(Hub *h)
{
    // Runs later than the change that queued it, so the device and its method are looked up at
    // this point.
    if (h->device && zgetfn(h->device, gensym("blob_changed")))
        object_method(h->device, gensym("blob_changed"));
}

// ---- the values dictionary ----

dictionary *fileref_dictionary(Hub *h)
{
    dictionary *d = nullptr;
    for (ParamObject *p : current_list(h)) {
        if (!is_param(O(p)) || !file_referenced(p)) continue;
        // As with the blob, null stands for no file references, and the caller then writes no
        // "fileref" entry.
        if (!d && !(d = dictionary_new())) return nullptr;
        dictionary_appendsym(d, p->longname, p->fileref_path);
    }
    return d;
}

long saveparamstodictionary(Hub *h, dictionary *d)
{
    if (!d) return -1;
    // Brings the indexed list up to date first, so parameters added or removed since the last
    // gathering are reflected in what is saved.
    gather_and_swap(h);
    if (HubSet *s = h->sets->current())
        for (int64_t i = 0; i < s->indexed_count; ++i) {
            ParamObject *p = s->at(i);
            if (!p || !p->longname || p->longname == syms().empty) continue;
            // Numbers sit at the top level under their long names, next to the optional "blob" and
            // "fileref" dictionaries. A parameter without a long name has no key and is left out.
            dictionary_appendfloat(d, p->longname, p->autoval);
        }
    if (dictionary *blob = blob_dictionary(h))
        dictionary_appenddictionary(d, gensym("blob"), reinterpret_cast<object *>(blob));
    if (dictionary *files = fileref_dictionary(h))
        dictionary_appenddictionary(d, gensym("fileref"), reinterpret_cast<object *>(files));
    return 0;
}

long restoreparamsfromdictionary(Hub *h, dictionary *d)
{
    if (!d) return -1;
    // The order matters: the bracket opens first, numbers, blob and file paths are then read in,
    // and endrestore closes it, so the blob's values are collected rather than set one by one.
    beginrestore(h, nullptr);
    if (HubSet *s = h->sets->current()) {
        const int64_t count = s->indexed_count;
        for (int64_t i = 0; i < count; ++i) {
            ParamObject *p = s->at(i);
            if (!p || !p->longname || p->longname == syms().empty) continue;
            atom a;
            if (dictionary_getatom(d, p->longname, &a) != RUV_ERR_NONE) continue;
            // A value that is neither an integer nor a float is skipped, so a stray text in the
            // document is not read as 0.
            if (atom_gettype(&a) != atomtype_long && atom_gettype(&a) != atomtype_float) continue;
            hub_set_automation(h, static_cast<long>(i), atom_getfloat(&a), 0, 0, 0);
        }
    }
    object *blob = nullptr;
    if (dictionary_getdictionary(d, gensym("blob"), &blob) == RUV_ERR_NONE && blob)
        apply_blob(h, reinterpret_cast<dictionary *>(blob));
    object *files = nullptr;
    // The table can be missing if its allocation failed in beginrestore, so restore is tested
    // before paths are stored in it.
    if (dictionary_getdictionary(d, gensym("fileref"), &files) == RUV_ERR_NONE && files && h->restore) {
        for (ParamObject *p : current_list(h)) {
            if (!is_param(O(p)) || p->type != PARAM_TYPE_FILE) continue;
            atom a;
            if (dictionary_getatom(reinterpret_cast<dictionary *>(files), p->longname, &a) != RUV_ERR_NONE)
                continue;
            h->restore->store(p->longname, a);
        }
    }
    endrestore(h);
    return 0;
}

// JSON text of a dictionary into an empty handle the caller then owns.
long write_json(dictionary *d, ruv_handle *out)
{
    jsonwriter *w = jsonwriter_new();
    if (!w) return -1;
    const long err = jsonwriter_writedictionary(w, d);
    if (err == 0) {
        jsonwriter_getoutput(w, out);
        // Separates the text from the writer, so that freeing the writer below does not take the
        // caller's handle with it.
        jsonwriter_detachoutput(w, 1);
    }
    object_free(w);
    return err == 0 && *out ? 0 : -1;
}

// The dictionary of a JSON text of bounded size, or null.
dictionary *read_json(Hub *h, const char *text)
{
    if (!text) return nullptr;
    // Scans at most one byte past the limit: enough to tell a text of exactly the limit, which is
    // accepted, from a longer one, without reading a huge text to its end.
    const size_t n = strnlen(text, static_cast<size_t>(kMaxStateBytes) + 1);
    if (n > static_cast<size_t>(kMaxStateBytes)) {
        object_error(h->patcher, "parameter state text refused: more than %ld bytes", kMaxStateBytes);
        return nullptr;
    }
    return dictionary_fromjson(text);
}

long saveparamstojson(Hub *h, ruv_handle *out)
{
    // The handle must be empty, since write_json puts a new one there and an old one would be
    // lost.
    if (!out || *out) return -1;
    dictionary *d = dictionary_new();
    if (!d) return -1;
    long err = saveparamstodictionary(h, d);
    if (err == 0) err = write_json(d, out);
    object_free(d);
    return err;
}

long restoreparamsfromjson(Hub *h, const char *text)
{
    dictionary *d = read_json(h, text);
    // Text that cannot be read returns -1 before a bracket is opened, so the parameters keep their
    // values.
    if (!d) return -1;
    const long err = restoreparamsfromdictionary(h, d);
    object_free(d);
    return err;
}

long getvaluedictionary(Hub *h, dictionary *d)
{
    if (!d) return -1;
    dictionary *values = dictionary_new();
    if (!values) return -1;
    if (saveparamstodictionary(h, values) != 0) {
        object_free(values);
        return -1;
    }
    // From here values belongs to d, so it is freed only on the failure path above.
    dictionary_appenddictionary(d, gensym("parameter_values"), reinterpret_cast<object *>(values));
    return 0;
}

bool holds_orphan(HubSet *s)
{
    for (ParamObject *p : s->indexed)
        if (p && (!is_param(O(p)) || p->bogus == 2 || p->bogus == 3)) return true;
    return false;
}

long setvaluedictionary(Hub *h, dictionary *d)
{
    if (!d) return -1;
    HubSet *s = h->sets->current();
    // The restore goes by position in the current set, so a set that is missing, uncounted or
    // contains orphans is gathered anew first.
    if (!s || s->indexed_count < 0 || holds_orphan(s)) gather_and_swap(h);
    object *values = nullptr;
    if (dictionary_getdictionary(d, gensym("parameter_values"), &values) != RUV_ERR_NONE || !values)
        return -1;
    return restoreparamsfromdictionary(h, reinterpret_cast<dictionary *>(values));
}

void backtodefault(Hub *h)
{
    for (ParamObject *p : current_list(h)) {
        if (!is_param(O(p)) || !p->owner || !p->initial_enable || !p->initial) continue;
        std::vector<atom> v = atoms_of(p->initial);
        if (!v.empty())
            object_attr_setvalueof(p, A("parameter_maxval"), static_cast<long>(v.size()), v.data());
    }
}

// ---- file references ----

ParamObject *fileref_named(Hub *h, const char *name)
{
    HubSet *s = h->sets->current();
    if (!s || !name) return nullptr;
    symbol *key = gensym(name);
    for (ParamObject *p : s->filerefs)
        if (is_param(O(p)) && p->longname == key) return p->owner ? p : nullptr;
    return nullptr;
}

long getfilerefcount(Hub *h, long *out)
{
    HubSet *s = h->sets->current();
    // A count of -1 means not gathered yet, which is different from 0 for none. Should it still be
    // negative after gathering, the host is told 0.
    if (!s || s->fileref_count == -1) {
        gather_and_swap(h);
        s = h->sets->current();
    }
    if (out) *out = s ? static_cast<long>(std::max<int64_t>(s->fileref_count, 0)) : 0;
    return 0;
}

long getfilerefname(Hub *h, long n, const char **out)
{
    HubSet *s = h->sets->current();
    const char *name = "";
    // A position out of range gives an empty name and still returns 0. Nothing is gathered here,
    // unlike in getfilerefcount.
    if (s && n >= 0 && static_cast<size_t>(n) < s->filerefs.size() &&
        is_param(O(s->filerefs[static_cast<size_t>(n)])))
        name = s->filerefs[static_cast<size_t>(n)]->longname->name;
    if (out) *out = name;
    return 0;
}

void store_fileref(Hub *h, ParamObject *p, symbol *name, symbol *path, symbol *displaypath)
{
    p->fileref_displayname = name;
    p->fileref_displaypath = displaypath;
    p->fileref_path = path;
    // The parameter's own fields change at once, but during a restore the owner gets the path only
    // from endrestore, together with the other values.
    if (h->restore) {
        atom a;
        atom_setsym(&a, path);
        h->restore->store(p->longname, a);
        return;
    }
    set_fileref_value(p, path);
}

symbol *text_sym(const char *t)
{
    return gensym(t ? t : "");
}

long openfileref(Hub *h, const char *longname, const char *displayname, const char *displaypath,
                 const char *path)
{
    if (ParamObject *p = fileref_named(h, longname))
        store_fileref(h, p, text_sym(displayname), text_sym(path), text_sym(displaypath));
    return 0;
}

long clearfileref(Hub *h, const char *longname)
{
    // Clearing is the same as opening with an empty path, so it too waits for endrestore inside a
    // bracket.
    if (ParamObject *p = fileref_named(h, longname))
        store_fileref(h, p, syms().empty, syms().empty, syms().empty);
    return 0;
}

long filerefprogress(Hub *h, const char *longname, long progress)
{
    if (ParamObject *p = fileref_named(h, longname))
        object_attr_setlong(p->owner, gensym("filerefprogress"), progress);
    return 0;
}

long filerefdecodemode(Hub *h, const char *longname, long *out)
{
    if (ParamObject *p = fileref_named(h, longname))
        if (out) *out = static_cast<long>(object_attr_getlong(p->owner, gensym("decodemode")));
    return 0;
}

void fileref_changed(Hub *h, symbol *longname, symbol *path)
{
    HubSet *s = h->sets->current();
    if (!s || !h->device || !longname) return;
    for (ParamObject *p : s->filerefs)
        if (is_param(O(p)) && p->longname == longname) {
            atom av[2], result{};
            atom_setsym(av, longname);
            atom_setsym(av + 1, path ? path : syms().empty);
            object_method_typed(h->device, gensym("fileref_changed"), 2, av, &result);
            // Only the first File with the name is reported to the device.
            return;
        }
}

// ---- remotes ----

hashtab *remote_table(Hub *h)
{
    // The remotes register in a table attached to the patcher; a patcher without one has no
    // remotes, and the callers take null for that.
    object *t = nullptr;
    if (!h->patcher || object_obex_lookup(h->patcher, gensym("_remote_hash"), &t) != RUV_ERR_NONE || !t)
        return nullptr;
    return reinterpret_cast<hashtab *>(t);
}

std::vector<void *> table_remotes(hashtab *t)
{
    std::vector<void *> out;
    long n = 0;
    symbol **keys = nullptr;
    if (!t || hashtab_getkeys(t, &n, &keys) != RUV_ERR_NONE || !keys) return out;
    for (long i = 0; i < n; ++i) {
        void *v = nullptr;
        // Entries whose object has gone are left out, so the list holds only objects that can be
        // sent messages.
        if (hashtab_lookup(t, keys[i], &v) == RUV_ERR_NONE && v && !object_isnogood(v)) out.push_back(v);
    }
    sysmem_freeptr(keys);
    return out;
}

// By "lastindex" as an unsigned number, so that an unset (negative) index sorts last.
void sort_remotes(std::vector<void *> &remotes)
{
    std::vector<std::pair<uint64_t, void *>> keyed;
    keyed.reserve(remotes.size());
    // The attribute is read once per remote before sorting, so the comparison does not call into
    // the objects. As unsigned, -1 becomes 18446744073709551615: last indexes 2, -1, 0 sort as 0,
    // 2, -1.
    for (void *r : remotes)
        keyed.emplace_back(static_cast<uint64_t>(object_attr_getlong(r, syms().lastindex)), r);
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    for (size_t i = 0; i < keyed.size(); ++i) remotes[i] = keyed[i].second;
}

void send_index(void *remote, atom_long index)
{
    atom result{};
    object_method_long(remote, gensym("index"), index, &result);
}

void number_remotes(const std::vector<void *> &remotes)
{
    for (size_t i = 0; i < remotes.size(); ++i)
        if (remotes[i] && !object_isnogood(remotes[i])) send_index(remotes[i], static_cast<atom_long>(i));
}

long getremotecount(Hub *h, long *out)
{
    HubSet *s = h->sets->current();
    if (!s || s->remote_count == -1) {
        gather_and_swap(h);
        s = h->sets->current();
    }
    if (out) *out = s ? static_cast<long>(std::max<int64_t>(s->remote_count, 0)) : 0;
    return 0;
}

long getremoteindex(Hub *h, symbol *path, long *out)
{
    // An unresolved path, or an object that is not in the current set, gives -1 in the output
    // while the call still returns 0.
    long found = -1;
    HubSet *s = h->sets->current();
    object *o = h->patcher && path
                    ? jpatcher_resolveobj_boxpath(reinterpret_cast<jpatcher *>(h->patcher), path)
                    : nullptr;
    if (s && o)
        for (size_t i = 0; i < s->remotes.size(); ++i)
            if (s->remotes[i] == o) {
                found = static_cast<long>(i);
                break;
            }
    if (out) *out = found;
    return 0;
}

void resendremotes(Hub *h)
{
    if (HubSet *s = h->sets->current())
        for (void *r : std::vector<void *>(s->remotes))
            if (r && !object_isnogood(r)) object_method(r, gensym("relink"));
}

long saveremotestodictionary(Hub *h, dictionary *d)
{
    if (!d) return -1;
    if (HubSet *s = h->sets->current())
        for (void *r : s->remotes) {
            if (!r || object_isnogood(r)) continue;
            object *box = owner_box(O(r));
            symbol *path = box ? jbox_get_boxpath(reinterpret_cast<jbox *>(box)) : nullptr;
            // The box path is the key on restoring, so a remote with no box or an empty path
            // cannot be saved.
            if (path && path != syms().empty)
                dictionary_appendlong(d, path, object_attr_getlong(r, syms().lastindex));
        }
    return 0;
}

long restoreremotesfromdictionary(Hub *h, dictionary *d)
{
    if (!d) return -1;
    // Old numbers are withdrawn first, so a remote the dictionary does not name does not keep one
    // that now belongs to another.
    for (void *r : table_remotes(remote_table(h))) send_index(r, -1);
    long n = 0;
    symbol **keys = nullptr;
    if (h->patcher && dictionary_getkeys_ordered(d, &n, &keys) == RUV_ERR_NONE && keys) {
        for (long i = 0; i < n; ++i) {
            atom_long index = 0;
            if (dictionary_getlong(d, keys[i], &index) != RUV_ERR_NONE) continue;
            if (object *o = jpatcher_resolveobj_boxpath(reinterpret_cast<jpatcher *>(h->patcher), keys[i]))
                send_index(o, index);
        }
        dictionary_freekeys(d, n, keys);
    }
    HubSet *s = h->sets->current();
    if (s && !s->remotes.empty()) {
        sort_remotes(s->remotes);
        // Saved numbers set the order, not the final values. Remotes with last indexes 4, 1 and -1
        // end up numbered 1, 0 and 2, without gaps.
        number_remotes(s->remotes);
    }
    return 0;
}

long saveremotestojson(Hub *h, ruv_handle *out)
{
    if (!out || *out) return -1;
    dictionary *d = dictionary_new();
    if (!d) return -1;
    long err = saveremotestodictionary(h, d);
    if (err == 0) err = write_json(d, out);
    object_free(d);
    return err;
}

long restoreremotesfromjson(Hub *h, const char *text)
{
    dictionary *d = read_json(h, text);
    // Unreadable text stops here, before restoreremotesfromdictionary would have reset the
    // numbers.
    if (!d) return -1;
    const long err = restoreremotesfromdictionary(h, d);
    object_free(d);
    return err;
}

}  // namespace

bool is_blob_stored(ParamObject *p)
{
    // Numbers normally travel as automation values, so only those with invisible 1 belong in the
    // blob. Among the rest invisible 2 rules a parameter out, Blobs go in, and a File does so only
    // where its path is not kept as a file reference.
    if (is_number(p)) return p->invisible == 1;
    if (p->invisible == 2) return false;
    return p->type == PARAM_TYPE_BLOB || (p->type == PARAM_TYPE_FILE && !in_vell(p));
}

void hub_blob_changed_test(Hub *h, ParamObject *p)
{
    // Only a change by the user, outside a restore and outside setblob, is worth telling the host;
    // without these tests restored state would be reported back as new.
    if (!h || !is_blob_stored(p) || restoring(h) || !p->userchange || !h->device || h->in_setblob) return;
    if (h->blobchanged_q) qelem_set(h->blobchanged_q);
}

void hub_gather_remotes(Hub *h, HubSet *spare, bool patcherupdate)
{
    // Set before the early return below, so an empty result reads as gathered with none, not as
    // the -1 that makes getremotecount gather again.
    spare->remote_count = 0;
    hashtab *t = remote_table(h);
    HubSet *cur = h->sets->current();
    std::vector<void *> list;
    if (!patcherupdate || !cur || cur->remotes.empty()) {
        list = table_remotes(t);
    } else {
        // On a patcher update, remotes directly in this patcher come from the current set and
        // those in other patchers from the table. The two conditions exclude each other, so no
        // remote is listed twice by the combination.
        for (void *r : cur->remotes)
            if (r && !object_isnogood(r) && owner_patcher(O(r)) == h->patcher) list.push_back(r);
        for (void *r : table_remotes(t))
            if (owner_patcher(O(r)) != h->patcher) list.push_back(r);
    }
    if (list.empty()) return;
    sort_remotes(list);
    spare->remotes = std::move(list);
    spare->remote_count = static_cast<int64_t>(spare->remotes.size());
}

void hub_swap_remotes(Hub *h, HubSet *old, HubSet *now)
{
    // Remotes that are also in the new set stay attached; only those that drop out are detached.
    // With no new set, the whole old list is detached.
    if (old && old->attached)
        for (void *r : old->remotes)
            if (r && !object_isnogood(r) &&
                (!now || std::find(now->remotes.begin(), now->remotes.end(), r) == now->remotes.end()))
                object_detach_byptr(h, r);
    if (!now) return;
    for (size_t i = 0; i < now->remotes.size(); ++i) {
        void *r = now->remotes[i];
        if (!r || object_isnogood(r)) continue;
        attach(h, r);
        // After the swap each live remote learns its position in the new list, the same number
        // getremoteindex reports.
        send_index(r, static_cast<atom_long>(i));
    }
}

void hub_forget_remote(Hub *h, void *sender)
{
    HubSet *s = h->sets->current();
    if (!s) return;
    for (void *&r : s->remotes)
        if (r == sender) {
            object_detach_byptr(h, sender);
            // The slot is emptied rather than removed, so the remotes after it keep positions that
            // match the numbers they were sent.
            r = nullptr;
        }
}

void hub_state_init(Hub *h)
{
    h->blobchanged_q = qelem_new(h, as_method(blobchanged_qfn));
}

void hub_state_free(Hub *h)
{
    if (h->blobchanged_q) qelem_free(h->blobchanged_q);
    // Cleared after the release, so hub_blob_changed_test, which checks this pointer, no longer
    // queues anything.
    h->blobchanged_q = nullptr;
    sysmem_freeptr(h->returned_blob);
    h->returned_blob = nullptr;
    free_restore_blob(h);
}

void hub_state_addmethods(ruvclass *c)
{
    struct Entry {
        method m;
        const char *name;
    };
    const Entry entries[] = {
        {as_method(appendtodictionary), "appendtodictionary"},
        {as_method(restorefromdictionary), "restorefromdictionary"},
        {as_method(saveparamstodictionary), "saveparamstodictionary"},
        {as_method(saveparamstojson), "saveparamstojson"},
        {as_method(restoreparamsfromdictionary), "restoreparamsfromdictionary"},
        {as_method(restoreparamsfromjson), "restoreparamsfromjson"},
        {as_method(saveremotestodictionary), "saveremotestodictionary"},
        {as_method(saveremotestojson), "saveremotestojson"},
        {as_method(restoreremotesfromdictionary), "restoreremotesfromdictionary"},
        {as_method(restoreremotesfromjson), "restoreremotesfromjson"},
        {as_method(beginrestore), "beginrestore"},
        {as_method(endrestore), "endrestore"},
        {as_method(endrestorepreset), "endrestorepreset"},
        {as_method(endrestorepreset_invalid), "endrestorepreset_invalid"},
        {as_method(is_in_endrestorepreset), "is_in_endrestorepreset"},
        {as_method(getblob), "getblob"},
        {as_method(setblob), "setblob"},
        {as_method(blobtest), "blobtest"},
        {as_method(getvaluedictionary), "getvaluedictionary"},
        {as_method(setvaluedictionary), "setvaluedictionary"},
        {as_method(backtodefault), "backtodefault"},
        {as_method(getremotecount), "getremotecount"},
        {as_method(getremoteindex), "getremoteindex"},
        {as_method(resendremotes), "resendremotes"},
        {as_method(getfilerefcount), "getfilerefcount"},
        {as_method(getfilerefname), "getfilerefname"},
        {as_method(openfileref), "openfileref"},
        {as_method(clearfileref), "clearfileref"},
        {as_method(filerefprogress), "filerefprogress"},
        {as_method(filerefdecodemode), "filerefdecodemode"},
        {as_method(fileref_changed), "fileref_changed"},
    };
    // The functions are local to this part of the program, so a new one can be reached by message
    // only after it is entered in the table above.
    for (const Entry &e : entries) class_addmethod(c, e.m, e.name, atomtype_cant, 0);
}

}  // namespace params

void param_hub_fileref_changed(object *hub, symbol *longname, symbol *path)
{
    // The entry point for callers that hold a plain object: anything that is not a hub is ignored
    // before the cast.
    if (params::is_hub(hub)) params::fileref_changed(reinterpret_cast<params::Hub *>(hub), longname, path);
}
