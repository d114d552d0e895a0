// The table view's client protocol: every cell's content is asked of the client by a
// named message, and the user's edits, clicks and selections are reported the same
// way. A client without the method leaves the values the table view preset.
#include <cstring>

#include "editor/components/fontpanel.h"
#include "editor/tableview/jdataview_internal.h"
#include "patcher/view/components/clue.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/defer.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace {

symbol *S(const char *s)
{
    return gensym(s);
}

// x is tested first because the next test reads through it. A null row counts as not ready, which
// keeps a text or value query without a row from reaching the client.
bool ready(jdataview *x, symbol *colname, void *rowid)
{
    return x && x->client && colname && rowid;
}

// The client's own method for a selector (not the kernel's stand-in for none).
bool implements(object *client, symbol *selector)
{
    // A null selector gives false, so callers may pass a column's message field straight in
    // without testing that the column has one.
    if (!client || !selector) return false;
    method m = my_object_getmethod(client, selector);
    return m && m != reinterpret_cast<method>(method_false);
}

// Fetches the client's method as a plain function pointer, so that doubles and ints travel in
// their real C types instead of going through object_method. The cast isn't checked: Fn must match
// the client's signature exactly. Call the result with *target, which the lookup supplies and
// which need not be the client itself. It is null when either the method or the target is missing.
template <typename Fn>
Fn direct(object *client, symbol *selector, object **target)
{
    method m = object_method_direct_getmethod(client, selector);
    *target = static_cast<object *>(object_method_direct_getobject(client, selector));
    return m && *target ? reinterpret_cast<Fn>(m) : nullptr;
}

// Texts the client wrote stop inside their buffer, however long it made them.
void terminate(char *text, long maxlen)
{
    if (text && maxlen > 0) text[maxlen - 1] = 0;
}

// Callers such as jdataview_setcellvalue and jdataview_begincellchange read x right after a
// non-null result without testing it, so this lookup has to give null for a null table.
jcolumn *column(jdataview *x, symbol *colname)
{
    return jdataview_getnamedcolumn(x, colname);
}

// For reports the client may ignore: the message is sent only if the client really has the method,
// and no result comes back.
void cell_call(jdataview *x, symbol *colname, void *rowid, const char *selector)
{
    if (ready(x, colname, rowid) && implements(x->client, S(selector)))
        object_method(x->client, S(selector), colname, rowid);
}

using PointFn = void (*)(object *, symbol *, void *, double, double);

void point_call(jdataview *x, symbol *selector, symbol *colname, void *rowid, long px, long py)
{
    if (!x || !x->client || !selector) return;
    object *target;
    if (auto fn = direct<PointFn>(x->client, selector, &target))
        fn(target, colname, rowid, static_cast<double>(px), static_cast<double>(py));
}

}  // namespace

// ---- cell content ----------------------------------------------------------------------

long jdataview_getcelltext(jdataview *x, symbol *colname, void *rowid, char *text, long maxlen)
{
    // Emptied before the checks, so even a caller that ignores -1 reads an empty text and not the
    // old buffer contents.
    if (text && maxlen > 0) *text = 0;
    if (!ready(x, colname, rowid) || !text || maxlen <= 0) return -1;
    object_method(x->client, S("getcelltext"), colname, rowid, text, maxlen);
    terminate(text, maxlen);
    return 0;
}

long jdataview_getcelltextlength(jdataview *x, symbol *colname, void *rowid, long *length)
{
    if (length) *length = 0;
    if (!ready(x, colname, rowid) || !implements(x->client, S("getcelltextlength"))) return -1;
    object_method(x->client, S("getcelltextlength"), colname, rowid, length);
    return 0;
}

long jdataview_getcellvalue(jdataview *x, symbol *colname, void *rowid, long *argc, atom *argv)
{
    if (!ready(x, colname, rowid)) return -1;
    object_method(x->client, S("getcellvalue"), colname, rowid, argc, argv);
    return 0;
}

long jdataview_getcellunitsyms(jdataview *x, symbol *colname, void *rowid, long *argc, atom **argv)
{
    if (!ready(x, colname, rowid)) return -1;
    object_method(x->client, S("getcellunitsyms"), colname, rowid, argc, argv);
    return 0;
}

long jdataview_getcellmenu(jdataview *x, symbol *colname, void *rowid, long *argc, atom *argv, char **enabled,
                           long *currentitem)
{
    if (!ready(x, colname, rowid)) return -1;
    object_method(x->client, S("getcellmenu"), colname, rowid, argc, argv, enabled, currentitem);
    return 0;
}

