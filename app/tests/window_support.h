// A recording owner for window objects: it answers what a patcher view would
// (content component, rectangles, title, dirty, file path, background) and records
// every message the window object sends it, with switches for its answers.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

#include "ruv/core.h"

struct RecordingOwner {
    object ob;
    void *obex;
    double windowrect[4];
    double rect[4];
    double bgcolor[4];
    symbol *title;
    symbol *filepath;
    symbol *filename;
    char dirty;
    char visible;
    char hashorizscroll;
    char hasvertscroll;
    object *patcher;
    object *wind;  // the window object it owns
    // Answers: "okclose" (0 = none), "forbidclose", "refcountoverride", "saveto".
    short okclose_answer;
    char forbid;
    char override_refcount;
    long saveto_result;
    std::vector<std::string> *log;
    juce::Component *content;
    juce::Component *frame;  // answered to "getframecomponent"
    // Runs when "okclose" is asked, before the answer (null: nothing).
    void (*on_okclose)(RecordingOwner *);
};

namespace windowtest {

// Registers the owner classes once: "windowowner" answers everything,
// "bareowner" only has the attributes (no "okclose", "hidewindow" ...).
void register_owners();
RecordingOwner *new_owner(bool bare = false);
// Makes the owner's window object ("jwind" made with the owner as its one atom).
object *make_window(RecordingOwner *owner);
// Frees the owner and its window object.
void free_owner(RecordingOwner *owner);
RecordingOwner *owner_of(object *wind);

// The standalone console as the test found it. Closing windows opens the console in
// their place once the loop runs, when no window with the menu bar is left; one that
// opened during the test is closed again when this goes, so that it does not stay in
// front of the windows of later tests.
class ConsoleAsFound {
public:
    ConsoleAsFound();
    ~ConsoleAsFound();
    ConsoleAsFound(const ConsoleAsFound &) = delete;
    ConsoleAsFound &operator=(const ConsoleAsFound &) = delete;

private:
    bool open_;
};

}  // namespace windowtest
