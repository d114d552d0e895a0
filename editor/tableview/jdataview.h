// The table view: a kernel object that holds columns, sections of rows and how the
// table looks, but no cell data. Every cell is asked of one client object by named
// messages, and every change reaches each of its components (one per patcher view
// that shows the table) as a named notification. Rows are the client's own pointers;
// columns are named by symbols. Main thread only, except the three redraw requests.
#pragma once

#include "ruv/core.h"
#include "ruv/jgraphics_types.h"

RUV_BEGIN_C

typedef struct _jdataview jdataview;
typedef struct _jcolumn jcolumn;
struct _dictionary;
struct _jsurface;

// What cell notifications carry: the row within its section, the column id (-1 for
// the whole row), the section, and the enable flag of "rowenabled" / "cellenabled".
typedef struct _celldesc {
    // The row is counted inside its section, so row 3 can exist in several sections at once and
    // the number means nothing without the section field beside it. The deferred step of
    // jdataview_editcell builds this record on its stack and passes its address, so a receiver
    // must copy what it wants to keep beyond the notification.
    int64_t row;
    int64_t column;
    void *section;
    int64_t value;
} celldesc;

// What a client's "sortdata" method is handed before each section is sorted.
typedef struct _jdvsortrec {
    jcolumn *column;
    // Every non-zero value counts as ascending, -1 as much as 1, so test it against zero and not
    // against 1. It is spelled signed because plain char is unsigned on some platforms.
    signed char direction;  // non-zero ascending
    object *client;
    jdataview *view;
} jdvsortrec;

// Cell component kinds: the view paints text, or a component of that kind sits in the cell.
enum {
    // The values run from 0 to 5 in this order, and a client hands them back as plain numbers when
    // a column asks for a kind per row, so a new kind belongs at the end: put before SLIDER, it
    // would change what a client's 3 means. NONE has to stay 0, since jdataview_getcellcomponent
    // starts from 0 and returns that when the client sets nothing.
    JCOLUMN_COMPONENT_NONE,
    JCOLUMN_COMPONENT_CHECKBOX,
    JCOLUMN_COMPONENT_TEXTLABEL,
    JCOLUMN_COMPONENT_SLIDER,
    JCOLUMN_COMPONENT_COLOR,
    JCOLUMN_COMPONENT_MENU
};

// Registers "jdataview" and "jcolumn" (once).
RUV_API void jdataview_initclass(void);

// ---- creation, client and views --------------------------------------------------
RUV_API jdataview *jdataview_new(void);
// Without a client, text, value and menu queries return -1, cells count as editable, and clicks
// and selections go unreported.
RUV_API void jdataview_setclient(jdataview *x, object *client);
RUV_API object *jdataview_getclient(jdataview *x);
RUV_API void jdataview_patchervis(jdataview *x, object *patcherview, object *box);
RUV_API void jdataview_patcherinvis(jdataview *x, object *patcherview);
RUV_API void jdataview_obscuring(jdataview *x, object *patcherview);
RUV_API void jdataview_repaintforview(jdataview *x, object *patcherview);
// The type behind data depends on the message, and void * hides it from the compiler: "editcell",
// for one, carries a celldesc pointer. The sender and the component's handler for that name must
// agree.
RUV_API void jdataview_notifycomponents(jdataview *x, symbol *message, void *data);
RUV_API void jdataview_show_hidden_columns(jdataview *x);
RUV_API void jdataview_showrow(jdataview *x, void *rowid);
RUV_API void jdataview_forcecellvisible(jdataview *x, symbol *colname, void *rowid);
RUV_API void jdataview_scrolltotop(jdataview *x);
RUV_API void jdataview_scrolltosection(jdataview *x, void *section);