long jdataview_getcelltooltip(jdataview *x, symbol *colname, void *rowid, rect *cellrect, char *text,
                              long maxlen)
{
    if (text && maxlen > 0) *text = 0;
    if (!ready(x, colname, rowid) || !text || maxlen <= 0) return -1;
    object_method(x->client, S("getcelltooltip"), colname, rowid, cellrect, text, maxlen);
    terminate(text, maxlen);
    return 0;
}

long jdataview_getcellicon(jdataview *x, symbol *colname, void *rowid, struct _jsurface **icon)
{
    if (!ready(x, colname, rowid)) return -1;
    return reinterpret_cast<long>(object_method(x->client, S("getcellicon"), colname, rowid, icon));
}

long jdataview_getcellfiletypes(jdataview *x, symbol *colname, void *rowid, long *count, uint32_t **types,
                                char *flag)
{
    if (ready(x, colname, rowid))
        object_method(x->client, S("getcellfiletypes"), colname, rowid, count, types, flag);
    return 0;
}

symbol *jdataview_getcellfilterval(jdataview *x, symbol *colname, void *rowid)
{
    if (!ready(x, colname, rowid)) return nullptr;
    return static_cast<symbol *>(object_method(x->client, S("getcellfilterval"), colname, rowid));
}

long jdataview_getcelldescription(jdataview *x, symbol *colname, void *rowid, char *text)
{
    if (ready(x, colname, rowid) && text)
        object_method(x->client, S("getcelldescription"), colname, rowid, text);
    return 0;
}

long jdataview_getcelleditable(jdataview *x, symbol *colname, void *rowid)
{
    if (!ready(x, colname, rowid) || !implements(x->client, S("getcelleditable"))) return 1;
    using Fn = long (*)(object *, symbol *, void *);
    object *target;
    auto fn = direct<Fn>(x->client, S("getcelleditable"), &target);
    return fn ? fn(target, colname, rowid) : 1;
}

long jdataview_colorbycell(jdataview *x)
{
    return x && implements(x->client, S("getcellcolor")) ? 1 : 0;
}

long jdataview_getcellcolor(jdataview *x, symbol *colname, void *rowid, long odd, jrgba *color)
{
    if (!x || !x->client) return -1;
    object_method(x->client, S("getcellcolor"), colname, rowid, odd, color);
    return 0;
}

long jdataview_getrowcolor(jdataview *x, void *rowid, long odd, jrgba *color)
{
    if (!x || !color) return -1;
    // Tested first because an unanswered message would leave *color as the caller had it; the
    // table's two alternating colours fill it instead.
    if (implements(x->client, S("getrowcolor")))
        object_method(x->client, S("getrowcolor"), rowid, odd, color);
    else
        *color = odd ? x->rowcolor1 : x->rowcolor2;
    return 0;
}

long jdataview_getcellindent(jdataview *x, symbol *colname, void *rowid)
{
    jcolumn *c = column(x, colname);
    if (!c || c->indentspacing == 0 || !ready(x, colname, rowid)) return 0;
    const long level =
        reinterpret_cast<long>(object_method(x->client, S("getcellindentlevel"), colname, rowid));
    // The product is cut toward zero: spacing 12.5 at level 3 gives 37.5 and returns 37.
    return static_cast<long>(c->indentspacing * static_cast<double>(level));
}

object *jdataview_getrowobject(jdataview *x, void *rowid)
{
    if (!x || !x->client || !rowid) return nullptr;
    return static_cast<object *>(object_method(x->client, S("getrowobject"), rowid));
}

// ---- per-column messages ---------------------------------------------------------------

long jdataview_setcellvalue(jdataview *x, symbol *colname, void *rowid, long argc, atom *argv)
{
    jcolumn *c = column(x, colname);
    // A column that takes no values has nowhere to send them.
    if (!c || !rowid || !x->client || !c->valuemsg) return -1;
    object_method(x->client, c->valuemsg, colname, rowid, argc, argv);
    return 0;
}

void jdataview_begincellchange(jdataview *x, symbol *colname, void *rowid)
{
    jcolumn *c = column(x, colname);
    if (!c) return;
    // The begin message goes out before the flag is raised, and jdataview_endcellchange lowers the
    // flag before it sends the end message, so in a single pair both client methods run with
    // cellchanging at 0. The flag is raised even when the column has no begin message.
    if (c->beginchangemsg && x->client && rowid) object_method(x->client, c->beginchangemsg, colname, rowid);
    x->cellchanging = 1;
}

