// The automatic help box in small help patchers made by the test: the help name taken
// from the patcher's file name, the category colours, the top panel's width, boxes a
// help file already holds, the content moved below the description, the timing panel,
// the texts from the class information, the see-also menu and what its choices open,
// and, in a window, the host background of a host-application help (to the pictures).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_capture.h"
#include "gui_display.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/classinfo.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/globalsymbol.h"
#include "ruv/internals.h"
#include "ruv/jbox.h"
#include "ruv/jpatcher_api.h"
#include "ruv/jpatchline.h"
#include "ruv/loader.h"
#include "ruv/newobj.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

// Small help patchers are built in memory, the help box in them is told to build its content, and
// the tests read the resulting boxes back by their scripting names. The fixture installs
// provider() as the source of class information, so the texts are fixed and asked() records which
// class names were requested. A test calls make() first, adds its own boxes with add(), and then
// calls build(), which can be repeated on the same patcher. make() overwrites the patcher pointer,
// so a test that loops frees the old patcher and clears the pointer in each pass.
symbol *S(const char *s)
{
    return gensym(s);
}

// The list lives in a function static so that the plain callback provider() can reach it; SetUp
// empties it for each test.
std::vector<std::string> &asked()
{
    static std::vector<std::string> names;
    return names;
}

dictionary *sub(std::initializer_list<std::pair<const char *, const char *>> entries)
{
    dictionary *d = dictionary_new();
    for (const auto &[k, v] : entries) dictionary_appendsym(d, S(k), S(v));
    return d;
}

// The class information of every class: its display name, digest, a five-line
// description and a see-also dictionary of two objects, a topic and two tutorials.
dictionary *provider(symbol *, symbol *classname)
{
    asked().push_back(classname->name);
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("q31object"), classname);
    dictionary_appendsym(d, S("digest"), S("Output a bang"));
    // Five lines allow a box argument that limits the line count to be seen at work.
    dictionary_appendsym(d, S("description"), S("one\ntwo\nthree\nfour\nfive"));
    dictionary *see = dictionary_new();
    dictionary *objects = dictionary_new();
    // The objects go in unsorted and in mixed case. The menu has to show them as -, line, metro,
    // so sorting and lower case are both put to the test.
    dictionary_appenddictionary(objects, S("metro"), reinterpret_cast<object *>(dictionary_new()));
    dictionary_appenddictionary(objects, S("Line"), reinterpret_cast<object *>(dictionary_new()));
    dictionary_appenddictionary(objects, S("-"), reinterpret_cast<object *>(dictionary_new()));
    dictionary_appenddictionary(see, S("object"), reinterpret_cast<object *>(objects));
    dictionary *topics = dictionary_new();
    dictionary_appenddictionary(topics, S("timing"),
                                reinterpret_cast<object *>(sub({{"digest", "About time"}})));
    dictionary_appenddictionary(see, S("topic"), reinterpret_cast<object *>(topics));
    dictionary *tutorials = dictionary_new();
    // Tutorial 12 is added ahead of Tutorial 3. The menu must order them by number, as comparing
    // the text would put 12 first.
    dictionary_appenddictionary(tutorials, S("delays"),
                                reinterpret_cast<object *>(sub({{"digest", "Tutorial 12: Delays"}})));
    dictionary_appenddictionary(tutorials, S("mixing"),
                                reinterpret_cast<object *>(sub({{"digest", "Tutorial 3: Mixing"}})));
    dictionary_appenddictionary(see, S("tutorial"), reinterpret_cast<object *>(tutorials));
    dictionary_appenddictionary(d, S("seealsos"), reinterpret_cast<object *>(see));
    return d;
}

