// Patcher domains and class factories, with a small test domain whose objects keep a
// node each: the factory a patcher's boxes are made with, the graph a patcher's domain
// objects share (made with the first node, gone with the last), cycles refused when
// asked and posted when forced, an outlet's edges ordered by where their cords end,
// what cords tell their ends, cord formatting, and the inlet and outlet helpers.
#include "ruv/patcherdomain.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatcher_classfactory.h"
#include "ruv/jpatchline.h"
#include "ruv/legacy.h"
#include "ruv/linklist.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/patcher.h"
#include "ruv/proxy.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using patcher_test::PatcherTest;
using ruvtest::as_method;
using ruvtest::S;

namespace {

// The namespace and the domain are separate keys. The namespace says which classes a patcher's
// boxes are made from; the domain says which graph their nodes join.
const char *const kSpace = "domaintest.dsp";
const char *const kDomain = "domaintest";

// A domain object: two inlets, one outlet, one node for both sides (none outside a
// patcher).
struct Node {
    // The object header has to stay first, since the tests cast freely between an object pointer
    // and a Node pointer.
    object ob;
    void *obex;
    // Both arrays end with a null entry. The object itself is the first inlet, so two inlets give
    // an array of one proxy and the null.
    void **inlets;
    void **outlets;
    // Null when the object was made outside a patcher, so users of the field have to allow for
    // that.
    t_multinode *node;
};

// Both classes are made once by register_domain and stay for the rest of the program, across
// tests.
ruvclass *g_node = nullptr;
ruvclass *g_plain = nullptr;

void *node_new(symbol *, long, atom *)
{
    auto *x = static_cast<Node *>(object_alloc(g_node));
    patcherdomain_makeinlets(&x->ob, 2, &x->inlets, nullptr);
    patcherdomain_makeoutlets(&x->ob, 1, &x->outlets, nullptr);
    // The counts 2 and 1 repeat those given to the inlet and outlet helpers above, so each inlet
    // and outlet has its place in the node. Change them together.
    x->node = patcherdomain_node_new(&x->ob, S(kDomain), 2, 1, nullptr);
    return x;
}

// The node leaves the graph first, while the object still has its inlets and outlets. If it was
// the last node, the graph goes with it.
void node_free(Node *x)
{
    if (x->node) patcherdomain_node_free(&x->ob, S(kDomain), x->node);
    patcherdomain_freeinlets(&x->ob, x->inlets);
    patcherdomain_freeoutlets(&x->ob, x->outlets);
}

// The inlet or outlet asked about is ignored, because everything on this object belongs to the one
// domain.
symbol *node_getdomain(Node *, long, long)
{
    return S(kDomain);
}

// The same node answers for inlets and outlets alike, so a path through the object is visible to
// the cycle check. For a foreign domain the answer is null.
t_multinode *node_getmultinode(Node *x, symbol *domain, long, long)
{
    return domain == S(kDomain) ? x->node : nullptr;
}

// The graph is looked up on each call and not kept in the object, because it disappears with its
// last node and a later node gets a new one.
t_multigraph *node_getmultigraph(Node *x, symbol *domain)
{
    return patcherdomain_graph(&x->ob, domain);
}

// Has no node, inlets or outlets of its own, which makes it a blank object for the helper tests to
// add them to.
void *plain_new(symbol *, long, atom *)
{
    return object_alloc(g_plain);
}

void register_domain()
{
    // The fixture calls this before each test, but the classes may be registered only once.
    if (g_node) return;
    g_node = class_new("dnode", as_method(node_new), as_method(node_free), sizeof(Node), nullptr,
                       atomtype_gimme, 0);
    class_obexoffset_set(g_node, offsetof(Node, obex));
    // Code reaches these three methods by name to learn an object's domain, node and graph. They
    // are typed atomtype_cant because they take C arguments, not a message's atoms.
    class_addmethod(g_node, as_method(node_getdomain), "patcherdomain_getdomain", atomtype_cant, 0);
    class_addmethod(g_node, as_method(node_getmultinode), "patcherdomain_getmultinode", atomtype_cant, 0);
    class_addmethod(g_node, as_method(node_getmultigraph), "patcherdomain_getmultigraph", atomtype_cant, 0);
    // The library's ready-made handlers are registered directly as methods: this one answers
    // whether a cord may connect, the next keeps the edges in step with the cords.
    class_addmethod(g_node, as_method(patcherdomain_simple_connectionaccept), "connectionaccept",
                    atomtype_cant, 0);
    class_addmethod(g_node, as_method(patcherdomain_simple_patchlineupdate), "patchlineupdate", atomtype_cant,
                    0);
    patcherdomain_class_register(S(kSpace), g_node);
    g_plain = class_new("dplain", as_method(plain_new), nullptr, sizeof(object), nullptr, atomtype_gimme, 0);
    // Registered in the same namespace, so the factory can make it by name although it takes no
    // part in the domain.
    class_register(S(kSpace), g_plain);
    // The comment class is not part of this program: only the object box is copied.
    patcherdomain_namespace_init(S(kSpace), nullptr);
    // The documents below write each box as a "newobj" in this namespace, so without the copied
    // class no domain patcher could make its boxes.
    EXPECT_NE(class_getifloaded(S(kSpace), S("newobj")), nullptr);
}

class Domains : public PatcherTest {
protected:
    void SetUp() override
    {
        PatcherTest::SetUp();
        // The object box and factory classes have to exist before register_domain, which copies
        // the object box into the test namespace.
        jnewobj_initclass();
        jpatcher_classfactory_initclass();
        register_domain();
    }
    void TearDown() override
    {
        // The patchers are freed before the base class is torn down. A test must not free one of
        // these itself.
        for (jpatcher *p : patchers) object_free(p);
        PatcherTest::TearDown();
    }
    // A domain patcher of "dnode" boxes at these x positions (ids obj-1, obj-2 ...).
    jpatcher *domain_patcher(std::vector<int> xs, const char *lines = "")
    {
        std::string boxes;
        // For {50, 200} this writes obj-1 at [50, 100, 40, 22] and obj-2 at [200, 150, 40, 22]: x
        // comes from the list, and y goes down by 50 per box.
        for (size_t i = 0; i < xs.size(); ++i)
            boxes += std::string(i ? "," : "") +
                     R"({"box": {"ruvclass": "newobj", "text": "dnode", "id": "obj-)" +
                     std::to_string(i + 1) + R"(", "patching_rect": [)" + std::to_string(xs[i]) + ", " +
                     std::to_string(100 + 50 * i) + ", 40, 22]}}";
        // The classnamespace entry is what makes this a domain patcher. With no cords given, the
        // lines array is simply empty.
        const std::string doc = std::string(R"({"patcher": {"classnamespace": ")") + kSpace +
                                R"(", "boxes": [)" + boxes + R"(], "lines": [)" + lines + "]}}";
        jpatcher *p = patcher_test::open_document(doc.c_str());
        if (p) patchers.push_back(p);
        return p;
    }
    static object *box(jpatcher *p, const char *id)
    {
        atom a;
        atom_setsym(&a, S(id));
        return jpatcher_boxfromatom(p, &a);
    }
    // The box is only the wrapper and the Node is the object inside it. The cast is valid just for
    // boxes whose text made a "dnode".
    static Node *node_of(jpatcher *p, const char *id)
    {
        return reinterpret_cast<Node *>(jbox_get_object(box(p, id)));
    }
    static t_multinode *graph_node(jpatcher *p, const char *id)
    {
        Node *n = node_of(p, id);
        return node_getmultinode(n, S(kDomain), 0, 0);
    }
    // Gives -1 when there is no graph and 0 for a graph without edges, so the tests can tell the
    // two apart. The graph is reached through obj-1, which must still exist.
    static long edges(jpatcher *p)
    {
        t_multigraph *g = patcherdomain_graph(&node_of(p, "obj-1")->ob, S(kDomain));
        return g ? linklist_getsize(g->edges) : -1;
    }

    std::vector<jpatcher *> patchers;
};

}  // namespace