void jdataview_endcellchange(jdataview *x, symbol *colname, void *rowid)
{
    jcolumn *c = column(x, colname);
    if (!c) return;
    x->cellchanging = 0;
    if (c->endchangemsg && x->client && rowid) object_method(x->client, c->endchangemsg, colname, rowid);
}

long jdataview_getcellcomponent(jdataview *x, symbol *colname, void *rowid, long *options, symbol **label)
{
    long kind = 0;
    if (options) *options = 0;
    if (label) *label = S("");
    jcolumn *c = column(x, colname);
    if (!c) return 0;
    // Without a row message the column's own kind is the answer. With one, the column's kind is
    // not used at all: if the row or the client is missing the result is 0, which means painted
    // text.
    if (!c->rowcomponentmsg) return c->component;
    if (ready(x, colname, rowid))
        object_method(x->client, c->rowcomponentmsg, colname, rowid, &kind, options, label);
    return kind;
}

void jdataview_clientpaintcell(jdataview *x, symbol *msg, object *patcherview, symbol *colname, void *rowid,
                               long width, long height, long selected, long rowindex)
{
    if (!x || !x->client || !msg) return;
    using Fn = void (*)(object *, object *, symbol *, void *, int, int, double, double);
    // The client receives selected and rowindex before width and height, the reverse of how they
    // arrive here, and as ints and doubles. Fn and the call below must be changed together.
    object *target;
    if (auto fn = direct<Fn>(x->client, msg, &target))
        fn(target, patcherview, colname, rowid, static_cast<int>(selected), static_cast<int>(rowindex),
           static_cast<double>(width), static_cast<double>(height));
}

namespace {

struct Clue {
    // Starting at null and 0 means that after an unanswered message there is no clue to show and
    // nothing to free. Once the client has set the strings they are owned here and go back through
    // sysmem_freeptr.
    char *first = nullptr, *second = nullptr;
    char bymessage = 0, usertext = 0;
};

// True means only that the message was sent; either string may still be null, so callers test for
// that. False leaves clue as it was.
bool ask_clue(jdataview *x, symbol *colname, void *rowid, Clue &clue)
{
    jcolumn *c = column(x, colname);
    if (!c || !c->cellcluemsg || !ready(x, colname, rowid)) return false;
    object_method(x->client, c->cellcluemsg, colname, rowid, &clue.first, &clue.second, &clue.bymessage,
                  &clue.usertext);
    return true;
}

void free_clue(Clue &clue)
{
    if (clue.first) sysmem_freeptr(clue.first);
    if (clue.second) sysmem_freeptr(clue.second);
}

}  // namespace

void jdataview_cellenter(jdataview *x, symbol *colname, void *rowid, long px, long py)
{
    Clue clue;
    // Both strings are needed: one alone shows nothing, but it is still freed, because free_clue
    // runs on every path once the strings have been used.
    if (ask_clue(x, colname, rowid, clue) && clue.first && clue.second) {
        if (clue.bymessage)
            jclue_writemessage(clue.first, clue.second);
        else
            jclue_writetext(clue.usertext ? 1 : 0, clue.first, clue.second);
    }
    free_clue(clue);
    // The client's enter method runs last, after the clue is written, so a clue it writes itself
    // isn't overwritten by this one.
    jcolumn *c = column(x, colname);
    if (c) point_call(x, c->cellentermsg, colname, rowid, px, py);
}

void jdataview_cellexit(jdataview *x, symbol *colname, void *rowid, long px, long py)
{
    jcolumn *c = column(x, colname);
    // Cleared only for columns that have a clue message, so leaving another column doesn't wipe a
    // clue that came from elsewhere.
    if (c && c->cellcluemsg) jclue_clear();
    if (c) point_call(x, c->cellexitmsg, colname, rowid, px, py);
}

void jdataview_cellmove(jdataview *x, symbol *colname, void *rowid, long px, long py)
{
    if (jcolumn *c = column(x, colname)) point_call(x, c->cellmovemsg, colname, rowid, px, py);
}

long jdataview_getcellclue(jdataview *x, symbol *colname, void *rowid, char **text)
{
    if (text) *text = nullptr;
    Clue clue;
    if (!ask_clue(x, colname, rowid, clue)) return -1;
    if (text) {
        *text = clue.second;
        // Ownership passes to the caller, and nulling the field stops free_clue from freeing the
        // string just handed over. The first string is freed here in either case, and if text is
        // null the second is too.
        clue.second = nullptr;
    }
    free_clue(clue);
    return 0;
}

