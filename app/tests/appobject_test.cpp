// The application object as code and messages reach it: its attributes with their
// marks, its message table in order with the argument types the kernel checks, the
// replies a recording receiver gets, the settings that take effect at once, the
// re-sending forms and their limits, the fault-free developer messages, and the
// placeholder of the video library.
#include "app/shell/appobject.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/boxcolor.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/jcommand.h"
#include "ruv/loader.h"
#include "ruv/mainthread.h"
#include "ruv/msgdebug.h"
#include "ruv/newobj.h"
#include "ruv/objdata.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/path.h"
#include "ruv/post.h"
#include "ruv/prefs.h"
#include "ruv/registry.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"

using ruvtest::afloat;
using ruvtest::along;
using ruvtest::asym;
using ruvtest::atoms_text;
using ruvtest::S;

namespace {

// The object is looked up through its symbol on each call and nothing is cached here. If nothing
// is bound to "ruv" the result is null, which the first test below rules out.
object *app()
{
    return (object *)gensym("ruv")->thing;
}

// ---- a receiver that writes down every message it gets --------------------------------

struct Recorder {
    // The object header is the first member, so a pointer to the struct also serves as an object
    // *. The recorder keeps no state of its own; what it hears goes to g_heard.
    object ob;
};
// Created by the first SetUp and then kept for the whole process, because the class stays
// registered after a test ends.
ruvclass *g_recorder_class = nullptr;
// One line per message received, in order of arrival. SetUp and heard_after clear it but send does
// not, so after several plain sends it holds everything since the last clear.
std::vector<std::string> g_heard;

// Writes the selector, then a blank and the arguments if there are any. The selector int with the
// argument 2 becomes "int 2", while a reply that is only a selector, such as macintosh, stays a
// single word.
void *recorder_anything(Recorder *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    if (argc > 0) line += " " + atoms_text(argc, argv);
    g_heard.push_back(line);
    return nullptr;
}

// Each test gets a fresh recorder bound to the name apptest_rec, so a message that takes a
// receiver's name can reply to it. The application object itself is shared by all tests in the
// process, which is why tests that change a setting put it back when another test depends on it.
class ApplicationObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The class is built and registered once, however many tests run. One method serves four
        // names: int, float and list get entries of their own beside the catch-all, so numbers and
        // lists are written down with their selector too.
        if (!g_recorder_class) {
            g_recorder_class =
                class_new("appobject_test_recorder", nullptr, nullptr, (long)sizeof(Recorder), nullptr, 0);
            for (const char *name : {"anything", "int", "float", "list"})
                class_addmethod(g_recorder_class, ruvtest::as_method(recorder_anything), name, atomtype_gimme,
                                0);
            class_register(S("nobox"), g_recorder_class);
        }
        recorder_ = (object *)object_alloc(g_recorder_class);
        S("apptest_rec")->thing = recorder_;
        g_heard.clear();
    }
    void TearDown() override
    {
        // The name is unbound before the object is freed, so the symbol does not point at freed
        // memory between tests.
        S("apptest_rec")->thing = nullptr;
        object_free(recorder_);
    }

    // Sends the message text ("selector atoms...") to the application object.
    static void send(const std::string &text)
    {
        std::vector<atom> atoms = ruvtest::parse_atoms(text);
        // A failed ASSERT leaves only this helper, not the test that called it; the caller carries
        // on after a text that could not be sent.
        ASSERT_FALSE(atoms.empty());
        ASSERT_EQ(atoms[0].type, atomtype_sym);
        // The first atom is the selector and the rest are its arguments: "seteventinterval 5"
        // sends seteventinterval with one long. Going through typedmess means the kernel checks
        // the argument types before the method is called.
        typedmess(app(), atoms[0].value.v_sym, (long)atoms.size() - 1, atoms.data() + 1);
    }

    // Clears the record, sends, and returns a copy of what arrived. This relies on replies being
    // delivered before typedmess returns; a reply deferred to a later event would be absent from
    // the result.
    static std::vector<std::string> heard_after(const std::string &text)
    {
        g_heard.clear();
        send(text);
        return g_heard;
    }

    // Owned by the fixture from SetUp to TearDown. Any other symbol a test binds to it must be
    // rebound before TearDown frees it.
    object *recorder_ = nullptr;
};

using Lines = std::vector<std::string>;

