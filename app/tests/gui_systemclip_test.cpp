// The system clipboard under the launcher's private X server, with a peer process as
// the other program: texts of every size both ways byte for byte, the change number
// after our writes and after another program's copy, and PNG images offered by
// another program (reported without fetching, decoded into a surface, refused when
// they do not decode).
#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui_display.h"
#include "peer_process.h"
#include "ruv/jgraphics.h"
#include "ruv/sysmem.h"
#include "ruv/systemclip.h"

// Last: the X headers define macros (None, Bool, Status) that other headers use as names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace fs = std::filesystem;

namespace {

// Reads the bytes as they are. An empty file and one that cannot be opened both come back as an
// empty string.
std::string read_file(const fs::path &p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Writes under another name and renames at the end. The waiting process looks for the file's
// existence alone, so a file written in place could be read while still half full.
void write_file(const fs::path &p, const std::string &bytes)
{
    const fs::path tmp = p.string() + ".tmp";
    {
        // The inner block ends the stream, which flushes it, before the rename makes the file
        // visible.
        std::ofstream out(tmp, std::ios::binary);
        out << bytes;
    }
    fs::rename(tmp, p);
}

// Used on both sides: by the test for its own process and by the peer for what it reads from the
// test.
std::string clipboard_text()
{
    long length = -1;
    ruv_handle h = sysmem_newhandle(0);
    EXPECT_EQ(systemclip_gettext(&length, h), 0);
    // Cut by the reported length rather than at the first zero byte, so a wrong length shows up as
    // a wrong text.
    std::string text(*h, static_cast<size_t>(length));
    EXPECT_EQ((*h)[length], 0) << "zero-terminated";
    sysmem_freehandle(h);
    return text;
}

// Serves the toolkit's loop until the file exists.
bool serve_until(const fs::path &p, int ms = 10000)
{
    // False when the time runs out first. The loop has to run during the wait because an X
    // selection's owner must answer each request for it; a plain sleep would leave the other
    // process without its data.
    return ruvtest::run_loop_until([&] { return fs::exists(p); }, ms);
}

// The peer's loop ends when the test leaves a "done" file.
void serve_until_done(const fs::path &dir)
{
    // The result is dropped: without a "done" file the peer still ends after 15 seconds.
    serve_until(dir / "done", 15000);
}

// The process id keeps runs at the same time apart, and leftovers of an earlier process with the
// same id are removed first.
fs::path fresh_dir(const char *name)
{
    fs::path d = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(getpid()));
    fs::remove_all(d);
    fs::create_directories(d);
    return d;
}

// A program that owns the selection and offers image/png with the bytes given, the
// way image editors and browsers do.
int own_png(const std::string &png, const fs::path &dir)
{
    // Returns the peer's exit code: 3 without a display, 4 when the selection could not be taken,
    // 0 otherwise. The test expects 0.
    Display *d = XOpenDisplay(nullptr);
    if (!d) return 3;
    // Selections belong to windows, so the program needs one, but it is not mapped and stays off
    // the screen.
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom clipboard = XInternAtom(d, "CLIPBOARD", False), targets = XInternAtom(d, "TARGETS", False),
               image = XInternAtom(d, "image/png", False);
    XSetSelectionOwner(d, clipboard, w, CurrentTime);
    // XSetSelectionOwner reports no failure, so the owner is read back. The round trip also means
    // the server has handled the change before "ready" is written.
    if (XGetSelectionOwner(d, clipboard) != w) return 4;
    write_file(dir / "ready", "");
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (!fs::exists(dir / "done") && std::chrono::steady_clock::now() < until) {
        // XNextEvent would block with nothing queued, and the "done" file would go unnoticed; the
        // poll gives up after 20 ms so that the loop looks again.
        if (XPending(d) == 0) {
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            poll(&p, 1, 20);
            continue;
        }
        XEvent e;
        XNextEvent(d, &e);
        if (e.type != SelectionRequest) continue;
        const XSelectionRequestEvent &r = e.xselectionrequest;
        XEvent reply{};
        // Starts as a refusal: the property None tells the requestor that the target cannot be
        // had. The two targets known below put their property in.
        reply.xselection = {SelectionNotify, 0, True, d, r.requestor, r.selection, r.target, None, r.time};
        if (r.target == targets) {
            // Format 32 data is handed to Xlib as an array of longs, which Atom is, and the count
            // of 2 is in elements, not bytes.
            const Atom offered[] = {targets, image};
            XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(offered), 2);
            reply.xselection.property = r.property;
        } else if (r.target == image) {
            XChangeProperty(d, r.requestor, r.property, image, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(png.data()),
                            static_cast<int>(png.size()));
            reply.xselection.property = r.property;
        }
        XSendEvent(d, r.requestor, False, 0, &reply);
        XFlush(d);
    }
    XCloseDisplay(d);
    return 0;
}

}  // namespace

