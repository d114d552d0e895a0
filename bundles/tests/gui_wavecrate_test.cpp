// The buffer collection's window under the launcher's private X server: its title and
// labels, the drop hint of an empty collection, the search field filtering the table,
// the cells, clues and tooltip of the table, drops of folders and files, boxes that
// follow a resize, and the rectangle a reopened window takes. The window goes to the pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bundles/utilities/wavecrate/wavecrate.h"
#include "gui_display.h"
#include "patcher/view/patcher_component.h"
#include "pictures.h"
#include "ruv/jbox.h"
#include "ruv/jdrag.h"
#include "ruv/linklist.h"
#include "wavecrate_support.h"

using namespace crate_test;

namespace {

// Each test fills a collection, opens its window with a double click message and inspects the
// boxes of the window's patcher. The helpers form a chain: window() reads the collection's window,
// view() asks that window for its patcher view, and box_of() walks the view's patcher to find
// boxes by class. The chain is followed anew at each call, so it also works after a window was
// closed and opened again. Searches, drops and table queries are sent straight to the objects as
// messages, without mouse or keyboard input.
class GuiWavecrate : public CrateTest {
protected:
    // The object is read as the collection's own struct; the field is null while no window is
    // open, which view() passes on as null.
    object *window(Crate &c) { return reinterpret_cast<wavecrate::Crate *>(c.obj())->window; }
    object *view(Crate &c)
    {
        object *w = window(c);
        return w ? static_cast<object *>(object_method(w, S("getpatcherview"))) : nullptr;
    }
    // The box of the window's patcher whose object is of the class (the n-th of them).
    object *box_of(Crate &c, const char *classname, int n = 0)
    {
        object *v = view(c);
        if (!v) return nullptr;
        // The class test comes first in the condition, so n counts down only on matching boxes:
        // with n = 1 the first match is passed over and the second returned.
        for (object *b = jpatcher_get_firstobject(patcherview_get_patcher(v)); b; b = jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == S(classname) && n-- == 0) return b;
        return nullptr;
    }
    // The count label sits at the top, the memory label at the bottom.
    object *label(Crate &c, bool top)
    {
        // Both labels are comment boxes and their order in the patcher isn't assumed; the one
        // whose y lies below 10 is the top one.
        for (int n = 0; n < 2; ++n) {
            object *b = box_of(c, "comment", n);
            rect r{};
            if (b && jbox_get_patching_rect(b, &r) == 0 && (r.y < 10) == top) return b;
        }
        return nullptr;
    }
    std::string text_of_box(object *box)
    {
        symbol *t = box ? object_attr_getsym(jbox_get_object(box), S("text")) : nullptr;
        // The question mark stands for no box or no text, so that it can't be confused with a
        // label that is rightly empty.
        return t ? t->name : "?";
    }
    rect rect_of(object *box)
    {
        // A box that isn't found yields four times -1, which shows up plainly when a rectangle
        // comparison fails.
        rect r{-1, -1, -1, -1};
        if (box) jbox_get_patching_rect(box, &r);
        return r;
    }
    jdataview *table(Crate &c)
    {
        object *t = box_of(c, "wavecrate_data");
        return t ? static_cast<jdataview *>(object_attr_getobj(jbox_get_object(t), S("dv"))) : nullptr;
    }
    void open(Crate &c)
    {
        object_method(c.obj(), S("dblclick"));
        // The loop runs for a while so that the window's pending messages are handled before a
        // test looks at it.
        ruvtest::run_loop(100);
    }
};

std::string str(const rect &r)
{
    char t[128];
    // %g drops trailing zeros, so whole coordinates compare as plain text such as 0 25 800 348.
    std::snprintf(t, sizeof t, "%g %g %g %g", r.x, r.y, r.width, r.height);
    return t;
}

}  // namespace

