// Exporting a patcher view as a PNG file under the launcher's private X server: the
// picture's size and the resolution recorded in the file for each resolution asked
// (and the preference's when none is), the span of the selected or of chosen boxes,
// only the selected boxes drawn when asked, the save panel asked when no file is
// named, and the console lines for an empty patcher and for names that cannot be
// written.
#include <filesystem>
#include <string>
#include <vector>

#include "console_capture.h"
#include "graphics/jgraphics/jgraphics_internal.h"
#include "gui_display.h"
#include "image_bytes.h"
#include "patcher/view/patcher_component.h"
#include "patcher_test_support.h"
#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/dialogs.h"
#include "ruv/dispatch.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/object.h"
#include "ruv/patcherview.h"
#include "ruv/path.h"
#include "ruv/prefs.h"
#include "ruv/symbol.h"
#include "test_atoms.h"
#include "test_files.h"

using namespace patcher_test;
using ruvtest::S;
namespace fs = std::filesystem;

namespace {

// What the scripted save panel was asked and answers.
struct Panel {
    int asked = 0;
    std::string proposed;
    short startFolder = 0;
    std::vector<long> types;
    std::string answer;  // a full path; empty: the user cancels
};
Panel g_panel;

short panel_save(const dialog_request *request, char *name, short *path, long *type)
{
    ++g_panel.asked;
    g_panel.proposed = name;
    g_panel.startFolder = request->defaultpath;
    g_panel.types.assign(request->types, request->types + request->count);
    if (g_panel.answer.empty()) return 1;
    if (path_frompotentialpathname(g_panel.answer.c_str(), path, name) != 0) return 1;
    if (type) *type = request->types[0];
    return 0;
}

struct Png {
    int width = 0, height = 0;
    long perMetre = -1;  // -1: no density recorded
    juce::Image image;
};

Png read_png(const fs::path &file)
{
    Png png;
    const std::string bytes = ruvtest::read_file(file);
    const imagetest::Bytes data(bytes.begin(), bytes.end());
    for (const imagetest::Chunk &c : imagetest::png_chunks(data))
        if (c.type == "pHYs" && c.data.size() == 9 && c.data[8] == 1)
            png.perMetre = imagetest::get32(c.data, 0);
    png.image = juce::ImageFileFormat::loadFrom(data.data(), data.size());
    png.width = png.image.getWidth();
    png.height = png.image.getHeight();
    return png;
}

class GuiExportImage : public PatcherTest {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        PatcherTest::SetUp();
        folder_ = ruvtest::scratch_folder("ruv-export");
        folderId_ = ruvtest::folder_id(folder_);
        patcher_ = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        object_method(patcher_, S("filename"), "drawing.ruvpat", reinterpret_cast<void *>(long(folderId_)));
        // Two corners of the span and a box between them, each with a dark border.
        for (const char *place : {"[20, 20, 60, 22]", "[200, 120, 60, 22]", "[110, 70, 60, 22]"}) {
            object *box = make_box(patcher_, (std::string(R"({"ruvclass": "testbox", "inner": "tracker",)") +
                                              R"( "patching_rect": )" + place + "}")
                                                 .c_str());
            ASSERT_NE(box, nullptr);
            reinterpret_cast<jbox *>(box)->outline = 1;
            boxes_.push_back(box);
        }
        atom av[2];
        atom_setobj(av, patcher_);
        atom_setsym(av + 1, S(""));
        view_ = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
        ASSERT_NE(view_, nullptr);
        object_method(view_, S("patchercomponent"), &canvas_);
        ASSERT_NE(canvas_, nullptr);
        canvas_->setSize(400, 300);
        object_attr_setlong(view_, S("locked"), 1);
        g_panel = Panel{};
        dialog_provider provider{nullptr, panel_save, nullptr};
        dialog_setprovider(&provider);
    }
    void TearDown() override
    {
        dialog_setprovider(nullptr);
        preferences_setlong(S("export_dpi"), 72);
        if (view_) object_free(view_);
        if (patcher_) object_free(patcher_);
        if (!folder_.empty()) fs::remove_all(folder_);
        PatcherTest::TearDown();
    }