// ---- settings ----------------------------------------------------------------------
RUV_API void jdataview_setheight(jdataview *x, long height);
RUV_API long jdataview_getheight(jdataview *x);
RUV_API void jdataview_setcolumnheaderheight(jdataview *x, double height);
RUV_API double jdataview_getcolumnheaderheight(jdataview *x);
// Colour 1 goes to rows that the caller of jdataview_getrowcolor marks as odd and colour 2 to the
// others, but only while the client has no "getrowcolor" method; a client that has one decides
// alone.
RUV_API void jdataview_setrowcolor1(jdataview *x, jrgba *c);
RUV_API void jdataview_getrowcolor1(jdataview *x, jrgba *c);
RUV_API void jdataview_setrowcolor2(jdataview *x, jrgba *c);
RUV_API void jdataview_getrowcolor2(jdataview *x, jrgba *c);
RUV_API void jdataview_setselectcolor(jdataview *x, jrgba *c);
RUV_API void jdataview_getselectcolor(jdataview *x, jrgba *c);
RUV_API void jdataview_setheadertextcolor(jdataview *x, jrgba *c);
RUV_API void jdataview_getheadertextcolor(jdataview *x, jrgba *c);
RUV_API void jdataview_getheaderbgcolor(jdataview *x, jrgba *c);
RUV_API void jdataview_getheaderlinecolor(jdataview *x, jrgba *c);
RUV_API void jdataview_setheadersolidcolor(jdataview *x, long flag);
RUV_API long jdataview_getheadersolidcolor(jdataview *x);
RUV_API void jdataview_setdrawheadertopline(jdataview *x, long flag);
RUV_API long jdataview_getdrawheadertopline(jdataview *x);
RUV_API void jdataview_setdrawheaderbottomline(jdataview *x, long flag);
RUV_API long jdataview_getdrawheaderbottomline(jdataview *x);
RUV_API void jdataview_setusegradient(jdataview *x, long flag);
RUV_API long jdataview_getusegradient(jdataview *x);
RUV_API void jdataview_setcanselectmultiple(jdataview *x, long flag);
RUV_API long jdataview_getcanselectmultiple(jdataview *x);
RUV_API long jdataview_getinset(jdataview *x);
RUV_API void jdataview_setautosizeright(jdataview *x, long flag);
RUV_API long jdataview_getautosizeright(jdataview *x);
RUV_API void jdataview_setautosizebottom(jdataview *x, long flag);
RUV_API long jdataview_getautosizebottom(jdataview *x);
RUV_API void jdataview_setautosizerightcolumn(jdataview *x, long flag);
RUV_API long jdataview_getautosizerightcolumn(jdataview *x);
RUV_API void jdataview_setcontext(jdataview *x, object *context);
RUV_API object *jdataview_getcontext(jdataview *x);
RUV_API void jdataview_setborderthickness(jdataview *x, long thickness);
RUV_API long jdataview_getborderthickness(jdataview *x);
RUV_API void jdataview_setbordercolor(jdataview *x, jrgba *c);
RUV_API long jdataview_getbordercolor(jdataview *x, jrgba *c);
RUV_API void jdataview_setkeyfocusable(jdataview *x, long flag);
RUV_API long jdataview_getkeyfocusable(jdataview *x);
RUV_API long jdataview_getenabledeletekey(jdataview *x);
RUV_API void jdataview_setcolumnheadercluemsg(jdataview *x, symbol *msg);
RUV_API void jdataview_setusecharheightfont(jdataview *x, long flag);
RUV_API void jdataview_setdrawgrid(jdataview *x, long flag);
RUV_API long jdataview_getdrawgrid(jdataview *x);
RUV_API void jdataview_setrowinset(jdataview *x, long top, long bottom);
RUV_API void jdataview_getrowinset(jdataview *x, long *top, long *bottom);
RUV_API void jdataview_setdragenabled(jdataview *x, long flag);
RUV_API long jdataview_getdragenabled(jdataview *x);
RUV_API void jdataview_setcustomselectcolor(jdataview *x, long flag);
RUV_API long jdataview_getcustomselectcolor(jdataview *x);
RUV_API void jdataview_setpaintcellseparator(jdataview *x, long flag);
RUV_API long jdataview_getpaintcellseparator(jdataview *x);
RUV_API void jdataview_setfontname(jdataview *x, symbol *name);
RUV_API symbol *jdataview_getfontname(jdataview *x);
RUV_API void jdataview_setfontsize(jdataview *x, double size);
RUV_API double jdataview_getfontsize(jdataview *x);
RUV_API void jdataview_setusesystemfont(jdataview *x, long flag);
RUV_API long jdataview_getusesystemfont(jdataview *x);
RUV_API void jdataview_setsearchcolumn(jdataview *x, jcolumn *column);
RUV_API void jdataview_setreturnkeycolumn(jdataview *x, jcolumn *column);
RUV_API jcolumn *jdataview_getreturnkeycolumn(jdataview *x);
RUV_API void jdataview_setoverridefocus(jdataview *x, long flag);
RUV_API long jdataview_getoverridefocus(jdataview *x);
RUV_API long jdataview_setscrollvisible(jdataview *x, long vertical, long horizontal);

