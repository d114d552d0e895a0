// The table view's client protocol against a client that writes down what it is asked,
// the presets that stand when a client has no answer, what bad input sends (nothing),
// and the columns: ids, order, setters that notify once, saved widths.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "tableview_support.h"

namespace {

using namespace tableviewtest;

// The same text gives the same symbol, so the tests compare symbols by pointer.
symbol *S(const char *s)
{
    return gensym(s);
}

class TableViewProtocol : public ::testing::Test {
protected:
    // The rows are passed by address and live in the fixture, so they outlast the view, which
    // TearDown frees before the fixture's members go.
    void SetUp() override
    {
        view = jdataview_new();
        client = client_new();
        jdataview_setclient(view, &client->ob);
        name = jdataview_addcolumn(view, S("name"), nullptr);
        value = jdataview_addcolumn(view, S("value"), nullptr);
        jdataview_addrow(view, &apple);
        jdataview_addrow(view, &pear);
    }
    // The view goes first because it still refers to the client; the other way round it would hold
    // a freed client while being torn down.
    void TearDown() override
    {
        object_free(view);
        object_free(client);
    }

    jdataview *view = nullptr;
    Client *client = nullptr;
    jcolumn *name = nullptr, *value = nullptr;
    Row apple{"apple", 3}, pear{"pear", -1};
};

TEST_F(TableViewProtocol, CellQueriesReachTheClientWithTheirArguments)
{
    // Only "name" gets an indent spacing, so that the two indent cases below can tell a column
    // with spacing from one without.
    jcolumn_setindentspacing(name, 4);
    jcolumn_setvaluemsg(value, S("setvalue"), S("beginchange"), S("endchange"));
    jcolumn_setrowcomponentmsg(value, S("rowcomp"));
    jcolumn_setcelltextcolormsg(name, S("textcolor"));
    jcolumn_setcelltextstylemsg(name, S("textstyle"));
    jcolumn_setcellclickmsg(name, S("cellclick"));
    char text[64];
    jrgba colour;
    // The starting values differ from the expected answers, so an output that nobody wrote cannot
    // pass by chance.
    long length = -5, style = -1, second = -1, options = -1;
    symbol *label = nullptr;
    atom a[1];
    long argc = 1;
    // One call, the exact messages the client must receive for it, in order, and the number the
    // call returns. The lambdas write to the locals above by reference, and some of those are
    // checked only after the loop, so the order of the cases matters: a new case that writes text
    // must not come after the description case.
    struct Case {
        const char *what;
        std::function<long()> call;
        std::vector<std::string> calls;
        long status;
    } cases[] = {
        {"text",
         [&] { return jdataview_getcelltext(view, S("name"), &apple, text, 64); },
         {"getcelltext name apple 64"},
         0},
        {"length",
         [&] { return jdataview_getcelltextlength(view, S("name"), &pear, &length); },
         {"getcelltextlength name pear"},
         0},
        {"value",
         [&] { return jdataview_getcellvalue(view, S("value"), &apple, &argc, a); },
         {"getcellvalue value apple 1"},
         0},
        {"tooltip",
         [&] { return jdataview_getcelltooltip(view, S("name"), &apple, nullptr, text, 64); },
         {"getcelltooltip name apple 64"},
         0},
        {"description",
         [&] { return jdataview_getcelldescription(view, S("name"), &apple, text); },
         {"getcelldescription name apple"},
         0},
        {"editable",
         [&] { return jdataview_getcelleditable(view, S("name"), &pear); },
         {"getcelleditable name pear"},
         0},
        {"indent",
         [&] { return jdataview_getcellindent(view, S("name"), &apple); },
         {"getcellindentlevel name apple"},
         12},
        {"no indent without spacing",
         [&] { return jdataview_getcellindent(view, S("value"), &apple); },
         {},
         0},
        {"row colour",
         [&] { return jdataview_getrowcolor(view, nullptr, 1, &colour); },
         {"getrowcolor null 1"},
         0},
        {"set value",
         [&] {
             // The client's record ends in "1 9": one atom, holding 9.
             atom v;
             atom_setlong(&v, 9);
             return jdataview_setcellvalue(view, S("value"), &apple, 1, &v);
         },
         {"setvalue value apple 1 9"},
         0},
        {"begin and end",
         [&] {
             // These functions give no status to compare, so the lambda returns 0 itself and the
             // check rests on the recorded calls; several cases below do the same.
             jdataview_begincellchange(view, S("value"), &apple);
             jdataview_endcellchange(view, S("value"), &apple);
             return 0L;
         },
         {"beginchange value apple", "endchange value apple"},
         0},
        {"component kind",
         [&] { return jdataview_getcellcomponent(view, S("value"), &apple, &options, &label); },
         {"rowcomp value apple 0 0 []"},
         JCOLUMN_COMPONENT_CHECKBOX},
        {"text colour",
         [&] {
             jdataview_getcelltextcolor(view, S("name"), &apple, &colour);
             return static_cast<long>(colour.red);
         },
         {"textcolor name apple"},
         1},
        {"text style",
         [&] {
             // Packs two outputs into one number: 17 means a style of 1 and a second value of 7.
             jdataview_getcelltextstyle(view, S("name"), &apple, &style, &second);
             return style * 10 + second;
         },
         {"textstyle name apple"},
         17},
        {"cell click",
         [&] {
             jdataview_cellclick(view, S("name"), &apple, 5, 6);
             return 0L;
         },
         {"cellclick name apple 5 6"},
         0},
        {"selection and clicks",
         [&] {
             // Five notifications in one case also pin their order, and show that the unselected
             // message carries neither a column nor a row.
             jdataview_selected(view, S("name"), &apple);
             jdataview_unselected(view);
             jdataview_selectedrow(view, &pear);
             jdataview_doubleclick(view, S("name"), &pear);
             jdataview_contextualclick(view, S("value"), &apple);
             return 0L;
         },
         {"selected name apple", "unselected", "selectedrow pear", "doubleclick name pear",
          "contextualclick value apple"},
         0},
        {"focus",
         [&] {
             // A null argument still goes through to the client, unlike the null names and rows of
             // the next test, which stop the call.
             jdataview_focusgained(view, nullptr);
             jdataview_focuslost(view, nullptr);
             return 0L;
         },
         {"focusgained null", "focuslost null"},
         0},
        {"row object and drag receiver",
         [&] {
             // Both answers have to be the client itself. If the first were not, the second call
             // would be skipped and the list of calls would not match either.
             return static_cast<long>(jdataview_getrowobject(view, &apple) == &client->ob &&
                                      jdataview_getdragreceiver(view) == &client->ob);
         },
         {"getrowobject apple", "dragreceiver"},
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the record first, so each case sees only its own messages and nothing left from
        // the setup or from a case that failed.
        take_calls(client);
        EXPECT_EQ(c.call(), c.status);
        EXPECT_EQ(take_calls(client), c.calls);
    }
    // The text, tooltip and description cases share this buffer; the description came last, so its
    // text is what remains.
    EXPECT_STREQ(text, "described");
    EXPECT_EQ(length, 4);
    EXPECT_EQ(options, 0x1000);
    EXPECT_EQ(label, S("on"));
    // The client refused editing for pear in the table above and allows it for apple, so the
    // answer really comes from the client, row by row.
    EXPECT_EQ(jdataview_getcelleditable(view, S("name"), &apple), 1);
}

TEST_F(TableViewProtocol, NullNamesRowsOrClientSendNothing)
{
    // Starts with old content, so the check for an empty text after the loop shows that a refused
    // call clears the buffer instead of leaving it as it was.
    char text[16] = "stale";
    long argc = 1;
    atom a[1];
    // The status is not the same for each refusal: text and value calls give -1, a cell nobody can
    // be asked about counts as editable, 1, and an unknown column has component 0.
    struct Case {
        const char *what;
        std::function<long()> call;
        long status;
    } cases[] = {
        {"text without column", [&] { return jdataview_getcelltext(view, nullptr, &apple, text, 16); }, -1},
        {"text without row", [&] { return jdataview_getcelltext(view, S("name"), nullptr, text, 16); }, -1},
        {"value without row", [&] { return jdataview_getcellvalue(view, S("name"), nullptr, &argc, a); }, -1},
        {"tooltip without column",
         [&] { return jdataview_getcelltooltip(view, nullptr, &apple, nullptr, text, 16); }, -1},
        {"editable without row", [&] { return jdataview_getcelleditable(view, S("name"), nullptr); }, 1},
        {"value to an unknown column",
         [&] { return jdataview_setcellvalue(view, S("nosuch"), &apple, 1, a); }, -1},
        {"value to a column without a value message",
         [&] { return jdataview_setcellvalue(view, S("name"), &apple, 1, a); }, -1},
        {"component of an unknown column",
         [&] { return jdataview_getcellcomponent(view, S("nosuch"), &apple, nullptr, nullptr); }, 0},
    };
    // Made before the first call and read at the very end, so it covers the whole test: these
    // refusals are silent, with no console message.
    ConsoleCapture console;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.call(), c.status);
        // The client is still attached here, so an empty record means that the view turned back on
        // its own before sending. Nothing empties the record before the first case, so the setup
        // must not have sent anything either.
        EXPECT_EQ(take_calls(client), std::vector<std::string>{});
    }
    EXPECT_STREQ(text, "");
    // With no client at all the answers match those for a null row: -1 for the text, and editable.
    jdataview_setclient(view, nullptr);
    EXPECT_EQ(jdataview_getcelltext(view, S("name"), &apple, text, 16), -1);
    EXPECT_EQ(jdataview_getcelleditable(view, S("name"), &apple), 1);
    // Without a view there is no cell text to cut, copy or paste into.
    jdataview_cellcut(view);
    jdataview_cellcopy(view);
    jdataview_cellpaste(view);
    EXPECT_EQ(jdataview_iscelltextselected(view, 1), 0);
    EXPECT_EQ(console.texts(), std::vector<std::string>{});
}

