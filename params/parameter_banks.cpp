// Parameter banks: groups of up to eight parameters of a hub under a number and a
// name, which the host application's device reads bank by bank. The list is kept
// numbered from 0 without gaps (placeholder banks fill them), is made on first use
// from the saved "parameterbanks" entry or from the parameters' mapping indices, and
// every change is reported to the host device and the banks window later, on the
// main thread.
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "params/param_internal.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/post.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace params {

namespace {

// The name that marks a free slot. Symbols are unique, so the code can compare slots with it by
// pointer.
symbol *dash()
{
    static symbol *const d = gensym("-");
    return d;
}

// Gives null for anything that is not a hub. param_banks_getbanks accepts that null, so the public
// functions below can chain the two and test only the list.
Hub *H(object *hub)
{
    return is_hub(hub) ? reinterpret_cast<Hub *>(hub) : nullptr;
}

param_bank empty_bank(int64_t index)
{
    param_bank b{};
    b.index = index;
    b.name = syms().empty;
    for (symbol *&slot : b.parameters) slot = dash();
    return b;
}

// ---- verification ----

bool param_banks_verify_paramname(Hub *h, object *client, symbol *name)
{
    if (!name || name == syms().empty || name == dash()) return false;
    if (HubSet *s = h->sets->current()) {
        // The indexed parameters are searched first and settle the matter without a message. The
        // full list is walked only to find out which message fits.
        for (int64_t i = 0; i < s->indexed_count; ++i)
            if (ParamObject *p = s->at(i); p && p->longname == name) return is_number(p);
        // Blob and File parameters have no number; say why they cannot be in a bank.
        for (ParamObject *p : s->list)
            if (is_param(O(p)) && p->longname == name && !is_number(p)) {
                object_post(client, "parameter '%s' cannot be automated (nor in a bank)", name->name);
                return false;
            }
    }
    object_post(client, "parameter '%s' not found", name->name);
    return false;
}

// Repairs a bank rather than refusing it: only a negative index fails. A null name becomes the
// empty symbol, and a slot whose parameter is unknown or not a number becomes a dash, so one bad
// name does not cost the other seven slots.
bool param_banks_verify_info(Hub *h, object *client, param_bank &b)
{
    if (b.index < 0) {
        object_error(client, "bad index for parameter bank");
        return false;
    }
    if (!b.name) b.name = syms().empty;
    for (symbol *&slot : b.parameters) {
        if (!slot) slot = dash();
        if (slot != dash() && !param_banks_verify_paramname(h, client, slot)) slot = dash();
    }
    // Any bank that passes here becomes a real one, so editing a placeholder turns it into an
    // ordinary bank.
    b.placeholder = 0;
    return true;
}

// ---- the list ----

int64_t bank_count(const BankList *list)
{
    // Reads the last bank only, so the list must be sorted. While gaps remain the result exceeds
    // the size: banks 0, 1 and 4 give 5 for three entries, which is how the sort below detects
    // them.
    return list && !list->banks.empty() ? list->banks.back().index + 1 : 0;
}

// The pointer goes straight into the vector, so it is valid only until a bank is added or removed.
param_bank *find_bank(BankList *list, int64_t index)
{
    if (!list) return nullptr;
    for (param_bank &b : list->banks)
        if (b.index == index) return &b;
    return nullptr;
}

// Callers push a bank at the end and then call this to restore order and numbering. With banks 0
// and 3 the size is 2 but the count is 4, so placeholders 1 and 2 are put between them. Without
// gaps the list is left as sorted.
void param_banks_appendandsort(BankList *list)
{
    auto &banks = list->banks;
    std::stable_sort(banks.begin(), banks.end(),
                     [](const param_bank &a, const param_bank &b) { return a.index < b.index; });
    if (static_cast<int64_t>(banks.size()) == bank_count(list)) return;
    std::vector<param_bank> filled;
    int64_t expected = 0;
    for (const param_bank &b : banks) {
        for (; expected < b.index; ++expected) {
            param_bank gap = empty_bank(expected);
            gap.placeholder = 1;
            filled.push_back(gap);
        }
        filled.push_back(b);
        expected = b.index + 1;
    }
    banks = std::move(filled);
}

// Runs later than the change, so it looks at the device, window and list as they are by then.
// Several changes in a row queue several calls, and each one reports the newest state.
void param_banks_do_bankschanged(Hub *h, symbol *, long, atom *)
{
    if (h->device) object_method(h->device, gensym("bankschanged"));
    if (h->banks && h->bankswindow && !object_isnogood(h->bankswindow))
        object_method(h->bankswindow, gensym("addsomerows"), h->banks);
}

void schedule_bankschanged(Hub *h)
{
    // The queued call carries a bare pointer to the hub, so the hub is marked as having calls in
    // the queue before one is put there.
    object_obex_needsqueuepurge_set(h, 1);
    defer_low(h, as_method(param_banks_do_bankschanged), nullptr, 0, nullptr);
}

param_bank param_banks_newbank_info(int64_t index, symbol *name, long count, atom *atoms)
{
    param_bank b = empty_bank(index);
    b.name = name ? name : syms().empty;
    // Surplus atoms are ignored and missing ones leave their slots as dashes. A negative count or
    // a null atom list gives a bank with no parameters.
    const long n = atoms ? std::min<long>(std::max<long>(count, 0), PARAM_BANK_SLOTS) : 0;
    for (long i = 0; i < n; ++i) {
        if (atom_gettype(atoms + i) == atomtype_sym) {
            b.parameters[i] = atom_getsym(atoms + i);
            continue;
        }
        char *text = nullptr;
        long size = 0;
        // A parameter's long name can look like a number and then arrives as a number atom. Its
        // text is made into a symbol again, so 440 becomes the name "440". The text buffer belongs
        // to this loop and is freed on each pass.
        if (atom_gettext(1, atoms + i, &size, &text, 0) == RUV_ERR_NONE && text)
            b.parameters[i] = gensym(text);
        sysmem_freeptr(text);
    }
    return b;
}

// Adds a bank without reporting it, so that loading a whole list does not queue a report per bank;
// the public callers schedule one themselves. A negative index is taken as 0. It needs h->banks to
// exist and does not create it.
long param_banks_newbank_impl(Hub *h, object *client, long index, symbol *name, long count, atom *atoms)
{
    BankList *list = h->banks;
    if (!list) return -1;
    if (index < 0) index = 0;
    param_bank b = param_banks_newbank_info(index, name, count, atoms);
    if (!param_banks_verify_info(h, client, b)) return -1;
    auto &banks = list->banks;
    auto at = std::find_if(banks.begin(), banks.end(), [&](const param_bank &x) { return x.index == index; });
    // A number past the end is appended and the gap filled. A placeholder is replaced where it
    // stands, so saved banks may come in any order: bank 3 first makes placeholders 0 to 2, and
    // bank 1 then takes over its own.
    if (at == banks.end()) {
        banks.push_back(b);
        param_banks_appendandsort(list);
    } else if (at->placeholder) {
        *at = b;
    } else {
        // A real bank in the way is pushed back with all that follow: inserting at 1 into 0, 1, 2
        // turns the old 1 and 2 into 2 and 3. The renumbering comes before the insert, which
        // invalidates the iterators.
        for (auto later = at; later != banks.end(); ++later) ++later->index;
        banks.insert(at, b);
    }
    return 0;
}

void clear_banks(Hub *h)
{
    // The BankList object stays and only its contents go, so pointers to the list remain valid.
    if (h->banks) h->banks->banks.clear();
    if (h->bankswindow && !object_isnogood(h->bankswindow)) object_method(h->bankswindow, gensym("clear"));
}

// Replaces the whole list. The old banks go first, so a null or unreadable dictionary leaves the
// list empty. The order of the keys does not matter, since the bank number is read from the entry.
void param_banks_fromdictionary(Hub *h, dictionary *d)
{
    clear_banks(h);
    long n = 0;
    symbol **keys = nullptr;
    if (!d || dictionary_getkeys_ordered(d, &n, &keys) != RUV_ERR_NONE || !keys) return;
    for (long i = 0; i < n; ++i) {
        object *entry = nullptr;
        if (dictionary_getdictionary(d, keys[i], &entry) != RUV_ERR_NONE || !entry) continue;
        auto *e = reinterpret_cast<dictionary *>(entry);
        atom index{}, name{};
        long ac = 0;
        atom *av = nullptr;
        // An entry lacking a whole-number index, a symbol name or a parameter list is skipped
        // alone. If a bank with a higher number is loaded, a placeholder fills the place of the
        // skipped one.
        if (dictionary_getatom(e, gensym("index"), &index) != RUV_ERR_NONE ||
            atom_gettype(&index) != atomtype_long)
            continue;
        if (dictionary_getatom(e, gensym("name"), &name) != RUV_ERR_NONE ||
            atom_gettype(&name) != atomtype_sym)
            continue;
        if (dictionary_entryisdictionary(e, gensym("parameters")) ||
            dictionary_getatoms(e, gensym("parameters"), &ac, &av) != RUV_ERR_NONE)
            continue;
        std::vector<atom> slots(av, av + std::max<long>(ac, 0));
        param_banks_newbank_impl(h, nullptr, static_cast<long>(atom_getlong(&index)), atom_getsym(&name),
                                 static_cast<long>(slots.size()), slots.data());
    }
    dictionary_freekeys(d, n, keys);
}

// Builds banks from mapping indices, which count from 1; 0 leaves a parameter out. With eight
// slots, a highest index of 9 gives (9 + 7) / 8 = 2 banks. At least one bank is made, even if
// nothing is mapped.
void param_banks_fromautomapping_index(Hub *h)
{
    HubSet *s = h->sets->current();
    if (!s) return;
    atom_long highest = 0;
    for (ParamObject *p : s->list)
        if (is_param(O(p))) highest = std::max(highest, p->mapindex);
    const atom_long banks = std::max<atom_long>(1, (highest + PARAM_BANK_SLOTS - 1) / PARAM_BANK_SLOTS);
    for (atom_long k = 0; k < banks; ++k) {
        atom slots[PARAM_BANK_SLOTS];
        for (atom &a : slots) atom_setsym(&a, dash());
        for (ParamObject *p : s->list) {
            if (!is_param(O(p))) continue;
            // For index 9 the second bank (k = 1) gives 9 - (8 + 1) = 0, its first slot. An
            // unmapped parameter gives -1 in the first bank and falls outside every later one too.
            // If two parameters share an index, the later in the list wins the slot.
            const atom_long m = p->mapindex - (PARAM_BANK_SLOTS * k + 1);
            if (m >= 0 && m < PARAM_BANK_SLOTS) atom_setsym(&slots[m], p->longname);
        }
        param_banks_newbank_impl(h, nullptr, static_cast<long>(k), nullptr, PARAM_BANK_SLOTS, slots);
    }
}

void param_banks_new(Hub *h)
{
    // The list must hang on the hub before it is filled, because param_banks_newbank_impl refuses
    // to work without one.
    h->banks = new (std::nothrow) BankList();
    if (!h->banks) return;
    object *saved = nullptr;
    // A saved entry wins even if it holds no banks; mapping indices are used only when there is no
    // such entry.
    if (h->cached_parameters &&
        dictionary_getdictionary(h->cached_parameters, syms().parameterbanks, &saved) == RUV_ERR_NONE &&
        saved)
        param_banks_fromdictionary(h, reinterpret_cast<dictionary *>(saved));
    else
        param_banks_fromautomapping_index(h);
}

// The way in for the public functions, which makes the list on first use. It stays null for a null
// hub, for a device that fails device_is_vell and when memory runs out, so callers must test the
// result.
BankList *param_banks_getbanks(Hub *h)
{
    if (!h) return nullptr;
    if (!h->banks) {
        object *device = nullptr;
        object_parameter_getplugdevice(O(h), &device);
        if (device_is_vell(device)) param_banks_new(h);
    }
    return h->banks;
}

// The caller owns the result. The placeholder mark is not written, so a gap filler is saved like
// an ordinary bank without parameters.
dictionary *bank_dictionary(const param_bank &b)
{
    dictionary *d = dictionary_new();
    if (!d) return nullptr;
    dictionary_appendlong(d, gensym("index"), b.index);
    dictionary_appendsym(d, gensym("name"), b.name ? b.name : syms().empty);
    atom slots[PARAM_BANK_SLOTS];
    for (int i = 0; i < PARAM_BANK_SLOTS; ++i)
        atom_setsym(&slots[i], b.parameters[i] ? b.parameters[i] : dash());
    dictionary_appendatoms(d, gensym("parameters"), PARAM_BANK_SLOTS, slots);
    return d;
}

}  // namespace