TEST_F(GuiWavecrate, TheWindowNamesItsCollectionCountsItsItemsAndHintsAtDropsWhenEmpty)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    Crate c("guibank");
    open(c);
    ASSERT_NE(view(c), nullptr);
    EXPECT_EQ(std::string(object_attr_getsym(patcherview_get_patcher(view(c)), S("title"))->name),
              "Wavecrate~: guibank");
    object *hint = box_of(c, "textbutton");
    object *count = label(c, true);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(jbox_get_hidden(hint), 0);
    EXPECT_EQ(text_of_box(count), "");

    write_wav(dir_ / "kick.wav", 1, 4410);
    c.send("append", "s", S((dir_ / "kick.wav").c_str()));
    // An empty buffer of 500 ms with two channels; the next call leaves the channel count out.
    // With the sound file this makes three items.
    c.send("appendempty", "ll", 500L, 2L);
    c.send("appendempty", "l", 250L);
    EXPECT_EQ(jbox_get_hidden(hint), 1);
    EXPECT_EQ(text_of_box(count), "3 Items");
    EXPECT_EQ(jdataview_getnumrows(table(c)), 3);

    // The search field filters the table and the count.
    object *search = box_of(c, "searchentry");
    ASSERT_NE(search, nullptr);
    // The notification imitates the search box reporting its text. Capitals must still find
    // kick.wav, so the match ignores case.
    object_notify(jbox_get_object(search), S("searchtext"), S("KICK"));
    EXPECT_EQ(text_of_box(count), "1 of 3 items");
    EXPECT_EQ(jdataview_getnumrows(table(c)), 1);
    // This text occurs in no file name, only in the third buffer's name, so the filter has to look
    // at names too.
    object_notify(jbox_get_object(search), S("searchtext"), S("guibank.3"));
    EXPECT_EQ(jdataview_getnumrows(table(c)), 1);
    object_notify(jbox_get_object(search), S("searchtext"), S(""));
    EXPECT_EQ(text_of_box(count), "3 Items");
    EXPECT_EQ(jdataview_getnumrows(table(c)), 3);

    // The canvas gets time to lay out and paint before its picture is taken.
    ruvtest::run_loop(100);
    PatcherComponent *canvas = nullptr;
    object_method(view(c), S("patchercomponent"), &canvas);
    ASSERT_NE(canvas, nullptr);
    ruvtest::write_component_picture(*canvas, "wavecrate_window.png");

    c.send("clear");
    EXPECT_EQ(jbox_get_hidden(hint), 0);
    EXPECT_EQ(text_of_box(count), "");
    EXPECT_EQ(jdataview_getnumrows(table(c)), 0);
}

TEST_F(GuiWavecrate, TheMemoryLabelCountsInDecimalUnits)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    Crate c("membank");
    open(c);
    object *memory = label(c, false);
    ASSERT_NE(memory, nullptr);
    const struct {
        long bytes;
        const char *text;
    } cases[] = {{999, "Memory Usage: 999 Bytes"},
                 {1500, "Memory Usage: 2 KB"},
                 {1500000, "Memory Usage: 1.5 MB"},
                 {2340000000, "Memory Usage: 2.34 GB"},
                 {-1, ""}};
    // The units step by 1000, not 1024: 1500 bytes are 1.5 KB, shown rounded as 2 KB, while
    // megabytes and gigabytes keep their decimals. A negative size empties the label.
    for (const auto &k : cases) {
        // The untyped call takes pointer-sized arguments, so the byte count travels inside a
        // pointer value.
        object_method(window(c), S("size"), reinterpret_cast<void *>(intptr_t(k.bytes)));
        EXPECT_EQ(text_of_box(memory), k.text) << k.bytes;
    }
}

TEST_F(GuiWavecrate, OpeningTheHiddenPatcherShowsTheOwnersViewAndAnswersWithIt)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    Crate c("assocbank");
    open(c);
    object *shown = view(c);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(object_method(c.obj(), S("openassoc"), patcherview_get_patcher(shown)), nullptr)
        << "without an owner nothing is shown";
    // An owner inside the window's own patcher: its view is the one shown.
    object *owner = jbox_get_object(box_of(c, "comment"));
    ASSERT_NE(owner, nullptr);
    object_attr_setobj(c.obj(), S("owner"), owner);
    EXPECT_EQ(object_method(c.obj(), S("openassoc"), patcherview_get_patcher(shown)), shown);
    // The owner is taken out again before the collection goes, since it is a box object inside the
    // collection's own window.
    object_attr_setobj(c.obj(), S("owner"), nullptr);
}

