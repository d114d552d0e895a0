// The project object's messages over a small project in a scratch folder: what the tree
// is told about categories and items, the menus it is handed, the inspector's answers
// and the commands; and, under the private X server, the project window made by "vis"
// with its boxes laid out from the view's rectangle and its search field's filter.
#include "projects/project_messages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gui_display.h"
#include "kernel/tests/support/console_capture.h"
#include "objects/ui/projectview.h"
#include "objects/ui/uiboxes.h"
#include "projects/project_internal.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/project.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"

namespace fs = std::filesystem;

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

using Texts = std::vector<std::string>;

class ProjectMessages : public ::testing::Test {
protected:
    void SetUp() override
    {
        project_init();
        root_ = ruvtest::scratch_folder("ruv-projmsg");
        song_ = root_ / "Song";
        fs::create_directories(song_ / "patchers");
        fs::create_directories(song_ / "code");
        ruvtest::write_file(song_ / "patchers" / "main.ruvpat", "{\"patcher\": {}}");
        ruvtest::write_file(song_ / "code" / "x.js", "post(1);");
    }
    void TearDown() override
    {
        if (p_) object_free(p_);
        fs::remove_all(root_);
    }
    project *load(bool hidden = true)
    {
        ruvtest::write_file(
            song_ / "Song.ruvproj",
            std::string(R"({"name": "Song", "hideprojectwindow": )") + (hidden ? "1" : "0") +
                R"(, "contents": {"patchers": {"main.ruvpat": {"kind": "patcher", "local": 1,)"
                R"( "toplevel": 1}, "gone.ruvpat": {"kind": "patcher", "local": 1}},)"
                R"( "code": {"x.js": {"kind": "javascript", "local": 1}}}})");
        p_ = project_load("Song.ruvproj", ruvtest::folder_id(song_));
        return p_;
    }
    void *cat(const char *name) { return project_catref_fromname(S(name)); }
    long ask(const char *message, void *a = nullptr, void *b = nullptr, void *c = nullptr, void *d = nullptr,
             void *e = nullptr)
    {
        return static_cast<long>(reinterpret_cast<intptr_t>(object_method(p_, S(message), a, b, c, d, e)));
    }
    Texts names(const char *message, const char *category)
    {
        long count = -1;
        atom *atoms = nullptr;
        const long err = ask(message, cat(category), &count, &atoms);
        Texts out;
        if (err != 0) out.push_back("error " + std::to_string(err));
        for (long i = 0; i < count; ++i) out.push_back(atom_getsym(atoms + i)->name);
        if (atoms) sysmem_freeptr(atoms);
        return out;
    }
    Texts menu(const char *message, const char *category, const char *item)
    {
        long count = 0;
        symbol **entries = nullptr;
        if (item)
            ask(message, cat(category), S(item), &count, &entries);
        else
            ask(message, cat(category), &count, &entries);
        Texts out;
        for (long i = 0; i < count; ++i) out.push_back(entries[i]->name);
        if (entries) sysmem_freeptr(entries);
        return out;
    }

    fs::path root_, song_;
    project *p_ = nullptr;
};

TEST_F(ProjectMessages, CategoriesAndItemsAsTheTreeAsksForThem)
{
    ASSERT_NE(load(), nullptr);
    EXPECT_EQ(ask("getnumcategories"), 6);
    EXPECT_EQ(object_method(p_, S("getcategoryreference"), reinterpret_cast<void *>(1)), cat("media"));
    const struct {
        const char *message, *category;
        Texts names;
    } lists[] = {
        {"getitemsforcategory", "patchers", {"main.ruvpat", "gone.ruvpat"}},
        {"getexplicititemsforcategory", "code", {"x.js"}},
        {"getitemsforcategory", "media", {"error -1"}},
        {"getexplicititemsforcategory", "other", {"error -1"}},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(std::string(l.message) + " " + l.category);
        EXPECT_EQ(names(l.message, l.category), l.names);
    }
    EXPECT_EQ(ask("getnumitemsforcategory", cat("patchers")), 2);

    const struct {
        const char *category, *item, *header, *kind;
        long flags;
    } items[] = {
        {"patchers", "main.ruvpat", "Patchers", "patcher", 1 | 2 | 4},
        {"patchers", "gone.ruvpat", "Patchers", "patcher", 2 | 4 | 8},
        {"code", "x.js", "Code", "javascript", 2 | 4},
        {"code", "nosuch.js", "Code", nullptr, 0},
    };
    for (const auto &i : items) {
        SCOPED_TRACE(i.item);
        char *text = nullptr, *kind = nullptr, *header = nullptr;
        long flags = -1;
        EXPECT_EQ(ask("getitemincategory", cat(i.category), S(i.item), &text, &kind, &flags), i.flags);
        EXPECT_EQ(flags, i.flags);
        if (i.kind) {
            EXPECT_STREQ(text, i.item);
            EXPECT_STREQ(kind, i.kind);
        }
        ask("getcategoryheadername", cat(i.category), &header);
        EXPECT_STREQ(header, i.header);
    }
}

