// The undo manager of a patcher's editing controller: invocations (one recorded
// message send with its own copy of the arguments), undoable commands (do and undo
// lists filled with the merging rules that make a drag undo in one step), the undo
// and redo stacks with their serial numbers, and the log form of the stacks.
#include "ruv/undomanager.h"

#include <algorithm>
#include <deque>
#include <string>
#include <unordered_map>
#include <vector>

#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/qelem.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

// The target is borrowed, the arguments are owned. With one to four arguments `atoms` points into
// the struct itself, so an invocation cannot be copied byte for byte: the copy would point at the
// original's array. With no arguments `atoms` is null.
struct _invocation {
    object ob;
    object *target;
    symbol *message;
    long count;
    atom *atoms;    // owned, with the objects among them: `local` or an allocated block
    atom local[4];  // most edits name an item and a few numbers
};

// A deque: the undo list records at its front, and a step moving hundreds of boxes
// records hundreds of invocations.
using InvocationList = std::deque<invocation *>;
using KeyTable = std::unordered_map<void *, invocation *>;

// The lists own their invocations. The key tables hold borrowed pointers into them, made on the
// first keyed addition, and exist only to find a merge partner without walking a long list.
struct _undoable_command {
    object ob;
    std::string *name;
    int64_t serialNumber;
    InvocationList *doList;    // run front to back
    InvocationList *undoList;  // run front to back; recorded at the front
    KeyTable *doKeys;
    KeyTable *undoKeys;
    symbol *category;
    // Counts additions, including those merged away, so it can exceed the length of either list.
    long changes;
};

using CommandStack = std::vector<undoable_command *>;  // the back is the top

// Owns the commands on both stacks but not the owner. A command is on one stack at a time, and on
// neither while it runs, when currentCommand points at it.
struct _undomanager {
    object ob;
    object *owner;
    CommandStack *undoStack;
    CommandStack *redoStack;
    int64_t serialCounter;
    // Also stands in for the top serial number when the undo stack is empty.
    int64_t savedSerialNumber;
    undoable_command *currentCommand;
    qelem *logUpdate;
    char insideUndo;
    char insideRedo;
    char insideLoad;
};

namespace {

ruvclass *s_invocation_class = nullptr;
ruvclass *s_command_class = nullptr;
ruvclass *s_undomanager_class = nullptr;

symbol *S(const char *t)
{
    return gensym(t);
}

void free_object_atoms(long count, atom *atoms)
{
    for (long i = 0; i < count; ++i)
        if (atoms[i].type == atomtype_obj && atoms[i].value.v_obj && !object_isnogood(atoms[i].value.v_obj))
            object_free(atoms[i].value.v_obj);
}

void invocation_free(invocation *x)
{
    if (x->atoms) {
        free_object_atoms(x->count, x->atoms);
        // The in-place array is part of the object and goes with it; only a separate block has to
        // be released.
        if (x->atoms != x->local) sysmem_freeptr(x->atoms);
    }
    x->atoms = nullptr;
    x->count = 0;
}

// Takes over the contents of `from`; `from` keeps the old ones.
void invocation_swap(invocation *into, invocation *from)
{
    std::swap(into->target, from->target);
    std::swap(into->message, from->message);
    std::swap(into->count, from->count);
    // Arguments held in place move with their values.
    const bool into_local = into->atoms == into->local, from_local = from->atoms == from->local;
    // Swapping the pointers alone would leave each side aimed at the other's in-place array. Say
    // `into` holds 2 atoms in place and `from` a block of 6: after the swaps `into` has the block,
    // while `from` points at into->local, though its 2 atoms now lie in from->local. The last two
    // lines re-aim such pointers.
    std::swap(into->atoms, from->atoms);
    std::swap(into->local, from->local);
    if (from_local) into->atoms = into->local;
    if (into_local) from->atoms = from->local;
}

void *invocation_clone_method(invocation *x)
{
    return invocation_clone(x);
}

void command_free(undoable_command *x)
{
    for (InvocationList *list : {x->doList, x->undoList}) {
        if (!list) continue;
        for (invocation *inv : *list) object_free(inv);
        delete list;
    }
    x->doList = x->undoList = nullptr;
    undoable_command_discardkeys(x);
    delete x->name;
    x->name = nullptr;
}

// Frees the commands but keeps the vector, which the manager goes on using.
void clear_stack(CommandStack *stack)
{
    if (!stack) return;
    for (undoable_command *c : *stack) object_free(c);
    stack->clear();
}

void write_log(undomanager *m);

void undomanager_free(undomanager *x)
{
    // The queue element goes before the stacks, because its function, write_log, reads them.
    if (x->logUpdate) qelem_free(x->logUpdate);
    x->logUpdate = nullptr;
    clear_stack(x->undoStack);
    clear_stack(x->redoStack);
    delete x->undoStack;
    delete x->redoStack;
    x->undoStack = x->redoStack = nullptr;
}

symbol *empty()
{
    static symbol *s = S("");
    return s;
}

void run(InvocationList *list)
{
    if (!list) return;
    // By index up to the present length: an invocation that records into the list
    // cannot break the walk.
    const size_t n = list->size();
    // Invocations appended during the walk lie beyond n and are not run; the second test stops the
    // walk if the list has become shorter.
    for (size_t i = 0; i < n && i < list->size(); ++i) invocation_invoke((*list)[i]);
}

}  // namespace