    void exportAs(const std::string &file, long dpi, rect area = {0, 0, 0, 0})
    {
        patcherview_doexportimage(view_, S(file.c_str()), dpi, area);
    }
    void select(std::vector<object *> boxes)
    {
        std::vector<atom> av(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) atom_setobj(&av[i], boxes[i]);
        object_attr_setvalueof(view_, S("selectedboxes"), static_cast<long>(av.size()), av.data());
    }
    std::vector<std::string> files() const
    {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(folder_)) names.push_back(e.path().filename().string());
        return names;
    }

    fs::path folder_;
    short folderId_ = 0;
    jpatcher *patcher_ = nullptr;
    std::vector<object *> boxes_;
    object *view_ = nullptr;
    PatcherComponent *canvas_ = nullptr;
};

}  // namespace

TEST_F(GuiExportImage, ThePictureGrowsInWholeStepsAndTheFileRecordsTheResolution)
{
    canvas_->ZoomTo(1.5);
    struct Case {
        long dpi, preference;
        int scale;
        long perMetre;  // round(dpi written / 0.0254)
    };
    for (const Case &k :
         {Case{72, 72, 1, 2835}, Case{150, 72, 2, 5906}, Case{143, 72, 1, 5630}, Case{216, 72, 3, 8504},
          Case{0, 144, 2, 5669}, Case{-3, 72, 1, 2835}, Case{36, 72, 1, 1417}, Case{0, 0, 1, 2835}}) {
        SCOPED_TRACE(std::to_string(k.dpi) + " dpi, preference " + std::to_string(k.preference));
        preferences_setlong(S("export_dpi"), k.preference);
        ConsoleCapture console;
        exportAs((folder_ / "out.png").string(), k.dpi, rect{10, 10, 100, 80});
        EXPECT_EQ(console.texts(), std::vector<std::string>{});
        const Png png = read_png(folder_ / "out.png");
        EXPECT_EQ(png.width, 100 * k.scale);
        EXPECT_EQ(png.height, 80 * k.scale);
        EXPECT_EQ(png.perMetre, k.perMetre);
        EXPECT_DOUBLE_EQ(canvas_->getZoomFactor(), 1.5) << "the view's zoom comes back";
    }
    EXPECT_EQ(g_panel.asked, 0);
}

TEST_F(GuiExportImage, WithoutAnAreaTheSelectionsSpanIsExportedAndChosenBoxesOverrideIt)
{
    // The first two boxes span (20, 20) to (260, 142); at 144 dpi twice that.
    select({boxes_[0], boxes_[1]});
    exportAs((folder_ / "span.png").string(), 144);
    const Png span = read_png(folder_ / "span.png");
    EXPECT_EQ(span.width, 480);
    EXPECT_EQ(span.height, 244);
    // The third box lies inside the span and shows in the export: its left border.
    const juce::Colour border = span.image.getPixelAt(2 * 90, 2 * 61);
    EXPECT_LT(border.getBrightness(), 0.6f);

    // Only the selection drawn: the box between them is left out.
    t_jsurface *only = patcherview_getexportimagesurface_ex(view_, 144, 0, nullptr, 1, 0, rect{0, 0, 0, 0});
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(only), 480);
    EXPECT_NE(only->image.getPixelAt(2 * 90, 2 * 61), border);
    EXPECT_EQ(only->image.getPixelAt(2 * 90, 2 * 61), only->image.getPixelAt(2 * 60, 2 * 100))
        << "the background where the third box was";
    jgraphics_surface_destroy(only);

    // Boxes handed over win over the selection, and are all drawn.
    atom chosen[2];
    atom_setobj(chosen, boxes_[2]);
    atom_setobj(chosen + 1, boxes_[1]);
    t_jsurface *given = patcherview_getexportimagesurface_ex(view_, 72, 2, chosen, 1, 0, rect{0, 0, 0, 0});
    ASSERT_NE(given, nullptr);
    EXPECT_EQ(jgraphics_image_surface_get_width(given), 150);
    EXPECT_EQ(jgraphics_image_surface_get_height(given), 72);
    jgraphics_surface_destroy(given);

    // Nothing selected: the whole canvas.
    select({});
    exportAs((folder_ / "all.png").string(), 72);
    const Png all = read_png(folder_ / "all.png");
    EXPECT_EQ(all.width, canvas_->getContentComponent()->getWidth());
    EXPECT_EQ(all.height, canvas_->getContentComponent()->getHeight());
}