TEST_F(TableViewProtocol, TextsTheClientOverfillsEndInsideTheBuffer)
{
    // Makes the client fill more than the text it is given room for; nine bytes hold eight
    // characters and the terminator. The two calls use different letters, so the second text
    // cannot be a leftover of the first.
    client->overlong = 1;
    char text[9];
    EXPECT_EQ(jdataview_getcelltext(view, S("name"), &apple, text, 9), 0);
    EXPECT_EQ(std::string(text), "xxxxxxxx");
    EXPECT_EQ(jdataview_getcelltooltip(view, S("name"), &apple, nullptr, text, 9), 0);
    EXPECT_EQ(std::string(text), "yyyyyyyy");
}

TEST_F(TableViewProtocol, AClientWithoutMethodsLeavesThePresets)
{
    // An object with none of the protocol's methods, so each answer below is the view's own
    // preset.
    object *bare = bare_client_new();
    jdataview_setclient(view, bare);
    // Starts from values other than zero, because the checks must show that the view writes its
    // presets and does not just leave the caller's variables alone.
    long length = 9, style = 5, second = 5, options = 5;
    symbol *label = nullptr;
    jrgba c1, c2, text;
    jdataview_getrowcolor1(view, &c1);
    jdataview_getrowcolor2(view, &c2);
    jrgba odd, even;
    // A return of 0 says that the client gave no colour, yet the output is still filled: the flag
    // 1 picks the first row colour and 0 the second.
    EXPECT_EQ(jdataview_getrowcolor(view, &apple, 1, &odd), 0);
    EXPECT_EQ(jdataview_getrowcolor(view, &apple, 0, &even), 0);
    EXPECT_EQ(std::memcmp(&odd, &c1, sizeof odd), 0);
    EXPECT_EQ(std::memcmp(&even, &c2, sizeof even), 0);
    // The failure is reported as -1, and the length is still set to 0, so a caller that ignores
    // the status does not read its old 9.
    EXPECT_EQ(jdataview_getcelltextlength(view, S("name"), &apple, &length), -1);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(jdataview_getcelleditable(view, S("name"), &apple), 1);
    jdataview_getcelltextstyle(view, S("name"), &apple, &style, &second);
    EXPECT_EQ(style, 0);
    EXPECT_EQ(second, 0);
    // The column names a message that this client has no method for. That counts as no component,
    // and the label becomes a valid symbol instead of staying null.
    jcolumn_setrowcomponentmsg(value, S("rowcomp"));
    EXPECT_EQ(jdataview_getcellcomponent(view, S("value"), &apple, &options, &label), 0);
    EXPECT_EQ(label, S(""));
    jdataview_getcelltextcolor(view, S("name"), &apple, &text);
    EXPECT_EQ(jdataview_colorbycell(view), 0);
    // The fixture's client is put back before the bare one is freed, so the view never points to a
    // freed object.
    jdataview_setclient(view, &client->ob);
    object_free(bare);
}

