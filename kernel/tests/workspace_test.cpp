// The workspace: data under keys made from the caller's key, restore nesting, the
// snapshot of the quit notifications, and the global workspace in the application
// object's store.
#include "ruv/workspace.h"

#include <gtest/gtest.h>

#include <string>

#include "app/shell/appobject.h"
#include "ruv/dictionary.h"
#include "ruv/object.h"
#include "ruv/symbol.h"

namespace {

// The tests share one global workspace, which the fixture fetches before a test and shuts down
// after it, so data, restore depth and snapshot do not leak into the next test. Dictionaries from
// dict_with are handed over through ruvworkspace_adddata and are not released by the tests.
// Several checks read the workspace's fields directly, so they depend on its layout as well as on
// its functions.
symbol *S(const char *s)
{
    return gensym(s);
}

dictionary *dict_with(const char *key, atom_long value)
{
    dictionary *d = dictionary_new();
    dictionary_appendlong(d, S(key), value);
    return d;
}

class Workspace : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so the bodies can use x without a
    // check of their own.
    void SetUp() override
    {
        x = ruvworkspace_getglobal();
        ASSERT_NE(x, nullptr);
    }
    // This also runs after the test that has shut the workspace down itself, which works because a
    // repeated shutdown does nothing.
    void TearDown() override { ruvworkspace_shutdown(); }
    t_ruvworkspace *x = nullptr;
};

TEST_F(Workspace, DataLiveUnderTheKeyPrefixedWithTheWorkspaceName)
{
    dictionary *d = dict_with("zoom", 2);
    ASSERT_EQ(ruvworkspace_adddata(x, S("abc"), d), RUV_ERR_NONE);
    EXPECT_EQ(dictionary_hasentry(x->data, S("ruvworkspacedata-abc")), 1);
    dictionary *found = nullptr;
    EXPECT_EQ(ruvworkspace_getdata(x, S("abc"), &found), RUV_ERR_NONE);
    // The lookup hands out the stored dictionary itself, not a copy, so changes made through it
    // reach the workspace.
    EXPECT_EQ(found, d);
    ruvworkspace_removedata(x, S("abc"));
    EXPECT_NE(ruvworkspace_getdata(x, S("abc"), &found), RUV_ERR_NONE);
    // The pointer still held d from the lookup before, so null shows that a failed lookup clears
    // the output.
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(ruvworkspace_getdata(x, S("abc"), nullptr), RUV_ERR_GENERIC);

    // Keys are cut to 127 characters with the prefix: two names alike that far share data.
    const std::string a = std::string(200, 'k') + "a", b = std::string(200, 'k') + "b";
    // The prefix takes 17 characters, which leaves 110 for the caller's key. The two names differ
    // only at character 201, so both end up as the same key.
    ruvworkspace_adddata(x, S(a.c_str()), dict_with("n", 1));
    EXPECT_EQ(ruvworkspace_getdata(x, S(b.c_str()), &found), RUV_ERR_NONE);
}

TEST_F(Workspace, RestoresNestAndTheFlagOutputIsCleared)
{
    // A start value other than 0 makes the clearing visible.
    long flag = 7;
    EXPECT_EQ(ruvworkspace_inside_restore(x, &flag), 0);
    EXPECT_EQ(flag, 0);
    ruvworkspace_set_inside_restore(x, 1);
    ruvworkspace_set_inside_restore(x, 1);
    ruvworkspace_set_inside_restore(x, 0);
    // Two entries and one exit leave the restore open; a plain on/off flag would read 0 here.
    EXPECT_EQ(ruvworkspace_inside_restore(x, nullptr), 1);
    ruvworkspace_set_inside_restore(x, 0);
    EXPECT_EQ(ruvworkspace_inside_restore(x, nullptr), 0);
}

TEST_F(Workspace, QuitNotificationsKeepOnlyTheNewestSnapshotAndFreeItAfterwards)
{
    ruvworkspace_adddata(x, S("p1"), dict_with("v", 1));
    ruvworkspace_notifymightquit(x);
    EXPECT_EQ(x->mightquit, 1);
    ASSERT_NE(x->snapshot, nullptr);
    EXPECT_NE(x->snapshot, x->data) << "a copy, not the data";
    ruvworkspace_adddata(x, S("p2"), dict_with("v", 2));
    ruvworkspace_notifymightquit(x);
    // The second notification replaced the snapshot, as p2 was added after the first one was
    // taken.
    EXPECT_EQ(dictionary_hasentry(x->snapshot, S("ruvworkspacedata-p2")), 1);
    ruvworkspace_notifyquitcancelled(x);
    EXPECT_EQ(x->mightquit, 0);
    EXPECT_EQ(x->snapshot, nullptr);

    ruvworkspace_notifymightquit(x);
    ruvworkspace_notifywillquit(x);
    EXPECT_EQ(x->snapshot, nullptr);
    EXPECT_EQ(ruvworkspace_writetodisk(), -1);
    // Registering clients does nothing.
    EXPECT_EQ(ruvworkspace_addclient(x, &x->ob), 0);
    EXPECT_EQ(ruvworkspace_hasclient(x, &x->ob), 0);
}

TEST_F(Workspace, TheGlobalWorkspaceSitsInTheApplicationObjectsStoreUntilShutdown)
{
    object *app = appobject_get();
    ASSERT_NE(app, nullptr);
    object *stored = nullptr;
    EXPECT_EQ(object_obex_lookup(app, S("workspace"), &stored), RUV_ERR_NONE);
    EXPECT_EQ(stored, &x->ob);
    EXPECT_EQ(ruvworkspace_getglobal(), x);
    ruvworkspace_shutdown();
    // Cleared by hand, so the check below holds whether a failed lookup clears its output or
    // leaves it alone.
    stored = nullptr;
    object_obex_lookup(app, S("workspace"), &stored);
    EXPECT_EQ(stored, nullptr);
    t_ruvworkspace *again = ruvworkspace_getglobal();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ruvworkspace_inside_restore(again, nullptr), 0) << "a fresh workspace";
    ruvworkspace_shutdown();
    ruvworkspace_shutdown();  // twice does nothing
}

}  // namespace