std::string attr_text(object *x, const char *name)
{
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_getvalueof(x, S(name), &ac, &av) != RUV_ERR_NONE) return "<none>";
    std::string text = atoms_text(ac, av);
    sysmem_freeptr(av);
    return text;
}

// Reads a mark on an attribute rather than its value. Unlike attr_text, a missing mark and an
// empty one both give "", so the tables can write "" for "has no default" and "is not documented".
std::string attrattr_text(object *x, const char *name, const char *attrname)
{
    long ac = 0;
    atom *av = nullptr;
    if (object_attr_attr_getvalueof(x, S(name), S(attrname), &ac, &av) != RUV_ERR_NONE || ac == 0) return "";
    std::string text = atoms_text(ac, av);
    sysmem_freeptr(av);
    return text;
}

// ---- the instance and its attributes -----------------------------------------------

TEST_F(ApplicationObject, IsBoundRegisteredAndOfItsClass)
{
    ASSERT_NE(app(), nullptr);
    EXPECT_EQ(object_classname(app()), S("ruv"));
    EXPECT_NE(class_getifloaded(S("nobox"), S("ruv")), nullptr);
    symbol *ns = nullptr, *name = nullptr;
    ASSERT_EQ(object_findregisteredbyptr(&ns, &name, app()), RUV_ERR_NONE) << "clients can attach to it";
    EXPECT_EQ(ns, S("nobox"));
    // The object is registered under a generated name, so the test can check only that the name is
    // unique and cannot compare it with a fixed text.
    EXPECT_TRUE(symbol_is_unique(name));
    // The symbol holds the address of the variable, not the object the variable refers to. A later
    // test uses this name as an example of something bound that is no object.
    EXPECT_EQ(S("g_ruv_newest")->thing, (void *)&g_ruv_newest);
    EXPECT_NE(S("#N")->thing, nullptr);
}

TEST_F(ApplicationObject, AttributesHaveTheirTypesValuesAndMarks)
{
    // value and deflt are texts as atoms_text writes them, so a whole float keeps its point
    // ("12.") and a colour is four numbers in one string. codeonly means that a message cannot set
    // the attribute.
    struct Row {
        const char *name, *type, *value;
        bool codeonly;
        const char *deflt;
        bool documented;
    };
    const Row rows[] = {
        {"activewindow", "object", "", true, "", false},
        {"activenonfloatingwindow", "object", "", true, "", false},
        {"eventinterval", "long", "2", false, "", false},
        {"fontpanelfontname", "symbol", "Arial", true, "Arial", false},
        {"fontpanelfontsize", "float32", "12.", true, "12.", false},
        {"mixerlatency", "float64", "30.", false, "", false},
        {"mixerramptime", "float64", "10.", false, "", false},
        {"fontpanelfontcolor", "float64", "0. 0. 0. 1.", true, "0. 0. 0. 1.", false},
        {"locked", "long", "1", false, "", false},
        {"fontpanelfontface", "char", "0", true, "0", false},
        {"mixerparallel", "char", "0", false, "", false},
        {"mixerasyncmode", "char", "0", false, "", false},
        {"mixergbitmode", "char", "0", false, "", false},
        {"openruvzip", "char", "1", false, "", false},
        {"scrollbarmode", "char", "2", false, "", false},
        {"quitting", "char", "0", true, "0", false},
        {"isruntime", "char", "0", false, "", false},
        {"islib", "char", "0", false, "", false},
        {"ruvurlproxy", "symbol", "", false, "", false},
        {"disablevirtualmidisources", "char", "0", false, "", true},
        {"disablevirtualmididestinations", "char", "0", false, "", true},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        object *a = object_attr_get(app(), S(r.name));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(attr_gettype(a), S(r.type));
        // For the two window attributes the value is not compared, and the "" in their rows is
        // only a filler. Their type and marks are still checked.
        if (std::string(r.type) != "object") {
            EXPECT_EQ(attr_text(app(), r.name), r.value);
        }
        EXPECT_EQ(attrattr_text(app(), r.name, "invisible"), "1");
        EXPECT_EQ(attrattr_text(app(), r.name, "default"), r.deflt);
        EXPECT_EQ(attrattr_text(app(), r.name, "documented"), r.documented ? "1" : "");
        // The call returns 0 when users may not set the attribute, so the comparison gives true
        // exactly for a code-only row.
        EXPECT_EQ(object_attr_usercanset(app(), S(r.name)) == 0, r.codeonly);
    }
    EXPECT_EQ(attrattr_text(app(), "fontpanelfontcolor", "paint"), "1");

    // Code sets a code-only attribute; a message cannot.
    atom face = along(3);
    ConsoleCapture capture;
    typedmess(app(), S("fontpanelfontface"), 1, &face);
    EXPECT_EQ(attr_text(app(), "fontpanelfontface"), "0");
    // The same attribute that ignored the message above takes 2 when set directly. It goes back to
    // 0 afterwards, since the table in this test expects 0 if the tests are repeated in one
    // process.
    object_attr_setlong(app(), S("fontpanelfontface"), 2);
    EXPECT_EQ(attr_text(app(), "fontpanelfontface"), "2");
    object_attr_setlong(app(), S("fontpanelfontface"), 0);
    // Messages set the others.
    send("mixerlatency 45.5");
    EXPECT_EQ(attr_text(app(), "mixerlatency"), "45.5");
    send("mixerlatency 30.");
}