TEST_F(ProjectMessages, PathsAndDragsOfItems)
{
    ASSERT_NE(load(), nullptr);
    char *text = nullptr;
    ask("getitempathname", cat("code"), S("x.js"), &text);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(fs::path(text), fs::canonical(song_ / "code" / "x.js"));
    ask("getitempathname", cat("patchers"), S("gone.ruvpat"), &text);
    EXPECT_STREQ(text, "gone.ruvpat") << "a missing item gives its name";
    symbol *name = nullptr, *role = nullptr;
    EXPECT_EQ(ask("getdragdescription", cat("code"), S("x.js"), &name, &role), 1);
    EXPECT_EQ(name, S("x.js"));
    EXPECT_EQ(role, S("javascript"));
    EXPECT_EQ(ask("getdragdescription", cat("code"), S("nosuch.js"), &name, &role), 0);
}

TEST_F(ProjectMessages, FilesDroppedOnTheTreeJoinTheirCategory)
{
    ASSERT_NE(load(), nullptr);
    const fs::path outside = root_ / "outside";
    ruvtest::write_file(outside / "beat.txt", "1 2 3");
    ruvtest::write_file(outside / "tune.ruvpat", "{\"patcher\": {}}");
    auto drop = [&](const char *message, const char *category, const char *name, const fs::path &file) {
        atom a;
        atom_setsym(&a, S(file.c_str()));
        return ask(message, category ? cat(category) : nullptr, name ? S(name) : nullptr,
                   reinterpret_cast<void *>(1), &a);
    };
    struct Case {
        const char *category;
        const char *file;
        long accepted;
    } cases[] = {{"data", "beat.txt", 1}, {"patchers", "beat.txt", 0}, {"patchers", "tune.ruvpat", 1}};
    for (const Case &c : cases)
        EXPECT_EQ(drop("candropfiles", c.category, nullptr, outside / c.file), c.accepted) << c.file;
    EXPECT_EQ(drop("dropfiles", "patchers", "main.ruvpat", outside / "tune.ruvpat"), 1);
    // In before the item it was dropped on.
    EXPECT_EQ(names("getitemsforcategory", "patchers"), (Texts{"tune.ruvpat", "main.ruvpat", "gone.ruvpat"}));
}

TEST_F(ProjectMessages, MenusOfItemsAndHeaders)
{
    ASSERT_NE(load(), nullptr);
    EXPECT_EQ(menu("getcontextualmenu", "patchers", "gone.ruvpat"),
              (Texts{"(Open", "(Reveal in Finder", "-", "Remove From Project"}));
    EXPECT_EQ(menu("getcontextualmenu", "patchers", "main.ruvpat"),
              (Texts{"Open", "Reveal in Finder", "-", "Remove From Project", "Don't Open on Project Load",
                     "(Use Global Version", "(Copy to Project Folder, Overwriting Existing",
                     "Update Dependencies"}));
    EXPECT_EQ(menu("getcontextualmenu", "code", "x.js"),
              (Texts{"Open", "Reveal in Finder", "-", "Remove From Project", "(Open on Project Load",
                     "(Use Global Version", "(Copy to Project Folder, Overwriting Existing",
                     "(Update Dependencies"}));
    EXPECT_EQ(menu("getheadercontextualmenu", "media", nullptr),
              (Texts{"Add Existing File...", "Add New File..."}));

    // "Don't Open on Project Load" takes the item off the load list, "Remove From
    // Project" takes it out.
    ask("contextualmenuresult", cat("patchers"), S("main.ruvpat"), reinterpret_cast<void *>(4));
    long flags = 0;
    char *text = nullptr, *kind = nullptr;
    EXPECT_EQ(ask("getitemincategory", cat("patchers"), S("main.ruvpat"), &text, &kind, &flags) & 1, 0);
    ask("contextualmenuresult", cat("patchers"), S("gone.ruvpat"), reinterpret_cast<void *>(3));
    EXPECT_EQ(names("getitemsforcategory", "patchers"), (Texts{"main.ruvpat"}));
}

