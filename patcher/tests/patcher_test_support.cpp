// The test box classes ("testbox", "testsub"), the logging inner objects
// ("preset", "loadbang", "tracker" in "nobox"), the recording view and the JSON
// helpers of the patcher tests.
#include "patcher_test_support.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "ruv/attr.h"
#include "ruv/class.h"
#include "ruv/dispatch.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/outlet.h"
#include "ruv/qelem.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_atoms.h"
#include "test_json.h"

namespace patcher_test {

namespace {

using ruvtest::as_method;

using ruvtest::S;

// ---- inner objects that log what they hear ----

struct Logger {
    // The object header comes first, so a Logger pointer can be used as an object pointer.
    object ob;
    symbol *tag;
    void *out;
};

// One slot for each name in register_loggers. make_logger searches these, so registration has to
// come first.
ruvclass *g_logger_classes[3] = {};

// Writes the event, a space and the tag: a loadbang heard by an object tagged "a" gives "loadbang
// a". The tag must not be null.
void logger_record(Logger *x, const char *what)
{
    log().push_back(std::string(what) + " " + x->tag->name);
}

void logger_loadbang(Logger *x)
{
    logger_record(x, "loadbang");
}

void logger_closebang(Logger *x, symbol *)
{
    logger_record(x, "closebang");
}

void logger_freebang(Logger *x)
{
    logger_record(x, "freebang");
}

// Logs before sending the number on, so in a chain of loggers the sender's entry stands ahead of
// the receiver's.
void logger_int(Logger *x, atom_long n)
{
    log().push_back("int " + std::to_string(n) + " " + x->tag->name);
    if (x->out) outlet_int(static_cast<outlet *>(x->out), n);
}

// Can be called before each test: a filled slot is skipped, and a class already registered in
// "nobox" under the name is taken over instead of being made twice.
void register_loggers()
{
    const char *names[3] = {"preset", "loadbang", "tracker"};
    for (int i = 0; i < 3; ++i) {
        if (g_logger_classes[i]) continue;
        ruvclass *c = class_findbyname(S("nobox"), S(names[i]));
        if (!c) {
            c = class_new(names[i], nullptr, nullptr, sizeof(Logger), nullptr, 0);
            class_addmethod(c, as_method(logger_loadbang), "loadbang", 0);
            class_addmethod(c, as_method(logger_closebang), "closebang", atomtype_cant, 0);
            class_addmethod(c, as_method(logger_freebang), "freebang", 0);
            class_addmethod(c, as_method(logger_int), "int", atomtype_long, 0);
            class_register(S("nobox"), c);
        }
        g_logger_classes[i] = c;
    }
}

Logger *make_logger(symbol *kind, symbol *tag)
{
    // Class names are compared as symbol pointers, which works because equal names share one
    // symbol. A kind that matches no slot gives null.
    for (ruvclass *c : g_logger_classes)
        if (c && c->name == kind) {
            auto *x = static_cast<Logger *>(object_alloc(c));
            if (!x) return nullptr;
            x->tag = tag;
            x->out = outlet_new(x, nullptr);
            return x;
        }
    return nullptr;
}

// ---- box classes ----

struct TestBox {
    // The jbox must stay first, since a TestBox pointer is also used as the box object. Both box
    // classes share this struct; testbox leaves subs unused.
    jbox b;
    object *inner;
    jpatcher *subs[2];
};

ruvclass *g_testbox = nullptr;
ruvclass *g_testsub = nullptr;

// Makes the inner object the dictionary asks for under "inner"; without that key the box stays
// empty. It needs jbox_new to have run, because the tag may fall back on the box's id.
void testbox_make_inner(TestBox *x, dictionary *d)
{
    symbol *kind = nullptr;
    if (!d || dictionary_getsym(d, S("inner"), &kind) != RUV_ERR_NONE || !kind) return;
    // The box's id only when no tag is given: asking for it makes its symbol.
    symbol *tag = nullptr;
    if (dictionary_getsym(d, S("tag"), &tag) != RUV_ERR_NONE || !tag)
        tag = jbox_get_id(reinterpret_cast<object *>(&x->b));
    x->inner = reinterpret_cast<object *>(make_logger(kind, tag));
    // The box is told of the object, but x keeps its own pointer too, which testbox_free uses to
    // free it.
    if (x->inner) jbox_set_object(&x->b, x->inner);
}

// The order matters: jbox_new sets up the box, then the inner object is attached, and jbox_ready
// comes last, when the box is complete.
TestBox *testbox_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<TestBox *>(object_alloc(g_testbox));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        // This runs testbox_free on a half-built box. Inner and subs have not been set by then, so
        // the code counts on object_alloc handing out zeroed memory.
        object_free(x);
        return nullptr;
    }
    testbox_make_inner(x, object_dictionaryarg(argc, argv));
    jbox_ready(&x->b);
    return x;
}