TEST_F(ApplicationObject, PreferencesAreAttributesOfTheApplicationObject)
{
    object *overdrive = object_attr_get(app(), S("overdrive"));
    ASSERT_NE(overdrive, nullptr) << "the preference module adds its attributes to the class";
    // The message has another name than the attribute it changes. The test looks at the one state
    // from three sides: the attribute, the kernel's own getter and the reply to checkpreempt.
    send("preempt 1");
    EXPECT_EQ(object_attr_getlong(app(), S("overdrive")), 1);
    EXPECT_EQ(ruv_getoverdrive(), 1) << "the preference's setter switches overdrive";
    EXPECT_EQ(heard_after("checkpreempt apptest_rec"), Lines{"int 1"});
    send("preempt 0");
    EXPECT_EQ(ruv_getoverdrive(), 0);
    EXPECT_EQ(heard_after("checkpreempt apptest_rec"), Lines{"int 0"});
}

// ---- the message table ----------------------------------------------------------------

std::string types_of(const messlist &m)
{
    // Turns the type codes into decimal numbers, each followed by a blank, up to the first zero. A
    // message with two symbols and an optional long gives "3 3 5 ", and one without arguments
    // gives "", so the trailing blank belongs in the expected texts.
    std::string t;
    for (char c : m.types) {
        if (!c) break;
        t += std::to_string((int)(unsigned char)c) + " ";
    }
    return t;
}