TEST_F(GuiWavecrate, TheTableAnswersCellsCluesAndTooltipsOfItsItems)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    Crate c("cells");
    write_wav(dir_ / "snare.wav", 2, 22050, 22050);
    // 22050 frames at 22050 Hz last exactly 1000 ms, which gives the round duration expected
    // below.
    c.send("append", "s", S((dir_ / "snare.wav").c_str()));
    c.send("appendempty", "l", 100L);
    open(c);
    object *t = jbox_get_object(box_of(c, "wavecrate_data"));
    linklist *items = reinterpret_cast<wavecrate::Crate *>(c.obj())->items;
    // The table identifies a row by the item's pointer, not by a number, so the handlers are given
    // the list's elements themselves.
    void *first = linklist_getindex(items, 0), *second = linklist_getindex(items, 1);
    using TextFn = void (*)(object *, symbol *, void *, char *, long);
    using ClueFn = void (*)(object *, symbol *, void *, char **, char **, char *, char *);
    using TipFn = void (*)(object *, symbol *, void *, rect *, char *, long);
    // The handlers are fetched and called through their exact signatures, with the column symbol
    // as the second argument, as no plain message call would pass these buffers and char pointers
    // with their types.
    auto celltext = reinterpret_cast<TextFn>(zgetfn(t, S("getcelltext")));
    auto cellclue = reinterpret_cast<ClueFn>(zgetfn(t, S("cellclue")));
    const struct {
        const char *column;
        void *row;
        const char *text, *cluetitle, *cluetext;
    } cases[] = {
        {"index", first, "1", "Index of the buffer~", "1"},
        {"buffer~", first, "cells.1", "Buffer Name", "cells.1"},
        {"filename", first, "snare.wav", "File Name", "snare.wav"},
        {"filename", second, "", "File Name", "This buffer~ doesn't refer to a sound file"},
        {"duration", first, "1000.00", "Duration", "1000.00 (ms) / 22050 (samples)"},
        {"channels", first, "2", "Channels", "2 Channels"},
        {"channels", second, "1", "Channels", "1 Channel"},
        {"samplerate", first, "22050", "Sample Rate (Hertz)", "22050.0 Hertz"},
    };
    for (const auto &k : cases) {
        char text[256];
        celltext(t, S(k.column), k.row, text, sizeof text);
        EXPECT_EQ(std::string(text), k.text) << k.column;
        char *title = nullptr, *clue = nullptr;
        // The flags are single characters, side by side as the table view keeps them.
        struct {
            // Both flags start at 9, so a 0 afterwards proves that the handler wrote them. The
            // bytes behind them catch a store that is too wide: a four-byte int written to
            // usertext would change after[0] to after[2].
            char bymessage = 9, usertext = 9;
            char after[6] = {1, 2, 3, 4, 5, 6};
        } flags;
        cellclue(t, S(k.column), k.row, &title, &clue, &flags.bymessage, &flags.usertext);
        ASSERT_TRUE(title && clue);
        EXPECT_EQ(std::string(title), k.cluetitle) << k.column;
        EXPECT_EQ(std::string(clue), k.cluetext) << k.column;
        EXPECT_EQ(flags.bymessage, 0);
        EXPECT_EQ(flags.usertext, 0);
        EXPECT_EQ(std::string(flags.after, 6), std::string("\1\2\3\4\5\6", 6)) << "written past the flags";
        // The handler allocates both strings and the caller has to free them, once per cell.
        sysmem_freeptr(title);
        sysmem_freeptr(clue);
    }
    char tip[256];
    reinterpret_cast<TipFn>(zgetfn(t, S("getcelltooltip")))(t, S("index"), second, nullptr, tip, sizeof tip);
    EXPECT_EQ(std::string(tip), "Double Click to Open cells.2 buffer~ Window");

    // A double click opens the buffer's own window.
    engine_log();
    using ClickFn = void (*)(object *, symbol *, void *);
    // The log was read just before to empty it, so only the message of this double click remains.
    reinterpret_cast<ClickFn>(zgetfn(t, S("doubleclick")))(t, S("index"), second);
    EXPECT_EQ(engine_log(), "open cells.2\n");
}