// Called by each constructor here, so no separate start-up call is needed. The guard tests the
// class registered last, so a registration that stopped part-way is tried again.
void undomanager_initclass(void)
{
    if (s_undomanager_class) return;
    ruvclass *c = class_new("invocation", nullptr, reinterpret_cast<method>(invocation_free),
                            sizeof(invocation), nullptr, 0);
    if (!c) return;
    class_addmethod(c, reinterpret_cast<method>(invocation_invoke), "invoke", atomtype_cant, 0);
    class_addmethod(c, reinterpret_cast<method>(invocation_clone_method), "object_clone", atomtype_cant, 0);
    // Undo records are plain values: nothing attaches to them, connects to them or
    // keeps them in a store, so the reduced header spares their making and freeing
    // (thousands per drag) the steps for those.
    c->smallheader = 1;
    class_register(S("nobox"), c);
    s_invocation_class = c;
    c = class_new("undoable_command", nullptr, reinterpret_cast<method>(command_free),
                  sizeof(undoable_command), nullptr, 0);
    if (!c) return;
    c->smallheader = 1;
    class_register(S("nobox"), c);
    s_command_class = c;
    c = class_new("undomanager", nullptr, reinterpret_cast<method>(undomanager_free), sizeof(undomanager),
                  nullptr, 0);
    if (!c) return;
    class_register(S("nobox"), c);
    s_undomanager_class = c;
}

// ---- invocations ----

invocation *invocation_new(object *target, symbol *message, long count, atom *atoms)
{
    undomanager_initclass();
    auto *x = static_cast<invocation *>(object_alloc(s_invocation_class));
    if (!x) return nullptr;
    x->target = target;
    x->message = message;
    x->count = 0;
    x->atoms = nullptr;
    if (count > 0 && atoms) {
        x->atoms = count <= 4 ? x->local
                              : static_cast<atom *>(sysmem_newptr(count * static_cast<long>(sizeof(atom))));
        if (!x->atoms) {
            // `atoms` is still null here, so this frees no argument. The objects stay with the
            // caller, who must dispose of them.
            object_free(x);
            return nullptr;
        }
        std::copy(atoms, atoms + count, x->atoms);
        x->count = count;
    }
    return x;
}

// A target that is missing or no longer valid makes this a silent no-op, so a command still runs
// its other invocations when one of its objects has gone.
void invocation_invoke(invocation *inv)
{
    if (!inv || !inv->target || !inv->message || object_isnogood(inv->target)) return;
    typedmess(inv->target, inv->message, inv->count, inv->atoms);
}

// The clone has the same target but its own copies of the argument objects, so either invocation
// can be freed without harming the other.
invocation *invocation_clone(invocation *inv)
{
    if (!inv) return nullptr;
    long n = 0;
    atom *copy = nullptr;
    if (inv->count > 0 && cloneatoms(inv->count, inv->atoms, &n, &copy) != RUV_ERR_NONE) return nullptr;
    invocation *x = invocation_new(inv->target, inv->message, n, copy);
    if (!x && copy) free_object_atoms(n, copy);
    // invocation_new has copied the atoms, so only the temporary array goes; the cloned objects
    // now belong to the new invocation, or were freed on the line above.
    if (copy) sysmem_freeptr(copy);
    return x;
}

