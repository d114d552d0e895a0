// The media category owners (audio, images, videos, plug-ins) over fixture rows in the
// file index, driven as the browser drives them: base queries and searches through the
// browser model, tabs, extra dictionaries and details asked of the owner, and the
// option boxes they lay out in a patcher. Each test asks in a class namespace of its
// own, so it gets owners of its own with empty caches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/search/ruvdb_worker.h"
#include "browser/tests/support/db_rows.h"
#include "browser/tests/support/user_collection.h"
#include "objects/ui/uiboxes.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/attr.h"
#include "ruv/categoryowner.h"
#include "ruv/class.h"
#include "ruv/collection.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/internals.h"
#include "ruv/jgraphics.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/qelem.h"
#include "ruv/registry.h"
#include "ruv/ruvdb.h"
#include "ruv/sched.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"
#include "test_files.h"
#include "test_json.h"
#include "video_library_fake.h"

namespace fs = std::filesystem;

namespace {

// Relies on gensym giving one symbol per text, which is what lets the code below compare messages
// and class names with == on pointers.
symbol *S(const char *s)
{
    return gensym(s);
}

// ---- a browser that records what the owners tell it ----------------------------------

struct Browser {
    // Holds no state of its own: what the owners tell any instance goes into the shared g_told
    // log.
    object ob;
};

// Messages in order of arrival, shared by the whole process. SetUp empties it, and a test clears
// it again just before an action whose exact messages it checks.
std::vector<std::string> g_told;

void told_updatefiltertabs(Browser *)
{
    g_told.emplace_back("updatefiltertabs");
}
void told_sendquery(Browser *)
{
    g_told.emplace_back("sendquery");
}
void told_initquery(Browser *)
{
    g_told.emplace_back("initquery");
}

// The class is built once, in the static's initializer, and later calls only allocate another
// instance. An owner's message is recorded only if its name is added to the class here.
object *new_browser()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("mediaownertest_browser", nullptr, nullptr, sizeof(Browser), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(told_updatefiltertabs), "updatefiltertabs", atomtype_cant,
                        0);
        class_addmethod(k, reinterpret_cast<method>(told_sendquery), "sendquery", atomtype_cant, 0);
        class_addmethod(k, reinterpret_cast<method>(told_initquery), "initquery", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return static_cast<object *>(object_alloc(c));
}

// ---- the model's "results" -----------------------------------------------------------

struct Client {
    // Attached to the browser model, an instance receives the model's results. The pointer in last
    // is borrowed from the notification, so it must be read before a later query replaces the
    // results, and it is not freed here.
    object ob;
    dictionary *last;
};

// Counts bangs for every Client together, so a test that reads it sets it to zero first.
long g_bangs_heard = 0;

// Keeps the dictionary pointer without copying it. Messages other than the two tested here are
// ignored, so one client class serves both the model and the bang watcher.
void client_notify(Client *x, symbol *, symbol *message, object *, void *data)
{
    if (message == S("results")) x->last = static_cast<dictionary *>(data);
    if (message == S("bbbang")) ++g_bangs_heard;
}

Client *new_client()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("mediaownertest_client", nullptr, nullptr, sizeof(Client), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(client_notify), "notify", atomtype_cant, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    auto *x = static_cast<Client *>(object_alloc(c));
    // Set by hand because object_alloc runs no C++ constructor. Null stands for no results yet,
    // and entries_of turns it into an empty list.
    x->last = nullptr;
    return x;
}

std::string text_of(dictionary *d, const char *key)
{
    symbol *s = nullptr;
    const char *t = nullptr;
    if (dictionary_getstring(d, S(key), &t) == 0 && t) return t;
    if (dictionary_getsym(d, S(key), &s) == 0 && s) return s->name;
    return "<none>";
}

// The "category" of an extra dictionary, which it frees.
std::string category_of(dictionary *extra)
{
    // The text has to be copied out before the dictionary is freed, as it may live in the
    // dictionary's own memory.
    std::string out = text_of(extra, "category");
    object_free(extra);
    return out;
}

// A null dictionary or a missing key gives an empty list. The pointers returned still belong to d:
// they must not be freed singly, and they are dead once d is freed.
std::vector<dictionary *> entries_of(dictionary *d, const char *key)
{
    std::vector<dictionary *> out;
    long ac = 0;
    atom *av = nullptr;
    if (d && dictionary_getatoms(d, S(key), &ac, &av) == 0)
        for (long i = 0; i < ac; ++i) out.push_back(static_cast<dictionary *>(atom_getobj(av + i)));
    return out;
}

// ---- fixture rows ----------------------------------------------------------------------

struct Row {
    // Filled by position in the tables below, so a new field belongs at the end with a default.
    // Leaving out meta stores NULL, as for bare.wav, which is a different case from the unparsable
    // text of broken.wav.
    const char *kind, *filename, *path, *name;
    const char *meta = nullptr;  // null: SQL NULL
    const char *type = "", *typedesc = nullptr;
};

// Written to _desc of each fixture row. TearDown deletes by this value, so rows the index holds
// for other reasons stay.
constexpr const char *kMarker = "mediaowners-fixture";

// Gives each test a namespace, a client attached to the model and a recording browser. The owners
// keep their state between calls within a test, because owner() looks them up under the same
// namespace each time.
class MediaOwners : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These calls run before each test and not once per process, so every one of them has to
        // bear being repeated.
        jpatcher_api_init();
        internals_initclass();
        editorboxes_initclass();
        collection_initclass();
        browsercategories_initclass();
        ruvdb_new();
        ASSERT_NE(ruvdb_getdb(), nullptr);
        // Waits before any test adds rows, so that fixture rows are not put in while indexing is
        // still under way.
        ruvdb_waitforindex();
        // The counter lives as long as the process, giving mediaownertest1, mediaownertest2 and so
        // on. Reusing a name would bring back an owner with the tabs and options of an earlier
        // test.
        static int tests = 0;
        ns_ = S(("mediaownertest" + std::to_string(++tests)).c_str());
        client_ = new_client();
        // Without this attachment client_notify would hear no "results", and search() would return
        // no rows whatever the owner found.
        object_attach_byptr(client_, browsermodel_get());
        browser_ = new_browser();
        g_told.clear();
    }
    void TearDown() override
    {
        // Detaching comes before the free, so the model is not left with a client that no longer
        // exists.
        object_detach_byptr(client_, browsermodel_get());
        object_free(client_);
        object_free(browser_);
        // Only tests that lay out boxes ask for a patcher; in the others this is still null. Boxes
        // left in it go with it.
        if (patcher_) object_free(patcher_);
        db_query_direct(ruvdb_getdb(), nullptr,
                        (std::string("DELETE FROM _things WHERE _desc = '") + kMarker + "'").c_str());
    }

    // A null field becomes SQL NULL, any other is quoted, so a name such as Bob's.ruvdev survives.
    // _status is written empty because the owners' queries ask for exactly that. A failed insert
    // ends add() itself, while the calling test runs on.
    void add(const std::vector<Row> &rows)
    {
        for (const Row &r : rows) {
            const auto q = [](const char *v) { return v ? ruvtest::quoted(v) : std::string("NULL"); };
            const std::string sql =
                "INSERT INTO _things (_kind, _type, _typedesc, _filename, _path, _name, _desc, "
                "_meta, _status) VALUES (" +
                q(r.kind) + ", " + q(r.type) + ", " + q(r.typedesc) + ", " + q(r.filename) + ", " +
                q(r.path) + ", " + q(r.name) + ", '" + kMarker + "', " + q(r.meta) + ", '')";
            ASSERT_EQ(db_query_direct(ruvdb_getdb(), nullptr, sql.c_str()), 0) << sql;
        }
    }

    // The same category gives the same owner throughout a test, so an option set through a box is
    // still in force at the next search or tab request.
    object *owner(const char *category) { return categoryowner_lookup(S(category), ns_, nullptr); }
    // Goes through the model and not straight to the owner. Tests run it before they read tabs or
    // search, and again after a collection change, since that is when an owner may rebuild its
    // tabs.
    void base(const char *category) { object_method(browsermodel_get(), S("basequery"), S(category), ns_); }

    // The rows of a search as "filename|displayname|kind".
    std::vector<std::string> search(const char *category, const char *text, dictionary *extra)
    {
        dictionary *q = dictionary_new();
        dictionary_appendsym(q, S("text"), S(text));
        dictionary_appendsym(q, S("category"), S(category));
        dictionary_appendsym(q, S("classnamespace"), ns_);
        // The extra dictionary becomes part of q and is freed with it below. A caller can
        // therefore pass range(...) or ouc(...) directly, but must not use or free that dictionary
        // afterwards.
        dictionary_appenddictionary(q, S("extra"),
                                    reinterpret_cast<object *>(extra ? extra : dictionary_new()));
        // Cleared so that a query which brings no notification yields an empty list and not the
        // rows of the search before it.
        client_->last = nullptr;
        object_method(browsermodel_get(), S("query"), q);
        object_free(q);
        // Results arrive through the scheduler, not from the call above. Asking for the clocks due
        // up to 20 past the current logical time queues the work without any real waiting, and the
        // loop then runs it. The limit of 100 ends the loop even if events keep queueing new ones.
        double t = 0;
        clock_getftime(&t);
        t += 20;
        sched_takepoll(1, &t);
        for (int i = 0; i < 100 && sched_queuecount() > 0; ++i) sched_dequeue();
        // Rows keep the order in which the model delivered them, so the expected lists in the
        // tests check the sorting as well as the filtering.
        std::vector<std::string> out;
        for (dictionary *e : entries_of(client_->last, "results"))
            out.push_back(text_of(e, "filename") + "|" + text_of(e, "displayname") + "|" +
                          text_of(e, "kind"));
        return out;
    }

    // Asks the owner for the extra dictionary that goes with a tab, counted from 0. The caller
    // owns the result and passes it on to search(), range_of() or category_of(), each of which
    // sees to its release.
    dictionary *ouc(const char *category, long tab)
    {
        dictionary *extra = nullptr;
        object_method(owner(category), S("ouc_dictionary"), tab, 0L, &extra);
        return extra;
    }

    // Also checks on every call that the first tab is the default. The value starts at -1, so an
    // owner that leaves it out fails the check too. The labels are copied before the tabs
    // dictionary is freed.
    std::vector<std::string> tab_labels(const char *category)
    {
        dictionary *tabs = nullptr;
        object_method(owner(category), S("filtertab"), &tabs);
        std::vector<std::string> out;
        for (dictionary *t : entries_of(tabs, "tabs")) out.push_back(text_of(t, "label"));
        atom_long first = -1;
        dictionary_getlong(tabs, S("defaultvalue"), &first);
        EXPECT_EQ(first, 0);
        object_free(tabs);
        return out;
    }

    std::string details(const char *category, dictionary *entry)
    {
        char *text = nullptr;
        // Starts at 1 so that the check below proves the owner wrote 0. With 0 the text stays the
        // owner's, which is why it is copied into the result and not freed.
        char mustfree = 1;
        object_method(owner(category), S("makedetails"), entry, &text, &mustfree);
        EXPECT_EQ(mustfree, 0);
        return text ? text : "<null>";
    }

    // Gets the SQL the owner would run, without running it. Unlike in search(), the extra
    // dictionary stays with the caller and is freed here.
    std::string query_sql(const char *category, const char *text)
    {
        char *sql = nullptr;
        dictionary *extra = dictionary_new();
        object_method(owner(category), S("query"), S(text), extra, &sql);
        object_free(extra);
        return sql ? sql : "<null>";
    }

    // Made at the first request and then shared by the test's layouts, so boxes() shows what all
    // of them added together.
    object *patcher()
    {
        if (!patcher_)
            patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        return patcher_;
    }

    // The boxes of the patcher as "class" or "class:text".
    std::vector<std::string> boxes()
    {
        // Reads patcher_ directly, so a test has to have called patcher() before. Only comments
        // get their text added, since it is what tells one label from another.
        std::vector<std::string> out;
        for (object *b = jpatcher_get_firstobject(patcher_); b; b = jbox_get_nextobject(b)) {
            std::string line = object_classname(b)->name;
            if (object_classname(b) == S("comment"))
                line += std::string(":") + object_attr_getsym(b, S("text"))->name;
            out.push_back(line);
        }
        std::reverse(out.begin(), out.end());  // the patcher lists the newest box first
        return out;
    }

    // The walk starts at the newest box, so with several of one class the newest is returned. Null
    // means there is none, which tests check after a layout that should have made one.
    object *box_of(const char *classname)
    {
        for (object *b = jpatcher_get_firstobject(patcher_); b; b = jbox_get_nextobject(b))
            if (object_classname(b) == S(classname)) return b;
        return nullptr;
    }

    symbol *ns_ = nullptr;
    Client *client_ = nullptr;
    object *browser_ = nullptr;
    object *patcher_ = nullptr;
};