// Takes the box down first, then the inner object and the subpatchers, which this struct owns.
// Empty slots are skipped, so a box with one subpatcher or none is fine.
void testbox_free(TestBox *x)
{
    jbox_free(&x->b);
    if (x->inner) object_free(x->inner);
    for (jpatcher *&s : x->subs)
        if (s) {
            object_free(s);
            s = nullptr;
        }
}

// A box that holds one or two subpatchers, read from its "patchers" array.
TestBox *testsub_new(symbol *, long argc, atom *argv)
{
    auto *x = static_cast<TestBox *>(object_alloc(g_testsub));
    if (!x) return nullptr;
    if (jbox_new(&x->b, 0, argc, argv) != RUV_ERR_NONE) {
        object_free(x);
        return nullptr;
    }
    dictionary *d = object_dictionaryarg(argc, argv);
    long ac = 0;
    atom *av = nullptr;
    symbol *poundB = S("#B");
    // While the subpatchers are built, "#B" points to this box. The former value is kept and put
    // back afterwards, so a testsub nested in another does not lose the outer box's binding.
    void *savedB = poundB->thing;
    poundB->thing = x;
    if (d && dictionary_getatoms(d, S("patchers"), &ac, &av) == RUV_ERR_NONE) {
        // Entries after the second are ignored, as subs has two slots.
        for (long i = 0; i < ac && i < 2; ++i) {
            atom a = av[i];
            x->subs[i] = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
            // Links the subpatcher back to its box once it exists; an entry that fails to build
            // leaves its slot null.
            if (x->subs[i]) object_attr_setobj(x->subs[i], S("box"), x);
        }
    }
    poundB->thing = savedB;
    testbox_make_inner(x, d);
    jbox_ready(&x->b);
    return x;
}

// An index other than 0 or 1 gives null, and so does a slot that holds no patcher.
void *testsub_subpatcher(TestBox *x, long index, void *)
{
    return index >= 0 && index < 2 ? x->subs[index] : nullptr;
}

// The test class's own keys, so that its boxes read back the same.
void testbox_jsave(TestBox *x, dictionary *d)
{
    if (!x->inner) return;
    dictionary_appendsym(d, S("inner"), object_classname(x->inner));
    // The tag is written even when it came from the box's id, so the copy keeps the same tag if
    // its id differs.
    dictionary_appendsym(d, S("tag"), reinterpret_cast<Logger *>(x->inner)->tag);
}

void register_boxes()
{
    // Both classes are registered together, so checking one pointer is enough to keep a later
    // SetUp from registering them again.
    if (g_testbox) return;
    g_testbox = class_new("testbox", as_method(testbox_new), as_method(testbox_free), sizeof(TestBox),
                          nullptr, atomtype_gimme, 0);
    g_testbox->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_testbox, 0);
    class_addmethod(g_testbox, as_method(testbox_jsave), "jsave", atomtype_cant, 0);
    class_register(S("box"), g_testbox);
    g_testsub = class_new("testsub", as_method(testsub_new), as_method(testbox_free), sizeof(TestBox),
                          nullptr, atomtype_gimme, 0);
    g_testsub->flags |= CLASS_FLAG_NEWDICTIONARY;
    jbox_initclass(g_testsub, 0);
    class_addmethod(g_testsub, as_method(testsub_subpatcher), "subpatcher", atomtype_cant, 0);
    class_register(S("box"), g_testsub);
}

// ---- the recording view ----

struct RecordingView {
    object ob;
    void *obex;
    char visible;
    char locked;
    char presentation;
    object *patcher;
    // The lists are held by pointer because object_alloc gives plain memory and runs no C++
    // constructors. recordingview_new creates them and view_free deletes them.
    std::vector<Notice> *notices;
    std::vector<atom> *selection[2];  // boxes, cords
};