TEST_F(ApplicationObject, MessagesAreRegisteredInTableOrderWithTheirTypes)
{
    ruvclass *c = object_class(app());
    ASSERT_NE(c, nullptr);
    std::vector<std::string> order;
    // Slot 0 and the last slot are left out, and entries without a selector are passed over, so
    // that only real messages are counted.
    for (long i = 1; i < c->messcount - 1; ++i)
        if (c->mlist[i].sel) order.push_back(c->mlist[i].sel->name);
    // Registration gives every class the kernel's own "classname" first.
    if (!order.empty() && order.front() == "classname") order.erase(order.begin());
    // The count is taken after classname has been removed. Adding or removing a message in the
    // table changes it, so this number has to be updated along with the table.
    ASSERT_EQ(order.size(), 349u);
    EXPECT_EQ(order.front(), "set");
    EXPECT_EQ(order.back(), "db.search");
    // An unknown name gives -1, which makes the chain check fail when that name is on the
    // right-hand side, since no index is below -1. The first name in the chain never stands on the
    // right, but the check on order.front() covers it.
    auto index = [&](const char *name) {
        for (size_t i = 0; i < order.size(); ++i)
            if (order[i] == name) return (long)i;
        return -1L;
    };
    // Each family follows the one before it.
    const char *chain[] = {"set",
                           "debug",
                           "open",
                           "traceautostep",
                           "quit",
                           "copysupportinfotoclipboard",
                           "showdoc",
                           "checkpatcherversion",
                           "updatemenu",
                           "editmenustatus",
                           "objectfile",
                           "exportobjects",
                           "makevrvd",
                           "dspstatus",
                           "vstscan_gettooltip",
                           "size",
                           "clearruvwindow",
                           "v2",
                           "db.search"};
    for (size_t i = 1; i < std::size(chain); ++i) EXPECT_LT(index(chain[i - 1]), index(chain[i])) << chain[i];

    // Argument types: long 1, float 2, symbol 3, gimme 8, call only 9, optional
    // long 5 and symbol 7, returns a value 14; and the reference's mark.
    struct Row {
        const char *name, *types;
        bool undocumented;
    };
    const Row rows[] = {
        {"set", "2 ", true},
        {"interval", "2 ", false},
        {"lockoverdrive", "9 ", true},
        {"seteventinterval", "1 ", false},
        {"geteventinterval", "3 ", false},
        {"debug", "5 ", false},
        {"openfile", "3 3 5 ", false},
        {"extra", "14 ", true},
        {"notify", "9 ", true},
        {"boxcolor", "1 1 1 1 1 ", true},
        {"getboxcolor", "1 3 ", true},
        {"refresh", "", false},
        {"settranslation", "7 ", true},
        {"openhelp", "3 7 ", true},
        {"objectfile", "3 3 7 7 ", false},
        {"system", "8 ", false},
        {"sendattr", "3 3 ", true},
        {"midi", "8 ", false},
        {"dspstatus", "8 ", false},
        {"savetheme", "8 ", false},
        {"makevrvd", "8 ", true},
        {"testing_dialogsuppress", "1 ", true},
        {"printproperty", "3 3 ", true},
        {"newobj_border", "8 ", true},
        {"size", "", false},
        {"crash", "8 ", false},
        {"v2", "8 ", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        messlist *m = class_mess(c, S(r.name));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(types_of(*m), r.types);
        // The marks of a message are kept on a method object and not in the table entry, so the
        // entry gives the types and this object gives the undocumented mark.
        object *mo = class_getmethod_object(c, S(r.name));
        ASSERT_NE(mo, nullptr);
        EXPECT_EQ(object_attr_getlong(mo, S("undocumented")), r.undocumented ? 1 : 0);
    }
}

// ---- replies and settings ---------------------------------------------------------------

TEST_F(ApplicationObject, QueriesReplyToTheNamedReceiverOnly)
{
    // An empty reply means that the receiver must hear nothing. In the re-sending rows the first
    // argument is a condition and the rest is a message of its own: "system macintosh getruntime
    // apptest_rec" sends getruntime on and yields "int 1", the same with windows is dropped, and
    // "system macintosh" has nothing left to send. The version row computes its number, so it
    // holds for any version.
    const struct {
        const char *message;
        Lines reply;
    } rows[] = {
        {"geteventinterval apptest_rec", {"int 2"}},
        {"getruntime apptest_rec", {"int 1"}},
        {"getsystem apptest_rec", {"macintosh"}},
        {"getarch apptest_rec", {"x64"}},
        {"getversion apptest_rec", {"int " + std::to_string(ruvversion())}},
        {"getenablerefresh apptest_rec", {"int 1"}},
        {"getdefaultpatcherwidth apptest_rec", {"int 600"}},
        {"getdefaultpatcherheight apptest_rec", {"int 400"}},
        {"getimportfontscale apptest_rec", {"float 1."}},
        {"getenablepathcache apptest_rec", {"int 1"}},
        {"getsetdlgtofilepath apptest_rec", {"int 1"}},
        {"getmirrortoconsole apptest_rec", {"int 0"}},
        {"getfloatruvwindow apptest_rec", {}},
        {"sendattr eventinterval apptest_rec", {"eventinterval 2"}},
        {"sendattr fontpanelfontcolor apptest_rec", {"fontpanelfontcolor 0. 0. 0. 1."}},
        {"sendattr nosuchattribute apptest_rec", {}},
        // Re-sent as typed messages.
        {"system macintosh getruntime apptest_rec", {"int 1"}},
        {"system windows getruntime apptest_rec", {}},
        {"system macintosh", {}},
        {"runtime 1 getarch apptest_rec", {"x64"}},
        {"runtime 0 getarch apptest_rec", {}},
        {"runtime getarch apptest_rec", {}},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.message);
        ConsoleCapture capture;
        EXPECT_EQ(heard_after(r.message), r.reply);
        // The text after << is evaluated only when the check fails, and then there is at least one
        // line, so reading element 0 of the captured lines is in range.
        EXPECT_TRUE(capture.texts().empty()) << capture.texts()[0];
    }
    // Nothing bound (or something that is no object) under the name: nothing is sent
    // and nothing is said.
    ConsoleCapture capture;
    // These messages go through send, which does not clear the record. The check below works
    // because the last row above expects silence and leaves g_heard empty; a row with a reply
    // placed last would make it fail.
    for (const char *m : {"geteventinterval apptest_nobody", "getsystem apptest_nobody",
                          "getversion g_ruv_newest", "sendattr locked apptest_nobody"})
        send(m);
    EXPECT_TRUE(g_heard.empty());
    EXPECT_TRUE(capture.texts().empty());
}