// Builds the same kind of extra dictionary the audio owner hands out, in milliseconds. A maximum
// of 0 stands for no upper limit. Meant to be given to search(), which disposes of it.
dictionary *range(double min, double max)
{
    dictionary *d = dictionary_new();
    dictionary_appendfloat(d, S("minduration"), min);
    dictionary_appendfloat(d, S("maxduration"), max);
    return d;
}

// Frees the dictionary it reads. The values start at -1, which no expected range contains, so a
// missing key is not taken for a limit of 0.
std::pair<double, double> range_of(dictionary *d)
{
    double min = -1, max = -1;
    dictionary_getfloat(d, S("minduration"), &min);
    dictionary_getfloat(d, S("maxduration"), &max);
    object_free(d);
    return {min, max};
}

// Sets a box as a user's choice would: one value goes as "int", several as "list". So {0} sends
// int 0 to the include option, and {25, 75} sends list 25 75 to the slider.
void send_list(object *box, std::vector<long> values)
{
    std::vector<atom> av(values.size());
    for (size_t i = 0; i < values.size(); ++i) atom_setlong(&av[i], values[i]);
    object_method_typed(box, values.size() == 1 ? S("int") : S("list"), static_cast<long>(av.size()),
                        av.data(), nullptr);
}

// ---- audio --------------------------------------------------------------------------------

