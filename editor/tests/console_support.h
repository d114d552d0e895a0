// Shared pieces of the console tests: a source class whose objects post (with an
// optional "info" answer), a listener that records the console's notifications,
// running the low-priority queue pass by pass, and closing the standalone console.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "editor/console/console.h"
#include "ruv/core.h"

namespace consoletest {

struct Source {
    object ob;
    object *referent;  // what "info" answers (null: itself)
    long badge;
};

// Objects of the class "consoletestsource" (nobox); freed with object_free.
Source *new_source();

struct Heard {
    std::string message;
    long data;
};

// A listener attached to the console for its lifetime.
class Listener {
public:
    Listener();
    ~Listener();
    Listener(const Listener &) = delete;
    Listener &operator=(const Listener &) = delete;
    std::vector<Heard> heard() const;
    long count(const std::string &message) const;
    void clear();

private:
    object *obj_ = nullptr;
};

// One pass of the low-priority queue; answers the rows the console's store grew by.
long run_pass();
// Passes until the queue is empty; answers what standard output got meanwhile.
std::string run_all();

// The texts of the store's rows from index `from` on.
std::vector<std::string> store_texts(long from);

// Closes the standalone console, as its window's close box does, and runs the loop
// until it is gone. The last window with the menu bar to go opens the console (with a
// display), and once shown it is shown again by later posts while its start-up
// option is on: a test that closes windows leaves it as it found it.
void close_standalone();

}  // namespace consoletest
