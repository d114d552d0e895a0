// The makers of the editor's classes that its own code makes when it first needs one:
// each is also registered by name at start-up, so that a look-up finds its classes
// before that first use, and the classes are made once either way.
#pragma once

// "jdatatree" and "jdatatreeitem".
void jdatatree_makeclasses(void);
// "indexmap".
void indexmap_makeclass(void);
// "colorcomponentproxy".
void colorcell_makeproxyclass(void);
// The MIDI Setup window's "midisetup", "devdisplay" and the box "deviceviewer".
void midisetup_makeclasses(void);