const std::vector<Row> kAudioRows = {
    {"audiofile", "kick.wav", "/fixture/drums", "Kick",
     R"({"duration": 300, "format": "WAVE", "channels": 1})"},
    {"audiofile", "snare.wav", "/fixture/drums", "Snare",
     R"({"duration": 1200, "format": "AIFF", "channels": 2})"},
    {"audiofile", "loop.wav", "/fixture/loops", "Loop", R"({"duration": 4000})"},
    {"audiofile", "song.wav", "/fixture/songs", "Song", R"({"duration": 100000})"},
    {"audiofile", "factory.wav", "Q31:/sounds", "Factory", R"({"duration": 700})"},
    {"audiofile", "broken.wav", "/fixture/drums", "Broken", "{not json"},
    {"audiofile", "bare.wav", "/fixture/drums", "Bare"},
    {"moviefile", "kick.mov", "/fixture/drums", "Kick movie", R"({"duration": 700})"},
};

TEST_F(MediaOwners, AudioOwnerAttributesTabsAndInitialRange)
{
    object *audio = owner("browser_audio");
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(object_classname(audio), S("audio_categoryowner"));
    EXPECT_EQ(object_attr_getlong(audio, S("rowheight")), 22);
    // Asks for the attribute object and not its value, because a height of 0 would be something
    // else than having no such attribute.
    EXPECT_EQ(object_attr_get(audio, S("detailsheight")), nullptr) << "no details area for audio";
    EXPECT_EQ(object_attr_getsym(audio, S("label")), S("Audio"));
    EXPECT_EQ(object_attr_getsym(audio, S("description")), S("audio files"));
    EXPECT_EQ(object_attr_getsym(audio, S("omnistring")), S("kind:audio factory:true"));
    EXPECT_EQ(object_attr_getsym(audio, S("kind")), S("audiofile"));
    EXPECT_EQ(object_attr_getchar(audio, S("multiselect")), 1);

    dictionary *tabs = nullptr;
    object_method(audio, S("filtertab"), &tabs);
    // Each tab is flattened to label, minimum and maximum in whole milliseconds. In the expected
    // list a maximum of 0 is open: "Recordings 5000 0" means five seconds and longer.
    std::vector<std::string> got;
    for (dictionary *t : entries_of(tabs, "tabs")) {
        double min = -1, max = -1;
        dictionary_getfloat(t, S("minduration"), &min);
        dictionary_getfloat(t, S("maxduration"), &max);
        got.push_back(text_of(t, "label") + " " + std::to_string(long(min)) + " " +
                      std::to_string(long(max)));
    }
    object_free(tabs);
    EXPECT_EQ(got, (std::vector<std::string>{"All 0 0", "Impulses 0 1000", "Hits 1000 2000",
                                             "Samples 2000 3000", "Loops 3000 5000", "Recordings 5000 0"}));
    // The slider's initial 25 and 75 stand for map indices 102 and 52.
    EXPECT_EQ(range_of(ouc("browser_audio", 0)), std::make_pair(600.0, 8500.0));
    EXPECT_EQ(range_of(ouc("browser_audio", 7)), std::make_pair(600.0, 8500.0)) << "the tab is not used";
}