TEST_F(TableViewProtocol, SettingsAreStoredAndColourAttributesSetOnlyTheColour)
{
    jdataview_setrowinset(view, 3, 5);
    long top = 0, bottom = 0;
    jdataview_getrowinset(view, &top, &bottom);
    EXPECT_EQ(top, 3);
    EXPECT_EQ(bottom, 5);
    jdataview_setheight(view, 24);
    EXPECT_EQ(jdataview_getheight(view), 24);
    // The same height asked for by message: the method's result comes back as a pointer-sized
    // value, so it is cast to a number before comparing.
    EXPECT_EQ(reinterpret_cast<long>(object_method(view, S("getheight"))), 24);
    jrgba border;
    // The border colour's getter tells whether a colour was set: 0 on a new view, 1 once the
    // setter has run.
    EXPECT_EQ(jdataview_getbordercolor(view, &border), 0);
    jrgba red = {1, 0, 0, 1};
    jdataview_setbordercolor(view, &red);
    EXPECT_EQ(jdataview_getbordercolor(view, &border), 1);
    EXPECT_EQ(border.red, 1);
    // Any nonzero number turns the flag on and is stored as 1, so the 7 does not come back.
    jdataview_setusegradient(view, 7);
    EXPECT_EQ(jdataview_getusegradient(view), 1);
    // From here to the top line these are the defaults of a new view, which no call in this test
    // has changed.
    EXPECT_EQ(jdataview_getcolumnheaderheight(view), 22);
    EXPECT_EQ(jdataview_getfontsize(view), 14);
    EXPECT_EQ(jdataview_getdrawgrid(view), 1);
    EXPECT_EQ(jdataview_getkeyfocusable(view), 1);
    EXPECT_EQ(jdataview_getdrawheadertopline(view), 1);
    // Sets the colour through the attribute system, parsed from text, and reads it back through
    // the plain getter, so both ways have to reach the same stored value.
    object_attr_setparse(view, S("rowcolor1"), "0.25 0.5 0.75 1");
    jrgba c;
    jdataview_getrowcolor1(view, &c);
    EXPECT_DOUBLE_EQ(c.green, 0.5);
}