object *invocation_gettarget(invocation *inv)
{
    return inv ? inv->target : nullptr;
}

symbol *invocation_getmessage(invocation *inv)
{
    return inv ? inv->message : nullptr;
}

// The atoms still belong to the invocation and stay valid only until it is freed or merged with
// another.
long invocation_getargs(invocation *inv, atom **atoms)
{
    if (atoms) *atoms = inv ? inv->atoms : nullptr;
    return inv ? inv->count : 0;
}

// ---- commands ----

undoable_command *undoable_command_new(const char *name)
{
    undomanager_initclass();
    auto *x = static_cast<undoable_command *>(object_alloc(s_command_class));
    if (!x) return nullptr;
    x->name = new std::string(name ? name : "");
    // Zero until undomanager_pushundoablecommand numbers the command or a log supplies its number.
    x->serialNumber = 0;
    x->doList = new InvocationList();
    x->undoList = new InvocationList();
    x->doKeys = x->undoKeys = nullptr;
    x->category = empty();
    x->changes = 0;
    return x;
}

void undoable_command_setname(undoable_command *cmd, const char *name)
{
    if (cmd) *cmd->name = name ? name : "";
}

// The pointer reaches into the command's own string, so it lasts only until the command is renamed
// or freed.
const char *undoable_command_getname(undoable_command *cmd)
{
    return cmd ? cmd->name->c_str() : "";
}

void undoable_command_set_category(undoable_command *cmd, symbol *category)
{
    if (cmd) cmd->category = category ? category : empty();
}

symbol *undoable_command_get_category(undoable_command *cmd)
{
    return cmd ? cmd->category : empty();
}

int64_t undoable_command_getserialnumber(undoable_command *cmd)
{
    return cmd ? cmd->serialNumber : 0;
}

long undoable_command_getdocount(undoable_command *cmd)
{
    return cmd ? static_cast<long>(cmd->doList->size()) : 0;
}

long undoable_command_getundocount(undoable_command *cmd)
{
    return cmd ? static_cast<long>(cmd->undoList->size()) : 0;
}

long undoable_command_getchangecount(undoable_command *cmd)
{
    return cmd ? cmd->changes : 0;
}

// Takes ownership of inv on every path: it is stored, merged and freed, or freed at once when
// there is no command. The caller must not touch it afterwards. UNDOABLE_FLAG_UNDOLIST wins over
// the flags that ask for the latest.
void undoable_command_add_invocation(undoable_command *cmd, long list, long flags, invocation *inv,
                                     invocation_match_fn match, invocation_key_fn key)
{
    if (!cmd || !inv) {
        if (inv) object_free(inv);
        return;
    }
    const bool dolist = list == UNDOABLE_LIST_DO;
    InvocationList *target = dolist ? cmd->doList : cmd->undoList;
    // The do list keeps the latest of two matching invocations, the undo list the
    // earliest, so that a run of changes undoes to the first state and redoes to the last.
    const bool keep_latest =
        (flags & (UNDOABLE_FLAG_DOLIST | UNDOABLE_KEEP_LATEST)) != 0 && !(flags & UNDOABLE_FLAG_UNDOLIST);
    ++cmd->changes;

    KeyTable *table = nullptr;
    void *k = nullptr;
    // The table belongs to the list being extended, so the same key can stand for one invocation
    // in the do list and another in the undo list.
    if (key) {
        KeyTable *&slot = dolist ? cmd->doKeys : cmd->undoKeys;
        if (!slot) slot = new KeyTable();
        table = slot;
        k = key(inv);
    }
    invocation *existing = nullptr;
    if (match) {
        // A key missing from the table counts as proof that nothing matches, so invocations that
        // match must have equal keys. If the key is there but its invocation does not match, the
        // whole list is searched, since the table remembers only the last invocation stored under
        // a key.
        bool search = true;
        if (table && k) {
            auto it = table->find(k);
            if (it == table->end())
                search = false;
            else if (match(it->second, inv))
                existing = it->second, search = false;
        }
        if (search)
            for (invocation *e : *target)
                if (match(e, inv)) {
                    existing = e;
                    break;
                }
    }
    if (existing) {
        // The contents are exchanged, not the pointers, so the entry keeps its place in the list
        // and the key table stays valid; inv carries the older values away. Take a position
        // dragged from 10 to 20 and then to 30: the do list ends with one entry setting 30, while
        // the undo list keeps its first entry, setting 10.
        if (keep_latest) invocation_swap(existing, inv);
        object_free(inv);
        return;
    }
    // Changes recorded as A then B give the do list A, B and the undo list B, A, so undoing
    // reverses the later change first.
    if (dolist)
        target->push_back(inv);
    else
        target->insert(target->begin(), inv);
    if (table && k) (*table)[k] = inv;
}

