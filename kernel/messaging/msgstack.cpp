// The message stacks of the debugger: one "msg_stack" per thread, found through a table
// keyed by thread, with its nodes ("msg_stack_node", one per send in progress) and the
// node attributes a debug window lists. The stack's mutex guards its links, because
// the window reads the main thread's stack while the stack changes under it.
#include <cstring>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "kernel/messaging/outlet_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/msgdebug.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/translation.h"
#include "ruv/typedcall.h"

namespace ruv_msgdebug {
void install_hooks();
}

namespace {

// The cast drops the signature, so nothing checks that a function given here takes the arguments
// its message is sent with.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

ruvclass *g_stack_class = nullptr;
ruvclass *g_node_class = nullptr;
ruvclass *g_stats_class = nullptr;

// The stacks by thread. Stacks are never freed, so a thread keeps its pointer.
std::mutex g_table_mutex;
// Made in make_classes, so it is null until msg_stack_init has run.
std::unordered_map<systhread, t_msg_stack *> *g_stacks = nullptr;
// Spares a thread the table and its mutex after its first call.
thread_local t_msg_stack *t_stack = nullptr;

symbol *s_stack()
{
    static symbol *s = gensym("stack");
    return s;
}

symbol *s_none()
{
    static symbol *s = gensym("<none>");
    return s;
}

// Holds the stack's mutex for a scope. The mutex is of the normal kind, not recursive, so code
// inside the scope must not call anything that locks the same stack again.
class Lock {
public:
    explicit Lock(t_msg_stack *x) : m_(x->mutex) { systhread_mutex_lock(m_); }
    ~Lock() { systhread_mutex_unlock(m_); }
    Lock(const Lock &) = delete;
    Lock &operator=(const Lock &) = delete;

private:
    systhread_mutex m_;
};

// ---- the statistics record --------------------------------------------------------

struct MsgStackStats {
    object ob;
    ruvclass *receiverclass;
    symbol *selector;
    long count;
    atom first[4];
};

// ---- the stack ----------------------------------------------------------------------

void stack_free(t_msg_stack *x)
{
    while (x->top) msg_stack_pop(x);
    // The mutex can go only after the pops, since msg_stack_pop locks it.
    if (x->mutex) systhread_mutex_free(x->mutex);
    x->mutex = nullptr;
}

t_msg_stack_node *stack_getbase(t_msg_stack *x)
{
    // Covers the reading of the pointer, not its later use: the node lasts only until it is
    // popped.
    Lock lock(x);
    return x->base;
}

t_msg_stack_node *stack_gettop(t_msg_stack *x)
{
    Lock lock(x);
    return x->top;
}

long stack_addclient(t_msg_stack *x)
{
    // A count above 0 makes msg_stack_push register its nodes and makes the debugger send
    // notifications, so each call needs its removeclient.
    ++x->clients;
    return 0;
}

long stack_removeclient(t_msg_stack *x)
{
    --x->clients;
    return 0;
}

// ---- nodes --------------------------------------------------------------------------

void node_free(t_msg_stack_node *x)
{
    // The atoms are either the node's own small array, which goes with the node, or a separate
    // block that has to be freed here.
    if (x->atoms && x->atoms != x->few) sysmem_freeptr(x->atoms);
    x->atoms = nullptr;
}

// Counts from x towards the newest node, so only the base gives the full depth: with A, B and C
// pushed in that order, A answers 3 and B answers 2.
long node_getsize(t_msg_stack_node *x)
{
    long n = 0;
    for (t_msg_stack_node *p = x; p; p = p->newer) ++n;
    return n;
}

// Index 0 is x itself and higher numbers are newer nodes. A negative index or one past the top
// gives null.
t_msg_stack_node *node_getindex(t_msg_stack_node *x, long n)
{
    if (n < 0) return nullptr;
    t_msg_stack_node *p = x;
    while (p && n-- > 0) p = p->newer;
    return p;
}

object *node_getsrc(t_msg_stack_node *x)
{
    return x->sender;
}

object *node_getdst(t_msg_stack_node *x)
{
    return x->receiver;
}

// A live receiver or sender's class name, "<none>" otherwise.
symbol *classname_of(object *o)
{
    if (!o || object_isnogood(o)) return s_none();
    symbol *s = object_classname(o);
    return s ? s : s_none();
}

symbol *patchername_of(object *o)
{
    if (!o || object_isnogood(o)) return s_none();
    object *patcher = nullptr;
    if (object_obex_lookup(o, gensym("#P"), &patcher) != RUV_ERR_NONE || !patcher)
        patcher = static_cast<object *>(object_attr_getobj(o, gensym("patcher")));
    if (!patcher || object_isnogood(patcher)) return s_none();
    symbol *name = object_attr_getsym(patcher, gensym("name"));
    return name ? name : s_none();
}

ruv_err one_atom(long *ac, atom **av)
{
    return atom_alloc(ac, av, nullptr);
}

ruv_err get_classsym(t_msg_stack_node *x, void *, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    atom_setsym(*av, classname_of(x->receiver));
    return RUV_ERR_NONE;
}

ruv_err get_messagesym(t_msg_stack_node *x, void *, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    atom_setsym(*av, x->selector ? x->selector : s_none());
    return RUV_ERR_NONE;
}

ruv_err get_arguments(t_msg_stack_node *x, void *, long *ac, atom **av)
{
    // A message without arguments is a success with no atoms, and the caller's array pointer is
    // left as it was.
    if (x->count <= 0) {
        *ac = 0;
        return RUV_ERR_NONE;
    }
    // The second test guards an array that the caller supplied: with room for 2 atoms and 5 to
    // copy, the getter fails instead of writing past the end.
    if (atom_alloc_array(x->count, ac, av, nullptr) != RUV_ERR_NONE || *ac < x->count)
        return RUV_ERR_OUT_OF_MEMORY;
    std::memcpy(*av, x->atoms, sizeof(atom) * static_cast<size_t>(x->count));
    *ac = x->count;
    return RUV_ERR_NONE;
}

ruv_err get_patchersym(t_msg_stack_node *x, void *, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    atom_setsym(*av, patchername_of(x->receiver));
    return RUV_ERR_NONE;
}

ruv_err get_breakpoint(t_msg_stack_node *x, void *, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    // 0 is the value node_new sets and means no watchpoint. The answer is then a symbol instead of
    // a number, which is why the attribute is declared with type "atom".
    if (x->watchpoint)
        atom_setlong(*av, x->watchpoint);
    else
        atom_setsym(*av, gensym(""));
    return RUV_ERR_NONE;
}

ruv_err get_senderclasssym(t_msg_stack_node *x, void *, long *ac, atom **av)
{
    if (one_atom(ac, av) != RUV_ERR_NONE) return RUV_ERR_OUT_OF_MEMORY;
    atom_setsym(*av, classname_of(x->sender));
    return RUV_ERR_NONE;
}

void add_readonly(ruvclass *c, const char *name, const char *type, method get, const char *label)
{
    // The two flags close the attribute to setting by code and by the user, which fits the null
    // setter.
    class_addattr(c, attribute_new(name, gensym(type), ATTR_FLAG_NOSET | ATTR_FLAG_USER_NOSET, get, nullptr));
    atom a;
    atom_setsym(&a, gensym_tr(label));
    class_attr_addattr_atoms(c, name, "label", gensym("symbol"), 0, 1, &a);
}

// Runs inside the call_once of msg_stack_init, so nothing here may call msg_stack_init or
// msg_stack_current: that would wait on itself.
void make_classes()
{
    ruvclass *c = class_new("msg_stack", nullptr, M(stack_free), sizeof(t_msg_stack), nullptr, 0);
    // The "cant" type marks a method for calls from C with raw pointers, not for messages from a
    // patcher.
    class_addmethod(c, M(stack_getbase), "getstackbase", atomtype_cant, 0);
    class_addmethod(c, M(stack_gettop), "getstacktop", atomtype_cant, 0);
    class_addmethod(c, M(stack_addclient), "addclient", atomtype_cant, 0);
    class_addmethod(c, M(stack_removeclient), "removeclient", atomtype_cant, 0);
    class_register(gensym("nobox"), c);
    g_stack_class = c;

    c = class_new("msg_stack_node", nullptr, M(node_free), sizeof(t_msg_stack_node), nullptr, 0);
    class_addmethod(c, M(node_getsize), "getsize", atomtype_cant, 0);
    class_addmethod(c, M(node_getindex), "getindex", atomtype_cant, 0);
    class_addmethod(c, M(node_getsrc), "getsrc", atomtype_cant, 0);
    class_addmethod(c, M(node_getdst), "getdst", atomtype_cant, 0);
    add_readonly(c, "classsym", "symbol", M(get_classsym), "Target Class");
    add_readonly(c, "messagesym", "symbol", M(get_messagesym), "Message Name");
    add_readonly(c, "arguments", "atom", M(get_arguments), "Message Arguments");
    add_readonly(c, "patchersym", "symbol", M(get_patchersym), "Patcher Name");
    add_readonly(c, "breakpoint", "atom", M(get_breakpoint), "Watchpoint Number");
    add_readonly(c, "senderclasssym", "symbol", M(get_senderclasssym), "Sender Class");
    class_register(gensym("nobox"), c);
    g_node_class = c;

    c = class_new("msg_stack_stats", nullptr, nullptr, sizeof(MsgStackStats), nullptr, 0);
    class_register(gensym("nobox"), c);
    g_stats_class = c;

    // The table must exist before the hooks go in, because they reach msg_stack_current, which
    // searches it.
    g_stacks = new std::unordered_map<systhread, t_msg_stack *>();
    // The symbol carries the address of a function, not an object; whoever fetches it must cast it
    // back and must not send it messages.
    gensym("__MSG_STACK_CURRENT__")->thing = reinterpret_cast<object *>(&msg_stack_current);
    ruv_msgdebug::install_hooks();
}

// An inlet record stands for its holder.
object *receiver_object(void *r)
{
    if (!r) return nullptr;
    if (ruv_messaging::is_inlet_record(r)) return static_cast<inlet *>(r)->holder;
    return static_cast<object *>(r);
}

t_msg_stack_node *node_new(object *receiver, symbol *selector, long count, atom *atoms)
{
    auto *n = static_cast<t_msg_stack_node *>(object_alloc(g_node_class));
    if (!n) return nullptr;
    n->older = n->newer = nullptr;
    n->selector = selector;
    // Storing the holder instead of the inlet record lets msg_stack_contains_object compare plain
    // object pointers.
    n->receiver = receiver_object(receiver);
    n->sender = nullptr;
    n->outletindex = n->inletindex = 0;
    n->watchpoint = 0;
    n->count = 0;
    n->atoms = nullptr;
    // Longer messages are cut to the limit, and the node's count is that of the atoms kept.
    if (count > MSG_STACK_MAXATOMS) count = MSG_STACK_MAXATOMS;
    if (count > 0 && atoms) {
        // Every traced message makes a node: most carry a few atoms, held in the node.
        n->atoms = count <= static_cast<long>(std::size(n->few))
                       ? n->few
                       : static_cast<atom *>(sysmem_newptr(static_cast<long>(sizeof(atom)) * count));
        // If the block could not be had, the node is still used, with a count of 0, and shows no
        // arguments.
        if (n->atoms) {
            // The node keeps its own copy of the atoms, so the array passed in need not outlive
            // the push.
            std::memcpy(n->atoms, atoms, sizeof(atom) * static_cast<size_t>(count));
            n->count = count;
        }
    }
    return n;
}

}  // namespace

