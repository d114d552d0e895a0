// What the project class takes from its export file: the messages that clone, export
// and report the default folder, and the document opener of packed projects.
#pragma once

struct ruvclass;

void project_export_addmethods(ruvclass *c);