void load()
{
    // The static's initializer runs once per process, so the classes are registered a single time
    // however many tests call load(). The external comes last, after the classes its boxes are
    // made from.
    static bool done = [] {
        jpatcher_api_init();
        globalsymbol_initclass();
        internals_initclass();
        comment_initclass();
        panel_initclass();
        char file[MAX_FILENAME_CHARS];
        short bundles = 0;
        if (path_frompathname(RUV_BUNDLES_DIR, &bundles, file) == 0)
            external_load("helpweaver.rvq", bundles, nullptr);
        return true;
    }();
    (void)done;
}

class Helpweaver : public ::testing::Test {
protected:
    void SetUp() override
    {
        load();
        asked().clear();
        // The provider is global to the process; the one replaced is kept so that TearDown can put
        // it back.
        previous_ = object_refpage_setclassinfoprovider(provider);
    }
    void TearDown() override
    {
        object_refpage_setclassinfoprovider(previous_);
        // Tests that have freed their patcher set the pointer to null, which avoids a second free
        // here.
        if (patcher_) object_free(patcher_);
    }
    // A help patcher of the width and file name, holding the help box (its text after
    // the class name) at 300, 200.
    object *make(const char *filename, double width = 800, const char *args = "")
    {
        dictionary *d = dictionary_sprintf("@defrect 0. 0. %.1f 400. @title help", width);
        atom a;
        atom_setobj(&a, d);
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        object_free(d);
        // The help name is derived from this attribute, so it is set before the help box is
        // created and built.
        object_attr_setsym(patcher_, S("filename"), S(filename));
        weaverbox_ = newobject_sprintf(
            patcher_, "@ruvclass newobj @text \"helpweaver %s\" @patching_rect 300. 200. 80. 20.", args);
        return patcher_;
    }
    object *add(const char *text) { return newobject_sprintf(patcher_, "%s", text); }
    // The message goes to the object inside the box, which does the building; the box is only its
    // frame in the patcher.
    void build() { object_method(jbox_get_object(weaverbox_), S("dblclick")); }
    object *named(const char *name)
    {
        return static_cast<object *>(object_method(patcher_, S("getnamedbox"), S(name)));
    }
    rect rect_of(object *box)
    {
        rect r{-1, -1, -1, -1};
        if (box) jbox_get_patching_rect(box, &r);
        return r;
    }
    std::string text_of(const char *name)
    {
        object *box = named(name);
        symbol *t = box ? object_attr_getsym(jbox_get_object(box), S("text")) : nullptr;
        return t ? t->name : "?";
    }
    double attr(const char *name, const char *attribute, int index = 0)
    {
        // Up to four values are read, as for a colour, and index, from 0 to 3, picks one. A value
        // of -1 means that the box or the attribute gave nothing.
        double v[4] = {-1, -1, -1, -1};
        if (object *box = named(name)) object_attr_getdouble_array(jbox_get_object(box), S(attribute), 4, v);
        return v[index];
    }
    void choose(long index)
    {
        // An int message picks the menu row with this index, counted from 0, as if the user had
        // chosen it.
        atom a;
        atom_setlong(&a, index);
        object_method_typed(jbox_get_object(named("helpweaver_see_menu")), S("int"), 1, &a, nullptr);
    }

    object *patcher_ = nullptr;
    object *weaverbox_ = nullptr;
    classinfo_provider previous_ = nullptr;
};

}  // namespace