TEST_F(TableViewProtocol, ContainerSizeFollowsTheAutosizeFlags)
{
    // Both sizes go in and come out. Without an autosize flag they stay as they are and the result
    // is 0.
    double w = 10, h = 20;
    EXPECT_EQ(jdataview_containersize(view, nullptr, &w, &h, 300, 400), 0);
    // With only the bottom flag on, the height takes the container's 400, the width keeps its 10,
    // and the result 1 reports the change.
    jdataview_setautosizebottom(view, 1);
    EXPECT_EQ(jdataview_containersize(view, nullptr, &w, &h, 300, 400), 1);
    EXPECT_EQ(w, 10);
    EXPECT_EQ(h, 400);
}

TEST_F(TableViewProtocol, ColumnsKeepTheirOrderIdsAndNames)
{
    // The third argument names the column to insert before. Before "name" means index 0; the
    // unknown "nosuch" on the next line puts the column at the end, giving first, name, value,
    // last.
    jcolumn *before = jdataview_addcolumn(view, S("first"), S("name"));
    jcolumn *end = jdataview_addcolumn(view, S("last"), S("nosuch"));
    EXPECT_EQ(jdataview_colname2index(view, S("first")), 0);
    EXPECT_EQ(jdataview_colname2index(view, S("last")), 3);
    EXPECT_EQ(jdataview_getnthcolumn(view, 0), before);
    EXPECT_EQ(jdataview_getnumcolumns(view), 4);
    // Ids follow the order of creation and not the position, so code that needs a place in the
    // table has to use the index.
    EXPECT_LT(jcolumn_getid(name), jcolumn_getid(value));
    EXPECT_EQ(jdataview_id2colname(view, jcolumn_getid(end)), S("last"));
    EXPECT_EQ(jdataview_colname2id(view, S("nosuch")), -1);

    // Ids grow across table views and are never given again.
    const long deleted = jcolumn_getid(end);
    // The id was read before this call, because the column pointer must not be used after it; from
    // then on neither the name nor the id finds the column.
    jdataview_deletecolumn(view, end);
    EXPECT_EQ(jdataview_getnamedcolumn(view, S("last")), nullptr);
    EXPECT_EQ(jdataview_id2column(view, deleted), nullptr);
    EXPECT_EQ(jdataview_getnumcolumns(view), 3);
    // A second view takes its ids from the same counter, so its first column already has an id
    // above the deleted one. An id saved from one view can therefore never match a column of
    // another.
    jdataview *other = jdataview_new();
    EXPECT_GT(jcolumn_getid(jdataview_addcolumn(other, S("x"), nullptr)), deleted);
    object_free(other);

    // A second column of a name is the one its name finds; deleting it finds the first again.
    jcolumn *twin = jdataview_addcolumn(view, S("name"), nullptr);
    // Lookup by name gives the column added last. The first one is only hidden behind it and keeps
    // its place, which is why it is found again after the delete.
    EXPECT_EQ(jdataview_getnamedcolumn(view, S("name")), twin);
    jdataview_deletecolumn(view, twin);
    EXPECT_EQ(jdataview_getnamedcolumn(view, S("name")), name);
}

