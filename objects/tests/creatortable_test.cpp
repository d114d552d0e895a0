// The legacy creator's built-in rows: creation names that reach constructors without
// a registered class ("f", "float", "sel", "select", "unpack", "vtable"), and table
// access by name.
#include "loadbang_fixture.h"
#include "ruv/msgobjects.h"
#include "ruv/sysmem.h"

namespace {

using namespace builtins_test;

TEST_F(BuiltinsTest, CreatorRowsMakeTheLegacyObjects)
{
    Box f(from_creator("float", {A(2.5)}));
    Box g(from_creator("f", {}));
    Box sel(from_creator("sel", {A(3)}));
    Box select(from_creator("select", {A(3)}));
    Box unpack(from_creator("unpack", {A(0), A(0)}));
    ASSERT_TRUE(f && g && sel && select && unpack);
    EXPECT_EQ(object_classname(sel.obj()), object_classname(select.obj()));
    EXPECT_EQ(unpack.outlets(), 2);
    f.bang();
    g.bang();
    sel.send(0, 3);
    select.send(0, 4);
    EXPECT_EQ(log(), (Texts{"o0 float 2.5", "o0 float 0", "o0 bang", "o1 int 4"}));
}

TEST_F(BuiltinsTest, VtableLoadsTheTableClass)
{
    // No bundle provides "table" here: the loader reports it and nothing is made.
    ConsoleCapture cap;
    std::vector<atom> args{A(128), A("mytab")};
    EXPECT_EQ(vtable_new(gensym("vtable"), 2, args.data()), nullptr);
    EXPECT_FALSE(cap.texts(1).empty());
}

TEST_F(BuiltinsTest, TableAccessAnswersOnlyForTableData)
{
    Box f(static_cast<object *>(float_new(1.0)));
    ASSERT_TRUE(f);
    symbol *name = gensym("creatortable_test_tab");
    void *handle = reinterpret_cast<void *>(0x1);
    long size = 77;
    EXPECT_EQ(table_get(name, &handle, &size), -1);
    name->thing = f.obj();
    EXPECT_EQ(table_get(name, &handle, &size), -1);
    EXPECT_EQ(table_dirty(name), -1);
    name->thing = nullptr;
    EXPECT_EQ(handle, reinterpret_cast<void *>(0x1));
    EXPECT_EQ(size, 77);
    ruv_handle h = sysmem_newhandle(16);
    EXPECT_EQ(tabfromhandle(h, 2), nullptr);
    sysmem_freehandle(h);  // still the caller's
    EXPECT_EQ(qnew_getclass(), 0);
}

// Object boxes whose first word is a creator row make the same objects a message to
// "#N" makes.
TEST_F(BuiltinsTest, BoxesOfLegacyNamesGoThroughTheCreator)
{
    jpatcher *p = patcher_from({R"("text": "sel 3", "varname": "a")", R"("text": "select 3", "varname": "b")",
                                R"("text": "f 1.5", "varname": "c")", R"("text": "float", "varname": "d")"});
    ASSERT_NE(p, nullptr);
    for (const char *name : {"a", "b", "c", "d"}) EXPECT_NE(named(p, name), nullptr) << name;
    EXPECT_EQ(object_classname(named(p, "a")), object_classname(named(p, "b")));
    Box c(named(p, "c"));
    c.direct("bang");
    EXPECT_EQ(log(), Texts{"o0 float 1.5"});
    object_free(p);
}

}  // namespace
