// The reference bar and the reference window over a documentation source that the test
// installs through the class information seam: the bar's sections, filters, selection,
// icons and openings, and, under the private X server, the window's history as one sequence,
// its details pane, its document links (a missing document is reported, not sent) and a
// picture of a documented class (pictures/refbar_window.png).
#include "objects/ui/refbar.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "editor/components/refbar_component.h"
#include "gui_display.h"
#include "kernel/tests/support/console_capture.h"
#include "objects/ui/uiboxes.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "projects/refbarwindow.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/classinfo.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jcolor.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace {

// Symbols are interned, so two calls with the same text give the same pointer. The tests rely on
// this when they compare kinds and names with S("...") by plain equality.
symbol *S(const char *s)
{
    return gensym(s);
}

// Casts through void (*)(void), the neutral function type, so that compilers do not warn about
// mismatched signatures. Nothing checks the signature after that: the function must really take
// the arguments its registered message type delivers.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Builds a dictionary of entries, each a subdictionary under its name. A null digest still creates
// the entry but leaves its subdictionary empty, which is how the tests get an entry that has a
// name and no text. The caller holds the result and either nests it with put or frees it.
dictionary *entries(std::initializer_list<std::pair<const char *, const char *>> digests)
{
    dictionary *d = dictionary_new();
    for (const auto &[name, digest] : digests) {
        dictionary *e = dictionary_new();
        if (digest) dictionary_appendsym(e, S("digest"), S(digest));
        dictionary_appenddictionary(d, S(name), reinterpret_cast<object *>(e));
    }
    return d;
}

// Nests one dictionary in another. After this the tests free only the outermost one, so a
// subdictionary must not be freed separately.
void put(dictionary *d, const char *key, dictionary *sub)
{
    dictionary_appenddictionary(d, S(key), reinterpret_cast<object *>(sub));
}

// "metro", "line", "delay", "comment" and "panel" are documented (each with its own digest); nothing else is.
dictionary *provider(symbol *, symbol *classname)
{
    // The first parameter, the namespace, is ignored, so a class gets the same answer in whatever
    // namespace it is asked for. OutsideTheBoxNamespaceNothingOpens depends on that to have rows
    // to open.
    const std::string name = classname->name;
    if (name != "metro" && name != "line" && name != "delay" && name != "comment" && name != "panel")
        return nullptr;
    // Each call builds a new dictionary and keeps no reference to it.
    dictionary *d = dictionary_new();
    dictionary_appendsym(d, S("digest"), S(("digest of " + name).c_str()));
    dictionary_appendsym(d, S("description"), S(("all about " + name).c_str()));
    // OBJARG_NAME is a placeholder name, and the section tests expect the bar to leave it out:
    // objargs shows only interval.
    put(d, "objargs", entries({{"OBJARG_NAME", nullptr}, {"interval", "The time"}}));
    // Both spellings of the placeholder digest occur here, with a space and with an underscore.
    // The entries stop and int must still be listed, but without any digest text.
    put(d, "methods", entries({{"bang", "Start the bangs"}, {"stop", "TEXT HERE"}, {"int", "TEXT_HERE"}}));
    put(d, "attributes", entries({{"interval", "Time between bangs"}, {"active", "On or off"}}));
    // Related documents sit one level deeper than other sections: group, then entry. The group
    // name becomes the kind of the row. The symbol timing, stored beside the groups, supplies the
    // title for the topic entry of that name, which has no digest of its own.
    dictionary *see = dictionary_new();
    put(see, "tutorial", entries({{"delays", "Tutorial 12: Delays"}}));
    put(see, "topic", entries({{"timing", nullptr}}));
    dictionary_appendsym(see, S("timing"), S("About timing"));
    put(d, "seealsos", see);
    return d;
}

// What the application object is asked to show.
struct Recorder {
    // The object header has to come first, because the object system and the tests treat a
    // Recorder pointer and a pointer to ob as the same address.
    object ob;
    // Held by pointer because object_alloc hands out raw memory and runs no C++ constructor.
    // Whoever frees the recorder must delete this first.
    std::vector<std::string> *shown;
    // Reached through the offset attribute of the same name. The drawer test sets it to say which
    // window is active.
    object *activewindow;
};

// The class is registered once per process and shared by the recorders of all tests.
ruvclass *s_recorder = nullptr;

// Keeps the first argument if it is a symbol and "?" otherwise, so a call with unexpected
// arguments still shows up in the list instead of vanishing.
void rec_showdoc(Recorder *x, symbol *, long ac, atom *av)
{
    x->shown->push_back(ac > 0 && atom_gettype(av) == atomtype_sym ? atom_getsym(av)->name : "?");
}