TEST_F(TableViewProtocol, CheckboxColumnsTurnOnAndOffTogether)
{
    // One call sets three things: the component kind, the numeric flag and the message that
    // carries a new value. That is why setting a cell value works just below without a call to
    // jcolumn_setvaluemsg.
    jcolumn_setcheckbox(value, S("setvalue"));
    EXPECT_EQ(jcolumn_getcomponent(value), JCOLUMN_COMPONENT_CHECKBOX);
    EXPECT_EQ(jcolumn_getnumeric(value), 1);
    atom v;
    atom_setlong(&v, 1);
    EXPECT_EQ(jdataview_setcellvalue(view, S("value"), &apple, 1, &v), 0);
    // A null message undoes all three, and setting a value is refused with -1 again.
    jcolumn_setcheckbox(value, nullptr);
    EXPECT_EQ(jcolumn_getcomponent(value), JCOLUMN_COMPONENT_NONE);
    EXPECT_EQ(jcolumn_getnumeric(value), 0);
    EXPECT_EQ(jdataview_setcellvalue(view, S("value"), &apple, 1, &v), -1);
}

TEST_F(TableViewProtocol, RestoredWidthsHideAndResizeNamedColumns)
{
    dictionary *d = dictionary_new();
    // A saved width of 0 stands for a hidden column, so "name" ends up invisible. The 80 resizes
    // "value" and leaves it visible, and the entry for a column the view does not have is passed
    // over.
    dictionary_appendlong(d, S("name"), 0);
    dictionary_appendlong(d, S("value"), 80);
    dictionary_appendlong(d, S("nosuch"), 10);
    jcolumn_setmaxwidth(value, 200);
    jdataview_restorecolumnwidths(view, d);
    EXPECT_EQ(jcolumn_getvisible(name), 0);
    EXPECT_EQ(jcolumn_getvisible(value), 1);
    EXPECT_EQ(jcolumn_getwidth(value), 80);
    // Restoring only reads the dictionary; it still belongs to the caller, who frees it.
    object_free(d);
    // Saving makes the dictionary and hands it over through the pointer. It does so even with
    // nothing to store, so the caller has to free it in that case too.
    dictionary *saved = nullptr;
    jdataview_savecolumnwidths(view, &saved);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(dictionary_getentrycount(saved), 0);  // no view: nothing to read
    object_free(saved);
}

}  // namespace