TEST_F(GuiWavecrate, BoxesFollowAResizeAndAReopenedWindowTakesTheLastRectangle)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    Crate c("sizes");
    open(c);
    object *v = view(c);
    ASSERT_NE(v, nullptr);
    rect r{};
    object_attr_get_rect(v, S("rect"), &r);
    r.width = 800;
    r.height = 400;
    object_attr_set_rect(v, S("rect"), &r);
    ruvtest::run_loop(100);
    // The parts fill the 400 pixels without a gap: the table ends at 25 + 348 = 373, where the
    // panel starts, and 373 + 27 = 400. The search field keeps 4 pixels free on the right, 800 -
    // (616 + 180).
    EXPECT_EQ(str(rect_of(box_of(c, "wavecrate_data"))), "0 25 800 348");
    EXPECT_EQ(str(rect_of(box_of(c, "searchentry"))), "616 2 180 21");
    EXPECT_EQ(str(rect_of(box_of(c, "panel"))), "0 373 800 27");
    EXPECT_EQ(str(rect_of(box_of(c, "textbutton"))), "0 0 800 400");

    // The rectangle is read back instead of reusing the one requested, as the window may have
    // settled elsewhere; this is the one the reopened window must match.
    object_attr_get_rect(v, S("rect"), &r);
    object_method(c.obj(), S("wclose"));
    ruvtest::run_loop(100);
    EXPECT_EQ(window(c), nullptr);
    open(c);
    rect again{};
    ASSERT_NE(view(c), nullptr);
    object_attr_get_rect(view(c), S("rect"), &again);
    EXPECT_EQ(str(again), str(r));
}

TEST_F(GuiWavecrate, ADroppedFolderIsReadAndADroppedSoundFileAppended)
{
    if (!ruvtest::has_display()) GTEST_SKIP() << "no display";
    write_wav(dir_ / "bank" / "a.wav", 1, 441);
    write_wav(dir_ / "bank" / "b.wav", 1, 441);
    write_wav(dir_ / "single.wav", 2, 441);
    Crate c("drops");
    open(c);
    object *t = jbox_get_object(box_of(c, "wavecrate_data"));
    ASSERT_NE(t, nullptr);
    // What the table view does with a drop: ask the box for its actions, then drop.
    auto drop = [&](const std::string &file) {
        atom name;
        atom_setsym(&name, S(file.c_str()));
        long isnew = 0;
        jdrag *d = jdrag_filedrag(1, &name, &isnew);
        jdrag_clearactions(d);
        // The answer must be 1 for every path tried here, even one with no file behind it; such a
        // path is turned down only by the drop itself.
        EXPECT_EQ(reinterpret_cast<long>(object_method(t, S("acceptsdrag"), d, view(c))), 1);
        object_method(t, S("dragdrop"), d, view(c), nullptr, reinterpret_cast<void *>(10),
                      reinterpret_cast<void *>(40));
    };
    drop((dir_ / "bank").string());
    // The folder's two files become two buffers, numbered from 1 under the collection's name.
    EXPECT_EQ(c.answer("getbufferlist"), "drops.1 drops.2");
    drop((dir_ / "single.wav").string());
    EXPECT_EQ(c.count(), 3);
    // No file was written at this path, so the drop must leave the count at 3.
    drop((dir_ / "gone.wav").string());
    EXPECT_EQ(c.count(), 3);
}
