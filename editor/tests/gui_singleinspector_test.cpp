// The single inspector under the private X server: the preferences in one window (the
// All tab, hidden preferences left out, the same window brought forward again), a
// client that answers none of the optional messages, one that adds attributes, and
// the place and last tab a client gets back after its window was closed.
#include <gtest/gtest.h>

#include <string>

#include "editor/inspector/inspector_records.h"
#include "editor/inspector/jinspector_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/inspectorcontroller.h"
#include "ruv/internals.h"
#include "ruv/jinspector.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// Turns a handler of any signature into the type the class functions take. The step through a
// function without arguments is the usual way to keep compilers from warning. The caller has to
// use the handler's real signature.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Passes a null object on as null, so lookups can be chained and the test checks only the end.
object *obj_attr(object *x, const char *name)
{
    return x ? static_cast<object *>(object_attr_getobj(x, S(name))) : nullptr;
}

// A client with one attribute and, when asked, new ones it makes itself.
struct Client {
    // Has to come first: the runtime deals in object pointers, and the tests cast between those
    // and Client.
    object ob;
    long value;
    // Counts the calls of client_addattr, to show that one command reaches the client once.
    long added;
};

ruvclass *s_client = nullptr;

// The attribute goes on this one object and not on the class, so a fresh client starts without
// "foo". The name is returned in result, if the caller gave one.
long client_addattr(Client *x, symbol *, long, atom *, atom *result)
{
    ++x->added;
    object_addattr_atoms(x, "foo", S("long"), 0, 0, nullptr);
    if (result) atom_setsym(result, S("foo"));
    return 0;
}

// Asked before the command is offered. The answer 1 is why the inspector reports "addattr_single"
// as enabled.
long client_addattr_enable(Client *)
{
    return 1;
}

void make_client_class()
{
    // A class is registered for the whole process, so later calls must not define it again.
    if (s_client) return;
    // The lambda captures nothing and so can become a plain function pointer. It reads s_client
    // when an object is made, by which time the last line of this function has set it.
    ruvclass *c = class_new("insptestclient", M(+[]() -> void * { return object_alloc(s_client); }), nullptr,
                            sizeof(Client), nullptr, 0, 0);
    class_addattr(c, attr_offset_new("value", S("long"), 0, nullptr, nullptr, offsetof(Client, value)));
    class_addmethod(c, M(client_addattr), "addattr", atomtype_gimmeback, 0);
    class_addmethod(c, M(client_addattr_enable), "addattr_enable", atomtype_cant, 0);
    class_register(S("nobox"), c);
    s_client = c;
}

// A client with one attribute and no methods at all, so whatever the inspector asks of it goes
// unanswered.
struct Plain {
    object ob;
    long value;
};
ruvclass *s_plain = nullptr;

object *new_plain()
{
    if (!s_plain) {
        s_plain = class_new("insptestplain", nullptr, nullptr, sizeof(Plain), nullptr, 0, 0);
        class_addattr(s_plain,
                      attr_offset_new("value", S("long"), 0, nullptr, nullptr, offsetof(Plain, value)));
        class_register(S("nobox"), s_plain);
    }
    return static_cast<object *>(object_alloc(s_plain));
}

t_inspector *list_of(object *single)
{
    object *l = obj_attr(single, "inspector");
    return l ? reinterpret_cast<t_inspector *>(l) : nullptr;
}

// Answers -1 when there is no tab object, which cannot be mistaken for tab 0.
long activetab(object *single)
{
    object *tab = obj_attr(single, "tab");
    return tab ? static_cast<long>(object_attr_getlong(tab, S("activetab"))) : -1;
}

TEST(GuiSingleInspector, PreferencesInOneWindowOnTheAllTab)
{
    jpatcher_api_init();
    internals_initclass();
    jinspector_initclass();
    // Defined before the inspector is made, so the preference is there when the list is filled.
    preferences_define("insptest_visiblepref", "long", "Visible Test Preference", nullptr, "Test", 0, nullptr,
                       nullptr, 0);
    object *store = preferences_object();
    ASSERT_NE(store, nullptr);
    atom a;
    atom_setobj(&a, store);
    auto *first = static_cast<object *>(object_new_typed(S("nobox"), S("singleinspector"), 1, &a));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(obj_attr(first, "inspectee"), store);
    object *patcher = obj_attr(first, "inspector_patcher");
    ASSERT_NE(patcher, nullptr);
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    // The window's view leads back to the inspector that owns it.
    EXPECT_EQ(obj_attr(view, "owner"), first);
    EXPECT_EQ(activetab(first), 3) << "a client without a saved category opens on the All tab";
    t_inspector *list = list_of(first);
    ASSERT_NE(list, nullptr);
    EXPECT_NE(jinspector::editor_named(list, S("insptest_visiblepref")), nullptr);
    EXPECT_EQ(jinspector::editor_named(list, S("inspectorwindow_rect")), nullptr)
        << "hidden preferences stay out";
    // An edit sets the preference at once.
    t_attreditor *e = jinspector::editor_named(list, S("insptest_visiblepref"));
    ASSERT_NE(e, nullptr);
    atom v;
    atom_setlong(&v, 7);
    // An edit is bracketed as it is in the window: begin, one or more values, end. The preference
    // is read only after the end.
    jinspector_value_beginchange(list, e);
    jinspector_value_setvalue(list, e, 1, &v);
    jinspector_value_endchange(list);
    EXPECT_EQ(preferences_getlong(S("insptest_visiblepref")), 7);

    auto *second = static_cast<object *>(object_new_typed(S("nobox"), S("singleinspector"), 1, &a));
    EXPECT_EQ(second, first) << "a second request brings the same window forward";
    // The direct function and the class's constructor share the search for an open window, so both
    // give the first one.
    EXPECT_EQ(singleinspector_new(store), first);
    object_free(patcher);
}

