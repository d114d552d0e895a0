// A patcher without a window holding boxes of the widget bundle (loaded by class name
// from the built bundles), recording receivers on their outlets, and a view that
// paints into an image and records what boxes send it.
#pragma once

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "bundles/vellwidgets/vellutils.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/patcher.h"

namespace velltest {

inline symbol *S(const char *t)
{
    return gensym(t);
}

// What recording receivers heard, as "o<outlet> <selector> <arguments>", from any thread.
class Heard {
public:
    void add(std::string line)
    {
        std::lock_guard lock(lock_);
        lines_.push_back(std::move(line));
    }
    std::vector<std::string> take()
    {
        std::lock_guard lock(lock_);
        std::vector<std::string> out;
        out.swap(lines_);
        return out;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

struct Recorder;
// Called by a recorder after it logged a message (on the thread that sent it).
using RecorderHook = void (*)(Recorder *, void *);

struct Recorder {
    object ob;
    long outlet;
    Heard *heard;
    RecorderHook hook;
    void *hook_arg;
};

// A stand-in patcher view: paints into its image, is locked, and records the
// messages boxes send it ("insertboxtext <text>", "endeditbox", "select").
struct View {
    object ob;
    char locked;
    char presentation;
    object *jgraphics;
    std::vector<std::string> *sent;
};

class VellPatcher : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // A dial made as a document's box is, with extra "@key value" text.
    object *dial(const std::string &extra = "");
    // Recorders on every outlet of the box.
    void record(object *box);
    std::vector<std::string> heard() { return heard_.take(); }
    static vellutils_common *common(object *box) { return vellutils_generic_common(box); }

    // Paints the box into a surface of its size (white behind), "paint" then
    // "paintoverchildren"; the caller destroys the surface.
    t_jsurface *paint(object *box);
    View *view() { return view_; }
    // The height of "M" in the widgets' default font.
    static double letter_height();

    jpatcher *patcher_ = nullptr;
    Heard heard_;
    std::vector<Recorder *> recorders_;
    View *view_ = nullptr;
    std::vector<std::string> view_sent_;
};

// Sends "selector atoms..." parsed from the text straight to the object.
void send(object *x, const std::string &message);
jrgba pixel(t_jsurface *s, long x, long y);
// Whether two colours match within `tolerance` per channel (antialiasing differs).
bool near(const jrgba &a, const jrgba &b, double tolerance = 0.08);
std::string describe(const jrgba &c);
jrgba palette(const char *entry);
// Writes the surface as pictures/<name>.png of the build tree.
void write_png(t_jsurface *s, const std::string &name);

}  // namespace velltest