// Two rows never show up in any case: broken.wav, whose metadata does not parse, and bare.wav,
// which has none. kick.mov has a fitting duration but the wrong kind.
TEST_F(MediaOwners, AudioSearchesKeepFilesWithMetadataWithinTheDuration)
{
    add(kAudioRows);
    base("browser_audio");
    // A file matches when min <= duration < max, with 0 as an open maximum. For 600 to 8500 that
    // keeps 700, 1200 and 4000 and drops 300 and 100000. For 1200 to 4000 the snare at exactly
    // 1200 stays and the loop at exactly 4000 goes.
    struct Case {
        const char *text;
        double min, max;
        std::vector<std::string> rows;
    } const cases[] = {
        {"",
         0,
         0,
         {"factory.wav|Factory|audiofile", "kick.wav|Kick|audiofile", "loop.wav|Loop|audiofile",
          "snare.wav|Snare|audiofile", "song.wav|Song|audiofile"}},
        {"",
         600,
         8500,
         {"factory.wav|Factory|audiofile", "loop.wav|Loop|audiofile", "snare.wav|Snare|audiofile"}},
        {"", 0, 1000, {"factory.wav|Factory|audiofile", "kick.wav|Kick|audiofile"}},
        {"", 1200, 4000, {"snare.wav|Snare|audiofile"}},  // the minimum is in, the maximum out
        {"", 100000, 0, {"song.wav|Song|audiofile"}},     // no upper limit
        {"k", 0, 0, {"kick.wav|Kick|audiofile"}},
        {"oo", 0, 0, {}},  // two characters match only at the start
        {"oop", 0, 0, {"loop.wav|Loop|audiofile"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(search("browser_audio", c.text, range(c.min, c.max)), c.rows)
            << "'" << c.text << "' " << c.min << "-" << c.max;

    // The entry carries a copy of the file's metadata.
    search("browser_audio", "snare", range(0, 0));
    // These entries belong to the client's last results, so they hold only until the next search.
    const auto entries = entries_of(client_->last, "results");
    ASSERT_EQ(entries.size(), 1u);
    object *meta = nullptr;
    ASSERT_EQ(dictionary_getdictionary(entries[0], S("metadata"), &meta), 0);
    EXPECT_EQ(text_of(reinterpret_cast<dictionary *>(meta), "format"), "AIFF");

    // Two characters give a single pattern anchored at the start, 'ki%'. From three on a second
    // pattern matches inside the name as well, as the image query further down shows, and "oop"
    // finds loop.wav that way.
    EXPECT_EQ(
        query_sql("browser_audio", "ki"),
        "SELECT _filename, _name FROM _things WHERE _status = '' AND _kind IS 'audiofile' AND _filename LIKE "
        "'ki%' ESCAPE '\\'  ORDER BY _name");
    // Begins as a non-null value that is never followed, so the check proves that the owner set
    // the pointer to null and did not just leave it alone.
    char *sql = reinterpret_cast<char *>(1);
    object_method(owner("browser_audio"), S("basequery"), 0L, &sql);
    EXPECT_EQ(sql, nullptr) << "a finalized owner has no base query";
}

TEST_F(MediaOwners, AudioDetails)
{
    // Durations are milliseconds shown as seconds with one decimal, so 12345 becomes 12.3. One and
    // two channels get words, other counts a number. The last case has no metadata at all and
    // falls back to Unknown, 0.0 and 0, and its file name shows that markup characters are
    // escaped.
    struct Case {
        const char *filename, *meta, *details;
    } const cases[] = {
        {"kick.wav", R"({"format": "WAVE", "duration": 300, "channels": 1})",
         "Name: kick.wav<br/><br/>Format: WAVE<br/>Length: 0.3 seconds<br/>Mono"},
        {"pad.aif", R"({"format": "AIFF", "duration": 12345, "channels": 2})",
         "Name: pad.aif<br/><br/>Format: AIFF<br/>Length: 12.3 seconds<br/>Stereo"},
        {"room.wav", R"({"format": "WAVE", "duration": 1000, "channels": 6})",
         "Name: room.wav<br/><br/>Format: WAVE<br/>Length: 1.0 seconds<br/>6 Channels"},
        {"a<b>&c.wav", nullptr,
         "Name: a&lt;b&gt;&amp;c.wav<br/><br/>Format: Unknown<br/>Length: 0.0 seconds<br/>0 Channels"},
    };
    for (const Case &c : cases) {
        dictionary *entry = dictionary_new();
        dictionary_appendsym(entry, S("filename"), S(c.filename));
        if (c.meta)
            dictionary_appenddictionary(entry, S("metadata"),
                                        reinterpret_cast<object *>(ruvtest::dictionary_from_json(c.meta)));
        EXPECT_EQ(details("browser_audio", entry), c.details) << c.filename;
        // The metadata dictionary was handed to the entry and goes with it. The details text was
        // already copied by details().
        object_free(entry);
    }
}

TEST_F(MediaOwners, AudioSliderLabelsAndIncludeOptionAreBoxesInTheBrowsersPatcher)
{
    add(kAudioRows);
    base("browser_audio");
    object *audio = owner("browser_audio");
    // The slider takes its position and height from this area but is 30 wide, not 115, as the
    // rectangle checked below shows.
    rect area = {5, 30, 115, 254};
    object_method(audio, S("filtertab_layout"), browser_, patcher(), nullptr, &area);
    rect options = {0, 0, 240, 28};
    object_method(audio, S("option_layout"), browser_, patcher(), nullptr, &options);
    // The boxes come in creation order: the slider, its five scale labels, then the option and its
    // caption.
    EXPECT_EQ(boxes(),
              (std::vector<std::string>{"rslider", "comment:600 samples", "comment:275 ms",
                                        "comment:1.1 seconds", "comment:3.5 seconds", "comment:16 seconds",
                                        "radiogroup", "comment:Include Built-in Content"}));
    object *slider = box_of("rslider");
    ASSERT_NE(slider, nullptr);
    double r[4] = {0, 0, 0, 0};
    object_attr_getdouble_array(slider, S("patching_rect"), 4, r);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{5, 30, 30, 254}));
    long ac = 0;
    atom *av = nullptr;
    // object_getvalueof allocates the atoms for the caller, so they are released below once both
    // values are read.
    object_getvalueof(slider, &ac, &av);
    ASSERT_EQ(ac, 2);
    EXPECT_EQ(atom_getlong(av), 25);
    EXPECT_EQ(atom_getlong(av + 1), 75);
    sysmem_freeptr(av);

    // Moving the slider sets the range the next tab choice asks for, here and process-wide.
    struct Case {
        // low and high are slider positions, min and max the durations they must turn into. In the
        // third case 800 and 3500 samples at 44.1 per millisecond come to about 18.1 and 79.4
        // milliseconds.
        long low, high;
        double min, max;
    } const cases[] = {
        {0, 127, 0, 1200000},
        {127, 127, 0, 0},
        {100, 110, 800 / 44.1, 3500 / 44.1},  // indices 17 and 27: counts of samples
        {-5, 200, 0, 4503599627370496.0},     // beyond the scale: its first and last steps
        {25, 75, 600, 8500},
    };
    // A slider of a wider range lets values beyond the scale through.
    object_attr_setlong(slider, S("min"), -20);
    // With a minimum of -20 and a size of 300 the slider no longer clips -5 and 200 itself, so the
    // owner receives them and has to limit them to its scale.
    object_attr_setlong(slider, S("size"), 300);
    // The range is kept for the whole process, so the order of cases matters. The last one, 25 and
    // 75, returns it to 600 and 8500, the range that other tests expect a new owner to begin with.
    // A new case belongs before it.
    for (const Case &c : cases) {
        g_told.clear();
        send_list(slider, {c.low, c.high});
        EXPECT_EQ(g_told, (std::vector<std::string>{"initquery"})) << c.low << " " << c.high;
        // Read back through the same owner, because the slider's effect shows in the next extra
        // dictionary and not in any reply to the move.
        const auto [min, max] = range_of(ouc("browser_audio", 0));
        EXPECT_NEAR(min, c.min, 0.005) << c.low << " " << c.high;
        EXPECT_NEAR(max, c.max, 1e-6) << c.low << " " << c.high;
        // An owner made now starts from the range the slider left.
        symbol *fresh =
            S((std::string(ns_->name) + "-" + std::to_string(c.low) + "-" + std::to_string(c.high)).c_str());
        // The namespace just built contains both slider values, so no owner exists under it yet
        // and the lookup has to make one. An owner found again would only show its own stored
        // range.
        dictionary *extra = nullptr;
        object_method(categoryowner_lookup(S("browser_audio"), fresh, nullptr), S("ouc_dictionary"), 0L, 0L,
                      &extra);
        EXPECT_EQ(range_of(extra), std::make_pair(min, max));
    }

    // A later layout only moves the slider.
    rect moved = {5, 40, 115, 300};
    object_method(audio, S("filtertab_layout"), browser_, patcher(), nullptr, &moved);
    object_attr_getdouble_array(slider, S("patching_rect"), 4, r);
    EXPECT_EQ(std::vector<double>(r, r + 4), (std::vector<double>{5, 40, 30, 300}));
    // Still the slider, five labels, the option and its caption: the second layout has found the
    // existing boxes and added none.
    EXPECT_EQ(boxes().size(), 8u);

    // The include option leaves the built-in file out of the next search.
    object *radio = box_of("radiogroup");
    ASSERT_NE(radio, nullptr);
    g_told.clear();
    // 0 turns built-in content off and 1 turns it on. For audio only a new search is needed, as
    // the tabs do not depend on the option.
    send_list(radio, {0});
    EXPECT_EQ(g_told, (std::vector<std::string>{"sendquery"}));
    // factory.wav, at 700 milliseconds, lies within this range, so its absence is due to the
    // option alone. Turning the option back on restores the third row.
    EXPECT_EQ(search("browser_audio", "", range(600, 8500)),
              (std::vector<std::string>{"loop.wav|Loop|audiofile", "snare.wav|Snare|audiofile"}));
    send_list(radio, {1});
    EXPECT_EQ(search("browser_audio", "", range(600, 8500)).size(), 3u);

    // Closing frees the slider and the option; the labels stay with the patcher.
    object_method(audio, S("close"));
    // Three of the eight boxes are gone: the slider, the radiogroup and the caption that came with
    // the option.
    EXPECT_EQ(boxes(),
              (std::vector<std::string>{"comment:600 samples", "comment:275 ms", "comment:1.1 seconds",
                                        "comment:3.5 seconds", "comment:16 seconds"}));
}

// ---- images --------------------------------------------------------------------------------

class MediaCollections : public MediaOwners {
protected:
    // Adds two user collections to the base fixture, each with one picture and one movie, so both
    // the image and the video tests can draw on them.
    void SetUp() override
    {
        MediaOwners::SetUp();
        write("Photos", {"a.png", "clip.mov"});
        write("Factory Art", {"builtin.png", "factory.mov"});
        // Has to follow the writes, so that the collections are read again with the new files in
        // place.
        categoryowner_reinitializecollections();
    }
    void TearDown() override
    {
        // The base part runs first, while the collections still exist; only then is their folder
        // removed.
        MediaOwners::TearDown();
        char folder[MAX_PATH_CHARS];
        path_standardfolder(PATH_FOLDER_USERPRODUCT, folder);
        std::error_code ec;
        // Removes the whole folder, since single tests write further collections such as Vectors
        // and Album. The error_code form reports a failure without throwing, so the teardown
        // continues.
        fs::remove_all(fs::path(folder) / "collections", ec);
        // Makes the collections get read once more, now without the deleted ones, so that later
        // tests do not see them.
        categoryowner_reinitializecollections();
    }
    static void write(const char *name, std::vector<const char *> files)
    {
        ruvtest::write_user_collection(name, files);
    }
};

TEST_F(MediaCollections, ImageOwnerTabsFollowCollectionsAndTheIncludeOption)
{
    // Only the first, second and fourth rows can appear among the images: c.xyz has a type the
    // reader does not know, and clip.mov is a movie.
    add({
        {"imagefile", "a.png", "/fixture/pictures", "a"},
        {"vectorimagefile", "b.svg", "/fixture/pictures", "b"},
        {"imagefile", "c.xyz", "/fixture/pictures", "c"},  // a type the image reader does not know
        {"imagefile", "builtin.png", "Q31:/media", "builtin"},
        {"moviefile", "clip.mov", "/fixture/pictures", "clip"},
    });
    object *images = owner("browser_images");
    ASSERT_NE(images, nullptr);
    EXPECT_EQ(object_attr_getlong(images, S("detailsheight")), 60);
    EXPECT_EQ(object_attr_getsym(images, S("results_classname")), S("photogrid"));
    EXPECT_EQ(object_attr_getsym(images, S("omnistring")), S("kind:image factory:true"));
    EXPECT_EQ(object_attr_getsym(images, S("kind")), S("imagefile"));
    base("browser_images");
    EXPECT_EQ(tab_labels("browser_images"), (std::vector<std::string>{"All", "Factory Art", "Photos"}));

    EXPECT_EQ(search("browser_images", "", ouc("browser_images", 0)),
              (std::vector<std::string>{"a.png|a|imagefile", "b.svg|b|imagefile",
                                        "builtin.png|builtin|imagefile"}));
    EXPECT_EQ(category_of(ouc("browser_images", 2)), "Photos");
    // The Photos collection also names clip.mov, yet only its picture is listed, because the
    // owner's kinds still apply within a collection.
    EXPECT_EQ(search("browser_images", "", ouc("browser_images", 2)),
              (std::vector<std::string>{"a.png|a|imagefile"}));
    EXPECT_EQ(category_of(ouc("browser_images", 9)), "<none>") << "a tab beyond the list";

    // Built-in content off: the collection holding only built-in images has no tab.
    rect area = {0, 0, 240, 28};
    object_method(images, S("option_layout"), browser_, patcher(), nullptr, &area);
    EXPECT_EQ(boxes(), (std::vector<std::string>{"radiogroup", "comment:Include Built-in Content"}));
    send_list(box_of("radiogroup"), {0});
    // Here the option changes the tabs too, so the browser is told to update them before it sends
    // the query again. The log needs no clearing, as nothing has been recorded since SetUp.
    EXPECT_EQ(g_told, (std::vector<std::string>{"updatefiltertabs", "sendquery"}));
    EXPECT_EQ(tab_labels("browser_images"), (std::vector<std::string>{"All", "Photos"}));
    EXPECT_EQ(search("browser_images", "", ouc("browser_images", 0)),
              (std::vector<std::string>{"a.png|a|imagefile", "b.svg|b|imagefile"}));
    send_list(box_of("radiogroup"), {1});
    EXPECT_EQ(tab_labels("browser_images"), (std::vector<std::string>{"All", "Factory Art", "Photos"}));

    dictionary *entry =
        ruvtest::dictionary_from_json(R"({"filename": "a.png", "metadata": {"path": "/fixture/pictures"}})");
    EXPECT_EQ(details("browser_images", entry), "<b>a.png</b> <br />/fixture/pictures");
    object_free(entry);
    // Three characters bring both patterns, at the start and anywhere in the name. The kinds
    // listed are the two this owner shows, pictures and vector pictures.
    EXPECT_EQ(
        query_sql("browser_images", "pic"),
        "SELECT DISTINCT _filename, _path FROM _things WHERE (_filename IS NOT NULL AND (_status IS '') AND "
        "_kind NOT IN ('folder', 'application')) AND (_kind IN ('imagefile', 'vectorimagefile')) AND ( "
        "_filename LIKE 'pic%' ESCAPE '\\' OR _filename LIKE '%pic%' ESCAPE '\\' )  ORDER BY _filename");
    object_method(images, S("close"));
    EXPECT_TRUE(boxes().empty());
}

TEST_F(MediaCollections, ACollectionChangeRebuildsTheImageTabsOnceTheBrowserCloses)
{
    add({{"imagefile", "a.png", "/fixture/pictures", "a"},
         {"vectorimagefile", "b.svg", "/fixture/pictures", "b"}});
    object *images = owner("browser_images");
    base("browser_images");
    // Besides checking the start, this makes the owner build its tabs, so there is something to
    // keep or drop in the steps that follow.
    ASSERT_EQ(tab_labels("browser_images"), (std::vector<std::string>{"All", "Photos"}));
    auto *manager = static_cast<object *>(S("##collectionmanager##")->thing);
    ASSERT_NE(manager, nullptr);
    // Sends the owner the collection manager's "modified" notice directly, with the collection's
    // name. write() only puts the file in place, so the test decides exactly when the owner learns
    // of it.
    const auto changed = [&](const char *name) {
        object_method(images, S("notify"), S("collectionmanager"), S("modified"), manager, S(name));
    };

    // While a browser shows the tabs they stay; its close drops them for the next base queries.
    write("Vectors", {"b.svg"});
    changed("Vectors");
    // The owner already knows of the change, but the browser is still open, so even a new base
    // query leaves the old tabs.
    base("browser_images");
    EXPECT_EQ(tab_labels("browser_images"), (std::vector<std::string>{"All", "Photos"}));
    object_method(images, S("close"));
    base("browser_images");
    EXPECT_EQ(tab_labels("browser_images"), (std::vector<std::string>{"All", "Photos", "Vectors"}));

    // A change while closed drops them at once.
    object_method(images, S("close"));
    // The order is now close, then write, then notice. The owner has no open browser to spare, so
    // the next base query rebuilds the tabs without a further close.
    write("Album", {"a.png"});
    changed("Album");
    base("browser_images");
    EXPECT_EQ(tab_labels("browser_images"), (std::vector<std::string>{"All", "Album", "Photos", "Vectors"}));
}

TEST_F(MediaOwners, TheEndWatcherOfTheAudioPreviewTellsItsClientsOfABang)
{
    // The box belongs to the patcher and is freed with it in TearDown, so the test releases only
    // its listener.
    object *watcher =
        newobject_sprintf(patcher(), "@ruvclass newobj @patching_rect 0 80 100 15 @text bbbang");
    ASSERT_NE(watcher, nullptr);
    // The box is just the wrapper; the object named in its text sits inside, and it is this one
    // that takes the bang and notifies.
    object *inner = jbox_get_object(watcher);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(object_classname(inner), S("bbbang"));
    g_bangs_heard = 0;
    // A client of its own, since the fixture's is attached to the model. Both count into
    // g_bangs_heard, but only this one is attached to the watcher.
    Client *listener = new_client();
    object_attach_byptr_register(listener, inner, S("box"));
    object_method_typed(inner, S("bang"), 0, nullptr, nullptr);
    EXPECT_EQ(g_bangs_heard, 1);
    object_detach_byptr(listener, inner);
    object_free(listener);
}

// ---- videos --------------------------------------------------------------------------------

TEST_F(MediaCollections, VideoOwnerListsMoviesOnDiskOutsideLessonFolders)
{
    const fs::path root = ruvtest::scratch_folder("ruv-videos");
    for (const char *f : {"a/clip.mov", "b/clip.mov", "lesson 1/intro.mov"}) ruvtest::touch(root / f);
    // Named strings are needed because a Row stores bare pointers: a.c_str() must stay valid until
    // add() has built its SQL.
    const std::string a = (root / "a").string(), b = (root / "b").string(),
                      lesson = (root / "lesson 1").string();
    add({
        {"moviefile", "clip.mov", a.c_str(), "clip"},
        {"moviefile", "clip.mov", b.c_str(), "clip"},
        {"moviefile", "intro.mov", lesson.c_str(), "intro"},
        {"moviefile", "gone.mov", a.c_str(), "gone"},  // no file on disk
    });
    object *videos = owner("browser_video");
    ASSERT_NE(videos, nullptr);
    EXPECT_EQ(object_attr_getchar(videos, S("multiselect")), 1);
    EXPECT_EQ(object_attr_getsym(videos, S("kind")), S("videofile"));
    base("browser_video");
    // factory.mov of the Factory Art collection has no row in the index, and that collection gets
    // no tab. Photos gets one through clip.mov.
    EXPECT_EQ(tab_labels("browser_video"), (std::vector<std::string>{"All", "Photos"}));
    // Two files of one name in different folders stay two results. The row without a file and the
    // one in the lesson folder are left out.
    EXPECT_EQ(search("browser_video", "", ouc("browser_video", 0)),
              (std::vector<std::string>{"clip.mov|clip|moviefile", "clip.mov|clip|moviefile"}));
    // "in" would match intro.mov alone, so this shows that the lesson folder is left out of text
    // searches too.
    EXPECT_EQ(search("browser_video", "in", ouc("browser_video", 0)), (std::vector<std::string>{}));

    // Without the video engine every cell gets a blank poster, and playing does nothing.
    object_method(videos, S("results_customize"), nullptr);
    // Starts non-null so that the null below is known to come from the owner.
    t_jsurface *blank = reinterpret_cast<t_jsurface *>(1);
    object_method(videos, S("supplyimage"), 0L, const_cast<char *>("clip.mov"),
                  ruvtest::folder_id(root / "a"), &blank);
    EXPECT_EQ(blank, nullptr);
    object_method(videos, S("playpreview"), nullptr, 0L, const_cast<char *>("clip.mov"), 0, 1L);
    object_method(videos, S("close"));
    std::error_code ec;
    fs::remove_all(root, ec);
}

// A stand-in of the video engine's movie and of its inner object, which paints each
// frame it is asked for in the next colour of a list.
std::vector<std::string> g_frames_asked;
// Taken in order, one per frame made: red, blue, green. The colour of a poster thus tells which
// request produced it.
const jrgba kFrameColours[] = {{1, 0, 0, 1}, {0, 0, 1, 1}, {0, 1, 0, 1}};

// The movie keeps the attributes the owner reads and sets, and logs its messages.
struct FakeMovie {
    // The object header has to stay the first member. The fields after it are reached by the
    // offsets that register_movie_class gives to the attributes, so the two must change together.
    object ob;
    symbol *engine;
    double duration;
    long movie_dim_count;
    atom_long movie_dim[2];
    atom_long movie_isplaying;
    atom_long adapt;
    long dim_count;
    atom_long dim[2];
    double time;
};

ruvclass *g_movie_class = nullptr;
FakeMovie *g_movie = nullptr;  // the last one made
std::vector<std::string> g_movie_heard;

// Stores the new instance in g_movie, the test's only way to reach the movie that the owner
// creates for itself. Each field is set here because object_alloc runs no constructor.
void *movie_new(symbol *, long, atom *)
{
    g_movie = static_cast<FakeMovie *>(object_alloc(g_movie_class));
    g_movie->engine = S("");
    g_movie->duration = 0;
    g_movie->movie_dim_count = g_movie->dim_count = 2;
    g_movie->movie_dim[0] = g_movie->movie_dim[1] = g_movie->dim[0] = g_movie->dim[1] = 0;
    g_movie->movie_isplaying = g_movie->adapt = 0;
    // Neither 0, the restart position, nor any position a test sets, so an untouched time can be
    // told from one the owner wrote.
    g_movie->time = -1;
    return g_movie;
}

// One handler for every message: it logs the name followed by the arguments, which it reads as
// symbols, giving for instance "read clip.mov". It changes no field, so the test has to set
// movie_isplaying and the rest itself.
void movie_heard(FakeMovie *, symbol *s, long ac, atom *av)
{
    std::string line = s->name;
    for (long i = 0; i < ac; ++i) line += std::string(" ") + atom_getsym(av + i)->name;
    g_movie_heard.push_back(line);
}

void register_movie_class()
{
    // The class stays registered for the rest of the process, and two tests call this, so the
    // second call must do nothing.
    if (g_movie_class) return;
    g_movie_class = class_new("tzl.movie", reinterpret_cast<method>(movie_new), nullptr, sizeof(FakeMovie),
                              nullptr, atomtype_gimme, 0);
    for (const char *m : {"read", "asyncread", "dispose", "start", "stop", "outputmatrix"})
        class_addmethod(g_movie_class, reinterpret_cast<method>(movie_heard), m, atomtype_gimme, 0);
    const auto attr = [](const char *name, const char *type, size_t offset) {
        class_addattr(g_movie_class,
                      attr_offset_new(name, S(type), 0, nullptr, nullptr, static_cast<long>(offset)));
    };
    attr("engine", "symbol", offsetof(FakeMovie, engine));
    attr("duration", "float64", offsetof(FakeMovie, duration));
    attr("movie_isplaying", "long", offsetof(FakeMovie, movie_isplaying));
    attr("adapt", "long", offsetof(FakeMovie, adapt));
    attr("time", "float64", offsetof(FakeMovie, time));
    // An array attribute needs two offsets, one for the count and one for the values. movie_new
    // therefore sets both counts to 2.
    class_addattr(g_movie_class, attr_offset_array_new("movie_dim", S("long"), 2, 0, nullptr, nullptr,
                                                       offsetof(FakeMovie, movie_dim_count),
                                                       offsetof(FakeMovie, movie_dim)));
    class_addattr(g_movie_class,
                  attr_offset_array_new("dim", S("long"), 2, 0, nullptr, nullptr,
                                        offsetof(FakeMovie, dim_count), offsetof(FakeMovie, dim)));
    class_register(S("box"), g_movie_class);
}

// The photo grid as the owner sees it: its "readpending" and its refreshes.
struct FakeGrid {
    object ob;
    char readpending;
    long refreshes;
};

void grid_refresh(FakeGrid *x)
{
    ++x->refreshes;
}

FakeGrid *new_grid()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("mediaownertest_grid", nullptr, nullptr, sizeof(FakeGrid), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(grid_refresh), "refreshpreview", atomtype_cant, 0);
        class_addattr(k, attr_offset_new("readpending", S("char"), 0, nullptr, nullptr,
                                         offsetof(FakeGrid, readpending)));
        class_register(S("nobox"), k);
        return k;
    }();
    auto *g = static_cast<FakeGrid *>(object_alloc(c));
    // Neither 0 nor 1, so the checks on readpending can pass only if the owner really wrote the
    // attribute.
    g->readpending = 9;
    g->refreshes = 0;
    return g;
}