// ---- scrolling and first-view services -----------------------------------------
RUV_API long jdataview_gethorizscrollvalues(jdataview *x, double *minimum, double *maximum, double *start,
                                            double *size);
RUV_API long jdataview_getvertscrollvalues(jdataview *x, double *minimum, double *maximum, double *start,
                                           double *size);
RUV_API void jdataview_sethorizscrollvalues(jdataview *x, double start, double size);
RUV_API void jdataview_setvertscrollvalues(jdataview *x, double start, double size);
RUV_API void jdataview_selectnone(jdataview *x);
RUV_API long jdataview_selectedrowcount(jdataview *x);
RUV_API long jdataview_iscelltextselected(jdataview *x, long flag);
RUV_API void jdataview_cellcut(jdataview *x);
RUV_API void jdataview_cellcopy(jdataview *x);
RUV_API void jdataview_cellpaste(jdataview *x);
RUV_API long jdataview_containersize(jdataview *x, object *box, double *width, double *height,
                                     double newwidth, double newheight);
RUV_API long jdataview_containersizechange(object *box, double *width, double *height, long right,
                                           long bottom, double newwidth, double newheight);

// ---- client protocol -----------------------------------------------------------------
RUV_API object *jdataview_getrowobject(jdataview *x, void *rowid);
// The client is asked for its font targets with "getfonttarget" and must allocate the list with
// the sysmem allocator, because the table view frees it. With show at 0 the panel is updated but
// not asked to come up.
RUV_API void jdataview_updatefontpanelforclient(jdataview *x, long show);
RUV_API void jdataview_entermodalstate(jdataview *x, long flag);
RUV_API object *jdataview_getdragreceiver(jdataview *x);
RUV_API void jdataview_focusgained(jdataview *x, object *patcherview);
RUV_API void jdataview_focuslost(jdataview *x, object *patcherview);
// Returns before any editing starts; the components hear "editcell" later, through a deferred
// call. Code that needs the editor to be open can't simply follow this call.
RUV_API void jdataview_editcell(jdataview *x, symbol *colname, void *rowid);
// maxlen counts the closing zero, so a buffer of 256 holds at most 255 bytes of text. A return of
// 0 means that the client was asked, not that it answered: a client without the method gives 0 and
// an empty text.
RUV_API long jdataview_getcelltext(jdataview *x, symbol *colname, void *rowid, char *text, long maxlen);
// Here -1 also covers a client that has no such method, which lets the caller tell an unknown
// length from an empty text.
RUV_API long jdataview_getcelltextlength(jdataview *x, symbol *colname, void *rowid, long *length);
// Nothing is preset here: when the client doesn't answer, argc and argv keep what the caller put
// there even though the return is 0. Set *argc before the call. The same goes for the unit symbols
// and the menu.
RUV_API long jdataview_getcellvalue(jdataview *x, symbol *colname, void *rowid, long *argc, atom *argv);
RUV_API long jdataview_getcellunitsyms(jdataview *x, symbol *colname, void *rowid, long *argc, atom **argv);
RUV_API long jdataview_getcellmenu(jdataview *x, symbol *colname, void *rowid, long *argc, atom *argv,
                                   char **enabled, long *currentitem);
RUV_API long jdataview_getcelltooltip(jdataview *x, symbol *colname, void *rowid, rect *cellrect, char *text,
                                      long maxlen);
RUV_API long jdataview_getcellicon(jdataview *x, symbol *colname, void *rowid, struct _jsurface **icon);
// Returns 0 whether or not the client was asked, so the result can't signal failure. Set *count to
// 0 beforehand and judge by what it holds afterwards.
RUV_API long jdataview_getcellfiletypes(jdataview *x, symbol *colname, void *rowid, long *count,
                                        uint32_t **types, char *flag);