TEST_F(Domains, ADomainPatcherMakesItsBoxesWithItsNamespacesFactory)
{
    jpatcher *p = domain_patcher({50, 200});
    ASSERT_NE(p, nullptr);
    ASSERT_NE(node_of(p, "obj-1"), nullptr);
    EXPECT_EQ(object_classname(node_of(p, "obj-1")), S("dnode")) << "made from the domain's own classes";
    EXPECT_EQ(jnewobj_creationfailed(box(p, "obj-1")), 0);

    // A second patcher in the same namespace, to show that the factory belongs to the namespace
    // and not to the patcher.
    jpatcher *q = domain_patcher({10});
    object *factory = jpatcher_getclassfactory(p);
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(object_classname(factory), S("jpatcher_classfactory"));
    EXPECT_EQ(jpatcher_getclassfactory(q), factory) << "one factory per namespace";
    // Without a patcher the answer is the object bound to "#N", and a patcher in the ordinary box
    // namespace gets the same one.
    EXPECT_EQ(jpatcher_getclassfactory(nullptr), S("#N")->thing);
    auto *plain = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    patchers.push_back(plain);
    EXPECT_EQ(jpatcher_getclassfactory(plain), S("#N")->thing) << "the box namespace never gets a factory";
    EXPECT_EQ(object_findregistered(S("jpatcher_classfactory"), S("box")), nullptr);

    // A name that is no class of the namespace makes nothing, and says so.
    g_ruv_newest = factory;
    // The factory takes the message name as the class to make. g_ruv_newest was set to a real
    // object beforehand, so finding it null shows that the failed attempt cleared it.
    EXPECT_EQ(typedmess(factory, S("print"), 0, nullptr), nullptr);
    EXPECT_EQ(g_ruv_newest, nullptr);
    object *made = static_cast<object *>(typedmess(factory, S("dplain"), 0, nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(g_ruv_newest, made);
    object_free(made);
    // The object it pointed to has just been freed, so the global must not keep the address.
    g_ruv_newest = nullptr;
}

TEST_F(Domains, ACordThatWouldCloseACycleIsRefusedOrPosted)
{
    jpatcher *p =
        domain_patcher({50, 200}, R"({"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}})");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(edges(p), 1) << "the cord is mirrored";
    auto *a = reinterpret_cast<jbox *>(box(p, "obj-1"));
    auto *b = reinterpret_cast<jbox *>(box(p, "obj-2"));
    // The receiving box comes first: this asks about outlet 0 of obj-1 into inlet 1 of obj-2. The
    // next call swaps the boxes and so asks about the way back.
    EXPECT_EQ(jbox_outletcanconnecttoinlet(b, a, 0, 1), 1) << "a second cord the same way is fine";
    EXPECT_EQ(jbox_outletcanconnecttoinlet(a, b, 0, 0), 0) << "back again would close a cycle";

    ConsoleCapture cap;
    // Connecting directly goes ahead without asking first, so the loop is found only when the edge
    // would be added. It is posted to the console and the graph keeps its single edge.
    jpatcher_connectobj(p, box(p, "obj-2"), 0, box(p, "obj-1"), 1, 0, 0, 0);
    EXPECT_EQ(cap.texts(1), std::vector<std::string>{"infinite loop connecting outlet 0 to (dnode) inlet 1"});
    EXPECT_EQ(edges(p), 1);
}