TEST_F(MediaOwners, VideoPreviewReadsPlaysPausesAndRestartsTheMovie)
{
    register_movie_class();
    const fs::path root = ruvtest::scratch_folder("ruv-preview");
    const short folder = ruvtest::folder_id(root);
    object *videos = owner("browser_video");
    // Cleared first, so a non-null pointer afterwards proves that this owner made its movie in
    // results_customize.
    g_movie = nullptr;
    object_method(videos, S("results_customize"), nullptr);
    ASSERT_NE(g_movie, nullptr) << "the clip player's movie";
    // Refers to that one instance for the whole test; the checks rely on the owner reusing it for
    // each file.
    FakeMovie &movie = *g_movie;
    FakeGrid *grid = new_grid();
    // Clears the log and returns a copy of what this single request caused. The last argument is 1
    // to play and 0 to pause.
    const auto play = [&](const char *file, long on) {
        g_movie_heard.clear();
        object_method(videos, S("playpreview"), grid, 3L, const_cast<char *>(file), folder, on);
        return g_movie_heard;
    };
    using Heard = std::vector<std::string>;

    // Set before the first play, because the owner looks at the duration after reading and starts
    // nothing if it is 0.
    movie.duration = 5000;
    movie.movie_dim[0] = 320;
    movie.movie_dim[1] = 240;
    EXPECT_EQ(play("clip.mov", 1), (Heard{"dispose", "read clip.mov", "start"}));
    EXPECT_EQ(movie.adapt, 0);
    // 320 by 240 scaled to a height of 120 gives a width of 320 * 120 / 240 = 160.
    EXPECT_EQ(std::vector<atom_long>(movie.dim, movie.dim + 2), (std::vector<atom_long>{160, 120}))
        << "a wide movie keeps its aspect at the preview's height";
    EXPECT_EQ(grid->readpending, 0);

    // The clock refreshes the cell being played (in logical time).
    double t = 0;
    // Moving one step past the current logical time makes the refresh clock due, and exactly one
    // refresh must follow.
    clock_getftime(&t);
    t += 1;
    sched_takepoll(1, &t);
    for (int i = 0; i < 10 && sched_queuecount() > 0; ++i) sched_dequeue();
    EXPECT_EQ(grid->refreshes, 1);

    // Paused, then asked again: resumed where it was.
    movie.movie_isplaying = 1;
    // Any position other than 0 would do. It has to survive the pause and the resume below, which
    // shows that the owner did not set the time.
    movie.time = 2.5;
    EXPECT_EQ(play("clip.mov", 0), (Heard{"stop"}));
    movie.movie_isplaying = 0;
    EXPECT_EQ(play("clip.mov", 1), (Heard{"start"}));
    EXPECT_EQ(movie.time, 2.5);
    // Stopped by itself, then asked again: from the beginning.
    EXPECT_EQ(play("clip.mov", 1), (Heard{"start"}));
    EXPECT_EQ(movie.time, 0);

    // A movie of no duration starts nothing and leaves the current one.
    movie.duration = 0;
    EXPECT_EQ(play("empty.mov", 1), (Heard{"dispose", "read empty.mov"}));
    // Asking for clip.mov again brings no "read": after the file without a duration the owner
    // still takes clip.mov as the current one.
    movie.duration = 5000;
    movie.movie_isplaying = 1;
    EXPECT_EQ(play("clip.mov", 1), (Heard{"start"}));

    struct Size {
        atom_long w, h;
        atom_long adapt;
        std::vector<atom_long> dim;
    } const sizes[] = {
        {240, 320, 0, {120, 160}},  // tall: the preview's width
        {100, 80, 1, {7, 7}},       // smaller than the preview: its own size
    };
    for (const Size &z : sizes) {
        movie.movie_dim[0] = z.w;
        movie.movie_dim[1] = z.h;
        // 7 is a value no scaling here produces. The small movie must leave it in place, as it is
        // shown through adapt and not through dim, while the tall one must overwrite it with 240 /
        // 2 and 320 / 2.
        movie.dim[0] = movie.dim[1] = 7;
        // Each size gets a file name of its own. The same name would count as the current movie,
        // and the owner would not look at the new dimensions.
        play(z.w == 240 ? "tall.mov" : "small.mov", 1);
        EXPECT_EQ(movie.adapt, z.adapt) << z.w << "x" << z.h;
        EXPECT_EQ(std::vector<atom_long>(movie.dim, movie.dim + 2), z.dim) << z.w << "x" << z.h;
    }

    // An engine that reads in the background marks the grid's read pending.
    movie.engine = S("avf");
    // With this engine the file is read by "asyncread" and no "dispose" comes first. The grid's
    // flag becomes 1, where the direct read left 0.
    EXPECT_EQ(play("async.mov", 1), (Heard{"asyncread async.mov", "start"}));
    EXPECT_EQ(grid->readpending, 1);

    g_movie_heard.clear();
    object_method(videos, S("close"));
    EXPECT_EQ(g_movie_heard, (Heard{"stop", "dispose"}));
    // Freed only after the close has stopped the playing, because the owner's clock refreshes this
    // grid while a movie runs.
    object_free(grid);
    std::error_code ec;
    fs::remove_all(root, ec);
}