TEST_F(Helpweaver, TheHelpNameComesFromTheFileNameAndTheCategoryColoursTheTopPanel)
{
    const struct {
        const char *file;
        const char *helpname;  // null: the build refuses
        double grad1red;
    } cases[] = {
        {"metro.ruvhelp", "metro", 0.27},
        {"cycle~.ruvhelp", "cycle~", 0.88},
        {"tzl.matrix.ruvhelp", "tzl.matrix", 0.86},
        {"tzl.cellblock.ruvhelp", "tzl.cellblock", 0.27},
        {"vell.dial.ruvhelp", "vell.dial", 0.42},
        {"new.ruvhelp", "new", 0.27},
        {"Untitled1", "Untitled1", 0.27},
        {"a.ruvpat", nullptr, 0},
        {"12345678", nullptr, 0},
    };
    for (const auto &k : cases) {
        ConsoleCapture console;
        // Emptied in each pass, since front() below has to be this file's name and not an earlier
        // one.
        asked().clear();
        make(k.file);
        build();
        if (k.helpname) {
            // This has to be an assertion that stops the test: front() on an empty vector is
            // undefined.
            ASSERT_FALSE(asked().empty()) << k.file;
            EXPECT_EQ(asked().front(), k.helpname) << k.file;
            // The red part of the gradient tells the category. A prefix alone does not settle it:
            // tzl.matrix gets 0.86, yet tzl.cellblock gets the same 0.27 as metro.
            EXPECT_NEAR(attr("helpweaver_top_panel", "grad1"), k.grad1red, 1e-9) << k.file;
            EXPECT_EQ(jbox_get_hidden(weaverbox_), 1) << k.file;
        } else {
            EXPECT_TRUE(asked().empty()) << k.file;
            // A refused build asks for no class information and adds no panel; it only prints its
            // message. An eight-digit name is refused just like the .ruvpat file, while Untitled1
            // passes.
            EXPECT_EQ(named("helpweaver_top_panel"), nullptr) << k.file;
            EXPECT_EQ(console.texts(1),
                      std::vector<std::string>{"Don't know how you got there!\nOh yeah... now I "
                                               "remember... \nhelpweaver only works in a ruvhelp... "})
                << k.file;
        }
        object_free(patcher_);
        patcher_ = nullptr;
    }
}

TEST_F(Helpweaver, TheTopPanelTakesThePreferredWidthWhereTheWindowHasRoom)
{
    // In a window 400 wide the panel stops 10 short, at 390; at 800 there is room for the
    // preferred 495.
    for (const auto &[width, panel] : {std::pair{400.0, 390.0}, std::pair{800.0, 495.0}}) {
        make("metro.ruvhelp", width);
        build();
        EXPECT_EQ(rect_of(named("helpweaver_top_panel")).width, panel) << width;
        object_free(patcher_);
        patcher_ = nullptr;
    }
}

TEST_F(Helpweaver, BoxesTheFileHoldsAreKeptAndContentMovesBelowTheDescription)
{
    make("metro.ruvhelp");
    // This box already has the name of a generated title, so the build must keep it and add no
    // second one.
    object *own =
        add("@ruvclass comment @patching_rect 20. 30. 100. 20. @varname helpweaver_top_title @text Old");
    object *content = add("@ruvclass comment @patching_rect 20. 30. 100. 20. @text content");
    object *lower = add("@ruvclass comment @patching_rect 20. 150. 100. 20. @text lower");
    build();
    EXPECT_EQ(named("helpweaver_top_title"), own);
    // The description ends at 57 + 20: the topmost content moves there, the rest with it.
    EXPECT_EQ(rect_of(content).y, 77);
    // Everything moves by the same 77 - 30 = 47: 150 becomes 197 and the help box itself goes from
    // 200 to 247, so the distances are kept.
    EXPECT_EQ(rect_of(lower).y, 197);
    EXPECT_EQ(rect_of(weaverbox_).y, 247);
    // A second build finds everything in place: nothing more moves, nothing is doubled.
    build();
    EXPECT_EQ(rect_of(content).y, 77);
    long titles = 0;
    // A lookup by name would return one box even if there were two, so the whole patcher is walked
    // to count them.
    for (object *b = jpatcher_get_firstobject(patcher_); b; b = jbox_get_nextobject(b))
        if (jbox_get_varname(b) == S("helpweaver_top_title")) ++titles;
    EXPECT_EQ(titles, 1);
    // No transport button is in this patcher, so no timing panel may appear.
    EXPECT_EQ(named("helpweaver_itm_panel"), nullptr);
}

