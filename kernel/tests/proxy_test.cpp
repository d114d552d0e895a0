// Inlet proxies: the number an owner sees for each message (per thread and in its
// number location), nested deliveries through proxies, the number hidden while the
// owner's output feeds back into its leftmost inlet, placing and deleting proxies,
// retargeting their records, the map selector, the connection check, and owners
// without a method.
#include "ruv/proxy.h"

#include <gtest/gtest.h>

#include "console_capture.h"
#include "outlet_test_support.h"
#include "ruv/post.h"

using namespace outlet_test;

namespace {

void mapped_method(Rec *x, symbol *s, long argc, atom *argv)
{
    record(x, "mapped " + std::string(s->name) + atoms_text(argc, argv));
}

// int, float, anything and "mapped"; no bang, no list.
ruvclass *owner_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("proxy_test_owner", as_method(rec_make), nullptr, sizeof(Rec), nullptr, 0);
        class_addmethod(k, as_method(rec_int), "int", atomtype_long, 0);
        class_addmethod(k, as_method(rec_float), "float", atomtype_float, 0);
        class_addmethod(k, as_method(rec_anything), "anything", atomtype_gimme, 0);
        class_addmethod(k, as_method(mapped_method), "mapped", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

std::string where(Rec *x)
{
    return "@" + std::to_string(x->inlet_seen) + " loc " + std::to_string(x->number);
}

struct Nest {
    outlet *to_first;  // connected to the proxy numbered 1
    Rec *other;
} g_nest;

void nest_hook(Rec *x, const std::string &what)
{
    calls().back() += " " + where(x) + " other @" + std::to_string(proxy_getinlet(&g_nest.other->ob));
    if (what == "int 20") {
        outlet_int(g_nest.to_first, 10);
        calls().push_back("after " + std::to_string(proxy_getinlet(&x->ob)) + " loc " +
                          std::to_string(x->number));
    }
}

TEST(ProxyNumbers, NestedDeliveriesRestoreTheNumberAndTheLocation)
{
    Objects objs;
    Rec *s = objs.sender("s", nullptr);
    outlet *o1 = outlet_new(s, nullptr);
    Rec *x = objs.make(owner_class(), "x");
    Rec *other = objs.make(owner_class(), "other");
    x->number = 77;
    void *p1 = proxy_new(x, 1, &x->number);
    void *p2 = proxy_new(x, 2, &x->number);
    ASSERT_TRUE(p1 && p2);
    EXPECT_EQ(x->number, 0);  // made proxies clear the location
    EXPECT_TRUE(object_class(x)->flags & CLASS_FLAG_INLET_PROXIES);
    x->number = 77;
    ASSERT_EQ(outlet_add(o1, proxy_getinletptr(p1)), 0);
    ASSERT_EQ(outlet_add(s->out, proxy_getinletptr(p2)), 0);
    g_nest = {o1, other};
    x->hook = nest_hook;

    outlet_int(s->out, 20);
    EXPECT_EQ(calls(), (Texts{"x int 20 @2 loc 2 other @0", "x int 10 @1 loc 1 other @0", "after 2 loc 2"}));
    EXPECT_EQ(x->number, 77);
    EXPECT_EQ(proxy_getinlet(&x->ob), 0);  // outside any delivery

    calls().clear();
    x->hook = nullptr;
    typedmess(x, gensym("int"), 1, std::vector<atom>{along(3)}.data());  // the leftmost inlet
    EXPECT_EQ(x->inlet_seen, 0);
    proxy_delete(p1);
    proxy_delete(p2);
}

struct Feedback {
    outlet *own;
} g_feedback;

void feedback_hook(Rec *x, const std::string &what)
{
    calls().back() += " @" + std::to_string(x->inlet_seen);
    if (what == "int 30") {
        outlet_int(g_feedback.own, 0);  // into its own leftmost inlet
        calls().push_back("after @" + std::to_string(proxy_getinlet(&x->ob)));
    }
}

TEST(ProxyNumbers, OwnersOutletsHideTheNumberWhileTheySend)
{
    Objects objs;
    Rec *s = objs.sender("s", nullptr);
    Rec *x = objs.make(owner_class(), "x");
    void *p3 = proxy_new(x, 3, nullptr);
    x->out = outlet_new(x, "int");
    ASSERT_EQ(outlet_add(x->out, x), 0);
    ASSERT_EQ(outlet_add(s->out, proxy_getinletptr(p3)), 0);
    g_feedback = {x->out};
    x->hook = feedback_hook;
    outlet_int(s->out, 30);
    EXPECT_EQ(calls(), (Texts{"x int 30 @3", "x int 0 @0", "after @3"}));
    outlet_rm(x->out, x);
    proxy_delete(p3);
}

TEST(ProxyNumbers, AClassThatStartsUsingProxiesLaterHidesTheNumberToo)
{
    Objects objs;
    Rec *s = objs.sender("s", nullptr);
    ruvclass *c = class_new("proxy_test_late", as_method(rec_make), nullptr, sizeof(Rec), nullptr, 0);
    class_addmethod(c, as_method(rec_int), "int", atomtype_long, 0);
    class_register(gensym("nobox"), c);
    Rec *x = objs.make(c, "x");
    x->out = outlet_new(x, "int");
    ASSERT_EQ(outlet_add(x->out, x), 0);
    outlet_int(x->out, 1);  // sent before the class knew proxies
    EXPECT_EQ(calls(), (Texts{"x int 1"}));

    void *p4 = proxy_new(x, 4, nullptr);  // the class's first proxy
    ASSERT_EQ(outlet_add(s->out, proxy_getinletptr(p4)), 0);
    calls().clear();
    g_feedback = {x->out};
    x->hook = feedback_hook;
    // The fed-back message must not see 4 (hook re-sends only for 30).
    outlet_int(s->out, 30);
    EXPECT_EQ(calls(), (Texts{"x int 30 @4", "x int 0 @0", "after @4"}));
    outlet_rm(x->out, x);
    proxy_delete(p4);
}

TEST(ProxyDelivery, MissingMethodsMapSelectorAndLists)
{
    Objects objs;
    Rec *s = objs.sender("s", nullptr);
    Rec *x = objs.make(owner_class(), "x");
    void *p = proxy_new(x, 1, nullptr);
    ASSERT_EQ(outlet_add(s->out, proxy_getinletptr(p)), 0);

    ConsoleCapture cap;
    outlet_bang(s->out);
    EXPECT_EQ(cap.texts(), (Texts{"proxy_test_owner doesn't understand \"bang\""}));
    EXPECT_TRUE(calls().empty());

    atom a[2] = {along(1), along(2)};
    outlet_list(s->out, gensym("list"), 2, a);  // no list method: by name, so "anything"
    outlet_anything(s->out, gensym("bar"), 2, a);
    object_method(p, gensym("anythingmap"), gensym("mapped"));
    outlet_anything(s->out, gensym("bar"), 2, a);
    EXPECT_EQ(calls(), (Texts{"x anything list 1 2", "x anything bar 1 2", "x mapped bar 1 2"}));
    proxy_delete(p);
}

struct CheckinCase {
    unsigned methods;
    const char *offered;
    bool accepted;
};

class ProxyCheckin : public ::testing::TestWithParam<CheckinCase> {};

TEST_P(ProxyCheckin, OwnersMethodsDecide)
{
    const CheckinCase &tc = GetParam();
    Objects objs;
    Rec *s = objs.sender("s", tc.offered);
    Rec *x = objs.make("proxy_test_checkin_" + std::to_string(tc.methods), tc.methods, "x");
    void *p = proxy_new(x, 1, nullptr);
    EXPECT_EQ(outlet_canadd(s->out, proxy_getinletptr(p)) != 0, tc.accepted);
    proxy_delete(p);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxyCheckin,
    ::testing::Values(CheckinCase{M_INT, "int", true}, CheckinCase{M_INT, "float", true},
                      CheckinCase{M_INT, "list", true}, CheckinCase{M_INT, "bang", false},
                      CheckinCase{M_FLOAT, "int", true}, CheckinCase{M_BANG, "int", false},
                      CheckinCase{M_BANG, "bang", true}, CheckinCase{M_ANYTHING, "bang", true},
                      CheckinCase{M_FOO, "foo", true}));

TEST(ProxyRecords, PlacingRetargetingAndDeleting)
{
    Objects objs;
    Rec *s = objs.sender("s", nullptr);
    Rec *x = objs.make(owner_class(), "x");
    void *p1 = proxy_new(x, 1, nullptr);
    void *p3 = proxy_append(x, 3, nullptr);
    void *p2 = proxy_insert(x, 2, nullptr, p1);
    ASSERT_TRUE(p1 && p2 && p3);
    EXPECT_EQ(inlet_count(&x->ob), 4);
    EXPECT_EQ(inlet_nth(&x->ob, 1), proxy_getinletptr(p1));
    EXPECT_EQ(inlet_nth(&x->ob, 2), proxy_getinletptr(p2));
    EXPECT_EQ(inlet_nth(&x->ob, 3), proxy_getinletptr(p3));

    // The record of p2 now goes straight to the owner; a proxy made for an existing
    // record takes it over.
    inlet *r2 = proxy_setinletptr(p2, nullptr);
    ASSERT_NE(r2, nullptr);
    EXPECT_EQ(r2->target, x);
    ASSERT_EQ(outlet_add(s->out, r2), 0);
    outlet_int(s->out, 5);
    EXPECT_EQ(x->inlet_seen, 0);
    void *p9 = proxy_new_forinlet(x, 9, nullptr, r2);
    EXPECT_EQ(proxy_getinletptr(p9), r2);
    outlet_int(s->out, 6);
    EXPECT_EQ(x->inlet_seen, 9);
    EXPECT_EQ(calls(), (Texts{"x int 5", "x int 6"}));

    proxy_delete(p9);  // deletes r2, which cuts the connection
    EXPECT_EQ(inlet_count(&x->ob), 3);
    EXPECT_EQ(outlet_get(s->out), nullptr);
    object_free(p2);  // it has no record any more
    proxy_delete(p1);
    // A proxy freed while its record remains leaves the record delivering nowhere.
    inlet *r3 = proxy_getinletptr(p3);
    ASSERT_EQ(outlet_add(s->out, r3), 0);
    object_free(p3);
    EXPECT_EQ(r3->target, nullptr);
    calls().clear();
    outlet_int(s->out, 7);
    EXPECT_TRUE(calls().empty());
}

}  // namespace