Recorder *new_recorder()
{
    if (!s_recorder) {
        ruvclass *c = class_new("refbartest_app", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        // With the gimme type the method receives the message name, an argument count and the
        // atoms, which is the signature of rec_showdoc.
        class_addmethod(c, M(rec_showdoc), "showdoc", atomtype_gimme, 0);
        class_addattr(c, attr_offset_new("activewindow", S("object"), 0, nullptr, nullptr,
                                         offsetof(Recorder, activewindow)));
        class_register(S("nobox"), c);
        s_recorder = c;
    }
    auto *x = static_cast<Recorder *>(object_alloc(s_recorder));
    x->shown = new std::vector<std::string>;
    // The unique name lets several recorders exist at once, as in the receiver test, which makes a
    // second one beside app_.
    object_register(S("nobox"), symbol_unique(), x);
    return x;
}

// Installs the documentation provider and a recorder as the application object, then makes a
// patcher to hold the bars. Both are global settings, so the earlier values are kept and put back
// for the next test.
class RefbarBox : public testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        refbar_initclass();
        previous_ = object_refpage_setclassinfoprovider(provider);
        app_ = new_recorder();
        // The application is found through what the symbol "ruv" is bound to. Rebinding it sends
        // the bar's and the window's showdoc requests to the recorder.
        bound_ = S("ruv")->thing;
        S("ruv")->thing = &app_->ob;
        dictionary *d = dictionary_sprintf("@defrect 0. 0. 400. 400. @title refbar");
        atom a;
        atom_setobj(&a, d);
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
        // The dictionary only describes the new patcher and remains the test's to free.
        object_free(d);
    }
    void TearDown() override
    {
        // The patcher goes first, and its bars with it, while the application object and the
        // provider are still in place.
        if (patcher_) object_free(patcher_);
        S("ruv")->thing = bound_;
        // The list must be deleted before the object, since the pointer to it lives in the
        // object's memory.
        delete app_->shown;
        object_free(&app_->ob);
        object_refpage_setclassinfoprovider(previous_);
    }
    // Makes a refbar box in the patcher with extra attributes and returns the object inside the
    // box, which is what the refbar functions take. The result is null if the box could not be
    // made.
    object *bar(const char *attrs)
    {
        object *box =
            newobject_sprintf(patcher_, "@ruvclass refbar %s @patching_rect 0. 0. 200. 300.", attrs);
        return box ? jbox_get_object(box) : nullptr;
    }
    // Sends the filter by message name, as another object would, so one helper serves both the
    // "contains" and the "startswith" filter.
    static void filter(object *bar, const char *which, const char *text)
    {
        atom a;
        atom_setsym(&a, S(text));
        typedmess(bar, S(which), 1, &a);
    }
    // Each category as "key:row,row,..." of the rows it shows.
    static std::vector<std::string> rows(object *bar)
    {
        std::vector<std::string> out;
        for (RefbarCategory &c : *refbar_categories(bar)) {
            std::string line = std::string(c.key->name) + ":";
            // Row numbers count the visible rows, not the stored entries. After a filter that
            // leaves only int of bang, stop and int, visible is 1 and row 0 is int.
            for (long r = 0; r < c.visible; ++r)
                line += std::string(r ? "," : "") + refbar_row(&c, r)->name->name;
            out.push_back(line);
        }
        return out;
    }

    classinfo_provider previous_ = nullptr;
    Recorder *app_ = nullptr;
    void *bound_ = nullptr;
    object *patcher_ = nullptr;
};

TEST_F(RefbarBox, ADocumentedClassHasNineSectionsThatShowOnlyOnceAFilterRan)
{
    object *b = bar("@objectname metro");
    ASSERT_NE(b, nullptr);
    long count = 0;
    symbol **keys = nullptr;
    // The bar allocates the array of keys and hands it over, so it has to be released with
    // sysmem_freeptr. The symbols in it are not freed.
    object_method(b, S("getcategories"), &count, &keys);
    std::vector<std::string> names;
    for (long i = 0; i < count; ++i) names.push_back(keys[i]->name);
    sysmem_freeptr(keys);
    // Sections without any entries are listed too, and the order is fixed. The tests below address
    // sections by index in this order: 2 is objargs, 3 methods, 4 attributes and 6 seealsos.
    EXPECT_EQ(names, (std::vector<std::string>{"inlets", "outlets", "objargs", "methods", "attributes",
                                               "examples", "seealsos", "tags", "constructors"}));
    for (const RefbarCategory &c : *refbar_categories(b)) EXPECT_EQ(c.visible, 0) << c.key->name;
    // An empty prefix matches every entry, so this is the way to show everything.
    filter(b, "perform_filter_startswith", "");
    // The two groups of related documents are flattened into one section, delays from tutorial and
    // timing from topic. The loose timing title does not add a third row.
    EXPECT_EQ(rows(b),
              (std::vector<std::string>{"inlets:", "outlets:", "objargs:interval", "methods:bang,stop,int",
                                        "attributes:interval,active", "examples:", "seealsos:delays,timing",
                                        "tags:", "constructors:"}));
    // The entry kinds follow the section; related documents take their group's kind.
    auto &cats = *refbar_categories(b);
    EXPECT_EQ(refbar_row(&cats[3], 0)->kind, S("message"));
    EXPECT_EQ(refbar_row(&cats[4], 0)->kind, S("attribute"));
    EXPECT_EQ(refbar_row(&cats[2], 0)->kind, S("argument"));
    EXPECT_EQ(refbar_row(&cats[6], 0)->kind, S("tutorial"));
    EXPECT_EQ(refbar_row(&cats[6], 1)->kind, S("topic"));
}