void undoable_command_add_do_invocation(undoable_command *cmd, invocation *inv, invocation_match_fn match,
                                        invocation_key_fn key)
{
    undoable_command_add_invocation(cmd, UNDOABLE_LIST_DO, UNDOABLE_FLAG_DOLIST, inv, match, key);
}

void undoable_command_add_undo_invocation(undoable_command *cmd, invocation *inv, invocation_match_fn match,
                                          invocation_key_fn key)
{
    undoable_command_add_invocation(cmd, UNDOABLE_LIST_UNDO, UNDOABLE_FLAG_UNDOLIST, inv, match, key);
}

// Adds the other command's undo steps ahead of this one's own, in their order: with C, D in the
// other and A, B here, the list becomes C, D, A, B. Clones are used because each command frees its
// own invocations. The do list is not touched, and the clones are not entered in the key table.
void undoable_command_append_command_undo_invocations(undoable_command *cmd, undoable_command *other)
{
    if (!cmd || !other || cmd == other) return;
    InvocationList clones;
    for (invocation *inv : *other->undoList)
        if (invocation *c = invocation_clone(inv)) clones.push_back(c);
    cmd->undoList->insert(cmd->undoList->begin(), clones.begin(), clones.end());
    cmd->changes += static_cast<long>(clones.size());
}

// Ends merging by key with what is recorded so far. A later keyed addition starts with an empty
// table, finds nothing under its key, skips the search and is stored as a new entry.
void undoable_command_discardkeys(undoable_command *cmd)
{
    if (!cmd) return;
    delete cmd->doKeys;
    delete cmd->undoKeys;
    cmd->doKeys = cmd->undoKeys = nullptr;
}

// Goes straight to the invocations, without marks, stack changes or a log update; undomanager_redo
// adds those.
void undoable_command_do(undoable_command *cmd)
{
    if (cmd) run(cmd->doList);
}

void undoable_command_undo(undoable_command *cmd)
{
    if (cmd) run(cmd->undoList);
}

namespace {

// An array that takes the dictionaries; they are freed here when it cannot be made.
void append_owned(dictionary *d, const char *key, std::vector<atom> &items)
{
    if (dictionary_appendatoms_flags(d, S(key), static_cast<long>(items.size()), items.data(), 0) !=
        RUV_ERR_NONE)
        for (atom &a : items) object_free(atom_getobj(&a));
}

void append_invocations(dictionary *d, const char *key, const InvocationList &list)
{
    std::vector<atom> items;
    for (invocation *inv : list) {
        dictionary *e = dictionary_new();
        if (!e) continue;
        dictionary_appendsym(e, S("message"), inv->message ? inv->message : empty());
        // Cloned, because the command goes on owning its arguments while the dictionary frees
        // whatever it holds. The target is not written; the reader supplies one.
        dictionary_appendatoms_flags(e, S("arguments"), inv->count, inv->atoms, DICTIONARY_CLONE);
        atom a;
        atom_setobj(&a, e);
        items.push_back(a);
    }
    append_owned(d, key, items);
}

// Entries that are not dictionaries, lack a message or cannot be cloned are skipped, and the rest
// are still read. An entry without arguments gives an invocation with none.
void read_invocations(dictionary *d, const char *key, undoable_command *cmd, object *target, bool dolist)
{
    long ac = 0;
    atom *av = nullptr;
    if (dictionary_getatoms(d, S(key), &ac, &av) != RUV_ERR_NONE || !av) return;
    for (long i = 0; i < ac; ++i) {
        if (!atomisdictionary(av + i)) continue;
        auto *e = static_cast<dictionary *>(av[i].value.v_obj);
        symbol *message = nullptr;
        if (dictionary_getsym(e, S("message"), &message) != RUV_ERR_NONE || !message) continue;
        long n = 0;
        atom *args = nullptr, *copy = nullptr;
        long copied = 0;
        // The arguments belong to the dictionary entry, which is freed after reading, so the
        // invocation needs clones of its own.
        if (dictionary_getatoms(e, S("arguments"), &n, &args) == RUV_ERR_NONE && n > 0 && args &&
            cloneatoms(n, args, &copied, &copy) != RUV_ERR_NONE)
            continue;
        invocation *inv = invocation_new(target, message, copied, copy);
        if (copy) sysmem_freeptr(copy);
        if (!inv) continue;
        // Read in list order: both lists are rebuilt as they were written.
        (dolist ? cmd->doList : cmd->undoList)->push_back(inv);
    }
}

}  // namespace