RUV_API symbol *jdataview_getcellfilterval(jdataview *x, symbol *colname, void *rowid);
RUV_API long jdataview_getcelldescription(jdataview *x, symbol *colname, void *rowid, char *text);
RUV_API long jdataview_getcelleditable(jdataview *x, symbol *colname, void *rowid);
RUV_API long jdataview_colorbycell(jdataview *x);
RUV_API long jdataview_getcellcolor(jdataview *x, symbol *colname, void *rowid, long odd, jrgba *color);
RUV_API long jdataview_getrowcolor(jdataview *x, void *rowid, long odd, jrgba *color);
RUV_API long jdataview_getcellindent(jdataview *x, symbol *colname, void *rowid);
// The values go out under the column's own value message and not under a fixed name, so two
// columns can feed different client methods. A return of 0 says only that the message was sent.
RUV_API long jdataview_setcellvalue(jdataview *x, symbol *colname, void *rowid, long argc, atom *argv);
// Bracket a run of jdataview_setcellvalue calls with this and jdataview_endcellchange. The state
// is one flag for the whole table and not a count: after begin, begin, end it is already off.
RUV_API void jdataview_begincellchange(jdataview *x, symbol *colname, void *rowid);
RUV_API void jdataview_endcellchange(jdataview *x, symbol *colname, void *rowid);
// A column with a row component message answers row by row; the others give the one kind held by
// the column. options comes back as 0 unless the client sets it.
RUV_API long jdataview_getcellcomponent(jdataview *x, symbol *colname, void *rowid, long *options,
                                        symbol **label);
RUV_API void jdataview_clientpaintcell(jdataview *x, symbol *msg, object *patcherview, symbol *colname,
                                       void *rowid, long width, long height, long selected, long rowindex);
RUV_API void jdataview_cellenter(jdataview *x, symbol *colname, void *rowid, long px, long py);
RUV_API void jdataview_cellexit(jdataview *x, symbol *colname, void *rowid, long px, long py);
RUV_API void jdataview_cellmove(jdataview *x, symbol *colname, void *rowid, long px, long py);
// On success *text belongs to the caller, who frees it with sysmem_freeptr; it may still be null
// if the client had no clue to give. On -1 it is null as well.
RUV_API long jdataview_getcellclue(jdataview *x, symbol *colname, void *rowid, char **text);
RUV_API void jdataview_getcelltextcolor(jdataview *x, symbol *colname, void *rowid, jrgba *color);
RUV_API void jdataview_getcelltextstyle(jdataview *x, symbol *colname, void *rowid, long *style,
                                        long *second);
RUV_API void jdataview_cellclick(jdataview *x, symbol *colname, void *rowid, long px, long py);
RUV_API void jdataview_selected(jdataview *x, symbol *colname, void *rowid);
RUV_API void jdataview_unselected(jdataview *x);
RUV_API void jdataview_selectedrow(jdataview *x, void *rowid);
RUV_API void jdataview_doubleclick(jdataview *x, symbol *colname, void *rowid);
RUV_API void jdataview_contextualclick(jdataview *x, symbol *colname, void *rowid);

// ---- columns ---------------------------------------------------------------------------
RUV_API jcolumn *jdataview_addcolumn(jdataview *x, symbol *name, symbol *before);
RUV_API jcolumn *jdataview_addcolumn_hidden(jdataview *x, symbol *name, symbol *before);
RUV_API void jdataview_deletecolumn(jdataview *x, jcolumn *column);
RUV_API jcolumn *jdataview_getnamedcolumn(jdataview *x, symbol *name);
// An id and a position are two different ways to name a column: jdataview_getnthcolumn and
// jdataview_colname2index deal in positions, this one in ids. Don't pass one for the other, even
// where the numbers happen to match.
RUV_API jcolumn *jdataview_id2column(jdataview *x, long id);
RUV_API symbol *jdataview_id2colname(jdataview *x, long id);
RUV_API long jdataview_colname2id(jdataview *x, symbol *name);
RUV_API long jdataview_colname2index(jdataview *x, symbol *name);
RUV_API jcolumn *jdataview_getnthcolumn(jdataview *x, long index);
RUV_API long jdataview_getnumcolumns(jdataview *x);
RUV_API void jdataview_savecolumnwidths(jdataview *x, struct _dictionary **d);
RUV_API void jdataview_restorecolumnwidths(jdataview *x, struct _dictionary *d);