TEST_F(RefbarBox, WithoutDocumentationOrADictionaryThereIsNothing)
{
    object *b = bar("@objectname undocumented");
    ASSERT_NE(b, nullptr);
    // An undocumented class gives no sections at all, not nine empty ones.
    EXPECT_TRUE(refbar_categories(b)->empty());
    // Without the dictionary that normally describes the box, creation must fail with null and not
    // yield a half-built bar.
    EXPECT_EQ(object_new_typed(S("box"), S("refbar"), 0, nullptr), nullptr);
}

TEST_F(RefbarBox, FiltersKeepWhatTheyMatchCaseSensitively)
{
    // The text is compared with names and digests. "bang" as a prefix drops interval, because
    // neither its name nor "Time between bangs" begins with it, while the "contains" filter keeps
    // it for its digest.
    struct Case {
        const char *filter, *text;
        std::vector<std::string> methods_and_attributes;
    } cases[] = {
        {"perform_filter_contains",
         "bang",
         {"methods:bang", "attributes:interval"}},  // digest "Time between bangs"
        {"perform_filter_startswith", "bang", {"methods:bang", "attributes:"}},
        {"perform_filter_contains", "Bang", {"methods:", "attributes:"}},
        {"perform_filter_contains", "TEXT", {"methods:", "attributes:"}},  // placeholders are no digest
        {"perform_filter_contains", "in", {"methods:int", "attributes:interval"}},
        {"perform_filter_startswith", "", {"methods:bang,stop,int", "attributes:interval,active"}},
    };
    object *b = bar("@objectname metro");
    // One bar runs through the cases in turn, so each filter has to start from the full set of
    // entries and not from what the last one left. After "TEXT" has hidden both sections, "in"
    // must bring int and interval back.
    for (const Case &c : cases) {
        filter(b, c.filter, c.text);
        const std::vector<std::string> all = rows(b);
        EXPECT_EQ((std::vector<std::string>{all[3], all[4]}), c.methods_and_attributes)
            << c.filter << " " << c.text;
    }
}

TEST_F(RefbarBox, CategoriesFromADictionaryAreObjectsAndLongFilterTextsAreCut)
{
    // Without an object name the bar has no documentation to show, and its categories come from
    // the dictionary sent to it below.
    object *b = bar("@classnamespace box");
    // Longer than the 63 characters a filter keeps, so a cut filter text can still be a prefix of
    // this name.
    const std::string longname(70, 'a');
    dictionary *d = dictionary_new();
    put(d, "math", entries({{"plus", "Add"}, {longname.c_str(), nullptr}}));
    // As the name of a category the placeholder is kept, although empty. Only as the name of an
    // entry, as in "logic" below, is it skipped.
    put(d, "OBJARG_NAME", entries({}));
    put(d, "logic", entries({{"OBJARG_NAME", nullptr}, {"and", nullptr}}));
    object_method(b, S("dictionary_categories"), d);
    filter(b, "perform_filter_startswith", "");
    EXPECT_EQ(rows(b), (std::vector<std::string>{"math:plus," + longname, "OBJARG_NAME:", "logic:and"}));
    EXPECT_EQ(refbar_row(&(*refbar_categories(b))[0], 0)->kind, S("object"));
    // 63 characters of the text are kept: the "b" after them is dropped.
    filter(b, "perform_filter_startswith", (std::string(63, 'a') + "b").c_str());
    // With the "b" kept, the text would match nothing. Cut to 63 letters it is a prefix of the
    // 70-letter name, which is the one row left.
    EXPECT_EQ(rows(b), (std::vector<std::string>{"math:" + longname, "OBJARG_NAME:", "logic:"}));
    // The bar does not take over the dictionary, so the test frees it, after the last use of the
    // rows.
    object_free(d);
}