TEST_F(Helpweaver, CordsMoveTheirMidpointsWithTheContent)
{
    make("metro.ruvhelp");
    object *from = add("@ruvclass newobj @text int @patching_rect 20. 40. 40. 20.");
    object *to = add("@ruvclass newobj @text int @patching_rect 20. 120. 40. 20.");
    ASSERT_EQ(jpatcher_connectobj(reinterpret_cast<jpatcher *>(patcher_), from, 0, to, 0, 0, 0, 0), 0);
    object *line = jpatcher_get_firstline(patcher_);
    ASSERT_NE(line, nullptr);
    // The cord gets one bend at (80, 90), halfway between content that is about to move.
    jpatchline_insertsegment(line, 0, 80, 90);
    ASSERT_EQ(jpatchline_get_nummidpoints(line), 1);
    build();
    long ac = 0;
    atom *av = nullptr;
    ASSERT_EQ(object_attr_getvalueof(line, S("midpoints"), &ac, &av), 0);
    ASSERT_GE(ac, 2);
    // The content rose 37 above the description's bottom edge (77).
    EXPECT_DOUBLE_EQ(atom_getfloat(av + 1), 127);
    EXPECT_EQ(rect_of(from).y, 77);
    // The attribute call allocated the atoms for its caller, who frees them.
    sysmem_freeptr(av);
}

TEST_F(Helpweaver, ATransportButtonGetsATimingPanelAroundIt)
{
    make("metro.ruvhelp");
    add("@ruvclass textbutton @patching_rect 400. 300. 120. 20. @varname helpweaver_global_transport");
    build();
    const rect panel = rect_of(named("helpweaver_itm_panel"));
    // The button stands at (400, 300), so the panel starts 9 to its left and 21 above it.
    EXPECT_EQ(panel.x, 391);
    EXPECT_EQ(panel.y, 279);
    // The button was added without a text, so this label comes from the build.
    EXPECT_EQ(text_of("helpweaver_global_transport"), "open GlobalTransport");
}

TEST_F(Helpweaver, TheClassInformationFillsTheTitleDigestDescriptionAndLink)
{
    // The argument 2 keeps the first two lines of the description; without an argument all five
    // are shown.
    for (const auto &[args, description] :
         {std::pair{"2", "one\ntwo"}, std::pair{"", "one\ntwo\nthree\nfour\nfive"}}) {
        make("metro.ruvhelp", 800, args);
        build();
        EXPECT_EQ(text_of("helpweaver_top_title"), "metro");
        EXPECT_EQ(text_of("helpweaver_top_digest"), "Output a bang");
        EXPECT_EQ(text_of("helpweaver_top_description"), description) << args;
        EXPECT_EQ(text_of("helpweaver_top_ref"), "open metro reference");
        EXPECT_EQ(text_of("helpweaver_see_title"), "See Also:");
        object_free(patcher_);
        patcher_ = nullptr;
    }
}

TEST_F(Helpweaver, TheSeeAlsoMenuOpensHelpsAndDocumentsRowForRow)
{
    ConsoleCapture console;
    make("metro.ruvhelp");
    build();
    // (Objects:) - line metro <separator> (Topics:) About time (Tutorials:) Tutorial 3 Tutorial 12
    const struct {
        long index;
        const char *console;  // "" for nothing
    } cases[] = {
        {0, ""},
        {1, "no help file found for minus"},
        {2, "no help file found for line"},
        {3, "no help file found for metro"},
        {4, ""},
        {5, ""},
        {6, "could not locate timing.ruvvig.xml"},
        {7, ""},
        {8, "could not locate mixing.ruvtut.xml"},
        {9, "could not locate delays.ruvtut.xml"},
    };
    // The rows are tried again after a rebuild, which would reveal rows left over or shifted
    // against the menu's entries.
    for (int round = 0; round < 2; ++round) {
        for (const auto &k : cases) {
            console.clear();
            choose(k.index);
            const auto texts = console.texts();
            // Headings and the separator print nothing, so an empty capture counts as an empty
            // string. For the other rows the last line names the key that was looked up: timing,
            // not its digest About time, and minus for the object -.
            EXPECT_EQ(texts.empty() ? std::string() : texts.back(), k.console)
                << k.index << " round " << round;
        }
        build();  // the menu and its rows are refilled together
    }
}