long inner_frame(object *, symbol *, long ac, atom *av, atom *rv)
{
    // Frames of the size asked only: the stand-in cannot read a movie at its own size.
    if (ac != 4 || atom_getlong(av + 2) <= 0 || atom_getlong(av + 3) <= 0) return 1;
    // Logs file name, position and size. The position is printed by to_string with six decimals,
    // hence 0.200000 in the expected list.
    g_frames_asked.push_back(
        std::string(atom_getsym(av)->name) + " " + std::to_string(atom_getfloat(av + 1)) + " " +
        std::to_string(atom_getlong(av + 2)) + " " + std::to_string(atom_getlong(av + 3)));
    // The entry was added just above, so the count minus one is this frame's index: the first is
    // red, the second blue, the third green, the fourth red again.
    const jrgba colour = kFrameColours[(g_frames_asked.size() - 1) % 3];
    t_jsurface *s = jgraphics_image_surface_create(JGRAPHICS_FORMAT_RGB24, 160, 120);
    for (long y = 0; y < 120; ++y)
        for (long x = 0; x < 160; ++x) jgraphics_image_surface_set_pixel(s, x, y, &colour);
    // The library hands the surface back as the pointer of a symbol atom.
    rv->type = atomtype_sym;
    // The caller has to take this value as a surface and not as a symbol. The surface is not
    // destroyed here, so it passes to the caller with the reply.
    rv->value.v_sym = reinterpret_cast<symbol *>(s);
    return 0;
}