TEST_F(RefbarBox, SelectionPublishesTheEntryAndDocumentsOpenByKind)
{
    object *b = bar("@objectname metro");
    filter(b, "perform_filter_startswith", "");
    auto &cats = *refbar_categories(b);
    // Row 1 of the attributes is active, since interval comes first.
    refbar_rowselected(b, &cats[4], 1);
    EXPECT_EQ(object_attr_getsym(b, S("selectedname")), S("active"));
    long ac = 0;
    atom *av = nullptr;
    // The selected item is a pair, the section key and then the entry name. Count and pointer go
    // in as zero and null, so the getter allocates the atoms and the caller frees them.
    object_attr_getvalueof(b, S("selecteditem"), &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getsym(av), S("attributes"));
    EXPECT_EQ(atom_getsym(av + 1), S("active"));
    sysmem_freeptr(av);
    // The suffix of the file follows the kind: a tutorial entry asks for .ruvtut.xml and a topic
    // entry for .ruvvig.xml. The request reaches the recorder as a showdoc message.
    refbar_rowopened(b, &cats[6], 0);
    refbar_rowopened(b, &cats[6], 1);
    refbar_rowopened(b, &cats[3], 0);  // a message opens nothing
    EXPECT_EQ(*app_->shown, (std::vector<std::string>{"delays.ruvtut.xml", "timing.ruvvig.xml"}));
    // The row texts: a document shows its digest (or its name), anything else its name
    // over its digest.
    const char *title = nullptr, *detail = nullptr;
    refbar_rowtext(refbar_row(&cats[6], 0), &title, &detail);
    EXPECT_STREQ(title, "Tutorial 12: Delays");
    EXPECT_STREQ(detail, "");
    // The digest of stop is the placeholder text, so its detail line is empty.
    refbar_rowtext(refbar_row(&cats[3], 1), &title, &detail);
    EXPECT_STREQ(title, "stop");
    EXPECT_STREQ(detail, "");
    refbar_rowtext(refbar_row(&cats[4], 0), &title, &detail);
    EXPECT_STREQ(detail, "Time between bangs");
}

// The icon loader is a plain function pointer and cannot capture anything, so the names it was
// asked for are kept in this shared list. A test has to clear it before it counts.
std::vector<std::string> &icon_files()
{
    static std::vector<std::string> files;
    return files;
}

// Every kind's icon is one small surface; the file names asked are kept.
void *icon_loader(const char *filename)
{
    // Created on the first request and returned again for each later one, so the loader never
    // hands out a surface that a test might have released.
    static t_jsurface *surface = jgraphics_image_surface_create(JGRAPHICS_FORMAT_ARGB32, 16, 16);
    icon_files().push_back(filename);
    return surface;
}

TEST_F(RefbarBox, EntriesShowTheIconOfTheirKindAndPatcherVariantsThePatchers)
{
    object *b = bar("@classnamespace box");
    dictionary *d = dictionary_new();
    put(d, "patchers",
        entries({{"plain", nullptr}, {"spectral", nullptr}, {"voices", nullptr}, {"picture", nullptr}}));
    object_method(b, S("dictionary_categories"), d);
    filter(b, "perform_filter_startswith", "");
    RefbarCategory &c = (*refbar_categories(b))[0];
    const char *kinds[] = {"patcher", "pfft_patcher", "poly_patcher", "image"};
    // Entries from a dictionary arrive with the kind "object". The kinds are overwritten in place
    // on the visible rows, because only the icon choice is under test.
    for (long r = 0; r < 4; ++r) refbar_row(&c, r)->kind = S(kinds[r]);
    // The component is built directly on the bar, without a window, so this test needs no display.
    refbarComponent component(b);
    filekind_seticonloader(icon_loader);
    icon_files().clear();
    for (int r = 0; r < 4; ++r) {
        juce::Image icon, second;
        juce::String text, detail;
        component.list().getModel()->getSectionItem(&c, r, icon, &second, text, detail);
        EXPECT_TRUE(icon.isValid()) << kinds[r];
    }
    // The loader is a global setting and is removed before the checks, so later tests do not get
    // the test icon.
    filekind_seticonloader(nullptr);
    // The pfft and poly variants fall back to the plain patcher icon. The names come in row order,
    // one request per row, so the same file appears three times.
    EXPECT_EQ(icon_files(), (std::vector<std::string>{"patcher_icon.png", "patcher_icon.png",
                                                      "patcher_icon.png", "image_icon.png"}));
    object_free(d);
}

TEST_F(RefbarBox, OutsideTheBoxNamespaceNothingOpens)
{
    object *b = bar("@objectname metro @classnamespace dsp.yaz");
    filter(b, "perform_filter_startswith", "");
    // The documentation answers by class name alone here, so the sections exist.
    auto &cats = *refbar_categories(b);
    // Makes sure there is a row 0 to open. Without it an empty section would let the test pass for
    // the wrong reason or read a row that does not exist.
    ASSERT_GT(cats[6].visible, 0);
    refbar_rowopened(b, &cats[6], 0);
    EXPECT_TRUE(app_->shown->empty());
}

// ---- the reference window ----------------------------------------------------------------