// The caller owns the dictionary, which is empty rather than null for a null hub. Asking for the
// list here may create it.
dictionary *param_banks_todictionary(Hub *h)
{
    dictionary *d = dictionary_new();
    if (!d || !h) return d;
    BankList *list = param_banks_getbanks(h);
    if (!list) {
        // Outside the host application no bank list is made; the banks a document
        // brought are written back as they came, so that saving loses none.
        object *saved = nullptr;
        if (h->cached_parameters &&
            dictionary_getdictionary(h->cached_parameters, syms().parameterbanks, &saved) == RUV_ERR_NONE &&
            saved)
            dictionary_clone_to_existing(reinterpret_cast<dictionary *>(saved), d);
        return d;
    }
    for (const param_bank &b : list->banks) {
        char key[32];
        // The key is the bank number as text, "3" for bank 3, but loading goes by the index stored
        // inside the entry.
        std::snprintf(key, sizeof key, "%ld", static_cast<long>(b.index));
        if (dictionary *entry = bank_dictionary(b)) dictionary_appenddictionary(d, gensym(key), O(entry));
    }
    return d;
}

void param_banks_free(Hub *h)
{
    // Also releases the dictionary last handed out by param_banks_state_get. Both pointers are
    // cleared, so a second call does nothing.
    if (h->banks_handed) object_free(h->banks_handed);
    h->banks_handed = nullptr;
    delete h->banks;
    h->banks = nullptr;
}