// Hands out one shared inner object whatever movie it is asked about, so g_frames_asked collects
// the requests for all files.
void *inner_of(void *)
{
    static object *inner = [] {
        ruvclass *k = class_new("mediaownertest_movieinner", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(inner_frame), "frameasjsurface", atomtype_gimmeback, 0);
        class_register(S("nobox"), k);
        return static_cast<object *>(object_alloc(k));
    }();
    return inner;
}

// Samples the middle of a 160 by 120 poster. The limits are loose because a poster read back from
// its JPEG does not have the exact colours it was painted in.
std::string colour_at_centre(t_jsurface *s)
{
    jrgba p = {0, 0, 0, 0};
    jgraphics_image_surface_get_pixel(s, 80, 60, &p);
    return p.red > 0.8 && p.green < 0.2 && p.blue < 0.2   ? "red"
           : p.blue > 0.8 && p.red < 0.2 && p.green < 0.2 ? "blue"
           : p.green > 0.8 && p.red < 0.2                 ? "green"
                                                          : "other";
}

TEST_F(MediaOwners, VideoPostersOfTwoMoviesOfOneNameAreCachedApart)
{
    const fs::path root = ruvtest::scratch_folder("ruv-posters");
    for (const char *f : {"a/clip.mov", "b/clip.mov"}) ruvtest::touch(root / f);
    const short cache = ruvcache_getpath();
    ASSERT_NE(cache, 0);
    char cachefolder[MAX_PATH_CHARS];
    path_toabsolutesystempath(cache, "", cachefolder);
    // Sorted because the search for new files below uses binary_search on the first listing.
    const auto listing = [&] {
        std::vector<std::string> names;
        for (const auto &e : fs::directory_iterator(cachefolder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    // The cache folder may already hold other files, so the test compares against this listing and
    // later removes only what was added.
    const std::vector<std::string> before = listing();

    // The movie class of the video engine, and its library handing out the inner object.
    register_movie_class();
    // All entries are null but the one that returns a movie's inner object, the only library call
    // this test provides.
    method entries[TZL_ENTRY_COUNT] = {};
    entries[TZL_ENTRY_OBEX_TZLOB_GET] = reinterpret_cast<method>(inner_of);
    ruvtest::VideoLibraryEntries library(entries);
    // Also resets the colour sequence, which is counted from this log, so the first poster is red.
    g_frames_asked.clear();

    object *videos = owner("browser_video");
    object_method(videos, S("results_customize"), nullptr);
    // Asks by file name and folder together, which is what tells the two clip.mov apart. The
    // surface returned is the caller's and is destroyed after its colour is read.
    const auto poster = [&](const char *folder) {
        t_jsurface *s = nullptr;
        object_method(videos, S("supplyimage"), 0L, const_cast<char *>("clip.mov"),
                      ruvtest::folder_id(root / folder), &s);
        std::string colour = s ? colour_at_centre(s) : "none";
        if (s) jgraphics_surface_destroy(s);
        return colour;
    };
    // A cache keyed by name alone would give red for b as well. A poster made anew at the third
    // request would be green, so red there proves that it came from the cache.
    EXPECT_EQ(poster("a"), "red");
    EXPECT_EQ(poster("b"), "blue") << "the other folder's movie gets a frame of its own";
    EXPECT_EQ(poster("a"), "red") << "read back from the cache";
    EXPECT_EQ(poster("b"), "blue");
    EXPECT_EQ(g_frames_asked,
              (std::vector<std::string>{"clip.mov 0.200000 160 120", "clip.mov 0.200000 160 120"}))
        << "each poster is made once";
    std::vector<std::string> added;
    for (const std::string &n : listing())
        if (!std::binary_search(before.begin(), before.end(), n)) added.push_back(n);
    EXPECT_EQ(added.size(), 2u) << "one JPEG per movie in the cache folder";
    std::error_code ec;
    // The new posters are removed again, as a later run that found them would ask for no frames.
    for (const std::string &n : added) {
        EXPECT_EQ(fs::path(n).extension(), ".jpg") << n;
        fs::remove(fs::path(cachefolder) / n, ec);
    }
    object_method(videos, S("close"));
    fs::remove_all(root, ec);
}

// ---- plug-ins ------------------------------------------------------------------------------

TEST_F(MediaOwners, PluginOwnerTabsPerTypeDescription)
{
    // Two kinds of row are plug-ins here. Two rows share the description Effect although their
    // types differ, and one row carries a quote, angle brackets and an ampersand to test quoting
    // in SQL and escaping in the details.
    add({
        {"audioplugin", "Verb.vst3", "/fixture/plugins", "Verb", nullptr, "VST3", "Effect"},
        {"audioplugin", "Keys.vst3", "/fixture/plugins", "Keys", nullptr, "VST3", "Instrument"},
        {"ruvforvell", "Bob's.ruvdev", "/fixture/plugins", "Bob's <Amp>", nullptr, "RDEV", "Bob's & Co"},
        {"audioplugin", "Echo.vst3", "/fixture/plugins", "Echo", nullptr, "VST", "Effect"},
    });
    object *plugins = owner("browser_plugin");
    ASSERT_NE(plugins, nullptr);
    EXPECT_EQ(object_attr_getlong(plugins, S("detailsheight")), 40);
    EXPECT_EQ(object_attr_get(plugins, S("results_classname")), nullptr);
    base("browser_plugin");
    // One tab per distinct description, in sorted order after All. Effect appears once for its two
    // plug-ins, and the types VST3, VST and RDEV play no part.
    EXPECT_EQ(tab_labels("browser_plugin"),
              (std::vector<std::string>{"All", "Bob's & Co", "Effect", "Instrument"}));
    // Tab numbers index the list above, so 2 is Effect. There "v" keeps Verb and drops Echo.
    // Number 9 lies beyond the list and gives the same rows as All.
    struct Case {
        long tab;
        const char *text;
        std::vector<std::string> rows;
    } const cases[] = {
        {0,
         "",
         {"Bob's.ruvdev|Bob's <Amp>|ruvforvell", "Echo.vst3|Echo|audioplugin", "Keys.vst3|Keys|audioplugin",
          "Verb.vst3|Verb|audioplugin"}},
        {1, "", {"Bob's.ruvdev|Bob's <Amp>|ruvforvell"}},  // a quote in the tab's description
        {2, "", {"Echo.vst3|Echo|audioplugin", "Verb.vst3|Verb|audioplugin"}},
        {2, "v", {"Verb.vst3|Verb|audioplugin"}},
        {9,
         "",
         {"Bob's.ruvdev|Bob's <Amp>|ruvforvell", "Echo.vst3|Echo|audioplugin", "Keys.vst3|Keys|audioplugin",
          "Verb.vst3|Verb|audioplugin"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(search("browser_plugin", c.text, ouc("browser_plugin", c.tab)), c.rows) << c.tab;
    search("browser_plugin", "Bob", ouc("browser_plugin", 1));
    const auto entries = entries_of(client_->last, "results");
    ASSERT_EQ(entries.size(), 1u);
    // The heading is the display name, not the file name Bob's.ruvdev. Angle brackets and the
    // ampersand become numeric entities, unlike the named ones in the audio details, and the
    // apostrophe stays as it is.
    EXPECT_EQ(details("browser_plugin", entries[0]), "<b>Bob's &#60;Amp&#62;</b><br />Bob's &#38; Co");
}

}  // namespace