TEST_F(Domains, RemovingACordRemovesItsEdgeAndTheLastNodeTakesTheGraph)
{
    jpatcher *p =
        domain_patcher({50, 200}, R"({"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}})");
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(edges(p), 1);
    // The four atoms are the source box, its outlet, the destination box and its inlet, which
    // together pick out one cord.
    atom args[4];
    atom_setsym(args, S("obj-1"));
    atom_setlong(args + 1, 0);
    atom_setsym(args + 2, S("obj-2"));
    atom_setlong(args + 3, 0);
    jpatcher_disconnect(p, nullptr, 4, args);
    // The count is 0 and not -1: removing the edge leaves the graph in place, because both nodes
    // are still in it.
    EXPECT_EQ(edges(p), 0);

    object *a = box(p, "obj-1");
    Node *node = node_of(p, "obj-1");
    t_multigraph *g = patcherdomain_graph(&node->ob, S(kDomain));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(linklist_getsize(g->nodes), 2);
    jpatcher_deleteobj(p, box(p, "obj-2"));
    // Deleting the box frees its object, whose node leaves the graph, so one of the two nodes
    // remains.
    EXPECT_EQ(linklist_getsize(patcherdomain_graph(&node->ob, S(kDomain))->nodes), 1);
    // Freeing the last node frees the graph: the patcher has none for the domain.
    object *patcher = reinterpret_cast<object *>(p);
    jpatcher_deleteobj(p, a);
    // The graph is registered with the patcher's address as the namespace and the domain as the
    // name. This looks there directly, since the node used for the earlier lookups is now freed.
    EXPECT_EQ(object_findregistered(reinterpret_cast<symbol *>(patcher), S(kDomain)), nullptr);

    // A node made later makes a new graph.
    object *c = patcher_test::make_box(p, R"({"box": {"ruvclass": "newobj", "text": "dnode"}})");
    ASSERT_NE(c, nullptr);
    EXPECT_NE(graph_node(p, jbox_get_id(c)->name), nullptr);
    EXPECT_NE(object_findregistered(reinterpret_cast<symbol *>(patcher), S(kDomain)), nullptr);
}