class GuiRefbarWindow : public RefbarBox {
protected:
    void SetUp() override
    {
        RefbarBox::SetUp();
        refbarwindow_initclass();
        markup_initclass();
        comment_initclass();
        panel_initclass();
        // Colours the window looks up by name. The picture test later checks two of them in the
        // drawn pixels, the header and the details background.
        const std::pair<const char *, jrgba> colours[] = {{"ruvwindow_posttext", {0.1, 0.1, 0.1, 1}},
                                                          {"inspector_background", {0.96, 0.96, 0.96, 1}},
                                                          {"refbar_stripe2", {1, 1, 1, 1}},
                                                          {"inspector_header_background", {0.2, 0.4, 0.8, 1}},
                                                          {"inspector_headerline", {0.7, 0.7, 0.7, 1}},
                                                          {"inspector_selectedrow", {0.6, 0.75, 0.9, 1}},
                                                          {"refbar_details_background", {0.9, 0.9, 0.8, 1}}};
        // The colours outlive a single test, so only those not yet defined are created.
        for (const auto &[name, c] : colours)
            if (!jcolor_lookup(S(name))) jcolor_new(S(name), &c, nullptr, 0, nullptr, nullptr);
    }
    void TearDown() override
    {
        // Tests that free the window themselves set win_ to null. The window has to go before the
        // base class removes the patcher, the provider and the application object.
        if (win_ && !object_isnogood(win_)) object_free(win_);
        RefbarBox::TearDown();
    }
    // A window of its own showing the class, or one for the owner view (no class).
    object *make(const char *name, object *owner)
    {
        // The window takes four arguments by position: the class name in the first and the owner
        // view in the last. The others are filled with null objects so that no slot is left
        // uninitialised.
        atom av[4];
        for (atom &a : av) atom_setobj(&a, nullptr);
        if (name) atom_setsym(av, S(name));
        atom_setobj(av + 3, owner);
        win_ = static_cast<object *>(object_new_typed(S("nobox"), S("refbarwindow"), 4, av));
        return win_;
    }
    object *open(const char *name) { return make(name, nullptr); }
    object *open_owned(object *owner) { return make(nullptr, owner); }
    // Goes from the window to its view and from there to the patcher that holds the bar and the
    // details pane. It is looked up on each call and not stored, so a caller gets whatever the
    // window shows now.
    object *window_patcher()
    {
        object *view = static_cast<object *>(object_attr_getobj(win_, S("view")));
        return view ? static_cast<object *>(object_attr_getobj(view, S("patcher"))) : nullptr;
    }
    std::string title() { return object_attr_getsym(window_patcher(), S("title"))->name; }
    // Does what a click on an object link does: the two words "object" and the name go to
    // linkaction. The count of 2 is passed as a pointer-sized value because object_method takes
    // untyped arguments.
    void link(const char *name)
    {
        atom a[2];
        atom_setsym(a, S("object"));
        atom_setsym(a + 1, S(name));
        object_method(win_, S("linkaction"), reinterpret_cast<void *>(2), a);
    }
    void command(const char *name)
    {
        atom result;
        object_method_typed(win_, S(name), 0, nullptr, &result);
    }
    // The title, then "<" when back is possible and ">" when forward is.
    std::string state()
    {
        return title() + (object_commandenabled(win_, S("refbar_back")) ? " <" : "") +
               (object_commandenabled(win_, S("refbar_fwd")) ? " >" : "");
    }
    // Returns the object inside the first box of that class, or null if the patcher has none.
    object *box_of_class(const char *cls)
    {
        for (object *box = jpatcher_get_firstobject(window_patcher()); box; box = jbox_get_nextobject(box))
            if (object_classname(jbox_get_object(box)) == S(cls)) return jbox_get_object(box);
        return nullptr;
    }
    std::string details_text()
    {
        long length = 0;
        const char *text = nullptr;
        object_method(box_of_class("markup"), S("getattrtext"), S("text"), nullptr, &length, &text);
        // Uses the length reported with the text and not a terminator. A null text reads as empty.
        return text ? std::string(text, static_cast<size_t>(length)) : "";
    }

    object *win_ = nullptr;
};

TEST_F(GuiRefbarWindow, HistoryGoesBackAndForwardAsOneSequence)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    ASSERT_NE(open("metro"), nullptr);
    std::vector<std::string> seen{state()};
    // Records the state after each action, so the expected list is the starting state followed by
    // one entry per step.
    auto step = [&](auto &&action) {
        action();
        seen.push_back(state());
    };
    step([&] { link("line"); });
    step([&] { link("line"); });          // the same object again: no entry
    step([&] { link("undocumented"); });  // nothing documents it: the window stays
    step([&] { link("delay"); });
    step([&] { command("refbar_back"); });
    step([&] { command("refbar_back"); });
    step([&] { command("refbar_back"); });  // the oldest: back ends here
    step([&] { command("refbar_fwd"); });
    step([&] { command("refbar_fwd"); });
    step([&] { command("refbar_back"); });
    step([&] { link("metro"); });  // something new drops the pages ahead
    // The pages are metro, line, delay. Three steps back go from delay to line to metro and stay
    // there, and two forward return to delay. After one more back, the link drops delay and
    // appends a second metro. It does not jump to the first one, otherwise "<" would be gone.
    EXPECT_EQ(seen,
              (std::vector<std::string>{"metro reference", "line reference <", "line reference <",
                                        "line reference <", "delay reference <", "line reference < >",
                                        "metro reference >", "metro reference >", "line reference < >",
                                        "delay reference <", "line reference < >", "metro reference <"}));
}

