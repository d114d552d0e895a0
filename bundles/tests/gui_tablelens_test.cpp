// The object table box in a patcher window under the launcher's private X server: the
// column widths it shows go to "<headerclueclass>.ruvpref" in the private preferences
// folder when its view goes, another box of the same class name takes them, and names
// that could leave the folder save and read nothing. The window goes to the pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/prefs.h"
#include "tablelens_support.h"

using namespace lens_test;
namespace fs = std::filesystem;

namespace {

fs::path prefs_folder()
{
    short path = 0;
    char full[MAX_PATH_CHARS];
    if (preferences_path(nullptr, 1, &path) != 0 || path_toabsolutesystempath(path, "", full) != 0) return {};
    return fs::path(full);
}

// Files below the folder whose names hold "lensout" or a run of n.
std::set<std::string> width_files_below(const fs::path &root)
{
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.find("lensout") != std::string::npos || name.find("nnnnnnnn") != std::string::npos)
            names.insert(fs::relative(it->path(), root).string());
    }
    return names;
}

// A window patcher holding one table box; its table view and box object.
struct Window {
    object *patcher = nullptr;
    object *box = nullptr;
    explicit Window(const std::string &attrs)
    {
        patcher = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        object *b =
            newobject_sprintf(patcher, "@ruvclass tablelens @patching_rect 10 10 300 160 %s", attrs.c_str());
        box = b ? jbox_get_object(b) : nullptr;
    }
    object *show()
    {
        object *view = jpatcher_vis(reinterpret_cast<jpatcher *>(patcher));
        PatcherComponent *canvas = nullptr;
        if (view) object_method(view, S("patchercomponent"), &canvas);
        if (canvas) ruvtest::run_loop_until([&] { return canvas->isShowing() && canvas->getPeer(); });
        ruvtest::run_loop(100);
        return view;
    }
    ~Window()
    {
        if (patcher) object_free(patcher);
    }
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;
};

}  // namespace

class GuiTableLens : public LensTest {};

TEST_F(GuiTableLens, ColumnWidthsPersistPerHeaderClueClass)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    const fs::path prefs = prefs_folder();
    ASSERT_FALSE(prefs.empty());
    Rows rows(4);
    const std::string attrs =
        "@columnattr _index_one name @columnlabel \" \" Name @columnwidth 40 80 "
        "@savecolwidths 1 @headerclueclass lenswidths @target " +
        std::to_string(rows.target());
    {
        Window w(attrs);
        ASSERT_NE(w.box, nullptr);
        object *view = w.show();
        ASSERT_NE(view, nullptr);
        jcolumn_setwidth(jdataview_getnamedcolumn(view_of(w.box), S("name")), 140);
        PatcherComponent *canvas = nullptr;
        object_method(view, S("patchercomponent"), &canvas);
        ASSERT_NE(canvas, nullptr);
        ruvtest::run_loop(100);
        ruvtest::write_component_picture(*canvas, "tablelens_box.png");
    }
    dictionary *saved = nullptr;
    ASSERT_EQ(preferences_readdictionary("lenswidths.ruvpref", &saved), 0);
    atom_long width = 0;
    EXPECT_EQ(dictionary_getlong(saved, S("name"), &width), 0);
    EXPECT_EQ(width, 140);
    object_free(saved);
    {
        Window again(attrs);
        again.show();
        EXPECT_EQ(jcolumn_getwidth(jdataview_getnamedcolumn(view_of(again.box), S("name"))), 140);
        // Without savecolwidths the same name keeps the box's own widths.
        Window own("@columnattr name @columnwidth 80 @headerclueclass lenswidths");
        own.show();
        EXPECT_EQ(jcolumn_getwidth(jdataview_getnamedcolumn(view_of(own.box), S("name"))), 80);
    }

    // Names that could leave the folder, or are too long for a class, save nothing.
    for (const std::string &name :
         {std::string("../lensout"), std::string("sub/lensout"), std::string(300, 'n')}) {
        Window w("@columnattr name @columnwidth 80 @savecolwidths 1 @headerclueclass \"" + name + "\"");
        ASSERT_NE(w.box, nullptr) << name;
        w.show();
        jcolumn_setwidth(jdataview_getnamedcolumn(view_of(w.box), S("name")), 150);
    }
    EXPECT_EQ(width_files_below(prefs.parent_path()), std::set<std::string>{});
}