TEST_F(Domains, AnOutletsEdgesRunRightToLeftByWhereTheirCordsEnd)
{
    // The cords are listed with obj-2, at x 50, before obj-3, at x 200. Sorting from right to left
    // has to reverse that, so an order kept from the document would fail the checks.
    jpatcher *p = domain_patcher({100, 50, 200},
                                 R"({"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0]}},
                                                  {"patchline": {"source": ["obj-1", 0], "destination": ["obj-3", 0]}})");
    ASSERT_NE(p, nullptr);
    t_multinode *from = graph_node(p, "obj-1");
    // Stops the test here if an edge is missing, since both are read through their pointers below.
    ASSERT_EQ(linklist_getsize(from->outputs[0]), 2);
    auto *first = static_cast<t_multiedge *>(linklist_getindex(from->outputs[0], 0));
    auto *second = static_cast<t_multiedge *>(linklist_getindex(from->outputs[0], 1));
    EXPECT_EQ(first->dst, graph_node(p, "obj-3")) << "the cord ending at x 200 first";
    EXPECT_EQ(second->dst, graph_node(p, "obj-2"));
}

TEST_F(Domains, BadInputGivesNothing)
{
    // Called directly and not through a patcher's factory, so the object has no patcher around it.
    // The constructor does not use its arguments, so they can be null and 0.
    Node *x = static_cast<Node *>(node_new(nullptr, 0, nullptr));
    EXPECT_EQ(x->node, nullptr) << "outside a patcher there is no graph to join";
    EXPECT_EQ(patcherdomain_node_new(&x->ob, S(kDomain), -1, 1, nullptr), nullptr);
    EXPECT_EQ(patcherdomain_node_new(&x->ob, S(kDomain), 1, -1, nullptr), nullptr);
    EXPECT_EQ(patcherdomain_node_new(nullptr, S(kDomain), 1, 1, nullptr), nullptr);
    EXPECT_EQ(patcherdomain_graph(&x->ob, S(kDomain)), nullptr) << "an object in no patcher has no graph";
    // With no object at the other end, the handlers answer 0 instead of failing.
    EXPECT_EQ(patcherdomain_simple_connectionaccept(&x->ob, nullptr, 0, 0), 0);
    EXPECT_EQ(patcherdomain_simple_patchlineupdate(&x->ob, nullptr, 1, &x->ob, 0, nullptr, 0), 0);
    object_free(x);
}