void jdataview_getcelltextcolor(jdataview *x, symbol *colname, void *rowid, jrgba *color)
{
    // The default goes in before the client is asked, so a client can change the colour for some
    // rows and leave the rest alone.
    jdataview_posttextcolor(color);
    jcolumn *c = column(x, colname);
    if (c && rowid && color && implements(x ? x->client : nullptr, c->celltextcolormsg))
        object_method(x->client, c->celltextcolormsg, colname, rowid, color);
}

void jdataview_getcelltextstyle(jdataview *x, symbol *colname, void *rowid, long *style, long *second)
{
    if (style) *style = 0;
    if (second) *second = 0;
    jcolumn *c = column(x, colname);
    if (c && rowid && implements(x ? x->client : nullptr, c->celltextstylemsg))
        object_method(x->client, c->celltextstylemsg, colname, rowid, style, second);
}

void jdataview_cellclick(jdataview *x, symbol *colname, void *rowid, long px, long py)
{
    jcolumn *c = column(x, colname);
    if (c && rowid) point_call(x, c->cellclickmsg, colname, rowid, px, py);
}

// ---- selection, clicks, focus ------------------------------------------------------------

void jdataview_selected(jdataview *x, symbol *colname, void *rowid)
{
    cell_call(x, colname, rowid, "selected");
}

void jdataview_unselected(jdataview *x)
{
    if (x && implements(x->client, S("unselected"))) object_method(x->client, S("unselected"));
}

void jdataview_selectedrow(jdataview *x, void *rowid)
{
    if (x && rowid && implements(x->client, S("selectedrow")))
        object_method(x->client, S("selectedrow"), rowid);
}

void jdataview_doubleclick(jdataview *x, symbol *colname, void *rowid)
{
    cell_call(x, colname, rowid, "doubleclick");
}

void jdataview_contextualclick(jdataview *x, symbol *colname, void *rowid)
{
    cell_call(x, colname, rowid, "contextualclick");
}

void jdataview_focusgained(jdataview *x, object *patcherview)
{
    if (x && x->client) object_method(x->client, S("focusgained"), patcherview);
}

void jdataview_focuslost(jdataview *x, object *patcherview)
{
    if (x && x->client) object_method(x->client, S("focuslost"), patcherview);
}

object *jdataview_getdragreceiver(jdataview *x)
{
    if (!x || !x->client) return nullptr;
    return static_cast<object *>(object_method(x->client, S("dragreceiver")));
}

void jdataview_entermodalstate(jdataview *x, long flag)
{
    // This sets an attribute and sends no message, so a client learns of the state through its
    // "modal" attribute. A flag of 5 is stored as 1.
    if (x && x->client) object_attr_setchar(x->client, S("modal"), flag ? 1 : 0);
}

void jdataview_updatefontpanelforclient(jdataview *x, long show)
{
    if (!x || !x->client) return;
    long count = 0;
    atom *targets = nullptr;
    object *view = nullptr;
    object_method(x->client, S("getfonttarget"), &count, &targets, &view);
    // The panel is given the targets before it is asked to show, so it comes up with this client's
    // font. The list is freed afterwards, outside this test, so that an allocated list with a
    // count of 0 doesn't leak.
    if (count && targets) {
        auto *panel = reinterpret_cast<object *>(fontpanel_getinstance());
        object_method(panel, S("set"), count, targets, view);
        if (show) object_method(panel, S("show"));
    }
    if (targets) sysmem_freeptr(targets);
}

// ---- delayed editing ----------------------------------------------------------------------

namespace {

void edit_now(jdataview *x, symbol *colname, long argc, atom *argv)
{
    if (argc < 1) return;
    // The row pointer becomes a section and an index only now, after the delay, from the table's
    // current order. An index worked out when editing was requested could by now point at another
    // row.
    celldesc d;
    jdataview_celldesc(x, colname, atom_getobj(argv), &d);
    jdataview_notifycomponents(x, S("editcell"), &d);
}

}  // namespace

void jdataview_editcell(jdataview *x, symbol *colname, void *rowid)
{
    if (!x || !colname || !rowid) return;
    atom a;
    // The atom is just a carrier: the row is the client's own pointer and need not be a kernel
    // object, so nothing on the way may treat it as one.
    atom_setobj(&a, rowid);
    schedule_defer(x, reinterpret_cast<method>(edit_now), 300, colname, 1, &a);
}