void hub_banks_notify(Hub *h, symbol *msg, void *sender, void *data)
{
    // Only the hub's own banks window is heard. When it is freed the hub must drop its pointer, or
    // later reports would go to a dead object.
    if (!h->bankswindow || sender != h->bankswindow) return;
    if (msg == syms().free) {
        object_detach_byptr(h, sender);
        h->bankswindow = nullptr;
    } else if (msg == gensym("bankschanged") && data) {
        param_banks_editbank_direct(O(h), nullptr, static_cast<param_bank *>(data));
    }
}

void hub_banks_addmethods(ruvclass *c)
{
    class_addmethod(c, as_method(param_banks_newbank), "newbank", atomtype_cant, 0);
    class_addmethod(c, as_method(param_banks_editbank), "editbank", atomtype_cant, 0);
    class_addmethod(c, as_method(param_banks_deletebank), "deletebank", atomtype_cant, 0);
    class_addmethod(c, as_method(param_banks_showbankswindow), "showbankswindow", atomtype_cant, 0);
    class_addmethod(c, as_method(param_banks_getbankcount), "getbankcount", atomtype_cant, 0);
    class_addmethod(c, as_method(param_banks_getbankname), "getbankname", atomtype_cant, 0);
    class_addmethod(c, as_method(param_banks_getbankparameters), "getbankparameters", atomtype_cant, 0);
    class_addmethod(c, as_method(param_banks_getbankparamnames), "getbankparamnames", atomtype_cant, 0);
    // Gives the whole list as one dictionary object through the getter and setter below. It is
    // marked invisible.
    class_addattr(c, attribute_new("parameterbanks_state", gensym("object"), 0,
                                   as_method(param_banks_state_get), as_method(param_banks_state_set)));
    class_attr_addattr_parse(c, "parameterbanks_state", "invisible", gensym("long"), 0, "1");
}

}  // namespace params