TEST_F(Domains, InletAndOutletHelpers)
{
    // The columns are the count asked for, the return value and the array's length with its
    // closing null. Three inlets give 2 proxies and the null, so 3 places; one inlet needs no
    // proxy and so no array. Two outlets also give 3 places, since each outlet has its own entry.
    struct Case {
        long count;
        long answer;
        long places;  // -1: no array
    } inlets[] = {{-1, -1, -1}, {0, 0, -1}, {1, 0, -1}, {3, 0, 3}},
      outlets[] = {{-1, -1, -1}, {0, 0, -1}, {2, 0, 3}};
    for (const Case &k : inlets) {
        SCOPED_TRACE("inlets " + std::to_string(k.count));
        object *o = static_cast<object *>(object_alloc(g_plain));
        // Starts as a non-null value that must not be followed, so the null expected below shows
        // that the helper wrote to it even when it made nothing or refused the count.
        void **a = reinterpret_cast<void **>(1);
        EXPECT_EQ(patcherdomain_makeinlets(o, k.count, &a, nullptr), k.answer);
        if (k.places < 0) {
            EXPECT_EQ(a, nullptr);
        } else {
            ASSERT_NE(a, nullptr);
            for (long i = 0; i < k.places - 1; ++i) EXPECT_EQ(proxy_getinlet(static_cast<object *>(a[i])), 0);
            EXPECT_EQ(a[k.places - 1], nullptr);
        }
        // Also runs for the cases without an array, so the helper has to accept null here.
        patcherdomain_freeinlets(o, a);
        object_free(o);
    }
    for (const Case &k : outlets) {
        SCOPED_TRACE("outlets " + std::to_string(k.count));
        object *o = static_cast<object *>(object_alloc(g_plain));
        void **a = reinterpret_cast<void **>(1);
        EXPECT_EQ(patcherdomain_makeoutlets(o, k.count, &a, nullptr), k.answer);
        if (k.places < 0) {
            EXPECT_EQ(a, nullptr);
        } else {
            ASSERT_NE(a, nullptr);
            // The array follows the object's own numbering: entry i is the outlet that outlet_nth
            // finds at i.
            for (long i = 0; i < k.places - 1; ++i) EXPECT_EQ(a[i], outlet_nth(o, i)) << i;
            EXPECT_EQ(a[k.places - 1], nullptr);
        }
        patcherdomain_freeoutlets(o, a);
        object_free(o);
    }
    // Growing and shrinking the outlets keeps the kept ones in their places.
    object *o = static_cast<object *>(object_alloc(g_plain));
    void **a = nullptr;
    patcherdomain_makeoutlets(o, 2, &a, nullptr);
    void *first = a[0];
    // The array is passed by address because a resize may move it, and the old count, 2, goes with
    // it. Four outlets fill places 0 to 3, and the null moves to place 4.
    ASSERT_EQ(patcherdomain_outlets_resize(o, 4, &a, 2, nullptr), 0);
    EXPECT_EQ(a[0], first);
    EXPECT_EQ(a[3], outlet_nth(o, 3));
    EXPECT_EQ(a[4], nullptr);
    // Going from 4 to 1 also removes the outlets from the object, not just from the array, so
    // outlet_nth finds nothing at 1.
    ASSERT_EQ(patcherdomain_outlets_resize(o, 1, &a, 4, nullptr), 0);
    EXPECT_EQ(a[0], first);
    EXPECT_EQ(a[1], nullptr);
    EXPECT_EQ(outlet_nth(o, 1), nullptr);
    // At 0 the array goes too and the pointer becomes null, so there is nothing left to give to
    // the free helper.
    ASSERT_EQ(patcherdomain_outlets_resize(o, 0, &a, 1, nullptr), 0);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(outlet_nth(o, 0), nullptr);
    object_free(o);

    // The inlets likewise, the object itself being the first: 3 inlets are 2 proxies.
    o = static_cast<object *>(object_alloc(g_plain));
    void **in = nullptr;
    ASSERT_EQ(patcherdomain_makeinlets(o, 3, &in, nullptr), 0);
    void *proxy = in[0];
    // Five inlets are 4 proxies, in places 0 to 3, with the null in place 4. Going down to 2 below
    // leaves one proxy and puts the null in place 1.
    ASSERT_EQ(patcherdomain_inlets_resize(o, 5, &in, 3), 0);
    EXPECT_EQ(in[0], proxy) << "a kept inlet stays where it was";
    EXPECT_NE(in[3], nullptr);
    EXPECT_EQ(in[4], nullptr);
    ASSERT_EQ(patcherdomain_inlets_resize(o, 2, &in, 5), 0);
    EXPECT_EQ(in[0], proxy);
    EXPECT_EQ(in[1], nullptr);
    // The refusal comes before anything is touched, so the array is still whole and can be freed
    // normally afterwards.
    EXPECT_EQ(patcherdomain_inlets_resize(o, -1, &in, 2), -1) << "a count below 0 changes nothing";
    EXPECT_EQ(in[0], proxy);
    patcherdomain_freeinlets(o, in);
    object_free(o);
}

