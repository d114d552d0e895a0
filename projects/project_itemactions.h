// The item menu's choices that change where an item's file comes from or bring a
// patcher item's document up to date, and drags of items dropped on the tree.
#pragma once

#include "ruv/jdrag.h"
#include "ruv/project.h"

// The item switches between its global copy and the project's ("Use Global Version"
// and the other fifth choices): a file found only globally is copied into the
// category's folder first.
void project_item_togglelocal(project *x, project_catref *cat, dataspec *spec);
// The file the item finds now is copied into its category's folder (over a copy
// there) and the item uses the project's copy from then on.
void project_item_copytoproject(project *x, project_catref *cat, dataspec *spec);
// A patcher item's document is saved again in the current form, beside a backup of
// the old file, and its dependencies gathered again; an open patcher is reopened.
void project_item_updatedocument(project *x, project_catref *cat, dataspec *spec);

// Whether the category (none: any) takes the drag: 1 or 0.
long project_item_acceptsdrag(project *x, project_catref *cat, jdrag *drag);
// The drag's item goes into the category (none: the first that takes it) before the
// named item (none: at the end): 1, or 0 when nothing was dropped.
long project_item_dragdrop(project *x, project_catref *cat, symbol *before, jdrag *drag);