TEST_F(ProjectMessages, InspectorAnswersAndCommands)
{
    ASSERT_NE(load(), nullptr);
    symbol *title = nullptr;
    ask("inspector_title", &title);
    EXPECT_EQ(title, S("Project Inspector"));
    double w = 0, h = 0;
    ask("inspector_rect", nullptr, nullptr, &w, &h);
    EXPECT_EQ(w, 400);
    EXPECT_EQ(h, 280);
    EXPECT_EQ(ask("buildtohandle"), 0);

    ConsoleCapture console;
    long handled = 0;
    EXPECT_EQ(ask("updatecommand", S("savecoll"), &handled), 1);
    EXPECT_EQ(handled, 1);
    object_handlecommand(p_, S("savecoll"), 0, nullptr, nullptr);
    EXPECT_EQ(console.texts(), (Texts{"Building an application from a project is not supported."}));
    object_handlecommand(p_, S("projectviewmode"), 0, nullptr, nullptr);
    EXPECT_EQ(p_->viewmode, 1);
    object_handlecommand(p_, S("showitemdetails"), 0, nullptr, nullptr);
    EXPECT_EQ(p_->detailsvisible, 1);
}

class GuiProjectWindow : public ProjectMessages {
protected:
    void SetUp() override
    {
        ProjectMessages::SetUp();
        jpatcher_api_init();
        projectview_initclass();
        panel_initclass();
        markup_initclass();
    }
    // The boxes of the window patcher by class name.
    object *box(const char *classname)
    {
        object *patcher = project_getwindow(p_);
        for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b; b = jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == S(classname)) return b;
        return nullptr;
    }
    std::vector<double> rect_of(object *b)
    {
        rect r{};
        jbox_get_patching_rect(b, &r);
        return {r.x, r.y, r.width, r.height};
    }
};

TEST_F(GuiProjectWindow, VisMakesTheWindowOnceAndHideKeepsItShut)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    ASSERT_NE(load(true), nullptr);
    EXPECT_EQ(project_getwindow(p_), nullptr) << "hidden after the load";
    object_method(p_, S("vis"));
    object *window = project_getwindow(p_);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(object_attr_getsym(window, S("title")), S("Song"));
    object_method(p_, S("vis"));
    EXPECT_EQ(project_getwindow(p_), window) << "brought forward, not made again";
    object *tree = box("projectview");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(projectview_model(jbox_get_object(tree)), &p_->ob);
    object_method(p_, S("unvis"));
    EXPECT_EQ(project_getwindow(p_), nullptr);

    object_free(p_);
    p_ = nullptr;
    ASSERT_NE(load(false), nullptr);
    EXPECT_NE(project_getwindow(p_), nullptr) << "shown after the load";
}

TEST_F(GuiProjectWindow, TheLayoutFollowsTheViewAndTheSearchFieldFilters)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    ASSERT_NE(load(true), nullptr);
    p_->viewrect[2] = 300;
    p_->viewrect[3] = 500;
    object_method(p_, S("vis"));
    ASSERT_NE(project_getwindow(p_), nullptr);
    object *tree = box("projectview"), *details = box("markup"), *divider = box("panel");
    ASSERT_NE(tree, nullptr);
    ASSERT_NE(details, nullptr);
    ASSERT_NE(divider, nullptr);
    const double w = p_->viewrect[2], h = p_->viewrect[3];
    EXPECT_EQ(rect_of(tree), (std::vector<double>{0, 26, w, h - 25}));
    EXPECT_TRUE(jbox_get_hidden(details));
    object_handlecommand(p_, S("showitemdetails"), 0, nullptr, nullptr);
    EXPECT_EQ(rect_of(tree), (std::vector<double>{0, 26, w, h - 145}));
    // The panel keeps a height of its own minimum: the details box, made later, covers
    // all of it but its top line.
    const std::vector<double> line = rect_of(divider);
    EXPECT_EQ((std::vector<double>{line[0], line[1], line[2]}), (std::vector<double>{0, h - 118, w + 1}));
    EXPECT_EQ(rect_of(details), (std::vector<double>{0, h - 117, w + 1, 119}));
    EXPECT_FALSE(jbox_get_hidden(details));
    if (object *search = box("searchentry")) {
        const double c = std::min(200.0, static_cast<double>(static_cast<long>(w / 2)));
        EXPECT_EQ(rect_of(search), (std::vector<double>{w - c, 3, c - 3, 22}));
    }
    // The search field's text is the tree's filter.
    object_method(p_, S("notify"), S("x"), S("searchtext"), jbox_get_object(box("searchentry")), S("foo"));
    if (box("searchentry")) {
        EXPECT_EQ(projectview_filtertext(jbox_get_object(tree)), S("foo"));
    }
}

}  // namespace