RUV_API void jcolumn_setwidth(jcolumn *c, long width);
RUV_API void jcolumn_setmaxwidth(jcolumn *c, long width);
RUV_API void jcolumn_setminwidth(jcolumn *c, long width);
RUV_API void jcolumn_setlabel(jcolumn *c, symbol *label);
RUV_API void jcolumn_setvisible(jcolumn *c, long flag);
RUV_API void jcolumn_setsortable(jcolumn *c, long flag);
RUV_API void jcolumn_setdraggable(jcolumn *c, long flag);
RUV_API void jcolumn_sethideable(jcolumn *c, long flag);
RUV_API void jcolumn_setnumeric(jcolumn *c, long flag);
RUV_API void jcolumn_setcustomsort(jcolumn *c, symbol *msg);
RUV_API void jcolumn_setoverridesort(jcolumn *c, long flag);
RUV_API void jcolumn_setcustompaint(jcolumn *c, symbol *msg);
RUV_API void jcolumn_setinitiallysorted(jcolumn *c, long flag);
RUV_API void jcolumn_setreference(jcolumn *c, void *ref);
RUV_API void jcolumn_setrowcomponentmsg(jcolumn *c, symbol *msg);
// A spacing of 0 turns indentation off without the client being asked for a level; another value
// costs one "getcellindentlevel" message per query.
RUV_API void jcolumn_setindentspacing(jcolumn *c, double spacing);
// The client method receives the column name, the row, the addresses of two strings and the
// addresses of two chars. Its strings must come from the sysmem allocator, since the table view
// frees them, and both must be given for a clue to appear when the mouse enters a cell.
RUV_API void jcolumn_setcellcluemsg(jcolumn *c, symbol *msg);
RUV_API void jcolumn_setcelltextcolormsg(jcolumn *c, symbol *msg);
RUV_API void jcolumn_setcelltextstylemsg(jcolumn *c, symbol *msg);
// The named method is called directly with typed arguments: the column name, the row and two
// doubles. It must be declared with that signature, because the longs given to jdataview_cellclick
// are converted on the way.
RUV_API void jcolumn_setcellclickmsg(jcolumn *c, symbol *msg);
RUV_API void jcolumn_setshowinfobutton(jcolumn *c, long flag);
// Three names for one edit: the value message carries the new atoms, and the other two bracket the
// change. jdataview_setcellvalue returns -1 for a column whose value message is null, while a null
// begin or end message just goes unsent.
RUV_API void jcolumn_setvaluemsg(jcolumn *c, symbol *value, symbol *begin, symbol *end);
RUV_API void jcolumn_setcheckbox(jcolumn *c, symbol *msg);
RUV_API void jcolumn_update(jcolumn *c, symbol *message);

RUV_API symbol *jcolumn_getname(jcolumn *c);
RUV_API long jcolumn_getid(jcolumn *c);
RUV_API long jcolumn_getwidth(jcolumn *c);
RUV_API long jcolumn_getmaxwidth(jcolumn *c);
RUV_API long jcolumn_getminwidth(jcolumn *c);
RUV_API long jcolumn_getautosize(jcolumn *c);
RUV_API symbol *jcolumn_getlabel(jcolumn *c);
RUV_API symbol *jcolumn_getinsertbefore(jcolumn *c);
RUV_API long jcolumn_getnumeric(jcolumn *c);
RUV_API symbol *jcolumn_getcustompaint(jcolumn *c);
RUV_API long jcolumn_getsortable(jcolumn *c);
RUV_API long jcolumn_getdraggable(jcolumn *c);
RUV_API long jcolumn_getinitiallysorted(jcolumn *c);
RUV_API long jcolumn_gethideable(jcolumn *c);
RUV_API long jcolumn_getvisible(jcolumn *c);
RUV_API void *jcolumn_getreference(jcolumn *c);
RUV_API long jcolumn_getcomponent(jcolumn *c);
RUV_API symbol *jcolumn_getrowcomponentmsg(jcolumn *c);
RUV_API symbol *jcolumn_getcustommenu_setmsg(jcolumn *c);
RUV_API symbol *jcolumn_getcellclickmsg(jcolumn *c);
RUV_API long jcolumn_getshowinfobutton(jcolumn *c);