// args: what ("read", "own_text", "own_png"), folder.
RUV_TEST_PEER(clipboard_program)
{
    if (args.size() < 2) return 2;
    const fs::path dir = args[1];
    if (args[0] == "read") {
        write_file(dir / "read", clipboard_text());
        return 0;
    }
    if (args[0] == "own_text") {
        const std::string text = read_file(dir / "text");
        // An X selection's contents stay with the owning process, so the peer has to keep serving
        // after this; if it returned now, the test would find nothing to fetch.
        systemclip_puttext(text.data(), static_cast<long>(text.size()));
        write_file(dir / "ready", "");
        serve_until_done(dir);
        return 0;
    }
    if (args[0] == "own_png") return own_png(read_file(dir / "png"), dir);
    return 2;
}

class GuiSystemClip : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!ruvtest::has_display()) GTEST_SKIP() << "no display: run under ctest or with RUV_TEST_DISPLAY=1";
        dir_ = fresh_dir("ruv-clip");
    }
    void TearDown() override
    {
        // TearDown also runs after a skipped SetUp, when no folder was made and the path is still
        // empty.
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    // Runs the peer until it has taken the selection.
    void other_program_owns(ruvtest::PeerProcess *&peer, const char *what)
    {
        // Marks of the round before must go first: an old "ready" would let the test read before
        // the new peer owns the selection, an old "done" would end that peer at once.
        fs::remove(dir_ / "ready");
        fs::remove(dir_ / "done");
        // Handed back through the reference because ASSERT_TRUE needs a void function;
        // other_program_ends deletes it.
        peer = new ruvtest::PeerProcess("clipboard_program", {what, dir_.string()}, 20000);
        ASSERT_TRUE(serve_until(dir_ / "ready")) << "the other program did not start";
    }
    void other_program_ends(ruvtest::PeerProcess *peer)
    {
        // Written before the wait, or the peer would hold on until its own time limit.
        write_file(dir_ / "done", "");
        EXPECT_EQ(peer->wait(), 0);
        delete peer;
    }
    fs::path dir_;
};

