// The file index on a temporary folder of the search path: the rows of its files with
// their kinds, a sound file's duration, format and channels (none for a bad header), a
// snippet's rows, a folder read again replacing only its own rows, files removed, a
// damaged index file set aside and built again, the progress while the worker waits
// for the database, the "update" its listener tells, and box-name searches.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "browser/search/ruvdb_worker.h"
#include "browser/tests/support/db_rows.h"
#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/class.h"
#include "ruv/db.h"
#include "ruv/dictionary.h"
#include "ruv/hashtab.h"
#include "ruv/jcommand.h"
#include "ruv/jmenu.h"
#include "ruv/jmenu_enumerate.h"
#include "ruv/json.h"
#include "ruv/linklist.h"
#include "ruv/mainthread.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/registry.h"
#include "ruv/ruvdb.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;

using Rows = ruvtest::DbRows;

// A WAVE file of 16-bit samples: `frames` frames of `channels` channels at `rate`.
void write_wave(const fs::path &p, uint32_t rate, uint16_t channels, uint32_t frames)
{
    std::ofstream out(p, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char *>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char *>(&v), 2); };
    const uint32_t data = frames * channels * 2;
    out.write("RIFF", 4);
    u32(36 + data);
    out.write("WAVEfmt ", 8);
    u32(16);
    u16(1);
    u16(channels);
    u32(rate);
    u32(rate * channels * 2);
    u16(static_cast<uint16_t>(channels * 2));
    u16(16);
    out.write("data", 4);
    u32(data);
    out << std::string(data, '\0');
}

struct Heard {
    object ob;
    void *obex;
    long updates;
};

ruvclass *heard_class()
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("ruvdbtest_heard", nullptr, nullptr, sizeof(Heard), nullptr, 0);
        class_obexoffset_set(k, offsetof(Heard, obex));
        class_addmethod(k, reinterpret_cast<method>(+[](Heard *x, symbol *, symbol *message, void *, void *) {
                            if (message == gensym("update")) x->updates++;
                        }),
                        "notify", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

class RuvdbIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        ruvdb_new();
        ASSERT_NE(ruvdb_getdb(), nullptr);
        folder_ = ruvtest::scratch_folder("ruv-index");
        other_ = ruvtest::scratch_folder("ruv-index-other");
    }
    void TearDown() override
    {
        for (const fs::path &f : {folder_, other_}) {
            path_remove(PATH_LIST_SEARCH, ruvtest::folder_id(f), 0);
            std::error_code ec;
            fs::remove_all(f, ec);
        }
        ruvdb_waitforindex();
    }

    // Puts the folder on the search path and waits for the worker to have read it.
    void join(const fs::path &f)
    {
        ASSERT_EQ(path_addpath(ruvtest::folder_id(f), 0, 0), 0);
        ruvdb_waitforindex();
    }

    static std::string form(const fs::path &f)
    {
        char out[MAX_PATH_CHARS];
        ruvdb_pathname_conform(f.c_str(), out);
        return out;
    }

    static Rows rows(const std::string &sql) { return ruvtest::db_rows(ruvdb_getdb(), sql); }

    Rows of(const fs::path &f, const std::string &columns)
    {
        return rows("SELECT " + columns + " FROM _things WHERE _path = '" + form(f) + "' ORDER BY _filename");
    }

    fs::path folder_, other_;
};