// The fixture is unchanged; the new name puts the window test into a suite of its own.
class GuiHelpweaver : public Helpweaver {};

TEST_F(GuiHelpweaver, AHostApplicationHelpTakesTheHostBackgroundIntoItsSubpatchers)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    make("vell.dial.ruvhelp", 600);
    object *subbox = add("@ruvclass newobj @text \"p inner\" @patching_rect 40. 120. 80. 20.");
    ASSERT_NE(subbox, nullptr);
    // For a subpatcher box the contained object is the inner patcher itself, so its background can
    // be read directly below.
    object *inner = jbox_get_object(subbox);
    add("@ruvclass comment @patching_rect 20. 30. 200. 20. @text \"the dial turns\"");
    build();
    object *view = jpatcher_vis(reinterpret_cast<jpatcher *>(patcher_));
    ASSERT_NE(view, nullptr);
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    ruvtest::run_loop_until([&] { return canvas->isShowing() && canvas->getPeer(); });
    ruvtest::run_loop(200);
    // The same colour is expected in both patchers, although the help box sits only in the outer
    // one.
    for (object *p : {patcher_, inner}) {
        jrgba c{};
        jpatcher_get_bgcolor(p, &c);
        EXPECT_NEAR(c.red, 0.67, 1e-6);
        EXPECT_NEAR(c.green, 0.7, 1e-6);
        EXPECT_NEAR(c.blue, 0.72, 1e-6);
    }
    ruvtest::write_component_picture(*canvas, "helpweaver_patcher.png");
}

namespace {

// The object header has to come first, as the same pointer is used both as an object and as an
// AppProbe.
struct AppProbe {
    object ob;
};

std::vector<std::string> &app_heard()
{
    static std::vector<std::string> lines;
    return lines;
}

// Registered for any message, it stores the name and the symbol arguments as one line, with a
// question mark for an argument of another type.
void app_anything(AppProbe *, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i)
        line +=
            std::string(" ") + (atom_gettype(argv + i) == atomtype_sym ? atom_getsym(argv + i)->name : "?");
    app_heard().push_back(line);
}

}  // namespace

TEST_F(Helpweaver, TheLinksAskTheApplicationForTheReferenceAndTheGlobalTransport)
{
    // The class is registered under a global name, so the static makes this happen once even if
    // the test is repeated.
    static ruvclass *c = [] {
        ruvclass *k = class_new("helpweaver_appprobe", nullptr, nullptr, sizeof(AppProbe), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(app_anything), "anything", atomtype_gimme, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *app = static_cast<object *>(object_alloc(c));
    void *before = S("ruv")->thing;
    // The application is found through the object bound to this symbol, so the probe takes its
    // place and receives the links' messages.
    S("ruv")->thing = app;
    app_heard().clear();
    make("metro.ruvhelp");
    add("@ruvclass textbutton @patching_rect 400. 300. 120. 20. @varname helpweaver_global_transport");
    build();
    object_notify(jbox_get_object(named("helpweaver_top_ref")), S("mousedown"), nullptr);
    object_notify(jbox_get_object(named("helpweaver_global_transport")), S("mousedown"), nullptr);
    // The old binding returns before the first assertion on the results, so a failure can't leave
    // the symbol pointing at the probe.
    S("ruv")->thing = before;
    ASSERT_EQ(app_heard().size(), 2u);
    EXPECT_EQ(app_heard()[0], "htmlref metro");
    EXPECT_EQ(app_heard()[1].substr(0, 9), "openfile ");
    // The argument in between depends on the machine, so only both ends are compared; the last 23
    // characters are the space and the file name, 1 + 22.
    EXPECT_EQ(app_heard()[1].substr(app_heard()[1].size() - 23), " GlobalTransport.ruvpat");
    object_free(app);
}