TEST_F(ApplicationObject, WrongOrMissingArgumentsGetTheKernelsLineAndNoReply)
{
    // The first message lacks its symbol argument and the second gives a symbol where a long is
    // required, which is why the two lines differ. The kernel refuses both before the method runs,
    // so the interval is still 2 at the end.
    ConsoleCapture capture;
    send("geteventinterval");
    send("seteventinterval apptest_rec");
    EXPECT_TRUE(g_heard.empty());
    EXPECT_EQ(capture.texts(), (Lines{"missing arguments for message \"geteventinterval\"",
                                      "bad arguments for message \"seteventinterval\""}));
    EXPECT_EQ(attr_text(app(), "eventinterval"), "2");
}

TEST_F(ApplicationObject, SettingsTakeEffectWithinTheirRanges)
{
    // The event interval reaches the event handler at once, through the attribute.
    send("seteventinterval 5");
    EXPECT_DOUBLE_EQ(ruvapplication_geteventinterval(), 5.0);
    EXPECT_EQ(heard_after("geteventinterval apptest_rec"), Lines{"int 5"});
    object_attr_setlong(app(), S("eventinterval"), 7);
    EXPECT_DOUBLE_EQ(ruvapplication_geteventinterval(), 7.0) << "code that sets the attribute is heard too";
    // Zero and negative intervals are ignored and the last good value, 7, stays. The final 2 is
    // the value that the attribute table and the query rows in other tests expect.
    send("seteventinterval 0");
    send("seteventinterval -4");
    EXPECT_EQ(heard_after("geteventinterval apptest_rec"), Lines{"int 7"});
    send("seteventinterval 2");
    EXPECT_DOUBLE_EQ(ruvapplication_geteventinterval(), 2.0);

    // The starting value is not assumed but kept as the reply's text. To restore it, substr(6)
    // cuts off "float " and leaves the number; for the int replies further down substr(4) cuts off
    // "int ".
    const Lines slop = heard_after("getslop apptest_rec");
    ASSERT_EQ(slop.size(), 1u);
    send("setslop 0.5");
    EXPECT_EQ(heard_after("getslop apptest_rec"), slop) << "below 1 ms is ignored";
    send("setslop 30");
    EXPECT_EQ(heard_after("getslop apptest_rec"), Lines{"float 30."});
    send("setslop " + slop[0].substr(6));

    // Three pairs of messages behave alike, so their names are assembled: "poll" gives
    // getpollthrottle and setpollthrottle. In each pair 0 is refused and leaves the value alone,
    // while 17 is taken.
    for (const char *which : {"poll", "queue", "sysqelem"}) {
        SCOPED_TRACE(which);
        const std::string get = std::string("get") + which + "throttle apptest_rec";
        const std::string set = std::string("set") + which + "throttle ";
        const Lines before = heard_after(get);
        send(set + "0");
        EXPECT_EQ(heard_after(get), before);
        send(set + "17");
        EXPECT_EQ(heard_after(get), Lines{"int 17"});
        send(set + before[0].substr(4));
    }

    send("refreshrate 60");
    // The rate is given in refreshes per second but is kept as an interval in milliseconds: 60
    // becomes 1000 / 60, about 16.67. The query converts it back to 60. A rate of 0 has no such
    // interval and is ignored.
    EXPECT_NEAR(sysqelem_getflushrate(), 1000.0 / 60.0, 1e-9);
    EXPECT_EQ(heard_after("getrefreshrate apptest_rec"), Lines{"float 60."});
    send("refreshrate 0");
    EXPECT_EQ(heard_after("getrefreshrate apptest_rec"), Lines{"float 60."});

    // The settings are left as they were, for the tests after this one in the process.
    const Lines width = heard_after("getdefaultpatcherwidth apptest_rec");
    ASSERT_EQ(width.size(), 1u);
    send("setdefaultpatcherwidth 100");
    EXPECT_EQ(heard_after("getdefaultpatcherwidth apptest_rec"), width) << "only widths above 100 are taken";
    send("setdefaultpatcherwidth 101");
    EXPECT_EQ(heard_after("getdefaultpatcherwidth apptest_rec"), Lines{"int 101"});
    send("setdefaultpatcherwidth " + width[0].substr(4));

    send("setmirrortoconsole 1");
    EXPECT_EQ(ruv_getmirrortoconsole(), 1);
    send("setmirrortoconsole 0");

    send("interval 0.5");
    send("interval 25");
    // Asked after 25 was sent and before 20. The checks leave open what the answer is, as long as
    // it is not 25, whereas 20 must come back unchanged; the upper limit therefore lies at 20 or
    // between 20 and 25.
    const Lines interval = heard_after("sendinterval apptest_rec");
    send("interval 20");
    EXPECT_EQ(heard_after("sendinterval apptest_rec"), Lines{"float 20."});
    EXPECT_NE(interval, Lines{"float 25."});
    send("interval 1");
}