TEST_F(GuiExportImage, WithoutAFileNameTheSavePanelProposesThePatchersNameInItsFolder)
{
    g_panel.answer = (folder_ / "chosen.png").string();
    patcherview_doexportimage(view_, S(""), 150, rect{0, 0, 50, 40});
    EXPECT_EQ(g_panel.asked, 1);
    EXPECT_EQ(g_panel.proposed, "drawing.png");
    EXPECT_EQ(g_panel.startFolder, folderId_);
    EXPECT_EQ(g_panel.types, std::vector<long>{static_cast<long>(RUV_FOURCC('P', 'N', 'G', ' '))});
    const Png png = read_png(folder_ / "chosen.png");
    EXPECT_EQ(png.width, 100);
    EXPECT_EQ(png.perMetre, 5906);

    // A cancelled panel writes nothing; a null name asks as an empty one does.
    fs::remove(folder_ / "chosen.png");
    g_panel.answer.clear();
    patcherview_doexportimage(view_, nullptr, 72, rect{0, 0, 0, 0});
    EXPECT_EQ(g_panel.asked, 2);
    EXPECT_EQ(files(), std::vector<std::string>{});
}

TEST_F(GuiExportImage, WhatCannotBeExportedGetsAConsoleLineAndNoFile)
{
    fs::create_directories(folder_ / "taken.png");
    struct Case {
        std::string file;
        std::string error;
    };
    const std::string longName = (folder_ / std::string(600, 'n')).string();
    for (const Case &k : {
             Case{"/no/such/folder/out.png",
                  "export image: cannot make a file named /no/such/folder/out.png"},
             Case{(folder_ / "taken.png").string(),
                  "export image: " + (folder_ / "taken.png").string() + " is a folder"},
             Case{longName, "export image: the file name is longer than 511 bytes"},
             // A folder that takes no new files.
             Case{"/proc/out.png", "export image: could not write /proc/out.png"},
         }) {
        SCOPED_TRACE(k.file);
        ConsoleCapture console;
        exportAs(k.file, 72);
        EXPECT_EQ(console.texts(1), std::vector<std::string>{k.error});
    }
    EXPECT_EQ(files(), std::vector<std::string>{"taken.png"});
    EXPECT_TRUE(fs::is_empty(folder_ / "taken.png"));

    // A resolution whose picture could not be held in memory.
    ConsoleCapture console;
    exportAs((folder_ / "huge.png").string(), 72 * 1000, rect{0, 0, 400, 300});
    EXPECT_EQ(console.texts(1),
              std::vector<std::string>{"export image: a 400000 by 300000 image is too large"});
    EXPECT_FALSE(fs::exists(folder_ / "huge.png"));

    // An empty patcher: the line, no panel and no file.
    auto *empty = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
    atom av[2];
    atom_setobj(av, empty);
    atom_setsym(av + 1, S(""));
    auto *view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    ASSERT_NE(view, nullptr);
    ConsoleCapture posts;
    patcherview_doexportimage(view, S(""), 72, rect{0, 0, 0, 0});
    patcherview_doexportimage(view, S((folder_ / "empty.png").c_str()), 72, rect{0, 0, 0, 0});
    EXPECT_EQ(posts.texts(0),
              (std::vector<std::string>{"export image: nothing to do since patcher is empty",
                                        "export image: nothing to do since patcher is empty"}));
    EXPECT_EQ(g_panel.asked, 0);
    EXPECT_FALSE(fs::exists(folder_ / "empty.png"));
    object_free(view);
    object_free(empty);
}