ruvclass *g_view = nullptr;

// Serves three messages and keeps the message's name in the notice to tell them apart. The
// arguments must start with a symbol and an object; shorter messages are dropped.
void view_record(RecordingView *x, symbol *s, long argc, atom *argv)
{
    if (argc < 2) return;
    x->notices->push_back({s->name, atom_getsym(argv)->name, static_cast<object *>(atom_getobj(argv + 1))});
}

// Window commands the patcher forwards, kept among the notices in the order they came.
void view_window(RecordingView *x, symbol *, long argc, atom *argv)
{
    std::string what;
    // Joins the arguments with single spaces, so the two atoms "flags" and "grow" become "flags
    // grow".
    for (long i = 0; i < argc; ++i) what += (i ? " " : "") + std::string(atom_string(argv + i));
    x->notices->push_back({"window", what, nullptr});
}

// A box tinged to show the user where something leads.
void view_tinge(RecordingView *x, long on, atom *box)
{
    x->notices->push_back(
        {"tinge", on ? "on" : "off", box ? static_cast<object *>(atom_getobj(box)) : nullptr});
}

void view_free(RecordingView *x)
{
    delete x->notices;
    delete x->selection[0];
    delete x->selection[1];
}

// Which selects the list: 0 for boxes, 1 for cords. The atoms are copied into an array for the
// caller, so the stored selection is not handed out itself.
template <int Which>
ruv_err view_getselection(RecordingView *x, void *, long *ac, atom **av)
{
    const std::vector<atom> &sel = *x->selection[Which];
    char alloc = 0;
    // An empty selection is no error: the count is set to 0 and av is left as it was.
    if (sel.empty()) {
        *ac = 0;
        return RUV_ERR_NONE;
    }
    if (ruv_err e = atom_alloc_array(static_cast<long>(sel.size()), ac, av, &alloc)) return e;
    for (long i = 0; i < *ac; ++i) (*av)[i] = sel[static_cast<size_t>(i)];
    return RUV_ERR_NONE;
}

template <int Which>
ruv_err view_setselection(RecordingView *x, void *, long ac, atom *av)
{
    // Replaces the former selection. A null av makes the range empty whatever ac says, which
    // clears it.
    x->selection[Which]->assign(av, av + (av ? ac : 0));
    return RUV_ERR_NONE;
}

void view_scrolltoshow(RecordingView *x, rect *r, void *)
{
    // Records the corner alone, cut to whole numbers: x 10.7 and y 20.2 give "10 20". A null
    // rectangle leaves no notice.
    if (r)
        x->notices->push_back(
            {"scrollviewtoshow", std::to_string(long(r->x)) + " " + std::to_string(long(r->y)), nullptr});
}

void view_begineditbox(RecordingView *x, symbol *, long argc, atom *argv)
{
    // The notice is kept even when the first argument is missing or no object; its box is then
    // null.
    object *box =
        argc > 0 && argv && argv->type == atomtype_obj ? static_cast<object *>(argv->value.v_obj) : nullptr;
    x->notices->push_back({"begineditbox", "", box});
}

void view_insertboxtext(RecordingView *x, object *box, const char *text)
{
    // A null text is recorded as empty, since a std::string cannot be built from a null pointer.
    x->notices->push_back({"insertboxtext", text ? text : "", box});
}

void view_dragactive(RecordingView *x, long on)
{
    x->notices->push_back({"dragactive", std::to_string(on), nullptr});
}

void view_select(RecordingView *x)
{
    x->notices->push_back({"select", "", nullptr});
}