// ---- sections and rows ---------------------------------------------------------------
RUV_API void *jdataview_newsection(jdataview *x, const char *name, void *clientdata, struct _jsurface *icon,
                                   char open, char headervisible);
// Sections are bare pointers without a type of their own, so the compiler can't tell a section
// from a row. Check the argument order in calls that take both, such as jdataview_addrowtosection.
RUV_API long jdataview_numsections(jdataview *x);
RUV_API void *jdataview_getnthsection(jdataview *x, long n);
RUV_API symbol *jdataview_section_getname(jdataview *x, void *section);
RUV_API struct _jsurface *jdataview_section_geticon(jdataview *x, void *section);
RUV_API long jdataview_section_isopen(jdataview *x, void *section);
RUV_API void jdataview_section_setopen(jdataview *x, void *section, long flag);
RUV_API long jdataview_section_headervisible(jdataview *x, void *section);
RUV_API long jdataview_section_getnumrows(jdataview *x, void *section);
RUV_API void jdataview_getsectionopenness(jdataview *x, char **flags);
RUV_API void jdataview_setsectionopenness(jdataview *x, char *flags);
// A row id must not be null, since the content calls treat null as no row. A client that uses list
// positions as ids should therefore count from 1: position 0 cast to a pointer would never show
// its text.
RUV_API void jdataview_addrow(jdataview *x, void *rowid);
RUV_API void jdataview_addrows(jdataview *x, long count, void **rows);
RUV_API void jdataview_addrowtosection(jdataview *x, void *section, void *rowid);
RUV_API void jdataview_addrowstosection(jdataview *x, void *section, long count, void **rows);
RUV_API void jdataview_deleterow(jdataview *x, void *rowid);
RUV_API void jdataview_deleterows(jdataview *x, long count, void **rows);
RUV_API void jdataview_deleterowsfromsection(jdataview *x, void *section, long count, void **rows);
RUV_API void jdataview_deleteselectedrows(jdataview *x);
RUV_API void jdataview_clear(jdataview *x);
RUV_API long jdataview_getnumrows(jdataview *x);
RUV_API void **jdataview_section_getallrows(jdataview *x, void *section, long *count);
RUV_API void **jdataview_getallrows(jdataview *x);
// The index counts within the section handed back through the last argument, and both are needed
// to get the row again with jdataview_id2row. Two rows in different sections can share an index.
RUV_API long jdataview_row2id(jdataview *x, void *rowid, void **section);
RUV_API void *jdataview_id2row(jdataview *x, void *section, long index);

// ---- selection, redraw, sorting, navigation ----------------------------------------
RUV_API void **jdataview_getselectedrows(jdataview *x);
RUV_API void jdataview_selectrow(jdataview *x, void *rowid, long replace);
RUV_API void jdataview_selectcell(jdataview *x, symbol *colname, void *rowid);
RUV_API void jdataview_selectcellinview(jdataview *x, object *patcherview, symbol *colname, void *rowid);
// This, the row request and the column request are the three calls exempt from the main thread
// rule; the others in this header must be made from the main thread.
RUV_API void jdataview_redrawcell(jdataview *x, symbol *colname, void *rowid);
RUV_API void jdataview_redrawrow(jdataview *x, void *rowid);
RUV_API void jdataview_redrawcolumn(jdataview *x, symbol *colname);
// The components hear of this as "rowenabled", with column -1 and the flag in value; the cell form
// below is sent as "cellenabled" with a real column id.
RUV_API void jdataview_enablerow(jdataview *x, void *rowid, long flag);
RUV_API void jdataview_enablecell(jdataview *x, symbol *colname, void *rowid, long flag);
RUV_API void jdataview_sortcolumn(jdataview *x, symbol *colname, long direction);
RUV_API void jdataview_resort(jdataview *x);
RUV_API long jdataview_getsortcolumn(jdataview *x);
RUV_API void jdataview_sort(jdataview *x, symbol *colname, long direction);
RUV_API long jdataview_keynavigate(jdataview *x, const char *text);

RUV_END_C