TEST_F(GuiRefbarWindow, DetailsShowTheSelectedItemAsDocumentText)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    ASSERT_NE(open("metro"), nullptr);
    // With nothing selected the pane shows the description of the class.
    EXPECT_EQ(details_text(), "all about metro");
    object *bar = box_of_class("refbar");
    ASSERT_NE(bar, nullptr);
    // The order matters: the last case names an entry that does not exist and expects the text of
    // the case before it to remain.
    struct Case {
        const char *key, *name, *details;
    } cases[] = {
        {"attributes", "interval", "<b>interval</b><br /> Time between bangs"},
        {"seealsos", "timing", "<b>About timing</b><br />Double-click to view the document"},
        {"methods", "nosuch", "<b>About timing</b><br />Double-click to view the document"},  // unchanged
    };
    for (const Case &c : cases) {
        atom item[2];
        atom_setsym(item, S(c.key));
        atom_setsym(item + 1, S(c.name));
        // Only the attribute of the bar is set. The window has to notice the change and rewrite
        // its details pane.
        object_attr_setvalueof(bar, S("selecteditem"), 2, item);
        EXPECT_EQ(details_text(), c.details) << c.key << " " << c.name;
    }
}

TEST_F(GuiRefbarWindow, TheDetailsPaneSendsNoMessagesToReceivers)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    ASSERT_NE(open("metro"), nullptr);
    Recorder *receiver = new_recorder();
    // Bound to its name, the recorder would get any message text that begins with a semicolon and
    // that name, if the pane sent it.
    S("refbartest_receiver")->thing = &receiver->ob;
    object *details = box_of_class("markup");
    ASSERT_NE(details, nullptr);
    object_method(details, S("action"), "; refbartest_receiver showdoc sent");
    // The second attempt turns on evaluation of links and uses a link whose target is a message,
    // so both routes are covered.
    object_attr_setlong(details, S("evaluatehref"), 1);
    object_method(details, S("action"), "link type \"; refbartest_receiver showdoc evaluated\" ");
    // The front of the list is read only when the check fails, and then the list has an entry.
    EXPECT_TRUE(receiver->shown->empty()) << receiver->shown->front();
    // Unbound before it is freed, so the symbol is not left pointing at a dead object.
    S("refbartest_receiver")->thing = nullptr;
    delete receiver->shown;
    object_free(&receiver->ob);
}

TEST_F(GuiRefbarWindow, DocumentLinksAskTheApplicationOnlyForDocumentsFound)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    ASSERT_NE(open("metro"), nullptr);
    // The folder holds just the one tutorial and becomes the default path, so delays can be found
    // and the other two names cannot.
    const std::filesystem::path folder = ruvtest::scratch_folder("refbar_docs");
    ruvtest::write_file(folder / "delays.ruvtut.xml", "<tutorial/>");
    const short previous = path_getdefault();
    path_setdefault(ruvtest::folder_id(folder), 0);
    // Turns the words of a link into symbol atoms and sends them as the window's showdoc message,
    // in pairs of keyword and value.
    auto showdoc = [&](std::vector<const char *> words) {
        std::vector<atom> av(words.size());
        for (size_t i = 0; i < words.size(); ++i) atom_setsym(&av[i], S(words[i]));
        object_method(win_, S("showdoc"), reinterpret_cast<void *>(static_cast<long>(av.size())), av.data());
    };
    ConsoleCapture console;
    showdoc({"type", "tutorial", "name", "delays"});
    showdoc({"type", "vignette", "name", "nosuch"});
    showdoc({"type", "tutorial", "name", "missing"});
    // The path is restored before the first ASSERT, which leaves the test at once when it fails.
    path_setdefault(previous, 0);
    ASSERT_EQ(app_->shown->size(), 1u);
    // Only the file name is compared, because the application may be given a full path.
    EXPECT_EQ(std::filesystem::path(app_->shown->front()).filename(), "delays.ruvtut.xml");
    EXPECT_EQ(console.texts(1), (std::vector<std::string>{"nosuch.ruvvig.xml: document not found",
                                                          "missing.ruvtut.xml: document not found"}));
    // A reference-page link with a display name shows that object under the link's name.
    showdoc({"type", "refpage", "name", "metro", "display", "line"});
    EXPECT_EQ(title(), "line reference");
}