void msg_stack_init(void)
{
    static std::once_flag once;
    // Threads that arrive together wait here until the classes, table and hooks are complete.
    std::call_once(once, make_classes);
}

t_msg_stack *msg_stack_current(void)
{
    if (t_stack) return t_stack;
    msg_stack_init();
    systhread self = systhread_self();
    {
        std::lock_guard<std::mutex> guard(g_table_mutex);
        auto it = g_stacks->find(self);
        // The thread-local pointer is empty yet the table has an entry when a new thread got the
        // identifier of one that ended; it takes over that stack.
        if (it != g_stacks->end()) return t_stack = it->second;
    }
    // Built outside the table's mutex. No other running thread has this key, so none can insert
    // the same entry meanwhile.
    auto *x = static_cast<t_msg_stack *>(object_alloc(g_stack_class));
    if (!x) return nullptr;
    x->thread = self;
    x->clients = 0;
    x->base = x->top = nullptr;
    x->mutex = nullptr;
    systhread_mutex_new(&x->mutex, SYSTHREAD_MUTEX_NORMAL);
    // Registration under a unique name lets a debug window attach to the stack and hear its
    // notifications.
    object_register(s_stack(), symbol_unique(), x);
    std::lock_guard<std::mutex> guard(g_table_mutex);
    (*g_stacks)[self] = x;
    return t_stack = x;
}