// The category and the change count are not stored, so a command read back has an empty category
// and a count of 0.
void undoable_command_appendtodictionary(undoable_command *cmd, dictionary *d)
{
    if (!cmd || !d) return;
    dictionary_appendstring(d, S("name"), cmd->name->c_str());
    dictionary_appendlong(d, S("serialnumber"), cmd->serialNumber);
    append_invocations(d, "do_invocations", *cmd->doList);
    append_invocations(d, "undo_invocations", *cmd->undoList);
}

// Each invocation gets the one target passed in. The serial number is kept as written, because
// undomanager_loadfromlogfile compares it with the document's saved one.
undoable_command *undoable_command_new_fromdictionary(dictionary *d, object *target)
{
    if (!d) return nullptr;
    const char *name = nullptr;
    dictionary_getstring(d, S("name"), &name);
    undoable_command *cmd = undoable_command_new(name);
    if (!cmd) return nullptr;
    atom_long serial = 0;
    dictionary_getlong(d, S("serialnumber"), &serial);
    cmd->serialNumber = serial;
    read_invocations(d, "do_invocations", cmd, target, true);
    read_invocations(d, "undo_invocations", cmd, target, false);
    return cmd;
}

// ---- the manager ----

undomanager *undomanager_new(object *owner)
{
    undomanager_initclass();
    auto *x = static_cast<undomanager *>(object_alloc(s_undomanager_class));
    if (!x) return nullptr;
    x->owner = owner;
    x->undoStack = new CommandStack();
    x->redoStack = new CommandStack();
    x->serialCounter = 0;
    x->savedSerialNumber = 0;
    x->currentCommand = nullptr;
    // Log writing runs through this element, so an edit only requests it and does not wait for the
    // file.
    x->logUpdate = qelem_new(x, reinterpret_cast<method>(write_log));
    if (x->logUpdate) qelem_setowner(x->logUpdate, reinterpret_cast<object *>(x));
    x->insideUndo = x->insideRedo = x->insideLoad = 0;
    return x;
}

object *undomanager_getowner(undomanager *m)
{
    return m ? m->owner : nullptr;
}

// Takes ownership of the command and gives it the next number; the first one pushed on a new
// manager gets 1. A new edit makes the undone commands unreachable, so the redo stack is freed.
void undomanager_pushundoablecommand(undomanager *m, undoable_command *cmd)
{
    if (!m || !cmd) return;
    cmd->serialNumber = ++m->serialCounter;
    m->undoStack->push_back(cmd);
    clear_stack(m->redoStack);
    undomanager_updatelogfile(m);
}

// Passes ownership to the caller. The serial counter is not lowered, so the number is not handed
// out again.
undoable_command *undomanager_popundoablecommand(undomanager *m)
{
    if (!m || m->undoStack->empty()) return nullptr;
    undoable_command *cmd = m->undoStack->back();
    m->undoStack->pop_back();
    return cmd;
}

// Puts back a popped command under its old number and, unlike a push, leaves the redo stack alone.
void undomanager_returnundoablecommand(undomanager *m, undoable_command *cmd)
{
    if (m && cmd) m->undoStack->push_back(cmd);
}