TEST_F(GuiRefbarWindow, AnOperatorListComesBackWithItsFilterResetAndDetailsCanHide)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    // A code-generator patcher whose namespace names the dictionary of its operators.
    dictionary *operators = dictionary_new();
    put(operators, "math", entries({{"plus", "Add"}, {"minus", nullptr}}));
    void *bound = S("gen.refbartest")->thing;
    // The operator list is found through what the namespace symbol is bound to, so the dictionary
    // must stay alive until the window is gone.
    S("gen.refbartest")->thing = operators;
    object *owner_patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    object_attr_setsym(owner_patcher, S("classnamespace"), S("gen.refbartest"));
    object *owner = jpatcher_vis(reinterpret_cast<jpatcher *>(owner_patcher));
    ASSERT_NE(owner, nullptr);
    ASSERT_NE(open_owned(owner), nullptr);
    auto shown = [&] {
        object *bar = box_of_class("refbar");
        return bar ? rows(bar) : std::vector<std::string>{"no bar"};
    };
    EXPECT_EQ(shown(), (std::vector<std::string>{"math:plus,minus"})) << "its view shows every operator";
    // "min" occurs in minus but not in plus or its digest "Add".
    object_method(win_, S("performsearch"), "min");
    EXPECT_EQ(shown(), (std::vector<std::string>{"math:minus"}));
    link("metro");
    EXPECT_EQ(state(), "metro reference <");
    command("refbar_back");
    // The history brings back the list itself but not the search that was active when it was left.
    EXPECT_EQ(shown(), (std::vector<std::string>{"math:plus,minus"})) << "back to the list, unfiltered";
    EXPECT_TRUE(object_commandenabled(win_, S("refbar_fwd")));
    command("refbar_fwd");
    EXPECT_EQ(state(), "metro reference <");

    // Set before the next link, so the layout checked below belongs to a page shown after the pane
    // was switched off.
    object_attr_setlong(win_, S("showdetails"), 0);
    link("line");
    rect view{}, bar{};
    object_attr_get_rect(static_cast<object *>(object_attr_getobj(win_, S("view"))), S("rect"), &view);
    object *barbox = nullptr;
    // Looks at every box: the markup and the panel must be hidden, while the bar is kept for the
    // size check.
    for (object *box = jpatcher_get_firstobject(window_patcher()); box; box = jbox_get_nextobject(box)) {
        if (object_classname(jbox_get_object(box)) == S("refbar")) barbox = box;
        if (object_classname(jbox_get_object(box)) == S("markup") ||
            object_classname(jbox_get_object(box)) == S("panel")) {
            EXPECT_EQ(jbox_get_hidden(box), 1) << object_classname(jbox_get_object(box))->name;
        }
    }
    ASSERT_NE(barbox, nullptr);
    jbox_get_patching_rect(barbox, &bar);
    EXPECT_EQ(bar.y, 33);
    // A strip of 33 pixels stays at the top and the bar takes all the rest. In a view 400 high it
    // would be 367 high, with nothing reserved for the details.
    EXPECT_EQ(bar.height, view.height - 33);

    // The window goes before the patcher whose view it belongs to. The dictionary is freed last,
    // once the symbol no longer refers to it.
    object_free(win_);
    win_ = nullptr;
    object_free(owner_patcher);
    S("gen.refbartest")->thing = bound;
    object_free(operators);
}

TEST_F(GuiRefbarWindow, InTheDrawerItFollowsTheSelectionOfItsWindow)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    object *owner_patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    // Both classes are documented by the provider, so each selection can lead to a page of its
    // own.
    object *comment = newobject_sprintf(owner_patcher, "@ruvclass comment @patching_rect 40 40 60 22");
    object *panel = newobject_sprintf(owner_patcher, "@ruvclass panel @patching_rect 40 90 60 22");
    ASSERT_TRUE(comment && panel);
    object *owner = jpatcher_vis(reinterpret_cast<jpatcher *>(owner_patcher));
    ASSERT_NE(owner, nullptr);
    object *holder = nullptr;
    object_method(owner, S("getholder"), &holder);
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(open_owned(owner), nullptr);
    // The drawer shows the window's view; then its patcher window becomes the active one.
    object *view =
        static_cast<object *>(object_method(win_, S("makepatcherview"), reinterpret_cast<void *>(1)));
    ASSERT_NE(view, nullptr);
    patcherview_set_visible(view, 1);
    // The application object tells which window is active. Here that is the holder of the owner
    // view, whose selection the drawer is meant to follow.
    object_attr_setobj(&app_->ob, S("activewindow"), holder);
    auto select = [&](std::vector<object *> boxes) {
        std::vector<atom> a(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(&a[i], boxes[i]);
        // An empty selection is passed as a count of zero with a null pointer.
        object_attr_setvalueof(owner, S("selectedboxes"), static_cast<long>(a.size()),
                               a.empty() ? nullptr : a.data());
    };
    std::vector<std::string> seen;
    auto step = [&](auto &&action) {
        action();
        seen.push_back(title());
    };
    step([&] { select({comment}); });
    step([&] { select({comment, panel}); });  // two boxes: unchanged
    step([&] { select({panel}); });
    step([&] { select({}); });  // nothing selected in a box namespace: unchanged
    step([&] {
        object_notify(owner, S("startdrag"), nullptr);
        select({comment});  // ignored while dragging
    });
    // The selection made during the drag is not lost: when the drag ends the window catches up and
    // shows comment.
    step([&] { object_notify(owner, S("enddrag"), nullptr); });
    EXPECT_EQ(seen, (std::vector<std::string>{"comment reference", "comment reference", "panel reference",
                                              "panel reference", "panel reference", "comment reference"}));
    object_free(win_);
    win_ = nullptr;
    object_free(owner_patcher);
}

