// Shared pieces of the table view tests: a client that answers every cell from a small
// row record and writes down each message it gets, a listener that writes down the
// notifications a table view's components pass on, and a box that holds a table view
// and shows it in every patcher view of the box.
#pragma once

#include <string>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "ruv/core.h"

namespace tableviewtest {

// A row of the client's table: its text and its number.
struct Row {
    std::string text;
    double value = 0;
};

struct Client {
    object ob;
    char modal;
    std::vector<std::string> *calls;
    // Long texts fill the whole buffer without a terminator.
    char overlong;
};

// A client of the recording class; free with object_free.
Client *client_new();
// A client that answers only "getcelltext", from the row's text.
object *text_client_new();
// A client of a class without any methods.
object *bare_client_new();
// The calls so far, emptied.
std::vector<std::string> take_calls(Client *c);

// Writes down every notification of the table view (message names in order).
struct Listener {
    object ob;
    std::vector<std::string> *notes;
};
Listener *listener_new(jdataview *view);
void listener_free(Listener *l, jdataview *view);
std::vector<std::string> take_notes(Listener *l);
long count_of(const std::vector<std::string> &notes, const char *message);

// The box class "tvtestbox": its table view is made with the box, "newpatcherview" and
// "freepatcherview" go to it.
void register_box();
jdataview *box_view(object *box);
// The box's table view, which the box forgets: the caller frees it.
jdataview *box_takeview(object *box);

}  // namespace tableviewtest