namespace {

// Serves undo and redo alike: `from` and `to` are the two stacks and `mark` is the flag for the
// direction. Returns -1 when there is nothing to run.
long replay(undomanager *m, CommandStack *from, CommandStack *to, char &mark, bool undo)
{
    if (!m || from->empty()) return -1;
    undoable_command *cmd = from->back();
    // Taken off before it runs: if one of its messages pushes a new command, clearing the redo
    // stack cannot free the command being run.
    from->pop_back();
    // The flag and currentCommand are set before the first invocation, so that code reached by its
    // messages can tell a replay from a fresh edit.
    mark = 1;
    m->currentCommand = cmd;
    if (undo)
        undoable_command_undo(cmd);
    else
        undoable_command_do(cmd);
    m->currentCommand = nullptr;
    mark = 0;
    to->push_back(cmd);
    undomanager_updatelogfile(m);
    return 0;
}

}  // namespace

long undomanager_undo(undomanager *m)
{
    return m ? replay(m, m->undoStack, m->redoStack, m->insideUndo, true) : -1;
}

long undomanager_redo(undomanager *m)
{
    return m ? replay(m, m->redoStack, m->undoStack, m->insideRedo, false) : -1;
}

long undomanager_canundo(undomanager *m)
{
    return m && !m->undoStack->empty() ? 1 : 0;
}

long undomanager_canredo(undomanager *m)
{
    return m && !m->redoStack->empty() ? 1 : 0;
}

long undomanager_undocount(undomanager *m)
{
    return m ? static_cast<long>(m->undoStack->size()) : 0;
}

long undomanager_redocount(undomanager *m)
{
    return m ? static_cast<long>(m->redoStack->size()) : 0;
}

// Empty when there is nothing to undo. The text belongs to the command, so copy it before changing
// the stack.
const char *undomanager_topundoname(undomanager *m)
{
    return m && !m->undoStack->empty() ? m->undoStack->back()->name->c_str() : "";
}

const char *undomanager_topredoname(undomanager *m)
{
    return m && !m->redoStack->empty() ? m->redoStack->back()->name->c_str() : "";
}

symbol *undomanager_topundocategory(undomanager *m)
{
    return m && !m->undoStack->empty() ? m->undoStack->back()->category : empty();
}

symbol *undomanager_topredocategory(undomanager *m)
{
    return m && !m->redoStack->empty() ? m->redoStack->back()->category : empty();
}

// Identifies the present state by the last command in effect. With nothing on the undo stack, the
// saved number is given.
int64_t undomanager_topserialnumber(undomanager *m)
{
    if (!m) return 0;
    return m->undoStack->empty() ? m->savedSerialNumber : m->undoStack->back()->serialNumber;
}

int64_t undomanager_getsavedserialnumber(undomanager *m)
{
    return m ? m->savedSerialNumber : 0;
}

void undomanager_setsavedserialnumber(undomanager *m, int64_t serial)
{
    if (m) m->savedSerialNumber = serial;
}

long undomanager_insideundo(undomanager *m)
{
    return m ? m->insideUndo : 0;
}

long undomanager_inside_undo_or_redo(undomanager *m)
{
    return m && (m->insideUndo || m->insideRedo) ? 1 : 0;
}

long undomanager_inside_loadfromlogfile(undomanager *m)
{
    return m ? m->insideLoad : 0;
}

undoable_command *undomanager_currentcommand(undomanager *m)
{
    return m ? m->currentCommand : nullptr;
}

void undomanager_setinsideundo(undomanager *m, long inside)
{
    if (m) m->insideUndo = inside ? 1 : 0;
}

// Only queues the work; write_log reads the stacks when the element runs, so it records their
// state at that time.
void undomanager_updatelogfile(undomanager *m)
{
    if (m && m->logUpdate) qelem_set(m->logUpdate);
}

