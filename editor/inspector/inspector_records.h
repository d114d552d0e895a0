// The inspector box's and its rows' records, shared by the inspector's files.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "editor/tableview/jdataview.h"
#include "ruv/core.h"
#include "ruv/jbox.h"
#include "ruv/objectlist.h"

struct t_attreditor;

struct t_inspector {
    jbox b;
    double brgba[4];
    double frgba[4];
    double selectcolor[4];
    jdataview *dv;
    objectlist *inspectees;
    objectlist *inner;
    // Name to editor; the editors themselves are owned by `rows`.
    std::map<symbol *, t_attreditor *> *editors;
    double name_width, name_minwidth, name_maxwidth;
    double attrname_width, attrname_minwidth, attrname_maxwidth;
    double value_width, value_minwidth, value_maxwidth;
    double rowheight;
    char autosize, boxtarget, attrvisible, cluelookupattr, showsaveable;
    long untitled;
    symbol *clueclass;
    char objtype, modal;
    int32_t top_inset, bottom_inset;
    char savelasttab;
    char changing;
    object *controller;
    object *listener;
    symbol *selectedcategory;
    std::map<symbol *, void *> *categories;  // category name to its section (null: none yet)
    symbol *search;
    uint32_t tabpopuptime;
    // Every editor made, in order of making (rows of the table view point to them).
    std::vector<t_attreditor *> *rows;
};

struct t_attreditor {
    object ob;
    object *attr;
    t_inspector *owner;
    objectlist *list;
    symbol *name;
    symbol *dragrole;
    atom *revert;
    long revertcount;
    symbol *filestyle;
    char hasclassdefault;
    char shown;
    char inner;
    char boxattr;
    char basic;
};