// Looks the functions up at run time among the symbols of the loaded program. A function that is
// not exported, or whose name is mangled as C++, would link in the other tests and still fail
// here.
TEST_F(Domains, TheDomainFunctionsAreFoundByName)
{
    for (const char *name : {"patcherdomain_namespace_init",
                             "patcherdomain_class_register",
                             "patcherdomain_node_new",
                             "patcherdomain_node_free",
                             "patcherdomain_graph",
                             "patcherdomain_simple_connectionaccept",
                             "patcherdomain_simple_patchlineupdate",
                             "patcherdomain_patchline_cmpfn",
                             "patcherdomain_makeinlets",
                             "patcherdomain_makeoutlets",
                             "patcherdomain_inlets_resize",
                             "patcherdomain_outlets_resize",
                             "patcherdomain_freeinlets",
                             "patcherdomain_freeoutlets",
                             "jpatcher_getclassfactory",
                             "jpatchline_patchlineupdate",
                             "jpatchline_plugin",
                             "jpatchline_unplug",
                             "jpatchline_getformatting",
                             "jpatchline_applyformatting"})
        EXPECT_NE(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}

TEST_F(Domains, ACordsFormattingGoesToAnotherCord)
{
    // The first cord has a colour and is hidden; the second has neither, so what it shows later
    // can only have come from the first.
    jpatcher *p =
        domain_patcher({50, 200, 300}, R"({"patchline": {"source": ["obj-1", 0], "destination": ["obj-2", 0],
                                                   "color": [1, 0, 0, 1], "hidden": 1}},
                                                  {"patchline": {"source": ["obj-1", 0], "destination": ["obj-3", 0]}})");
    ASSERT_NE(p, nullptr);
    object *coloured = nullptr, *plain = nullptr;
    // Cords are told apart by their destination. The conditional picks which of the two variables
    // receives the cord.
    for (object *l = jpatcher_get_firstline(reinterpret_cast<object *>(p)); l; l = jpatchline_get_nextline(l))
        (jpatchline_get_box2(l) == box(p, "obj-2") ? coloured : plain) = l;
    ASSERT_NE(coloured, nullptr);
    ASSERT_NE(plain, nullptr);
    dictionary *f = jpatchline_getformatting(plain);
    ASSERT_NE(f, nullptr);
    // A colour is listed only when the cord has its own, while disabled and hidden are there in
    // both cases.
    EXPECT_EQ(patcher_test::keys_of(f), (std::vector<std::string>{"disabled", "hidden"}))
        << "no colour of its own";
    object_free(f);
    f = jpatchline_getformatting(coloured);
    EXPECT_EQ(patcher_test::keys_of(f), (std::vector<std::string>{"patchlinecolor", "disabled", "hidden"}));
    // The dictionary is freed straight after this, and the cord is checked later, so the
    // formatting has to last without it.
    jpatchline_applyformatting(plain, f);
    object_free(f);
    EXPECT_EQ(jpatchline_get_hidden(plain), 1);
    f = jpatchline_getformatting(plain);
    long n = 0;
    atom *c = nullptr;
    ASSERT_EQ(dictionary_getatoms(f, S("patchlinecolor"), &n, &c), RUV_ERR_NONE);
    // Stops the test before the single components are read if the colour does not have its four
    // values. They are read before the dictionary is freed.
    ASSERT_EQ(n, 4);
    EXPECT_EQ(atom_getfloat(c), 1.0);
    EXPECT_EQ(atom_getfloat(c + 1), 0.0);
    object_free(f);
}

TEST_F(Domains, CordsTellTheirPatchersViewsWhenTheyConnectAndDisconnect)
{
    jpatcher *p = domain_patcher({50, 200});
    ASSERT_NE(p, nullptr);
    object *view = patcher_test::recordingview_new(1);
    // The view is linked before the cord is made, so it would also hear a notice sent at creation.
    // That is how the test can show that making a cord is not announced as connecting.
    jpatcher_linkview(p, view);
    jpatcher_connectobj(p, box(p, "obj-1"), 0, box(p, "obj-2"), 0, 0, 0, 0);
    object *line = jpatcher_get_firstline(reinterpret_cast<object *>(p));
    ASSERT_NE(line, nullptr);
    // Unplugging takes the cord's edge out of the graph but keeps the cord object, so the same
    // cord can be plugged in again below.
    jpatchline_unplug(line);
    EXPECT_EQ(edges(p), 0) << "the objects heard the cord go";
    EXPECT_EQ(jpatchline_plugin(line), 0);
    EXPECT_EQ(edges(p), 1);
    std::vector<std::string> heard;
    // Only the two connection notices are kept, in the order they arrived; other notices the view
    // receives do not affect the comparison.
    for (const patcher_test::Notice &n : patcher_test::recordingview_notices(view))
        if (n.kind == "linenotify" && (n.what == "lineconnected" || n.what == "linedisconnected"))
            heard.push_back(n.what);
    EXPECT_EQ(heard, (std::vector<std::string>{"linedisconnected", "lineconnected"}))
        << "a new cord is announced as new, not as connected";
    // The view is unlinked before it is freed, because the patcher lives on until TearDown and
    // must not be left with a freed view.
    jpatcher_unlinkview(p, view);
    object_free(view);
}