TEST_F(RuvdbIndex, FilesOfAFolderBecomeRowsWithTheirKinds)
{
    ruvtest::write_file(folder_ / "a.ruvpat", "{}");
    ruvtest::touch(folder_ / "pic.svg");
    ruvtest::touch(folder_ / "clip.mov");
    ruvtest::touch(folder_ / "buffer.ruvref.xml");
    ruvtest::touch(folder_ / "notes.txt");
    ruvtest::touch(folder_ / "Plug.vst3" / "Contents" / "x");
    ruvtest::touch(folder_ / ".hidden");
    ruvtest::touch(folder_ / "sub" / "inner.txt");
    join(folder_);
    EXPECT_EQ(of(folder_, "_filename, _kind, _name, _status, _type, _typedesc, _package"),
              (Rows{{"Plug.vst3", "audioplugin", "Plug", "", "a3cs", "VST3", "NULL"},
                    {"a.ruvpat", "patcher", "a", "", "JSON", "NULL", "NULL"},
                    {"buffer.ruvref.xml", "reffile", "buffer", "", "NULL", "NULL", "NULL"},
                    {"clip.mov", "moviefile", "clip", "", "NULL", "NULL", "NULL"},
                    {"notes.txt", "textfile", "notes", "", "TEXT", "NULL", "NULL"},
                    {"pic.svg", "vectorimagefile", "pic", "", "svg ", "NULL", "NULL"}}));
    // Its times are date-time texts; the file was added as it was read.
    auto times = of(folder_, "_added, _created, _modified");
    ASSERT_FALSE(times.empty());
    for (const std::string &t : times[0]) EXPECT_EQ(t.size(), 19u) << t;
    // The index file is the user's alone.
    struct stat st {};
    ASSERT_EQ(stat(ruvdb_getpath()->name, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(RuvdbIndex, SoundFilesAndSnippetsSayWhatTheyHold)
{
    write_wave(folder_ / "tone.wav", 8000, 2, 4000);
    ruvtest::write_file(folder_ / "bad.wav", "RIFF not a wave at all");
    ruvtest::write_file(folder_ / "fancy.ruvsnip",
                        R"({"patcher": {"snippetinfo": {"name": "Fancy", "description": "two boxes", )"
                        R"("tags": "audio, it's", "objects": "cycle~, gain~", "type": "yazaudio"}}})");
    ruvtest::write_file(folder_ / "plain.ruvsnip",
                        R"({"patcher": {"snippetinfo": {"name": "Plain", "objects": ""}}})");
    join(folder_);

    auto meta = of(folder_, "_filename, _meta");
    std::map<std::string, std::string> by_name;
    for (auto &row : meta) by_name[row[0]] = row[1];
    EXPECT_EQ(by_name["bad.wav"], "NULL");
    EXPECT_EQ(by_name["plain.ruvsnip"], "NULL");
    const std::string &tone = by_name["tone.wav"];
    jsonreader *reader = jsonreader_new();
    atom parsed{};
    ASSERT_EQ(jsonreader_parse(reader, tone.c_str(), &parsed), 0) << tone;
    object_free(reader);
    ASSERT_EQ(parsed.type, atomtype_obj) << tone;
    auto *d = static_cast<dictionary *>(parsed.value.v_obj);
    double duration = 0;
    long channels = 0;
    symbol *format = nullptr;
    dictionary_getfloat(d, gensym("duration"), &duration);
    dictionary_getlong(d, gensym("channels"), &channels);
    dictionary_getsym(d, gensym("format"), &format);
    EXPECT_DOUBLE_EQ(duration, 500.0);
    EXPECT_EQ(channels, 2);
    ASSERT_NE(format, nullptr);
    EXPECT_STREQ(format->name, "WAVE");
    object_free(d);

    EXPECT_EQ(rows("SELECT _kind, _name, _desc, _tags, _refs FROM _things WHERE _path = '" + form(folder_) +
                   "' AND _kind = 'snippetfile' ORDER BY _filename"),
              (Rows{{"snippetfile", "Fancy", "two boxes", "audio, it's", ":cycle~:gain~:"},
                    {"snippetfile", "Plain", "NULL", "NULL", "NULL"}}));
    EXPECT_NE(by_name["fancy.ruvsnip"].find("\"type\" : \"yazaudio\""), std::string::npos)
        << by_name["fancy.ruvsnip"];
}

TEST_F(RuvdbIndex, ReadingAFolderAgainReplacesOnlyItsRows)
{
    ruvtest::touch(folder_ / "kept.txt");
    ruvtest::touch(folder_ / "gone.txt");
    ruvtest::touch(other_ / "other.txt");
    join(folder_);
    join(other_);
    // The time a file was first added outlives reading its folder again.
    db_query_direct(ruvdb_getdb(), nullptr, "UPDATE _things SET _added = '2001-01-01 00:00:00'");
    fs::remove(folder_ / "gone.txt");
    ruvtest::touch(folder_ / "new.txt");
    ASSERT_EQ(ruvdb_addfolder(ruvtest::folder_id(folder_)), 0);
    ruvdb_waitforindex();
    auto now = of(folder_, "_filename, _added");
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], (std::vector<std::string>{"kept.txt", "2001-01-01 00:00:00"}));
    EXPECT_EQ(now[1][0], "new.txt");
    EXPECT_NE(now[1][1], "2001-01-01 00:00:00");
    EXPECT_EQ(of(other_, "_filename, _added"), (Rows{{"other.txt", "2001-01-01 00:00:00"}}));

    // A file removed on its own; a second time the index no longer holds it.
    EXPECT_EQ(ruvdb_removefile((folder_ / "new.txt").c_str()), 0);
    EXPECT_EQ(ruvdb_removefile((folder_ / "new.txt").c_str()), -1);
    EXPECT_EQ(of(folder_, "_filename"), (Rows{{"kept.txt"}}));
    // A folder leaving the search path takes its rows along.
    ASSERT_EQ(path_remove(PATH_LIST_SEARCH, ruvtest::folder_id(other_), 0), 0);
    ruvdb_waitforindex();
    EXPECT_TRUE(of(other_, "_filename").empty());
    EXPECT_EQ(of(folder_, "_filename"), (Rows{{"kept.txt"}}));
}

TEST_F(RuvdbIndex, ProgressShowsWhileTheWorkerWaitsAndUpdateFollows)
{
    auto *client = static_cast<Heard *>(object_alloc(heard_class()));
    client->updates = 0;
    ASSERT_EQ(object_attach_byptr(client, ruvdb_getlistener()), RUV_ERR_NONE);
    EXPECT_EQ(ruvdb_getprogress(), -1);
    // Another connection holds the write lock: the worker's reading waits for it.
    t_database *blocker = nullptr;
    ASSERT_EQ(db_open(gensym("blocker"), ruvdb_getpath()->name, &blocker), 0);
    ASSERT_EQ(db_transaction_start(blocker), 0);
    ruvtest::touch(folder_ / "one.txt");
    ruvtest::touch(other_ / "two.txt");
    ASSERT_EQ(ruvdb_addfolder(ruvtest::folder_id(folder_)), 0);
    ASSERT_EQ(ruvdb_addfolder(ruvtest::folder_id(other_)), 0);
    const long during = ruvdb_getprogress();
    EXPECT_GE(during, 0);
    EXPECT_LT(during, 100);
    ASSERT_EQ(db_transaction_end(blocker), 0);
    db_close(&blocker);
    ruvdb_waitforindex();
    EXPECT_EQ(ruvdb_getprogress(), -1);
    EXPECT_EQ(of(other_, "_filename"), (Rows{{"two.txt"}}));
    for (int i = 0; i < 50 && client->updates == 0; ++i) ruvapplication_runfor(10);
    EXPECT_GE(client->updates, 1);
    object_detach_byptr(client, ruvdb_getlistener());
    object_free(client);
}

TEST_F(RuvdbIndex, ADamagedIndexIsSetAsideAndBuiltAgain)
{
    ruvtest::touch(folder_ / "survivor.txt");
    join(folder_);
    const std::string file = ruvdb_getpath()->name;
    ruvdb_free();
    EXPECT_EQ(ruvdb_getdb(), nullptr);
    std::error_code ec;
    fs::remove(file + "-wal", ec);
    fs::remove(file + "-shm", ec);
    ruvtest::write_file(file, std::string(8192, 'x'));
    {
        // The file is first read when the index is first asked for.
        ConsoleCapture console;
        ruvdb_new();
        ASSERT_NE(ruvdb_getdb(), nullptr);
        ASSERT_EQ(console.texts().size(), 1u);
        EXPECT_EQ(console.texts()[0], "file database: " + file + " could not be read; set aside as " + file +
                                          ".damaged and built again");
    }
    EXPECT_TRUE(fs::exists(file + ".damaged"));
    ruvdb_waitforindex();
    // The search path's folders are read into the new index.
    EXPECT_EQ(of(folder_, "_filename"), (Rows{{"survivor.txt"}}));
    EXPECT_EQ(rows("SELECT count(*) FROM _environment WHERE _key = 'builddate'"), (Rows{{"1"}}));
    EXPECT_EQ(ruvdb_getstate(), 1);
}

// How many of the process's open files are the index file or its journal files.
long index_files_open()
{
    const std::string file = ruvdb_getpath()->name;
    long open = 0;
    std::error_code ec;
    for (const auto &fd : fs::directory_iterator("/proc/self/fd", ec)) {
        std::error_code unread;
        const std::string target = fs::read_symlink(fd.path(), unread).string();
        if (!unread && target.compare(0, file.size(), file) == 0) ++open;
    }
    return open;
}

TEST_F(RuvdbIndex, TheIndexOpensWhenFirstAskedAndHoldsWhatItWouldHaveSinceTheStart)
{
    ruvtest::touch(other_ / "gone.txt");
    join(other_);
    ruvdb_free();
    ASSERT_EQ(index_files_open(), 0);
    static ruvclass *probe = [] {
        ruvclass *k = class_new("zzlazyprobe_obj", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    ASSERT_NE(probe, nullptr);

    // As the start-up makes it: the database is not opened, nor its worker started.
    ruvdb_new();
    EXPECT_EQ(index_files_open(), 0);
    // Path changes before the first ask still reach the index: a folder leaves and
    // takes its rows along, another joins with its files.
    ASSERT_EQ(path_remove(PATH_LIST_SEARCH, ruvtest::folder_id(other_), 0), 0);
    ruvtest::touch(folder_ / "joined.txt");
    ASSERT_EQ(path_addpath(ruvtest::folder_id(folder_), 0, 0), 0);
    EXPECT_EQ(index_files_open(), 0);

    ruvdb_waitforindex();
    EXPECT_GT(index_files_open(), 0);
    EXPECT_EQ(ruvdb_getstate(), 1);
    EXPECT_TRUE(of(other_, "_filename").empty());
    EXPECT_EQ(of(folder_, "_filename"), (Rows{{"joined.txt"}}));
    // The box classes are listed as the opening found them.
    EXPECT_EQ(rows("SELECT count(*) FROM _things WHERE _kind = 'object' AND _name = 'zzlazyprobe_obj'"),
              (Rows{{"1"}}));
}

TEST_F(RuvdbIndex, BoxNamesAndFilesAreSearched)
{
    static ruvclass *c = [] {
        ruvclass *k = class_new("zzindexprobe_obj", nullptr, nullptr, sizeof(object), nullptr, 0);
        class_register(gensym("box"), k);
        return k;
    }();
    ASSERT_NE(c, nullptr);
    ruvtest::touch(folder_ / "zzindexprobe_x.ruvpat");
    ruvtest::touch(folder_ / "zzindexprobe_y.txt");
    join(folder_);
    auto names = [](dictionary *results) {
        std::vector<std::string> out;
        long ac = 0;
        atom *av = nullptr;
        if (dictionary_getatoms(results, gensym("results"), &ac, &av) != RUV_ERR_NONE) return out;
        for (long i = 0; i < ac; i++) {
            symbol *name = nullptr, *kind = nullptr;
            auto *row = static_cast<dictionary *>(av[i].value.v_obj);
            dictionary_getsym(row, gensym("_name"), &name);
            dictionary_getsym(row, gensym("_kind"), &kind);
            out.push_back(std::string(name ? name->name : "?") + "/" + (kind ? kind->name : "?"));
        }
        return out;
    };
    const struct {
        const char *name;
        const char *kind;
        std::vector<std::string> found;
    } cases[] = {
        {"zzindexprobe%", "object", {"zzindexprobe_obj/object"}},
        // "[_]" is the character itself: "zzindexprobeX_obj" would not match.
        {"zzindexprobe[_]obj", "object", {"zzindexprobe_obj/object"}},
        {"zzindexprobe[_]%", "patcher", {"zzindexprobe_x/patcher"}},
        {"zzindexprobe'%", "object", {}},
    };
    for (const auto &k : cases) {
        dictionary *query = dictionary_new(), *results = dictionary_new();
        dictionary_appendsym(query, gensym("_name"), gensym(k.name));
        dictionary_appendsym(query, gensym("_kind"), gensym(k.kind));
        atom select[2];
        atom_setsym(select, gensym("_name"));
        atom_setsym(select + 1, gensym("_kind"));
        dictionary_appendatoms(query, gensym("select"), 2, select);
        EXPECT_EQ(ruvdb_search(results, query), static_cast<long>(k.found.size())) << k.name;
        EXPECT_EQ(names(results), k.found) << k.name;
        object_free(query);
        object_free(results);
    }
    // Any of several queries, each row once.
    dictionary *a = dictionary_new(), *b = dictionary_new(), *results = dictionary_new();
    dictionary_appendsym(a, gensym("_name"), gensym("zzindexprobe%"));
    dictionary_appendsym(a, gensym("_kind"), gensym("object"));
    dictionary_appendsym(b, gensym("_name"), gensym("zzindexprobe_%"));
    dictionary_appendsym(b, gensym("_kind"), gensym("textfile"));
    dictionary *both[] = {a, b};
    EXPECT_EQ(ruvdb_search_or(results, 2, both), 2);
    EXPECT_EQ(names(results),
              (std::vector<std::string>{"zzindexprobe_obj/object", "zzindexprobe_y/textfile"}));
    object_free(a);
    object_free(b);
    object_free(results);
}

TEST_F(RuvdbIndex, AMenuListsAFolderAsTheIndexHoldsIt)
{
    ruvtest::touch(folder_ / "b.ruvpat");
    ruvtest::touch(folder_ / "it's.ruvpat");
    ruvtest::touch(folder_ / "a.txt");
    ruvtest::touch(folder_ / "c.png");
    join(folder_);
    const short id = ruvtest::folder_id(folder_);
    auto texts = [](t_jmenu *m) {
        std::vector<std::string> out;
        for (long i = 0; i < linklist_getsize(m->items); ++i)
            out.push_back(
                jmenuitem_gettext(static_cast<t_jmenuitem *>(linklist_getindex(m->items, i)))->name);
        return out;
    };
    t_jcommand *command =
        jcommand_new(gensym("ruvdbtest_open"), gensym("Open"), nullptr, nullptr, nullptr, nullptr, nullptr,
                     nullptr, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, nullptr);
    t_jmenu *menu = jmenu_new(gensym("ruvdbtest_menu"), gensym("Files"), gensym(""), nullptr, nullptr,
                              nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    hashtab *table = hashtab_new(0);
    // Patcher documents (plain text among them), by name, suffixes off and "..." on.
    ruvdb_enumerate_path(menu, command, id, JMENU_ENUM_STRIPSUFFIX | JMENU_ENUM_ELLIPSIS, nullptr,
                         TYPELIST_PATCHERS, table);
    EXPECT_EQ(texts(menu), (std::vector<std::string>{"a...", "b...", "it's..."}));
    long type = 0;
    symbol *name = nullptr;
    short path = 0;
    ASSERT_EQ(jmenu_enumerate_getfilebyname(table, gensym("it's.ruvpat"), &type, &name, &path, nullptr), 0);
    EXPECT_STREQ(name->name, "it's.ruvpat");
    EXPECT_EQ(path, id);
    EXPECT_EQ(type, static_cast<long>(FILETYPE_JSON));

    // Without type categories the caller's condition chooses.
    t_jmenu *images = jmenu_new(gensym("ruvdbtest_images"), gensym("Images"), gensym(""), nullptr, nullptr,
                                nullptr, nullptr, nullptr, 0, 0, 0, nullptr);
    ruvdb_enumerate_path(
        images, command, id, 0,
        [](void *, short) -> struct _string * { return string_new("_kind = 'imagefile'"); }, 0, nullptr);
    EXPECT_EQ(texts(images), std::vector<std::string>{"c.png"});

    // Without an index nothing is listed.
    ruvdb_free();
    t_jmenu *none = jmenu_new(gensym("ruvdbtest_none"), gensym("None"), gensym(""), nullptr, nullptr, nullptr,
                              nullptr, nullptr, 0, 0, 0, nullptr);
    ruvdb_enumerate_path(none, command, id, 0, nullptr, TYPELIST_PATCHERS, nullptr);
    EXPECT_TRUE(texts(none).empty());
    ruvdb_new();
    jmenu_free(menu);
    jmenu_free(images);
    jmenu_free(none);
    object_free(table);
    jcommand_free(command);
}

}  // namespace