TEST_F(ApplicationObject, RefreshRatesMustBeFinitePositiveNumbers)
{
    // A known good rate comes first: 50 per second is an interval of 1000 / 50 = 20 ms. Finding 20
    // again at the end shows that none of the bad rates got through.
    send("refreshrate 50");
    ConsoleCapture capture;
    // NaN needs a case of its own because every ordered comparison with it is false, so a plain
    // "rate <= 0" would not catch it. The values are built as float atoms instead of being parsed
    // from text.
    for (double bad : {std::nan(""), -30.0, HUGE_VAL}) {
        atom a = afloat(bad);
        typedmess(app(), S("refreshrate"), 1, &a);
    }
    EXPECT_EQ(capture.texts(1),
              (Lines{"refreshrate: nan is not a rate (a positive number of refreshes per second)",
                     "refreshrate: -30 is not a rate (a positive number of refreshes per second)",
                     "refreshrate: inf is not a rate (a positive number of refreshes per second)"}));
    EXPECT_NEAR(sysqelem_getflushrate(), 20.0, 1e-9);
    send("refreshrate 60");
}

TEST_F(ApplicationObject, BoxColoursByIndex)
{
    ConsoleCapture capture;
    // Only 1 to 15 are set; each value's low byte becomes the channel's high byte.
    send("boxcolor 3 255 0 256 0");
    send("boxcolor 0 1 2 3 0");
    send("boxcolor 16 1 2 3 0");
    EXPECT_EQ(heard_after("getboxcolor 3 apptest_rec"), Lines{"list 255 0 0"});
    const RGBColor three = box_getcolor(3);
    EXPECT_EQ(three.red, 65280);
    EXPECT_EQ(three.blue, 0);
    // Reading has a wider range than setting: index 0 can be queried although it cannot be set. It
    // still answers 170 170 170 after the attempt to set it to 1 2 3. Outside 0 to 15 there is no
    // reply at all.
    EXPECT_EQ(heard_after("getboxcolor 0 apptest_rec"), Lines{"list 170 170 170"});
    EXPECT_EQ(heard_after("getboxcolor 15 apptest_rec"), Lines{"list 255 138 215"});
    EXPECT_TRUE(heard_after("getboxcolor -1 apptest_rec").empty());
    EXPECT_TRUE(heard_after("getboxcolor 16 apptest_rec").empty());
    EXPECT_TRUE(heard_after("getboxcolor 3 apptest_nobody").empty());
    EXPECT_EQ(capture.texts(3).front(), "box_getcolor: we need a simple way to do this.");
    // The default comes back for the other tests.
    const RGBColor default3{0xCCCC, 0x8CCC, 0x8CCC};
    // The default is restored through the module with full 16-bit channels. The boxcolor message
    // could not do this, since it fills only the high byte and would give 0xCC00 in place of
    // 0xCCCC. Finding index 3 for the colour confirms that the exact value is back.
    boxcolor_setcolor(3, &default3, 0);
    EXPECT_EQ(boxcolor_rgb2index(&default3), 3);
}

TEST_F(ApplicationObject, EngineChoicesAndPreferences)
{
    send("glengine gl3");
    EXPECT_EQ(preferences_getsym(S("glengine")), S("gl3"));
    send("defaultglcontext core");
    EXPECT_EQ(preferences_getsym(S("defaultglcontext")), S("core"));
    // Without an argument the message leaves the stored choice as it was instead of clearing it.
    send("glengine");
    EXPECT_EQ(preferences_getsym(S("glengine")), S("gl3"));

    // Engines may already be listed, so the test compares against the earlier list with its own
    // additions behind it. The repeated tazzle is added once, the engine marked windows is
    // skipped, the one marked mac is added, and the message without a name adds nothing.
    const std::string before = attrattr_text(app(), "videoengine", "enumvals");
    send("installvideoengine tazzle");
    send("installvideoengine tazzle");
    send("installvideoengine other windows");
    send("installvideoengine another mac");
    send("installvideoengine");
    const std::string prefix = before == "<none>" || before.empty() ? "" : before + " ";
    EXPECT_EQ(attrattr_text(app(), "videoengine", "enumvals"), prefix + "tazzle another");
}