// Methods such as select and dragactive just leave a notice, while the attributes hold state that
// can be read back. The class is made once and shared by the tests that follow.
void register_view()
{
    if (g_view) return;
    g_view = class_new("recordingview", nullptr, as_method(view_free), sizeof(RecordingView), nullptr, 0);
    class_obexoffset_set(g_view, offsetof(RecordingView, obex));
    class_addmethod(g_view, as_method(view_record), "patchernotify", atomtype_gimme, 0);
    class_addmethod(g_view, as_method(view_record), "boxnotify", atomtype_gimme, 0);
    class_addmethod(g_view, as_method(view_record), "linenotify", atomtype_gimme, 0);
    class_addmethod(g_view, as_method(view_window), "window", atomtype_gimme, 0);
    class_addmethod(g_view, as_method(view_scrolltoshow), "scrollviewtoshow", atomtype_cant, 0);
    class_addmethod(g_view, as_method(view_begineditbox), "begineditbox", atomtype_gimme, 0);
    class_addmethod(g_view, as_method(view_insertboxtext), "insertboxtext", atomtype_cant, 0);
    class_addmethod(g_view, as_method(view_dragactive), "dragactive", atomtype_cant, 0);
    class_addmethod(g_view, as_method(view_select), "select", 0);
    class_addmethod(g_view, as_method(view_tinge), "tinge", atomtype_cant, 0);
    class_addattr(g_view, attr_offset_new("patcher", S("object"), 0, nullptr, nullptr,
                                          offsetof(RecordingView, patcher)));
    // The two selections need accessor functions because they live in vectors; the other
    // attributes map straight onto fields of the struct.
    class_addattr(g_view, attribute_new("selectedboxes", S("object"), 0, as_method(view_getselection<0>),
                                        as_method(view_setselection<0>)));
    class_addattr(g_view, attribute_new("selectedlines", S("object"), 0, as_method(view_getselection<1>),
                                        as_method(view_setselection<1>)));
    class_addattr(
        g_view, attr_offset_new("visible", S("char"), 0, nullptr, nullptr, offsetof(RecordingView, visible)));
    class_addattr(g_view,
                  attr_offset_new("locked", S("char"), 0, nullptr, nullptr, offsetof(RecordingView, locked)));
    class_addattr(g_view, attr_offset_new("presentation", S("char"), 0, nullptr, nullptr,
                                          offsetof(RecordingView, presentation)));
    class_register(S("nobox"), g_view);
}

}  // namespace

// One list shared by all loggers, made on first use. PatcherTest empties it before and after each
// test.
std::vector<std::string> &log()
{
    static std::vector<std::string> entries;
    return entries;
}

// Needs register_view to have run, which SetUp does. The caller frees the view.
object *recordingview_new(char visible)
{
    auto *x = static_cast<RecordingView *>(object_alloc(g_view));
    x->visible = visible;
    x->notices = new std::vector<Notice>();
    x->selection[0] = new std::vector<atom>();
    x->selection[1] = new std::vector<atom>();
    return reinterpret_cast<object *>(x);
}

// The reference is to the live list, so later notices show up in it. It ends with the view, and
// the view must come from recordingview_new because the cast is unchecked.
std::vector<Notice> &recordingview_notices(object *view)
{
    return *reinterpret_cast<RecordingView *>(view)->notices;
}

// The caller frees the dictionary returned; the helpers below do so once the patcher or box has
// been built.
dictionary *parse(const char *json)
{
    return ruvtest::dictionary_from_json(json);
}

std::vector<std::string> keys_of(dictionary *d)
{
    std::vector<std::string> out;
    long count = 0;
    symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) == RUV_ERR_NONE && keys) {
        // Names are copied into strings before the key array is given back, so the result does not
        // depend on it.
        for (long i = 0; i < count; ++i) out.push_back(keys[i]->name);
        dictionary_freekeys(d, count, keys);
    }
    return out;
}

std::string document_text(jpatcher *p)
{
    char **h = nullptr;
    if (jpatcher_savetohandle(p, &h) != 0 || !h) return {};
    // The size less one leaves the handle's last byte, taken as the closing terminator, out of the
    // text.
    std::string t(*h, static_cast<size_t>(sysmem_handlesize(h) - 1));
    sysmem_freehandle(h);
    return t;
}

// The result lies inside *outer and lasts as long as it does. *outer is set even when null is
// returned, so the caller frees it in both cases.
dictionary *write_patcher(jpatcher *p, dictionary **outer)
{
    *outer = dictionary_new();
    if (jpatcher_appendtodictionary(p, *outer) != RUV_ERR_NONE) return nullptr;
    object *inner = nullptr;
    dictionary_getdictionary(*outer, S("patcher"), &inner);
    return reinterpret_cast<dictionary *>(inner);
}