t_msg_stack_node *msg_stack_push(t_msg_stack *x, object *receiver, symbol *selector, long count, atom *atoms)
{
    if (!x) return nullptr;
    // The node is made before the lock is taken, which keeps allocation and copying out of the
    // locked part.
    t_msg_stack_node *n = node_new(receiver, selector, count, atoms);
    if (!n) return nullptr;
    Lock lock(x);
    // Registering costs time on each send, so it is done only while someone watches. Nodes pushed
    // before the first client stay unregistered.
    if (x->clients > 0) object_register(s_stack(), symbol_unique(), n);
    // Links both ways: pushing B on a stack holding only A sets B's older to A, A's newer to B and
    // the top to B, while the base stays A.
    n->older = x->top;
    if (x->top) x->top->newer = n;
    x->top = n;
    if (!x->base) x->base = n;
    return n;
}

void msg_stack_pop(t_msg_stack *x)
{
    if (!x) return;
    t_msg_stack_node *n = nullptr;
    {
        Lock lock(x);
        n = x->top;
        if (!n) return;
        // When the last node goes, older is null, so top and base both become null and the stack
        // is empty again.
        x->top = n->older;
        if (x->top)
            x->top->newer = nullptr;
        else
            x->base = nullptr;
    }
    // Freed after the unlinking and outside the lock, so that nothing run by the free can block on
    // this stack's mutex.
    object_free(n);
}

long msg_stack_contains_object(object *o)
{
    if (!o) return 0;
    t_msg_stack *x = msg_stack_current();
    if (!x) return 0;
    Lock lock(x);
    // The sender of the base began the chain and need not be a receiver, so it is tested apart.
    // Above it only receivers are compared, and only on the calling thread's stack.
    if (x->base && x->base->sender == o) return 1;
    for (t_msg_stack_node *n = x->base; n; n = n->newer)
        if (n->receiver == o) return 1;
    return 0;
}

// Counts sends in progress, not distinct objects: one that receives twice in a recursive chain
// counts twice.
long msg_stack_objectcount(void)
{
    t_msg_stack *x = msg_stack_current();
    if (!x) return 0;
    Lock lock(x);
    long n = 0;
    for (t_msg_stack_node *p = x->base; p; p = p->newer) ++n;
    return n;
}
