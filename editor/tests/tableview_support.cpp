// The recording client, the notification listener and the test box of the table view tests.
#include "tableview_support.h"

#include <cstdio>
#include <cstring>

#include "ruv/atom.h"
#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/jbox.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/registry.h"
#include "ruv/symbol.h"

namespace tableviewtest {

namespace {

// Turns a handler of any signature into the generic method type. The casts hide the parameter list
// from the compiler, so a handler must match the arguments its message is really sent with; a
// mismatch shows up only when it is called.
template <typename F>
method M(F fn)
{
    return reinterpret_cast<method>(reinterpret_cast<void (*)(void)>(fn));
}

// Null until first use. Each class is then registered once and shared by all later objects of its
// kind in the process.
ruvclass *g_client = nullptr, *g_bare = nullptr, *g_text = nullptr, *g_listener = nullptr;

std::string name_of(symbol *s)
{
    return s ? s->name : "null";
}

// A row id is the address of a Row, so this holds only for ids that came from the tests' own rows.
Row *row_of(void *rowid)
{
    return static_cast<Row *>(rowid);
}

void note(Client *x, const std::string &text)
{
    x->calls->push_back(text);
}

// Builds the common start of a record, such as "selected text PAPER". Tests compare these strings
// whole, so a change of wording or spacing here breaks them. A null row is written as "null", but
// handlers that go on to read the row still need a real one.
std::string cell(const char *message, symbol *col, void *rowid)
{
    return std::string(message) + " " + name_of(col) + " " + (rowid ? row_of(rowid)->text : "null");
}

void getcelltext(Client *x, symbol *col, void *rowid, char *text, long maxlen)
{
    note(x, cell("getcelltext", col, rowid) + " " + std::to_string(maxlen));
    // The fill covers the last byte too, where snprintf would have put its terminator, so the
    // function returns before reaching it.
    if (x->overlong) {
        std::memset(text, 'x', static_cast<size_t>(maxlen));
        return;
    }
    std::snprintf(text, static_cast<size_t>(maxlen), "%s", row_of(rowid)->text.c_str());
}

// Reports the full length in bytes, without a terminator and whatever buffer size "getcelltext" is
// given.
void getcelltextlength(Client *x, symbol *col, void *rowid, long *length)
{
    note(x, cell("getcelltextlength", col, rowid));
    *length = static_cast<long>(row_of(rowid)->text.size());
}

// The count is used both ways: the value on entry goes into the record, then it becomes 1 for the
// single float written. The array needs room for at least one atom.
void getcellvalue(Client *x, symbol *col, void *rowid, long *argc, atom *argv)
{
    note(x, cell("getcellvalue", col, rowid) + " " + std::to_string(*argc));
    atom_setfloat(argv, row_of(rowid)->value);
    *argc = 1;
}

// The "tip " prefix and the fill letter y differ from the answers of getcelltext, so a test can
// tell which of the two a text came from.
void getcelltooltip(Client *x, symbol *col, void *rowid, rect *, char *text, long maxlen)
{
    note(x, cell("getcelltooltip", col, rowid) + " " + std::to_string(maxlen));
    if (x->overlong)
        std::memset(text, 'y', static_cast<size_t>(maxlen));
    else
        std::snprintf(text, static_cast<size_t>(maxlen), "tip %s", row_of(rowid)->text.c_str());
}

// No buffer size comes with this message; the answer needs 10 bytes, nine letters and the
// terminator.
void getcelldescription(Client *x, symbol *col, void *rowid, char *text)
{
    note(x, cell("getcelldescription", col, rowid));
    std::strcpy(text, "described");
}

// The row's number decides: a value of 1 makes its cells editable, 0 or less makes them read-only.
long getcelleditable(Client *x, symbol *col, void *rowid)
{
    note(x, cell("getcelleditable", col, rowid));
    return row_of(rowid)->value > 0 ? 1 : 0;
}

// Blue is 1 for odd rows and 0 for the others, so the colour shows which flag was passed. A null
// row is accepted here.
void getrowcolor(Client *x, void *rowid, long odd, jrgba *c)
{
    note(x, std::string("getrowcolor ") + (rowid ? row_of(rowid)->text : "null") + " " + std::to_string(odd));
    *c = {0.5, 0.25, odd ? 1.0 : 0.0, 1};
}

long getcellindentlevel(Client *x, symbol *col, void *rowid)
{
    note(x, cell("getcellindentlevel", col, rowid));
    return 3;
}

// Hands back the client itself, so no new object comes into being.
void *getrowobject(Client *x, void *rowid)
{
    note(x, std::string("getrowobject ") + row_of(rowid)->text);
    return x;
}

// Records the count and the first atom only. Without atoms the value is written as -1: one atom
// holding 5 for row a ends in "a 1 5", none in "a 0 -1".
void setvalue(Client *x, symbol *col, void *rowid, long argc, atom *argv)
{
    note(x, cell("setvalue", col, rowid) + " " + std::to_string(argc) + " " +
                std::to_string(argc ? atom_getlong(argv) : -1));
}

void beginchange(Client *x, symbol *col, void *rowid)
{
    note(x, cell("beginchange", col, rowid));
}

void endchange(Client *x, symbol *col, void *rowid)
{
    note(x, cell("endchange", col, rowid));
}

// All three pointers are read before they are overwritten, so the caller must have set them; the
// label may be a null symbol.
void rowcomp(Client *x, symbol *col, void *rowid, long *kind, long *options, symbol **label)
{
    note(x, cell("rowcomp", col, rowid) + " " + std::to_string(*kind) + " " + std::to_string(*options) +
                " [" + name_of(*label) + "]");
    *kind = JCOLUMN_COMPONENT_CHECKBOX;
    *options = 0x1000;
    *label = gensym("on");
}

void textcolor(Client *x, symbol *col, void *rowid, jrgba *c)
{
    note(x, cell("textcolor", col, rowid));
    *c = {1, 0, 0, 1};
}

void textstyle(Client *x, symbol *col, void *rowid, long *style, long *second)
{
    note(x, cell("textstyle", col, rowid));
    *style = 1;
    *second = 7;
}

void cellclick(Client *x, symbol *col, void *rowid, double px, double py)
{
    char text[64];
    // The %g format drops trailing zeros: a click at 3.0 and 2.5 is recorded as "3 2.5".
    std::snprintf(text, sizeof text, " %g %g", px, py);
    note(x, cell("cellclick", col, rowid) + text);
}

void simple(Client *x, symbol *col, void *rowid, const char *message)
{
    note(x, cell(message, col, rowid));
}

void selected(Client *x, symbol *col, void *rowid)
{
    simple(x, col, rowid, "selected");
}

void doubleclick(Client *x, symbol *col, void *rowid)
{
    simple(x, col, rowid, "doubleclick");
}

void contextualclick(Client *x, symbol *col, void *rowid)
{
    simple(x, col, rowid, "contextualclick");
}

void unselected(Client *x)
{
    note(x, "unselected");
}

// Unlike the messages recorded through cell(), this one reads the row directly and so needs a row
// that is not null.
void selectedrow(Client *x, void *rowid)
{
    note(x, "selectedrow " + row_of(rowid)->text);
}

// Only the presence of a view is recorded, since its address would differ from run to run.
void focusgained(Client *x, object *pv)
{
    note(x, std::string("focusgained ") + (pv ? "view" : "null"));
}

void focuslost(Client *x, object *pv)
{
    note(x, std::string("focuslost ") + (pv ? "view" : "null"));
}

// Paints a red square of 10 by 10 at the cell's corner through the view's context.
void paintcell(Client *x, object *pv, symbol *col, void *, int, int, double width, double height)
{
    // The size is cut to whole numbers, so a width of 20.75 is recorded as 20. The record is made
    // before the context is looked up, so a call without a view still counts.
    note(x, "paintcell " + name_of(col) + " " + std::to_string(static_cast<int>(width)) + "x" +
                std::to_string(static_cast<int>(height)));
    t_jgraphics *g = pv ? patcherview_get_jgraphics(pv) : nullptr;
    if (!g) return;
    jgraphics_set_source_rgba(g, 1, 0, 0, 1);
    jgraphics_rectangle(g, 0, 0, 10, 10);
    jgraphics_fill(g);
}

void *dragreceiver(Client *x)
{
    note(x, "dragreceiver");
    return x;
}

// Records the request and leaves the order of the rows alone; a missing sort record is written as
// -1.
void sortdata(Client *x, symbol *col, jdvsortrec *rec)
{
    note(x, "sortdata " + name_of(col) + " " + std::to_string(rec ? rec->direction : -1));
}

// The custom comparison: called with the two rows only.
long compare_by_length(void *a, void *b)
{
    // Nonzero means that a may stand before b. Equal lengths also give nonzero, so the answer is
    // "not longer" rather than "shorter".
    return row_of(a)->text.size() <= row_of(b)->text.size();
}

// Frees only what client_new allocated besides the object; the object's own memory is left to
// object_free.
void client_free(Client *x)
{
    delete x->calls;
}

void listener_notify(Listener *l, symbol *, symbol *message, void *, void *)
{
    l->notes->push_back(message ? message->name : "null");
}

// ---- the box ----------------------------------------------------------------------------

struct TestBox {
    // Must stay the first member, because box_view and box_takeview cast a pointer to the box
    // object straight to TestBox.
    jbox b;
    // Owned by the box until box_takeview hands it out; null from then on.
    jdataview *view;
};

ruvclass *g_box = nullptr;

void *box_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<TestBox *>(object_alloc(g_box));
    if (jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    x->b.inner_object = &x->b.ob;
    // Made before the box is declared ready, because box_newpatcherview passes the table view on
    // without checking it.
    x->view = jdataview_new();
    jbox_ready(&x->b);
    return x;
}

void box_free(TestBox *x)
{
    // The views hear "freepatcherview" from jbox_free, after the table view went.
    if (x->view) object_free(x->view);
    // The "freepatcherview" that comes out of jbox_free then passes on null instead of the address
    // of a freed table view.
    x->view = nullptr;
    jbox_free(&x->b);
}

void box_newpatcherview(TestBox *x, object *pv)
{
    jdataview_patchervis(x->view, pv, &x->b.ob);
}

void box_freepatcherview(TestBox *x, object *pv)
{
    jdataview_patcherinvis(x->view, pv);
}

// Answers the two visibility messages, so the table view follows the making and freeing of patcher
// views, not their being shown or hidden.
void box_nothing(TestBox *, object *) {}

}  // namespace

Client *client_new()
{
    if (!g_client) {
        ruvclass *c = class_new("tvrecorder", nullptr, M(client_free), sizeof(Client), nullptr, 0);
        const std::pair<const char *, method> methods[] = {
            {"getcelltext", M(getcelltext)},
            {"getcelltextlength", M(getcelltextlength)},
            {"getcellvalue", M(getcellvalue)},
            {"getcelltooltip", M(getcelltooltip)},
            {"getcelldescription", M(getcelldescription)},
            {"getcelleditable", M(getcelleditable)},
            {"getrowcolor", M(getrowcolor)},
            {"getcellindentlevel", M(getcellindentlevel)},
            {"getrowobject", M(getrowobject)},
            {"setvalue", M(setvalue)},
            {"beginchange", M(beginchange)},
            {"endchange", M(endchange)},
            {"rowcomp", M(rowcomp)},
            {"textcolor", M(textcolor)},
            {"textstyle", M(textstyle)},
            {"cellclick", M(cellclick)},
            {"selected", M(selected)},
            {"unselected", M(unselected)},
            {"selectedrow", M(selectedrow)},
            {"doubleclick", M(doubleclick)},
            {"contextualclick", M(contextualclick)},
            {"focusgained", M(focusgained)},
            {"focuslost", M(focuslost)},
            {"dragreceiver", M(dragreceiver)},
            {"paintcell", M(paintcell)},
            {"sortdata", M(sortdata)},
            {"bylength", M(compare_by_length)},
        };
        for (const auto &[name, fn] : methods) class_addmethod(c, fn, name, atomtype_cant, 0);
        // The attribute reaches the field by its byte offset and as a char, so the field's type
        // and this declaration must change together.
        class_addattr(c, attr_offset_new("modal", gensym("char"), 0, nullptr, nullptr,
                                         static_cast<long>(offsetof(Client, modal))));
        class_register(gensym("nobox"), c);
        g_client = c;
    }
    auto *x = static_cast<Client *>(object_alloc(g_client));
    // note() uses this list without a check, so it has to exist before the client receives its
    // first message.
    x->calls = new std::vector<std::string>;
    return x;
}

// Answers like getcelltext but records nothing, since its object has no list of calls.
void text_only(object *, symbol *, void *rowid, char *text, long maxlen)
{
    std::snprintf(text, static_cast<size_t>(maxlen), "%s", row_of(rowid)->text.c_str());
}

object *text_client_new()
{
    if (!g_text) {
        g_text = class_new("tvtextclient", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(g_text, M(text_only), "getcelltext", atomtype_cant, 0);
        class_register(gensym("nobox"), g_text);
    }
    return static_cast<object *>(object_alloc(g_text));
}

object *bare_client_new()
{
    // The class does carry one entry, under "getcelltextlength", but it is method_false rather
    // than a handler, which lets tests cover a client whose entry gives no real answer.
    if (!g_bare) {
        g_bare = class_new("tvbareclient", nullptr, nullptr, sizeof(object), nullptr, 0);
        // A method that stands for none.
        class_addmethod(g_bare, reinterpret_cast<method>(method_false), "getcelltextlength", atomtype_cant, 0);
        class_register(gensym("nobox"), g_bare);
    }
    return static_cast<object *>(object_alloc(g_bare));
}

std::vector<std::string> take_calls(Client *c)
{
    std::vector<std::string> out;
    // The swap leaves the client with an empty list, so each result covers just the calls since
    // the previous take.
    out.swap(*c->calls);
    return out;
}

Listener *listener_new(jdataview *view)
{
    if (!g_listener) {
        g_listener = class_new("tvlistener", nullptr, nullptr, sizeof(Listener), nullptr, 0);
        class_addmethod(g_listener, M(listener_notify), "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), g_listener);
    }
    auto *l = static_cast<Listener *>(object_alloc(g_listener));
    // The list is made before attaching, because listener_notify writes to it unchecked.
    l->notes = new std::vector<std::string>;
    object_attach_byptr_register(l, view, gensym("nobox"));
    return l;
}

void listener_free(Listener *l, jdataview *view)
{
    // Detaching comes first, so no notification from the view can reach the list once it is
    // deleted.
    object_detach_byptr(l, view);
    delete l->notes;
    object_free(l);
}

std::vector<std::string> take_notes(Listener *l)
{
    std::vector<std::string> out;
    out.swap(*l->notes);
    return out;
}

long count_of(const std::vector<std::string> &notes, const char *message)
{
    long n = 0;
    // Compares whole names by content, and each match adds 1.
    for (const std::string &s : notes) n += s == message;
    return n;
}

void register_box()
{
    if (g_box) return;
    ruvclass *c =
        class_new("tvtestbox", M(box_new), M(box_free), sizeof(TestBox), nullptr, atomtype_gimme, 0);
    c->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(c, 0);
    class_addmethod(c, M(box_newpatcherview), "newpatcherview", atomtype_cant, 0);
    class_addmethod(c, M(box_freepatcherview), "freepatcherview", atomtype_cant, 0);
    class_addmethod(c, M(box_nothing), "patcherview_vis", atomtype_cant, 0);
    class_addmethod(c, M(box_nothing), "patcherview_invis", atomtype_cant, 0);
    class_register(gensym("box"), c);
    // Set last, this both ends further registration and gives box_new the class it allocates from.
    g_box = c;
}

// Clearing the box's pointer moves ownership to the caller: box_free then finds null and does not
// free the view a second time.
jdataview *box_takeview(object *box)
{
    if (!box) return nullptr;
    auto *x = reinterpret_cast<TestBox *>(box);
    jdataview *v = x->view;
    x->view = nullptr;
    return v;
}

// The box keeps ownership, so the result must not be freed and is valid only while the box holds
// it.
jdataview *box_view(object *box)
{
    return box ? reinterpret_cast<TestBox *>(box)->view : nullptr;
}

}  // namespace tableviewtest