TEST_F(ApplicationObject, TheOverdriveLockRestoresWhatWasThere)
{
    object *x = app();
    // These two are call-only, so they are reached with object_method and not by sending text. The
    // number travels as a pointer-sized argument, hence the casts.
    method lock = object_getmethod(x, S("lockoverdrive"));
    method unlock = object_getmethod(x, S("unlockoverdrive"));
    ASSERT_NE(lock, nullptr);
    ASSERT_NE(unlock, nullptr);
    send("lockoverdrive 1");
    EXPECT_EQ(ruv_getoverdrive(), 0) << "a call-only message cannot be sent";
    // The lock counts its levels. Overdrive is off at the start; the first lock remembers that and
    // switches it on, and the second only adds a level, although its argument is 0. The first
    // unlock leaves one level, so overdrive stays on despite the argument 0; the second reaches
    // the bottom and restores off despite the argument 1.
    object_method(x, S("lockoverdrive"), (void *)1);
    EXPECT_EQ(ruv_getoverdrive(), 1);
    object_method(x, S("lockoverdrive"), (void *)0);
    EXPECT_EQ(ruv_getoverdrive(), 1) << "a later lock never switches it off";
    object_method(x, S("unlockoverdrive"), (void *)0);
    EXPECT_EQ(ruv_getoverdrive(), 1);
    object_method(x, S("unlockoverdrive"), (void *)1);
    EXPECT_EQ(ruv_getoverdrive(), 0) << "the last unlock restores the state before the first lock";

    // The Overdrive command's check mark follows the state, whoever set it.
    t_jcommand *command = jcommand_lookup(S("overdrive"));
    if (!command)  // the interface file is not read here: the command as it defines it
        command = jcommand_new(S("overdrive"), S("Overdrive"), nullptr, nullptr, nullptr, nullptr, nullptr,
                               nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    ASSERT_NE(command, nullptr);
    object_method(x, S("lockoverdrive"), (void *)1);
    EXPECT_EQ(jcommand_getcheckstate(command), 1);
    object_method(x, S("unlockoverdrive"), (void *)0);
    EXPECT_EQ(jcommand_getcheckstate(command), 0);
    send("preempt 1");
    EXPECT_EQ(jcommand_getcheckstate(command), 1);
    send("preempt 0");
    EXPECT_EQ(jcommand_getcheckstate(command), 0);
}

TEST_F(ApplicationObject, TraceCommandsDriveTheMessageDebuggerUnderTheOverdriveLock)
{
    // Overdrive is switched on first so that the lock taken by tracing can be seen: the state goes
    // from 1 to 0 and must return to 1 after tracedisable. Had the second traceenable taken
    // another level, the single tracedisable would not bring it back.
    ruv_overdrive(1);
    send("traceenable");
    EXPECT_EQ(outlet_trace_get(), 1);
    EXPECT_EQ(ruv_getoverdrive(), 0) << "scheduler events are served on the main thread while tracing";
    send("traceenable");  // already on: no second level of the lock
    send("tracestep");    // not stopped: nothing to step
    send("tracecontinue");
    send("traceabort");
    EXPECT_EQ(outlet_trace_get(), 1);
    send("tracedisable");
    EXPECT_EQ(outlet_trace_get(), 0);
    EXPECT_EQ(ruv_getoverdrive(), 1) << "the lock's one level is released";
    ruv_overdrive(0);
    EXPECT_EQ(msg_debug_canstep(), 0);
    EXPECT_EQ(msg_debug_canpause(), 0);
}

TEST_F(ApplicationObject, DebugAndFaultMessagesNeverEndTheProgram)
{
    ConsoleCapture capture;
    send("debug 1");
    EXPECT_EQ(g_ruv_debug, 1);
    send("debug");
    EXPECT_EQ(g_ruv_debug, 0);
    // Without a debugger attached a break would be a fatal trap; these return.
    send("debugbreak");
    send("crash");
    send("mempagetest");
    send("newtable");
    // Five lines are expected for six messages: debugbreak returns without writing anything. The
    // optional argument of debug is left out the second time, and that turns debugging off.
    EXPECT_EQ(capture.texts(), (Lines{"turning on debugging", "turning off debugging",
                                      "crash: not crashing on request, the program keeps running",
                                      "mempagetest: no page-guard test in this program, nothing was touched",
                                      "ruv_newtable: no longer supported"}));
}

TEST_F(ApplicationObject, LegacyAndNoEffectMessagesAreSwallowedSilently)
{
    ConsoleCapture capture;
    // These messages must be accepted without a console line. "importfontscale 2." must also leave
    // its setting alone, because the query test expects getimportfontscale to answer 1. whichever
    // test runs first.
    for (const char *m : {"v2", "ruv v2", "dsp 1", "int 4", "db.search foo", "setruvwindowsize 1 2 3 4",
                          "newpatcher", "cascade", "recentfile a b", "setactionpath", "editmenustatus",
                          "importfontscale 2.", "setscrollmultiplier 3.", "fontinfomake x"})
        send(m);
    EXPECT_TRUE(capture.texts().empty()) << capture.texts()[0];
}

TEST_F(ApplicationObject, RegistrationRowsReachTheirModules)
{
    // The first atom is the word and the remaining atoms are joined into its replacement, so "+
    // 12" is stored as one text.
    send("definesubstitution appobject_test_word + 12");
    const char *text = substitute_lookup(S("appobject_test_word"), "appobject_test_word");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), "+ 12");
    // Too few atoms, or a first atom that is no word: nothing is stored.
    send("definesubstitution 3 + 12");
    send("definesubstitution appobject_test_alone");
    const char *alone = substitute_lookup(S("appobject_test_alone"), "appobject_test_alone");
    // For a word with no substitution the lookup gives back the word's own text. The conditional
    // keeps a null result from reaching std::string, so that case shows up as a failed comparison
    // and not as a crash.
    EXPECT_EQ(std::string(alone ? alone : ""), "appobject_test_alone");

    send("fileformat .apptestsuffix TEXT");
    // Either answer will do, since another suffix may have been registered for TEXT earlier and
    // would then be the first one.
    EXPECT_EQ(fileformat_typetofirstsuffix(RUV_FOURCC('T', 'E', 'X', 'T')) == S(".apptestsuffix") ||
                  fileformat_suffixcouldmap("x.apptestsuffix", RUV_FOURCC('T', 'E', 'X', 'T')),
              true);

    // The application folder of the test's root, with its final separator.
    const char *home = getenv("RUV_TEST_HOME");
    // The variable must be set in the environment of the test run. The bin folder is created
    // beneath it if it does not exist yet; an existing one is no error.
    ASSERT_NE(home, nullptr);
    std::filesystem::create_directories(std::string(home) + "/bin");
    EXPECT_EQ(heard_after("sendapppath apptest_rec"), Lines{std::string(home) + "/bin/"});
}