using namespace params;

long param_banks_newbank(object *hub, object *client, long index, symbol *name, long count, atom *atoms)
{
    Hub *h = H(hub);
    // A null name is refused here, although the inner function accepts one and stores the empty
    // symbol, as the mapping indices rely on.
    if (!name || !param_banks_getbanks(h)) return -1;
    if (param_banks_newbank_impl(h, client, index, name, count, atoms) != 0) return -1;
    schedule_bankschanged(h);
    return 0;
}

// Changes an existing bank and does not create one. A null name keeps the old name, while a dash
// clears it.
long param_banks_editbank(object *hub, object *client, long index, symbol *name, long count, atom *atoms)
{
    Hub *h = H(hub);
    BankList *list = param_banks_getbanks(h);
    if (index < 0 || !list) return -1;
    param_bank *b = find_bank(list, index);
    if (!b) {
        object_post(client, "cannot edit missing bank %d", static_cast<int>(index));
        return -1;
    }
    // The work is done on a copy, so the stored bank changes only after the check. That check
    // covers all slots, so one whose parameter has vanished becomes a dash even if this call did
    // not mention it.
    param_bank copy = *b;
    if (name) copy.name = name == dash() ? syms().empty : name;
    // The atoms are pairs of slot number and parameter name: 0 Cutoff 9 Gain 2 Tone sets slots 0
    // and 2 and passes over 9. The first malformed pair ends the reading but keeps the earlier
    // ones, and a single atom left over is ignored.
    for (long i = 0; atoms && count - i >= 2; i += 2) {
        if (atom_gettype(atoms + i) != atomtype_long || atom_gettype(atoms + i + 1) != atomtype_sym) break;
        const atom_long slot = atom_getlong(atoms + i);
        if (slot >= 0 && slot < PARAM_BANK_SLOTS) copy.parameters[slot] = atom_getsym(atoms + i + 1);
    }
    if (!param_banks_verify_info(h, client, copy)) return -1;
    *b = copy;
    schedule_bankschanged(h);
    return 0;
}

