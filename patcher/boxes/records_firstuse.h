// The makers of the classes of the patcher model's records that its own code makes
// when it first needs one: each is also registered by name at start-up, so that a
// look-up finds its class before that first use, and the class is made once either way.
#pragma once

// "astar", the router of patch cords.
void astar_makeclass(void);
// "boxtextmeasurements".
void boxtextmeasurements_makeclass(void);
// "jpatchlineanimator".
void jpatchlineanimator_makeclass(void);
// "jdrag" and its items "filedrag", "urldrag" and "colordrag".
void jdrag_makeclasses(void);
