// The editing controller record and what its edit families share: recording
// invocations to the controller itself (naming boxes and cords by moniker), the
// inside-undo tests, the saved selections, and the box and cord recorders that
// removing, pasting, replacing and typing all use; and the editor log it keeps.
#pragma once

#include <vector>

#include "ruv/atom.h"
#include "ruv/jpatchercontroller.h"
#include "ruv/jpatchercontroller_edits.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/patcher.h"
#include "ruv/undomanager.h"

// The controller's editor log: the folder's path id (0: none) and the file name.
struct EditorLogFile {
    short path;
    char name[MAX_FILENAME_CHARS];
};

struct _jpatchercontroller {
    object ob;
    void *obex;
    jpatcher *patcher;          // not owned
    undomanager *manager;       // owned
    undoable_command *current;  // owned until pushed
    long depth;
    double lastEnd;                 // when the last transaction was pushed, ms
    object *view;                   // the view the current edits come through, not owned
    char reopened;                  // the open command was taken off the undo stack
    long changesAtReopen;           // its change count when it was
    undoable_command *savedBox;     // the undo of a box whose text is being edited
    undoable_command *savedText;    // the undo of the text alone
    std::vector<atom> *savedBoxes;  // the view's selection before new boxes came
    std::vector<atom> *savedLines;
    double pasteOffset[2];
    long offsetDisabled;
    long autoEditNext;
    long keepNewObjects;
    symbol *prototypeName;
    double assignedPosition[2];
    EditorLogFile log;
};

EditorLogFile *jpatchercontroller_logfile(jpatchercontroller *c);

namespace jpc {

// The interface's text for a transaction's key (the key itself when it has none).
const char *localized_transaction(symbol *key);

symbol *S(const char *t);

// Edits only perform while the undo manager replays a command.
bool replaying(jpatchercontroller *c);
// The undo log is being read back: the view's selection is left alone.
bool loading_log(jpatchercontroller *c);

// An invocation of a controller message; object atoms among `args` go with it.
invocation *make(jpatchercontroller *c, symbol *message, const std::vector<atom> &args);
// Adds to the open command's do or undo list; without an open command the
// invocation is freed.
void add(jpatchercontroller *c, long list, invocation *inv, invocation_match_fn match = nullptr,
         invocation_key_fn key = nullptr);
void add_do(jpatchercontroller *c, symbol *message, const std::vector<atom> &args,
            invocation_match_fn match = nullptr, invocation_key_fn key = nullptr);
void add_undo(jpatchercontroller *c, symbol *message, const std::vector<atom> &args,
              invocation_match_fn match = nullptr, invocation_key_fn key = nullptr);

// A new moniker of a box or cord as an object atom; false when it has none.
bool moniker_atom(jpatcher *p, object *o, atom *out);
// The boxes a list of atoms names (monikers, boxes, ids, names), each once, in order.
std::vector<object *> resolve_boxes(jpatcher *p, long argc, atom *argv);
std::vector<object *> resolve_lines(jpatcher *p, long argc, atom *argv);
// Object atoms of the items (not owned).
std::vector<atom> object_atoms(const std::vector<object *> &items);
// Monikers of the items, skipping those without one (owned by the caller's
// invocation once passed to make, else free with free_atoms).
std::vector<atom> monikers(jpatcher *p, const std::vector<object *> &items);
void free_atoms(std::vector<atom> &atoms);

// The view the edits come through, when it is still alive.
object *view(jpatchercontroller *c);
// "presentation_rect" when the view shows the presentation, else "patching_rect".
symbol *rect_name_for_view(object *view);
bool view_locked(object *view);
void add_to_selection(jpatchercontroller *c, symbol *attrname, const std::vector<object *> &items);
// Adds one resolved target to the view's selection as a box or as a cord.
void select_target(jpatchercontroller *c, object *target);

// A copy of the box's current rectangle of that name.
rect box_rect(object *box, symbol *which);
// `setboxrect` atoms: rectangle name, flags, the item atom, x, y, width, height.
std::vector<atom> setboxrect_args(symbol *which, long flags, const atom &item, const rect &r);

// The boxes' rectangle, their attributes, the stacking order and cord midpoints,
// recorded into the given list of the open command.
void saveboxrects(jpatchercontroller *c, long list, symbol *which, const std::vector<object *> &boxes);
void savezorders(jpatchercontroller *c, long list, const std::vector<object *> &boxes);
long saveattr(jpatchercontroller *c, long list, const std::vector<object *> &targets, symbol *attrname);
void savemidpoints(jpatchercontroller *c, long list, const std::vector<object *> &lines);

// The selection of the view before new boxes come (kept in the controller).
void saveselections(jpatchercontroller *c);
void freesavedselections(jpatchercontroller *c);

// Runs a list message of the controller as if it were sent.
long send(jpatchercontroller *c, const char *message, std::vector<atom> &args);

}  // namespace jpc

// Registration of each edit family's list messages on the controller class.
void jpatchercontroller_register_geometry(ruvclass *c);
void jpatchercontroller_register_attrs(ruvclass *c);
void jpatchercontroller_register_dependencies(ruvclass *c);
void jpatchercontroller_register_boxes(ruvclass *c);
void jpatchercontroller_register_paste(ruvclass *c);
void jpatchercontroller_register_text(ruvclass *c);
// The controller's own edit messages: the only ones a restored undo entry may run.
bool jpatchercontroller_is_edit_message(symbol *s);