long param_banks_deletebank(object *hub, object *client, long index)
{
    if (index < 0) return -1;
    Hub *h = H(hub);
    BankList *list = param_banks_getbanks(h);
    param_bank *b = find_bank(list, index);
    // A missing bank, or no list at all, is reported to the client but returns 0, and no change is
    // scheduled.
    if (!b) {
        if (index == 0)
            object_post(client, "cannot delete Best of Bank");
        else
            object_post(client, "cannot delete missing bank %d", static_cast<int>(index));
        return 0;
    }
    auto &banks = list->banks;
    // The pointer is turned into a position in the vector. The banks behind it move down to close
    // the gap: deleting 1 from 0, 1, 2, 3 leaves the old 2 and 3 as 1 and 2.
    auto at = banks.erase(banks.begin() + (b - banks.data()));
    for (; at != banks.end(); ++at) --at->index;
    schedule_bankschanged(h);
    return 0;
}

void param_banks_showbankswindow(object *hub)
{
    Hub *h = H(hub);
    BankList *list = param_banks_getbanks(h);
    if (!list) return;
    // At most one window is kept per hub. A living one is asked to show itself from the queue, and
    // it is marked for that queue just as the hub is in schedule_bankschanged.
    if (h->bankswindow && !object_isnogood(h->bankswindow)) {
        object_obex_needsqueuepurge_set(h->bankswindow, 1);
        defer_low(h->bankswindow,
                  as_method(+[](object *w, symbol *, long, atom *) { object_method(w, gensym("vis")); }),
                  nullptr, 0, nullptr);
        return;
    }
    atom a;
    atom_setobj(&a, h);
    auto *w = static_cast<object *>(object_new_typed(syms().nobox, gensym("param_banks_window"), 1, &a));
    if (!w) return;
    h->bankswindow = w;
    // Attaching lets hub_banks_notify hear the window's edits and its end. The pointer is stored
    // first, because that function ignores any other sender.
    attach(h, w);
    object_method(w, gensym("addsomerows"), list);
}