namespace {

// An owner that answers "getsavedserialnumber" has the last word; the manager's own number is the
// fallback.
int64_t document_saved_serial(undomanager *m)
{
    static symbol *getsaved = S("getsavedserialnumber");
    if (m->owner && !object_isnogood(m->owner) && zgetfn(m->owner, getsaved))
        return reinterpret_cast<int64_t>(object_method(m->owner, getsaved));
    return m->savedSerialNumber;
}

// The commands of one stack, top first; without `all` only those numbered in (low, high].
long append_stack(dictionary *d, const char *key, const CommandStack &stack, bool all, int64_t low,
                  int64_t high)
{
    std::vector<atom> items;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        const int64_t n = (*it)->serialNumber;
        // The low end is left out because that command's effect is already in both states
        // compared. With 3 saved and 5 on top, commands 4 and 5 are written.
        if (!all && !(n > low && n <= high)) continue;
        dictionary *e = dictionary_new();
        if (!e) continue;
        undoable_command_appendtodictionary(*it, e);
        atom a;
        atom_setobj(&a, e);
        items.push_back(a);
    }
    if (items.empty()) return 0;
    const long n = static_cast<long>(items.size());
    // Hands over the dictionaries, so n is taken beforehand and the items are not used again here.
    append_owned(d, key, items);
    return n;
}

bool recovery_off()
{
    return preferences_getsym(S("crashrecovery")) == S("never");
}

// The owner's log file; 0 when it keeps none.
short log_file(undomanager *m, char *name)
{
    static symbol *getlogfilepath = S("getlogfilepath");
    short path = 0;
    // Emptied before the call, since an empty name afterwards is the sign that the owner has no
    // file. The buffer must hold MAX_FILENAME_CHARS, and callers check keeps_log first.
    name[0] = 0;
    object_method(m->owner, getlogfilepath, &path, name);
    return *name ? path : 0;
}

// Owners without editor logs (they answer no "getlogfilepath") keep nothing on disk;
// for the others the log follows the stacks.
bool keeps_log(undomanager *m)
{
    static symbol *getlogfilepath = S("getlogfilepath");
    return m && m->owner && !object_isnogood(m->owner) && zgetfn(m->owner, getlogfilepath);
}

void write_log(undomanager *m)
{
    static symbol *createlogfile = S("createlogfile"), *deletelogfile = S("deletelogfile");
    if (!keeps_log(m) || recovery_off()) return;
    dictionary *d = dictionary_new();
    if (!d) return;
    // Failure here includes the ordinary case that no command separates the saved state from the
    // present one; the log then has nothing to restore and is deleted.
    if (undomanager_appendtodictionary(m, d, 0) != 0) {
        if (zgetfn(m->owner, deletelogfile)) object_method(m->owner, deletelogfile, 1L);
        object_free(d);
        return;
    }
    char name[MAX_FILENAME_CHARS];
    short path = log_file(m, name);
    if (!path && zgetfn(m->owner, createlogfile)) {
        object_method(m->owner, createlogfile);
        // The owner chooses the file's name and place, so they have to be asked for again after it
        // is created.
        path = log_file(m, name);
    }
    if (path) dictionary_write(d, name, path);
    object_free(d);
}

// Moves commands from the top of one stack to the other while `moves` accepts the
// top one's serial number, raising the counter above each; the number moved.
template <typename Moves>
long move_while(undomanager *m, CommandStack *from, CommandStack *to, Moves moves)
{
    long n = 0;
    // Only moves commands, without running them. Taking them from the top reverses their order,
    // which leaves the one to be replayed first on top of the other stack.
    while (!from->empty() && moves(from->back()->serialNumber)) {
        undoable_command *cmd = from->back();
        if (cmd->serialNumber >= m->serialCounter) m->serialCounter = cmd->serialNumber + 1;
        from->pop_back();
        to->push_back(cmd);
        ++n;
    }
    return n;
}

}  // namespace

// With `all` both stacks are written whole; otherwise only the commands between the saved state
// and the present one. Returns -1 and adds nothing to d when no command qualifies.
long undomanager_appendtodictionary(undomanager *m, dictionary *d, long all)
{
    if (!m || !d) return -1;
    const int64_t saved = document_saved_serial(m);
    const int64_t top = undomanager_topserialnumber(m);
    // The saved state can lie on either side of the present one. After two undos from a save at 5
    // the top is 3, so the range is again 3 to 5, and commands 4 and 5 are found on the redo
    // stack.
    const int64_t low = std::min(saved, top), high = std::max(saved, top);
    dictionary *u = dictionary_new();
    if (!u) return -1;
    dictionary_appendlong(u, S("savedserialnumber"), m->savedSerialNumber);
    long written = append_stack(u, "undostack", *m->undoStack, all != 0, low, high);
    written += append_stack(u, "redostack", *m->redoStack, all != 0, low, high);
    if (!written) {
        object_free(u);
        return -1;
    }
    dictionary_appenddictionary(d, S("undo"), reinterpret_cast<object *>(u));
    return 0;
}