TEST_F(ApplicationObject, CategoryMessagesReachTheObjectCategoryTable)
{
    send("setbadgeforcategory appobject_test_category new");
    EXPECT_EQ(objdata_getcategorybadge(S("appobject_test_category")), S("new"));
    // A second badge for the same category replaces the first.
    send("setbadgeforcategory appobject_test_category beta");
    EXPECT_EQ(objdata_getcategorybadge(S("appobject_test_category")), S("beta"));
}

TEST_F(ApplicationObject, TheVideoPlaceholderStandsInAndAnswersEverything)
{
    // One object is bound to both names, and asking for a new placeholder returns that same object
    // and does not make a second one.
    object *placeholder = (object *)S("tazzle")->thing;
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(S("tzl")->thing, placeholder);
    EXPECT_EQ(object_classname(placeholder), S("tazzledummy"));
    EXPECT_EQ(tazzledummy_new(), placeholder) << "one placeholder";
    ConsoleCapture capture;
    atom a = along(1);
    typedmess(placeholder, S("anymessage"), 1, &a);
    EXPECT_TRUE(capture.texts().empty()) << "without the video library the placeholder stays silent";

    // Once the library binds its own object, that object is what callers get.
    S("tazzle")->thing = recorder_;
    EXPECT_EQ(tazzledummy_new(), recorder_);
    // The placeholder must be bound again before the test ends: TearDown frees recorder_ and
    // clears only apptest_rec, so this symbol would otherwise be left pointing at freed memory.
    S("tazzle")->thing = placeholder;
}

}  // namespace
