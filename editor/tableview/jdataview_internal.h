// The records behind the table view, its columns and sections, shared by the files
// of the table view and its component.
#pragma once

#include <unordered_map>
#include <vector>

#include "editor/components/indexmap.h"
#include "editor/tableview/jdataview.h"
#include "ruv/qelem.h"

class DataViewComponent;

struct _jcolumn {
    object ob;
    symbol *name;
    jdataview *view;
    long id;
    long width, maxwidth, minwidth;
    char autosize;
    symbol *label;
    symbol *customsort;
    char overridesort;
    symbol *custompaint;
    symbol *valuemsg, *beginchangemsg, *endchangemsg;
    symbol *rowcomponentmsg;
    symbol *custommenumsg, *custommenuresultmsg;
    char sortable;
    long initiallysorted;
    long sortdirection;
    long component;
    char hideable, hidden, numeric, draggable, casesensitive, showinfobutton;
    void *reference;
    double indentspacing;
    symbol *insertbefore;
    symbol *cellcluemsg, *celltextcolormsg, *celltextstylemsg;
    symbol *cellentermsg, *cellexitmsg, *cellmovemsg;
    symbol *cellclickmsg;
};

struct jdvsection {
    symbol *name;
    char open, headervisible;
    indexmap *rows;
    void *clientdata;
    struct _jsurface *icon;
};

struct NavEntry {
    char text[32];
    void *rowid;
};

struct _jdataview {
    object ob;
    std::vector<DataViewComponent *> *components;
    object *client;
    std::unordered_map<symbol *, jcolumn *> *byname;
    std::unordered_map<long, jcolumn *> *byid;
    std::vector<jcolumn *> *columns;
    std::vector<jcolumn *> *deleted;  // freed with the table view
    long numcolumns;
    double rowheight;
    jrgba rowcolor1, rowcolor2, selectcolor, bordercolor;
    char hasbordercolor, canselectmultiple;
    long inset;
    char autosizeright, autosizebottom, dragenabled;
    symbol *fontname;
    double fontsize;
    symbol *columnheadercluemsg;
    char autosizerightcolumn, customselectcolor;
    qelem *redraw;
    double columnheaderheight;
    char drawgrid;
    long rowinsettop, rowinsetbottom;
    long borderthickness;
    char keyfocusable, enabledeletekey, usegradient, cellchanging;
    char showhscroll, showvscroll, scrollvisibilityset;
    char overridefocus, usesystemfont;
    jcolumn *searchcolumn, *returnkeycolumn;
    std::vector<NavEntry> *navcache;  // null until a type-ahead builds it
    char usecharheight;
    std::vector<jdvsection *> *sections;
    char paintcellseparator;
    jcolumn *pendingsort;
    char headersolidcolor;
    jrgba headerbgcolor, headertextcolor;
    object *context;
    char drawheadertopline, drawheaderbottomline;
    jrgba headerlinecolor;
};

// The component of a patcher view; with a null view, the first one. Null when none.
DataViewComponent *jdataview_componentforview(jdataview *x, object *patcherview);
DataViewComponent *jdataview_firstview(jdataview *x);
// The section record of an opaque section pointer, when the table view has it.
jdvsection *jdataview_findsection(jdataview *x, void *section);
// A cell descriptor for a column name and a row id.
void jdataview_celldesc(jdataview *x, symbol *colname, void *rowid, celldesc *desc);
// Frees every section (all of them, or all but the first) with its rows.
void jdataview_deletesections(jdataview *x, bool keepfirst);
// Registers "jcolumn"; the table view's class registration calls it.
void jcolumn_initclass(void);
jcolumn *jcolumn_new(jdataview *view, symbol *name, symbol *before);
// The interface colour "ruvwindow_posttext", looked up anew.
void jdataview_posttextcolor(jrgba *out);
// Drops a component from the list (its patcher view deleted it).
void jdataview_forgetcomponent(jdataview *x, DataViewComponent *c);