// Replaces both stacks without running a command, so the document itself does not change. When d
// has no "undo" dictionary, it returns -1 and leaves the manager as it was.
long undomanager_fromdictionary(undomanager *m, dictionary *d)
{
    if (!m || !d) return -1;
    object *u = nullptr;
    if (dictionary_getdictionary(d, S("undo"), &u) != RUV_ERR_NONE || !u) return -1;
    auto *undo = reinterpret_cast<dictionary *>(u);
    atom_long saved = 0;
    dictionary_getlong(undo, S("savedserialnumber"), &saved);
    // The counter starts at the saved number and is raised below to the highest one read, so new
    // commands do not reuse a number. With 3 saved and commands 4 and 5 read, the next push gets
    // 6.
    m->savedSerialNumber = m->serialCounter = saved;
    clear_stack(m->undoStack);
    clear_stack(m->redoStack);
    for (auto [key, stack] : {std::pair{"undostack", m->undoStack}, std::pair{"redostack", m->redoStack}}) {
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(undo, S(key), &ac, &av) != RUV_ERR_NONE || !av) continue;
        // Written top first; the stack's top is its back.
        for (long i = ac - 1; i >= 0; --i) {
            if (!atomisdictionary(av + i)) continue;
            undoable_command *cmd =
                undoable_command_new_fromdictionary(static_cast<dictionary *>(av[i].value.v_obj), m->owner);
            if (!cmd) continue;
            stack->push_back(cmd);
            if (cmd->serialNumber > m->serialCounter) m->serialCounter = cmd->serialNumber;
        }
    }
    return 0;
}

// Expects the document as its saved file has it, with both stacks still empty, and brings it to
// the logged state by replaying commands. It does nothing when the owner keeps no log or recovery
// is turned off.
void undomanager_loadfromlogfile(undomanager *m)
{
    if (!keeps_log(m) || recovery_off()) return;
    // Stays set through the replay, so code reached by the messages can ask
    // undomanager_inside_loadfromlogfile whether they come from recovery.
    m->insideLoad = 1;
    char name[MAX_FILENAME_CHARS];
    const short path = log_file(m, name);
    dictionary *d = nullptr;
    // The stacks are tested before the file is read, so a manager that already has history is not
    // overwritten.
    if (path && m->undoStack->empty() && m->redoStack->empty() && dictionary_read(name, path, &d) == 0 && d) {
        if (undomanager_fromdictionary(m, d) == 0) {
            const int64_t saved = document_saved_serial(m);
            // Edits the saved file holds that had been undone when the log was written.
            const long back =
                move_while(m, m->redoStack, m->undoStack, [saved](int64_t n) { return n <= saved; });
            // The file contains these edits, so they go on the undo stack and are really undone.
            // With 5 saved and the log written at 3, commands 4 and 5 are moved over, then 5 and 4
            // are undone, and both end on the redo stack again.
            for (long i = 0; i < back; ++i) undomanager_undo(m);
            // Edits made after the save, redone oldest first.
            const long ahead =
                move_while(m, m->undoStack, m->redoStack, [saved](int64_t n) { return n > saved; });
            // With 3 saved and 4 and 5 on the undo stack, the move leaves 4 on top of the redo
            // stack, so 4 runs first and then 5.
            for (long i = 0; i < ahead; ++i) undomanager_redo(m);
            if (back > 0 && m->undoStack->empty() && !m->redoStack->empty()) {
                // Undone below the saved file with nothing left to undo: the state
                // reached is not the file's, so its number must not be the file's
                // either, or the document would read as clean.
                m->savedSerialNumber = m->redoStack->back()->serialNumber - 1;
            } else if (m->savedSerialNumber == 0 && saved > 0) {
                // The log carried no saved number but the document has one, so the manager adopts
                // it.
                m->savedSerialNumber = saved;
            }
        }
        object_free(d);
    }
    m->insideLoad = 0;
}