TEST_F(GuiSystemClip, TextsOfEverySizeGoBothWaysByteForByte)
{
    // Just over 3 MiB of numbered lines, so that a piece lost, doubled or out of order changes the
    // text.
    std::string big;
    for (int i = 0; big.size() < (3u << 20); ++i)
        big += "Zeile " + std::to_string(i) + " \xc3\xa9\xe2\x99\xab\n";
    const struct {
        const char *name;
        std::string text;
    } cases[] = {{"empty", ""},
                 {"ascii", "print hello"},
                 {"utf-8", "caf\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97 \xf0\x9f\x8e\xb9"},
                 {"larger than one request", big}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(systemclip_puttext(c.text.data(), static_cast<long>(c.text.size())), 0);
        long length = -1;
        EXPECT_EQ(systemclip_gettext(&length, nullptr), -1) << "the length alone";
        EXPECT_EQ(length, static_cast<long>(c.text.size()));
        // Compared inside EXPECT_TRUE so that a mismatch does not print megabytes.
        EXPECT_TRUE(clipboard_text() == c.text);

        fs::remove(dir_ / "read");
        {
            ruvtest::PeerProcess reader("clipboard_program", {"read", dir_.string()}, 20000);
            ASSERT_TRUE(serve_until(dir_ / "read")) << "the other program read nothing";
            EXPECT_EQ(reader.wait(), 0);
        }
        EXPECT_TRUE(read_file(dir_ / "read") == c.text) << "another program read it otherwise";

        // The added mark makes this text differ from the one we put there, so our own leftover
        // cannot pass for the peer's copy; the empty case becomes one byte.
        write_file(dir_ / "text", c.text + "!");
        ruvtest::PeerProcess *owner = nullptr;
        other_program_owns(owner, "own_text");
        EXPECT_TRUE(clipboard_text() == c.text + "!") << "another program's copy read otherwise";
        other_program_ends(owner);
    }
}

TEST_F(GuiSystemClip, TheChangeNumberMovesOnOurWritesAndOnAnotherProgramsCopy)
{
    const long start = systemclip_changenumber();
    systemclip_puttext("one", 3);
    const long after_ours = systemclip_changenumber();
    EXPECT_NE(after_ours, start);
    EXPECT_EQ(systemclip_changenumber(), after_ours) << "steady while nothing changes";

    write_file(dir_ / "text", "theirs");
    ruvtest::PeerProcess *owner = nullptr;
    other_program_owns(owner, "own_text");
    ASSERT_TRUE(ruvtest::run_loop_until([&] { return systemclip_changenumber() != after_ours; }))
        << "another program's copy went unnoticed";
    other_program_ends(owner);
    EXPECT_EQ(systemclip_privatechangenumber(), 0);
}

TEST_F(GuiSystemClip, AnotherProgramsPngIsReportedWithoutFetchingAndDecodedIntoASurface)
{
    // Width and height differ, so swapped sides would show.
    juce::Image red(juce::Image::ARGB, 3, 2, true);
    red.clear(red.getBounds(), juce::Colours::red);
    juce::MemoryOutputStream png;
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(red, png));
    const struct {
        const char *name;
        std::string bytes;
        long fetched;
    } cases[] = {{"a png", std::string(static_cast<const char *>(png.getData()), png.getDataSize()), 0},
                 {"bytes that do not decode", "\x89PNG\r\n\x1a\nnot really", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write_file(dir_ / "png", c.bytes);
        ruvtest::PeerProcess *owner = nullptr;
        other_program_owns(owner, "own_png");
        // Without a surface to fill the call answers whether an image is offered. It gives 0 for
        // the broken bytes too, as nothing is decoded yet.
        EXPECT_EQ(systemclip_getimage(nullptr), 0) << "offered";
        // A value that is not null, so the failing case can tell that the call itself wrote null.
        t_jsurface *surface = reinterpret_cast<t_jsurface *>(1);
        EXPECT_EQ(systemclip_getimage(&surface), c.fetched);
        if (c.fetched == 0) {
            ASSERT_NE(surface, nullptr);
            EXPECT_EQ(jgraphics_image_surface_get_width(surface), 3);
            EXPECT_EQ(jgraphics_image_surface_get_height(surface), 2);
            jrgba pixel{};
            // The last pixel of the 3 by 2 image.
            jgraphics_image_surface_get_pixel(surface, 2, 1, &pixel);
            EXPECT_NEAR(pixel.red, 1.0, 0.01);
            EXPECT_NEAR(pixel.green, 0.0, 0.01);
            jgraphics_surface_destroy(surface);
        } else {
            EXPECT_EQ(surface, nullptr);
        }
        other_program_ends(owner);
    }
    // Our own text takes the selection over, and with it the image offer ends.
    systemclip_puttext("text only", 9);
    EXPECT_EQ(systemclip_getimage(nullptr), -1) << "a text is no image";
}