// Picks the box at index in saved order and returns its inner "box" dictionary, which again
// belongs to *outer. A failed save or an index outside the array gives null.
dictionary *saved_box(jpatcher *p, long index, dictionary **outer)
{
    dictionary *saved = write_patcher(p, outer);
    long n = 0;
    atom *boxes = nullptr;
    if (!saved || dictionary_getatoms(saved, S("boxes"), &n, &boxes) != RUV_ERR_NONE || index < 0 ||
        index >= n)
        return nullptr;
    object *entry = nullptr;
    dictionary_getdictionary(static_cast<dictionary *>(atom_getobj(boxes + index)), S("box"), &entry);
    return reinterpret_cast<dictionary *>(entry);
}

object *make_box(jpatcher *p, const char *json)
{
    dictionary *d = parse(json);
    if (!d) return nullptr;
    // The result starts zeroed, and it is read just when jpatcher_newobject reports no error.
    atom a, result{};
    atom_setobj(&a, d);
    long err = jpatcher_newobject(p, nullptr, 1, &a, &result);
    object_free(d);
    return err ? nullptr : static_cast<object *>(atom_getobj(&result));
}

// The arguments are the patcher, then two pairs of object and index. The first pair is left empty
// and the second names the box given, with index 0, so the cord has its far end but no source.
object *cord_begun_at_inlet(jpatcher *p, object *to)
{
    atom args[5];
    atom_setobj(args, p);
    atom_setobj(args + 1, nullptr);
    atom_setlong(args + 2, 0);
    atom_setobj(args + 3, to);
    atom_setlong(args + 4, 0);
    return static_cast<object *>(object_new_typed(gensym("nobox"), gensym("jpatchline"), 5, args));
}

// The dictionary can go once the patcher is built. Null comes back when the text does not parse or
// the patcher cannot be made; otherwise the caller frees the patcher.
jpatcher *open_document(const char *json)
{
    dictionary *d = parse(json);
    if (!d) return nullptr;
    atom a;
    atom_setobj(&a, d);
    auto *p = static_cast<jpatcher *>(object_new_typed(S("nobox"), S("jpatcher"), 1, &a));
    object_free(d);
    return p;
}

// Unlocks the patcher before the view is made. The canvas is set to null first, so it has a
// defined value even if no view comes back.
object *unlocked_view(jpatcher *p, PatcherComponent **canvas)
{
    object_attr_setlong(p, S("locked"), 0);
    atom av[2];
    atom_setobj(av, p);
    atom_setsym(av + 1, S(""));
    auto *view = static_cast<object *>(object_new_typed(S("nobox"), S("patcherview"), 2, av));
    *canvas = nullptr;
    if (view) object_method(view, S("patchercomponent"), canvas);
    return view;
}

// A missing file is not reported here: the text stays empty and goes to open_document, so callers
// check the patcher they get.
jpatcher *load_fixture(const char *name)
{
    std::ifstream in(std::string(RUV_FIXTURES_DIR "/view/") + name);
    std::stringstream text;
    text << in.rdbuf();
    return open_document(text.str().c_str());
}

// Returns a reference so that a test can set the time by assignment; test_clock then reads the
// same value. SetUp does not reset it, so a test that depends on it sets its own start.
double &test_now()
{
    static double now = 0;
    return now;
}

double test_clock()
{
    return test_now();
}

// The API is initialised before classes are registered. Clearing the log last also removes entries
// made during the set-up.
void PatcherTest::SetUp()
{
    jpatcher_api_init();
    register_loggers();
    register_boxes();
    register_view();
    log().clear();
}

void PatcherTest::TearDown()
{
    log().clear();
}

// Steps the scheduler one millisecond at a time. From a time of 100, advance(3) polls at 101, 102
// and 103; a part of a millisecond counts as a whole step, so 2.5 also polls three times.
void advance(double ms)
{
    // Kept between calls, and raised to the scheduler's time when that is ahead, so poll times do
    // not run backwards.
    static double polltime = 0;
    double t = 0;
    scheduler_gettime(scheduler_getglobal(), &t);
    // Real time has passed since the last poll; the clocks were set from it.
    polltime = std::max(polltime, t);
    for (double k = 0; k < ms; k += 1) {
        polltime += 1;
        double at = polltime;
        sched_takepoll(1, &at);
        // Several turns per millisecond let work that was queued by an earlier turn run within the
        // same step, up to four turns.
        for (int n = 0; n < 4; ++n) sched_dequeue();
    }
}

}  // namespace patcher_test
