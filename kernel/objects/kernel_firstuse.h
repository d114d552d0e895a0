// The makers of the kernel's classes that its own code makes when it first needs one:
// each is also registered by name as the object layer starts, so that a look-up finds
// its classes before that first use, and the classes are made once either way.
#pragma once

// "fifo".
void fifo_makeclass(void);
// "historyentry".
void userhistory_makeclass(void);
// "outlet_error_listener".
void outlet_error_listener_makeclass(void);
// "toolfile".
void toolfile_makeclass(void);
// "sysprocesswatcher".
void sysprocesswatcher_makeclass(void);
// "multinode", "multiedge", "graph" and "multigraph_scheduler".
void multigraph_makeclasses(void);
