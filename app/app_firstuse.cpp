// The names of the classes made at their first use, with their makers, registered at
// start-up: each class is then found by name (and listed with its namespace) before
// anything made one, as the classes made at their first look-up are.
#include "app/app_firstuse.h"

#include "editor/editor_firstuse.h"
#include "graphics/colour/jcolor_internal.h"
#include "graphics/menus/menus_firstuse.h"
#include "kernel/objects/class_internal.h"
#include "media/midi/midicommon.h"
#include "objects/ui/uiclasses.h"
#include "params/snapshots/snapshot_internal.h"
#include "patcher/boxes/records_firstuse.h"
#include "patcher/view/magnifier.h"
#include "ruv/jcolor.h"
#include "ruv/jweb.h"
#include "ruv/resolveconflicts.h"
#include "ruv/symbol.h"
#include "ruv/windowitem.h"

namespace {

// Gives the class registry a name and a maker for each class in a fixed table, so that a class can
// be looked up before it is built. Each row pairs a namespace and a class name with a plain
// function, and one loop hands the rows to class_register_deferred without running a maker itself.
// Several rows may name the same maker, because one maker can stand for a family of classes.
// Nothing is kept here after the loop.
struct FirstUse {
    // Either "nobox" or "box". A look-up has to give the same namespace, so a class must be listed
    // under the one its maker registers it in.
    const char *name_space;
    const char *name;
    // Takes and returns nothing, so a maker cannot tell which of its rows led to the call.
    void (*make)(void);
};

}  // namespace

void firstuse_classes_register(void)
{
    // Holds only literals and function addresses, so the table needs no symbols to exist before
    // the function runs. A class added to a shared maker needs its own row: jdrag_makeclasses
    // stands in four, from "jdrag" to "colordrag".
    static const FirstUse classes[] = {
        // The patcher model's records.
        {"nobox", "astar", astar_makeclass},
        {"nobox", "boxtextmeasurements", boxtextmeasurements_makeclass},
        {"nobox", "jpatchlineanimator", jpatchlineanimator_makeclass},
        // Built-in objects and media.
        {"nobox", "jweb_history", jweb_history_init},
        {"nobox", "windowitem", windowitem_initclass},
        {"nobox", "vpreset", preset_initclass},
        {"nobox", "midi_listener", ruv::midi::midi_listener_makeclass},
        {"nobox", "snapshotreader", snapshotreader_makeclass},
        {"nobox", "snapshotwriter", snapshotwriter_makeclass},
        // The canvas and the editor.
        {"nobox", "magnifier", magnifier_makeclass},
        {"nobox", "jdatatree", jdatatree_makeclasses},
        {"nobox", "jdatatreeitem", jdatatree_makeclasses},
        {"nobox", "jdrag", jdrag_makeclasses},
        {"nobox", "filedrag", jdrag_makeclasses},
        {"nobox", "urldrag", jdrag_makeclasses},
        {"nobox", "colordrag", jdrag_makeclasses},
        {"nobox", "indexmap", indexmap_makeclass},
        {"nobox", "colorcomponentproxy", colorcell_makeproxyclass},
        {"nobox", "midisetup", midisetup_makeclasses},
        {"nobox", "devdisplay", midisetup_makeclasses},
        {"box", "deviceviewer", midisetup_makeclasses},
        {"nobox", "resolveconflicts", resolveconflicts_initclass},
        {"box", "rcviewer", resolveconflicts_initclass},
        // The application's interface.
        {"nobox", "toolbar", jtoolbar_makeclasses},
        {"nobox", "toolbaritem", jtoolbar_makeclasses},
        {"nobox", "toolbargroup", jtoolbar_makeclasses},
        {"nobox", "jcontrol", jtoolbar_makeclasses},
        {"nobox", "jcommandgroup", jtoolbar_makeclasses},
        {"nobox", "menu", jmenu_makeclasses},
        {"nobox", "jmenuitem", jmenu_makeclasses},
        {"nobox", "jmenubar", jmenu_makeclasses},
        {"nobox", "jenum", jmenu_enumerate_makeclasses},
        {"nobox", "menu_proxy", jmenu_enumerate_makeclasses},
        {"nobox", "jcolor", jcolor_makeclass},
        {"nobox", "jcolorlistener", jcolorlistener_makeclass},
        {"nobox", "command", jcommand_makeclass},
        {"nobox", "_jm", jm_makeclass},
        {"nobox", "sysabout", sysabout_makeclass},
        {"box", "themecolor", themecolor_initclass},
    };
    // The texts become symbols only here, so the symbol table must be ready before this step.
    for (const FirstUse &c : classes) class_register_deferred(gensym(c.name_space), gensym(c.name), c.make);
}