TEST(GuiSingleInspector, QuietClientGetsTheDefaultsAndItsPlaceBack)
{
    jpatcher_api_init();
    internals_initclass();
    jinspector_initclass();
    object *client = new_plain();
    object *x = singleinspector_new(client);
    ASSERT_NE(x, nullptr);
    object *patcher = obj_attr(x, "inspector_patcher");
    ASSERT_NE(patcher, nullptr);
    rect r{};
    jpatcher_get_rect(patcher, &r);
    EXPECT_EQ((std::vector<double>{r.width, r.height}), (std::vector<double>{300, 400}));
    EXPECT_EQ(object_attr_getsym(patcher, S("title")), S("inspector")) << "no title of the client's";
    EXPECT_EQ(object_commandenabled(x, S("undo")), 0);
    atom result;
    // The client has no undo, so the command is off, and sending it anyway gives -1.
    EXPECT_EQ(object_method_typed(x, S("undo"), 0, nullptr, &result), -1);
    EXPECT_EQ(object_commandenabled(x, S("loadskin")), 0) << "a client without command_enable disables them";
    // Saving colours does not depend on the client's answer, unlike the command above.
    EXPECT_EQ(object_commandenabled(x, S("savecolors")), 1);
    // The second tab is the client class's last choice when the window comes back.
    object *tab = obj_attr(x, "tab");
    ASSERT_NE(tab, nullptr);
    atom one;
    // Tabs count from 0, so 1 selects the second, "Color".
    atom_setlong(&one, 1);
    typedmess(tab, S("int"), 1, &one);
    EXPECT_EQ(object_attr_getsym(tab, S("activetabname")), S("Color"));
    object *view = jpatcher_get_firstview(patcher);
    ASSERT_NE(view, nullptr);
    rect moved{140, 120, 320, 380};
    object_attr_set_rect(view, S("rect"), &moved);
    // Reads back what the view really took. The size is later compared with this and not with the
    // request, which the window system may have adjusted.
    rect kept{};
    object_attr_get_rect(view, S("rect"), &kept);
    object_free(patcher);  // closing the window frees the single inspector
    object *again = singleinspector_new(client);
    ASSERT_NE(again, nullptr);
    // This inspector is a new object, so the tab can only come from what was saved when the first
    // window closed.
    EXPECT_EQ(activetab(again), 1);
    object *p2 = obj_attr(again, "inspector_patcher");
    ASSERT_NE(p2, nullptr);
    rect back{};
    jpatcher_get_rect(p2, &back);
    EXPECT_EQ((std::vector<double>{back.width, back.height}), (std::vector<double>{kept.width, kept.height}));
    // Freeing the client frees its inspector and its window.
    object_free(client);
    // Only asks whether the pointer still stands for a live object. The window is not freed here,
    // as it went with the client.
    EXPECT_TRUE(object_isnogood(again));
}

TEST(GuiSingleInspector, ClientAddsAnAttributeRow)
{
    jpatcher_api_init();
    internals_initclass();
    jinspector_initclass();
    make_client_class();
    auto *client = static_cast<Client *>(object_alloc(s_client));
    ASSERT_NE(client, nullptr);
    object *x = singleinspector_new(&client->ob);
    ASSERT_NE(x, nullptr);
    t_inspector *list = list_of(x);
    ASSERT_NE(list, nullptr);
    // Makes sure the row is not there beforehand, so finding it later proves that the command
    // added it.
    EXPECT_EQ(jinspector::editor_named(list, S("foo")), nullptr);
    EXPECT_EQ(object_commandenabled(x, S("addattr_single")), 1);
    atom result;
    // The inspector passes the command on to the client's own "addattr" and then adds a row for
    // the attribute named in the result.
    object_method_typed(x, S("addattr_single"), 0, nullptr, &result);
    EXPECT_EQ(client->added, 1);
    EXPECT_EQ(list_of(x), list) << "the list is not rebuilt";
    EXPECT_NE(jinspector::editor_named(list, S("foo")), nullptr);
    // Here the window goes before its client, the other way round from the test above.
    object_free(obj_attr(x, "inspector_patcher"));
    object_free(&client->ob);
}

}  // namespace