TEST_F(GuiRefbarWindow, CommandsAreEnabledByWhatTheWindowShows)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    ASSERT_NE(open("metro"), nullptr);
    auto enabled = [&] {
        // One digit per command, in the order help, reference, back, forward, close sidebar.
        // "11101" means that back is possible and forward is not.
        std::string out;
        for (const char *c : {"refbar_help", "refbar_ref", "refbar_back", "refbar_fwd", "closesidebar"})
            out += object_commandenabled(win_, S(c)) ? "1" : "0";
        return out;
    };
    EXPECT_EQ(enabled(), "11001");
    link("line");
    EXPECT_EQ(enabled(), "11101");
    command("refbar_back");
    EXPECT_EQ(enabled(), "11011");
    long handled = 0;
    // The answer comes in two parts: the return value says whether the command is enabled, and
    // handled says that the window knows it at all. Forward is enabled here because of the step
    // back above.
    EXPECT_EQ(reinterpret_cast<intptr_t>(object_method(win_, S("updatecommand"), S("refbar_fwd"), &handled)),
              1);
    EXPECT_EQ(handled, 1);
}

TEST_F(GuiRefbarWindow, ScrollingToACategoryBringsItsHeaderIntoView)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    object *b = bar("@classnamespace box");
    dictionary *d = dictionary_new();
    // Enough rows to be taller than the 100 pixels the component gets below, so that the last
    // category starts out of view.
    put(d, "first",
        entries({{"a1", nullptr},
                 {"a2", nullptr},
                 {"a3", nullptr},
                 {"a4", nullptr},
                 {"a5", nullptr},
                 {"a6", nullptr},
                 {"a7", nullptr},
                 {"a8", nullptr},
                 {"a9", nullptr},
                 {"a10", nullptr},
                 {"a11", nullptr},
                 {"a12", nullptr},
                 {"a13", nullptr},
                 {"a14", nullptr}}));
    put(d, "last", entries({{"z", nullptr}}));
    object_method(b, S("dictionary_categories"), d);
    object_method(b, S("scrolltocategory"), S("last"));  // before a view: nothing
    object *view = jpatcher_vis(reinterpret_cast<jpatcher *>(patcher_));
    ASSERT_NE(view, nullptr);
    refbarComponent *component = nullptr;
    // Searches the component tree depth first and stops at the first bar. A null start is
    // accepted, because the canvas may not exist yet when this first runs. It is a std::function
    // so that it can call itself.
    std::function<void(juce::Component *)> find = [&](juce::Component *c) {
        for (int i = 0; c && !component && i < c->getNumChildComponents(); ++i) {
            component = dynamic_cast<refbarComponent *>(c->getChildComponent(i));
            if (!component) find(c->getChildComponent(i));
        }
    };
    // The view's components may appear only after events have been handled, so the canvas is asked
    // for again on every round.
    ruvtest::run_loop_until([&] {
        PatcherComponent *canvas = nullptr;
        object_method(view, S("patchercomponent"), &canvas);
        find(canvas);
        return component != nullptr;
    });
    ASSERT_NE(component, nullptr);
    component->setSize(200, 100);
    EXPECT_EQ(component->list().getViewport()->getViewPositionY(), 0);
    // An unknown category leaves the list where it is.
    object_method(b, S("scrolltocategory"), S("nosuch"));
    EXPECT_EQ(component->list().getViewport()->getViewPositionY(), 0);
    object_method(b, S("scrolltocategory"), S("last"));
    EXPECT_GT(component->list().getViewport()->getViewPositionY(), 0);
    object_free(d);
}

TEST_F(GuiRefbarWindow, PictureOfADocumentedClass)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    ASSERT_NE(open("metro"), nullptr);
    object *view = static_cast<object *>(object_attr_getobj(win_, S("view")));
    ASSERT_NE(view, nullptr);
    PatcherComponent *canvas = nullptr;
    object_method(view, S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    // The canvas has to be on screen, and some further events handled, before its drawing is taken
    // as complete.
    ruvtest::run_loop_until([&] { return canvas->isShowing(); });
    ruvtest::run_loop(100);
    const juce::Image image = ruvtest::write_component_picture(*canvas, "refbar_window.png");
    // The first section shown ("Arguments") has its header at the top of the bar, 33
    // pixels down; the details pane fills the bottom.
    EXPECT_EQ(image.getPixelAt(150, 33 + 12).getRed(),
              juce::Colour::fromFloatRGBA(0.2f, 0.4f, 0.8f, 1).getRed());
    // Ten pixels above the bottom edge lies inside the details pane, so the pixel must have
    // exactly its background colour.
    EXPECT_EQ(image.getPixelAt(200, image.getHeight() - 10),
              juce::Colour::fromFloatRGBA(0.9f, 0.9f, 0.8f, 1));
}

}  // namespace