// Placeholders count too, so every number below the result has a bank. Without a list the result
// is 0.
long param_banks_getbankcount(object *hub)
{
    Hub *h = H(hub);
    return static_cast<long>(bank_count(param_banks_getbanks(h)));
}

// A negative index reads bank 0. A missing bank or name gives the empty symbol, never null.
symbol *param_banks_getbankname(object *hub, long index)
{
    const param_bank *b = find_bank(param_banks_getbanks(H(hub)), std::max(index, 0L));
    return b && b->name ? b->name : syms().empty;
}

long param_banks_getbankparameters(object *hub, long index, long count, atom_long *indexes)
{
    if (!indexes || count <= 0) return 0;
    // The whole array is set to -1 first, so a missing bank and entries past the eighth read as no
    // parameter. The return value is 0 in every case, so the caller has to look at the array.
    std::fill(indexes, indexes + count, -1);
    const param_bank *b = find_bank(param_banks_getbanks(H(hub)), std::max(index, 0L));
    if (!b) return 0;
    const long n = std::min<long>(count, PARAM_BANK_SLOTS);
    for (long i = 0; i < n; ++i) indexes[i] = param_hub_get_param_index(hub, b->parameters[i]);
    return 0;
}

long param_banks_getbankparamnames(object *hub, long index, long count, atom *names)
{
    if (!names || count <= 0) return 0;
    // As with the indexes, the whole array is filled before the bank is looked up, here with
    // dashes, so every entry holds a symbol even if the bank is missing.
    for (long i = 0; i < count; ++i) atom_setsym(names + i, dash());
    const param_bank *b = find_bank(param_banks_getbanks(H(hub)), std::max(index, 0L));
    if (!b) return 0;
    const long n = std::min<long>(count, PARAM_BANK_SLOTS);
    for (long i = 0; i < n; ++i) {
        symbol *slot = b->parameters[i];
        atom_setsym(names + i, slot && slot != syms().empty ? slot : dash());
    }
    return 0;
}

// Takes a complete bank, as the banks window sends it. Unlike param_banks_editbank it adds a bank
// whose number is not there yet and fills any gap before it. The caller's bank is only copied.
long param_banks_editbank_direct(object *hub, object *client, param_bank *bank)
{
    Hub *h = H(hub);
    BankList *list = param_banks_getbanks(h);
    if (!list || !bank) return -1;
    param_bank copy = *bank;
    if (!param_banks_verify_info(h, client, copy)) return -1;
    if (param_bank *b = find_bank(list, copy.index)) {
        *b = copy;
    } else {
        list->banks.push_back(copy);
        param_banks_appendandsort(list);
    }
    schedule_bankschanged(h);
    return 0;
}

long param_banks_state_get(object *hub, object *, long *count, atom **atoms)
{
    Hub *h = H(hub);
    if (!count || !atoms || !h) return -1;
    char alloc = 0;
    if (atom_alloc_array(1, count, atoms, &alloc) != RUV_ERR_NONE) return -4;
    // The new dictionary is built before the previous one is freed. The one in the atom stays the
    // hub's, so a caller must not free it.
    dictionary *d = param_banks_todictionary(h);
    // The hub keeps what it hands out until the next call; callers copy it.
    if (h->banks_handed) object_free(h->banks_handed);
    h->banks_handed = d;
    atom_setobj(*atoms, d);
    return 0;
}

long param_banks_state_set(object *hub, object *, long count, atom *atoms)
{
    Hub *h = H(hub);
    // Setting works only where a bank list can exist. Elsewhere -1 is returned and nothing
    // changes. The dictionary is read but not freed here.
    if (count < 1 || !atoms || !atomisdictionary(atoms) || !param_banks_getbanks(h)) return -1;
    param_banks_fromdictionary(h, static_cast<dictionary *>(atom_getobj(atoms)));
    schedule_bankschanged(h);
    return 0;
}
