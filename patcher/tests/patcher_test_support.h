// Shared pieces of the patcher tests: a fixture that starts the patcher layer, box
// classes built on the box base (with inner objects that log their load-time,
// close-time and free-time messages, and a box that holds subpatchers), a
// recording view standing in for the canvas, JSON helpers and the view fixtures loader.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/jbox.h"
#include "ruv/patcher.h"

class PatcherComponent;

namespace patcher_test {

// Every message an inner object or a view received, in order ("loadbang A").
std::vector<std::string> &log();

// One notification a recording view received.
struct Notice {
    std::string kind;  // "patchernotify", "boxnotify" or "linenotify"
    std::string what;
    object *about;
};

// A view object: records what its patcher tells it, the window commands, scrolling
// and text editing asked of it, its drag highlight, the focus and the tinges asked of it; attributes
// "visible", "locked", "presentation", "patcher", "selectedboxes" and "selectedlines".
object *recordingview_new(char visible);
std::vector<Notice> &recordingview_notices(object *view);

// Parses JSON text into a new dictionary (the caller frees it).
dictionary *parse(const char *json);
// The keys of a dictionary in their order.
std::vector<std::string> keys_of(dictionary *d);
// The patcher dictionary a patcher writes (the caller frees the outer dictionary).
dictionary *write_patcher(jpatcher *p, dictionary **outer);
// The box dictionary at `index` of the boxes the patcher writes, null when there is
// none (the caller frees the outer dictionary).
dictionary *saved_box(jpatcher *p, long index, dictionary **outer);
// A box made from a box dictionary written as JSON.
object *make_box(jpatcher *p, const char *json);
// A cord of p that so far has only its inlet end, at inlet 0 of box `to`.
object *cord_begun_at_inlet(jpatcher *p, object *to);
// A patcher opened from a document written as JSON (null when it does not parse).
jpatcher *open_document(const char *json);
// A patcher view of p, p unlocked first, and the view's canvas put in *canvas (null
// when the view has none); the caller frees the view.
object *unlocked_view(jpatcher *p, PatcherComponent **canvas);
// The document the patcher saves, as text (empty when it cannot be saved).
std::string document_text(jpatcher *p);
// A patcher made from a document in the view fixtures folder (null when it does not parse).
jpatcher *load_fixture(const char *name);
// Moves the global scheduler's logical time on a millisecond a poll, running what its
// clocks queue for the main thread after each (cord animations run on it).
void advance(double ms);

// A clock for the editing controller that the test moves (jpatchercontroller_setclock),
// so that edits merge or stay apart as the test says.
double &test_now();
double test_clock();

class PatcherTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

}  // namespace patcher_test
