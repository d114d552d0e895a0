// Snapshot dictionaries and files: what the writer builds and writes, what the reader
// accepts and refuses, file references and their ids, new file names in a folder, the
// payload read through a file reference, and which clients a snapshot fits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/dictionary.h"
#include "ruv/json.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/snapshot.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "test_json.h"

namespace {

// Writes snapshots into a temporary folder and reads them back as raw text, as parsed dictionaries
// and through readers. The usual path is to make a writer, add a payload, add a file reference and
// then write; the reference fixes the folder and, if given, the file name, so it has to come
// before writing. Small helpers build a payload with a single gain value and dig that value out
// again, which lets a test follow one number through the whole trip. File ids are compared with a
// digest computed outside the library.
symbol *S(const char *t)
{
    return gensym(t);
}

// A private folder of the test, removed with everything in it.
struct Folder {
    // The same folder in two forms: native is for the system calls and streams of the test, id for
    // the library's path functions.
    std::string native;
    short id = 0;
    Folder()
    {
        // mkdtemp replaces the X letters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/ruvsnapXXXXXX";
        native = mkdtemp(tmpl);
        char file[MAX_PATH_CHARS] = {};
        path_frompathname((native + "/").c_str(), &id, file);
    }
    // The folder is a fixture member, so it is removed even when a failed ASSERT leaves the test
    // early.
    ~Folder() { std::system(("rm -rf '" + native + "'").c_str()); }
    // Turns the id back into a path in the library's own form, which is what the file references
    // are given instead of native.
    symbol *name() const
    {
        char full[MAX_PATH_CHARS] = {};
        path_topathname(id, "", full);
        return gensym(full);
    }
    // A file that cannot be opened gives an empty string, not an error.
    std::string read(const std::string &file) const
    {
        std::ifstream in(native + "/" + file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void write(const std::string &file, const std::string &text) const
    {
        // The temporary stream closes at the end of this statement, so the text is in the file
        // before the library opens it.
        std::ofstream(native + "/" + file) << text;
    }
    bool exists(const std::string &file) const { return access((native + "/" + file).c_str(), F_OK) == 0; }
};

// The caller frees the returned dictionary. The inner one is left to it and is not freed
// separately.
dictionary *payload_of(double gain)
{
    dictionary *values = dictionary_new();
    dictionary_appendfloat(values, S("gain"), gain);
    dictionary *p = dictionary_new();
    dictionary_appenddictionary(p, S("valuedictionary"), reinterpret_cast<object *>(values));
    return p;
}

// Gives -1 for a null payload or one without values. No test stores that gain, so it cannot pass
// for a real one.
double gain_of(dictionary *payload)
{
    object *values = nullptr;
    double g = -1;
    if (payload && dictionary_getdictionary(payload, S("valuedictionary"), &values) == 0)
        dictionary_getfloat(reinterpret_cast<dictionary *>(values), S("gain"), &g);
    return g;
}

dictionary *parse(const std::string &json)
{
    return ruvtest::dictionary_from_json(json.c_str());
}

// Names are copied into strings before the key array is freed. The order is kept, because the
// tests compare it too.
std::vector<std::string> keys(dictionary *d)
{
    std::vector<std::string> out;
    long n = 0;
    symbol **k = nullptr;
    dictionary_getkeys_ordered(d, &n, &k);
    for (long i = 0; i < n; ++i) out.push_back(k[i]->name);
    dictionary_freekeys(d, n, k);
    return out;
}

// Accepts a null dictionary and returns null for a missing key, so calls can be nested with
// gain_of. The result still belongs to d and must not be freed.
dictionary *sub(dictionary *d, const char *key)
{
    object *o = nullptr;
    return d && dictionary_getdictionary(d, S(key), &o) == 0 ? reinterpret_cast<dictionary *>(o) : nullptr;
}

// MD5 by the system's own tool, apart from the library's.
std::string md5_of(const std::string &text)
{
    char tmpl[] = "/tmp/ruvmd5XXXXXX";
    const int fd = mkstemp(tmpl);
    if (fd < 0) return {};
    // The bytes are written exactly as given, with no newline, since one extra byte would change
    // the digest. A failure returns an empty string, which matches no id.
    if (write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) return {};
    close(fd);
    FILE *p = popen((std::string("md5sum ") + tmpl).c_str(), "r");
    char buf[64] = {};
    // md5sum prints 32 hex digits followed by the file name; ending the string at index 32 keeps
    // the digest alone.
    if (p && fgets(buf, sizeof buf, p)) buf[32] = 0;
    if (p) pclose(p);
    unlink(tmpl);
    return buf;
}

std::string today()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char date[32];
    // tm_year counts from 1900 and tm_mon from 0, hence the additions. Month and day are padded to
    // two digits, so the third month and fifth day end in "0305", as in the generated file names.
    std::snprintf(date, sizeof date, "%d%02d%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return date;
}

class SnapshotFiles : public ::testing::Test {
protected:
    void SetUp() override { fileformat_init(); }
    Folder folder_;
};

TEST_F(SnapshotFiles, BuiltDictionaryKeepsItsKeyOrderAndTheFileHoldsNoReference)
{
    snapshotwriter *w = snapshotwriter_new(S("Verse"), S("song.ruvpat"), "patcher", "Undefined", 0);
    ASSERT_NE(w, nullptr);
    dictionary *payload = payload_of(0.5);
    // The payload can be freed right after this call: the gain of 0.5 still reaches the file
    // written further down, so the writer does not depend on the caller's reference.
    snapshotwriter_addpayload(w, payload);
    object_free(payload);
    snapshotwriter_addfileref(w, S("verse"), folder_.name(), -1);
    EXPECT_EQ(snapshotwriter_getfilename(w), S("verse.ruvsnap"));
    ASSERT_EQ(snapshotwriter_writefilesnapshot(w), 0);

    const std::string text = folder_.read("verse.ruvsnap");
    // The reference tells where the file lies, so it is left out of the file itself. The
    // dictionary built from the same writer below does carry it.
    EXPECT_EQ(text.find("fileref"), std::string::npos);
    // The terminating zero of the JSON string must not end up in the file.
    EXPECT_NE(text.back(), '\0');
    dictionary *file = parse(text);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(keys(file), (std::vector<std::string>{"filetype", "version", "minorversion", "name", "origin",
                                                    "type", "subtype", "embed", "snapshot"}));
    EXPECT_DOUBLE_EQ(gain_of(sub(file, "snapshot")), 0.5);
    object_free(file);

    dictionary *built = nullptr;
    ASSERT_EQ(snapshotwriter_buildtodictionary(w, &built), 0);
    dictionary *ref = sub(built, "fileref");
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(keys(ref),
              (std::vector<std::string>{"name", "filename", "filepath", "filepos", "snapshotfileid"}));
    EXPECT_EQ(snapshot_getfileid(built)->name, std::string(snapshot_getfileid(built)->name));
    symbol *filename = nullptr;
    short path = 0;
    // Resolves the reference back to a file name and a folder id, returning 0 when that works.
    EXPECT_EQ(snapshot_getfilenameandvol(built, &filename, &path), 0);
    EXPECT_EQ(filename, S("verse.ruvsnap"));
    EXPECT_TRUE(snapshot_fileexists(built));
    object_free(built);
    object_free(w);
}

TEST_F(SnapshotFiles, SuffixIsAddedOnlyToNamesWithoutADot)
{
    // Any dot counts as a suffix, not just the snapshot one: "my.snap" stays as it is.
    const struct {
        const char *given, *kept;
    } cases[] = {{"mysnap", "mysnap.ruvsnap"}, {"my.snap", "my.snap"}, {"a.ruvsnap", "a.ruvsnap"}};
    for (const auto &c : cases) {
        snapshotwriter *w = snapshotwriter_new(S("n"), S(""), "patcher", "Undefined", 1);
        // The folder is left empty because nothing is written here; the file name is settled as
        // soon as the reference is added.
        snapshotwriter_addfileref(w, S(c.given), S(""), -1);
        EXPECT_EQ(snapshotwriter_getfilename(w), S(c.kept)) << c.given;
        object_free(w);
    }
    // Type and subtype are both required: a null for either gives no writer.
    EXPECT_EQ(snapshotwriter_new(S("n"), S(""), nullptr, "x", 1), nullptr);
    EXPECT_EQ(snapshotwriter_new(S("n"), S(""), "patcher", nullptr, 1), nullptr);
}

TEST_F(SnapshotFiles, FileIdIsTheDigestOfFullPathOriginAndPosition)
{
    char full[MAX_PATH_CHARS] = {};
    path_topotentialname(folder_.id, "take.ruvsnap", full, 0);
    symbol *single = snapshot_createfileid("take.ruvsnap", folder_.id, S("song.ruvpat"), -1);
    // The digest covers full path, origin and position joined without separators, the position in
    // decimal: the text ends in "song.ruvpat-1" here and in "song.ruvpat0" for position 0 below.
    EXPECT_EQ(std::string(single->name), md5_of(std::string(full) + "song.ruvpat-1"));
    EXPECT_EQ(std::string(single->name).size(), 32u);
    // gensym returns one symbol for equal text, so comparing pointers is enough to compare ids.
    EXPECT_EQ(snapshot_createfileid("take.ruvsnap", folder_.id, S("song.ruvpat"), -1), single);
    symbol *entry = snapshot_createfileid("take.ruvsnap", folder_.id, S("song.ruvpat"), 0);
    EXPECT_NE(entry, single);
    EXPECT_EQ(std::string(entry->name), md5_of(std::string(full) + "song.ruvpat0"));

    dictionary *d = dictionary_new();
    // The display name "Take" is not part of the digest, so the reference has the same id as the
    // one made directly.
    snapshot_append_fileref(d, S("Take"), S("take.ruvsnap"), folder_.name(), S("song.ruvpat"), -1);
    EXPECT_EQ(snapshot_getfileid(d), single);
    object_free(d);
}

TEST_F(SnapshotFiles, NewNamesCountUpInTheFolderAndStayInsideIt)
{
    // Occupies the plain name, which forces the first new file to take the date. The next two find
    // that name taken as well and count up with _1 and _2.
    folder_.write("Take.ruvsnap", "{}");
    std::vector<std::string> made;
    for (int i = 0; i < 3; ++i) {
        snapshotwriter *w = snapshotwriter_new(S("Take"), S(""), "patcher", "Undefined", 0);
        // An empty file name lets the writer derive one from the snapshot's name, so it is asked
        // for after writing.
        snapshotwriter_addfileref(w, S(""), folder_.name(), -1);
        ASSERT_EQ(snapshotwriter_writefilesnapshot(w), 0);
        made.push_back(snapshotwriter_getfilename(w)->name);
        object_free(w);
    }
    const std::string d = today();
    EXPECT_EQ(made, (std::vector<std::string>{"Take_" + d + ".ruvsnap", "Take_" + d + "_1.ruvsnap",
                                              "Take_" + d + "_2.ruvsnap"}));

    // A name that would climb out of the folder, or hide, becomes one plain name.
    snapshotwriter *w = snapshotwriter_new(S("../../evil/.x"), S(""), "patcher", "Undefined", 0);
    snapshotwriter_addfileref(w, S(""), folder_.name(), -1);
    ASSERT_EQ(snapshotwriter_writefilesnapshot(w), 0);
    // The leading dots are dropped and each slash becomes an underscore: "../../evil/.x" turns
    // into "/../evil/.x" and then "_.._evil_.x". The suffix is added despite the dots, unlike with
    // a file name given by the caller.
    EXPECT_EQ(snapshotwriter_getfilename(w), S("_.._evil_.x.ruvsnap"));
    EXPECT_TRUE(folder_.exists("_.._evil_.x.ruvsnap"));
    object_free(w);
}

TEST_F(SnapshotFiles, ReaderAcceptsAndRefuses)
{
    // The filetype key must be there but may hold another text. Versions 1 and 2 are accepted and
    // 3 is refused; name and type are required, while minorversion and subtype may be missing.
    const struct {
        const char *json;
        bool parses;
    } cases[] = {
        {R"({"filetype":"Q31Snapshot","version":2,"minorversion":5,"name":"a","type":"patcher"})", true},
        {R"({"filetype":"Anything","version":1,"name":"a","type":"patcher"})", true},
        {R"({"filetype":"Q31Snapshot","version":3,"name":"a","type":"patcher"})", false},
        {R"({"filetype":"Q31Snapshot","version":2,"type":"patcher"})", false},
        {R"({"version":2,"name":"a","type":"patcher"})", false},
        {R"({"filetype":"Q31Snapshot","version":2,"name":"a"})", false},
    };
    for (const auto &c : cases) {
        dictionary *d = parse(c.json);
        ASSERT_NE(d, nullptr) << c.json;
        snapshotreader *r = snapshotreader_from_dictionary(d);
        EXPECT_EQ(r != nullptr, c.parses) << c.json;
        if (r) object_free(r);
        object_free(d);
    }

    // Files that are not snapshots give no reader.
    folder_.write("text.ruvsnap", "not json at all");
    folder_.write("array.ruvsnap", "[1, 2, 3]");
    // Valid JSON with a version that is too high, so reading by file name has to apply the same
    // checks as reading a dictionary.
    folder_.write("old.ruvsnap", R"({"filetype":"Q31Snapshot","version":3,"name":"a","type":"patcher"})");
    // Holds the messages these failed reads may post. They are not compared; just the null results
    // count.
    ConsoleCapture cap;
    for (const char *name : {"text.ruvsnap", "array.ruvsnap", "old.ruvsnap", "missing.ruvsnap"})
        EXPECT_EQ(snapshotreader_from_filename(name, folder_.id), nullptr) << name;
}

TEST_F(SnapshotFiles, PayloadComesFromTheReferencedFileWhenTheDictionaryHoldsNone)
{
    snapshotwriter *w = snapshotwriter_new(S("Chorus"), S("o"), "patcher", "Undefined", 0);
    dictionary *payload = payload_of(0.25);
    snapshotwriter_addpayload(w, payload);
    object_free(payload);
    snapshotwriter_addfileref(w, S("chorus"), folder_.name(), -1);
    ASSERT_EQ(snapshotwriter_writefilesnapshot(w), 0);
    object_free(w);

    // A reference alone, as a file snapshot sits in a list.
    dictionary *ref = dictionary_new();
    dictionary_appendsym(ref, S("filetype"), S("Q31Snapshot"));
    dictionary_appendlong(ref, S("version"), 2);
    dictionary_appendsym(ref, S("name"), S("Chorus"));
    dictionary_appendsym(ref, S("type"), S("patcher"));
    snapshot_append_fileref(ref, S("Chorus"), S("chorus.ruvsnap"), folder_.name(), S("o"), -1);
    snapshotreader *r = snapshotreader_from_dictionary(ref);
    ASSERT_NE(r, nullptr);
    // Looks at the dictionary alone, so it is false here although getpayload can still deliver one
    // from the file.
    EXPECT_FALSE(snapshotreader_haspayload(r));
    dictionary *got = nullptr;
    // The payload is handed to the caller, who frees it apart from the reader.
    ASSERT_EQ(snapshotreader_getpayload(r, &got), 0);
    EXPECT_DOUBLE_EQ(gain_of(got), 0.25);
    object_free(got);
    object_free(r);

    // The writer made from it copies the payload out of the file.
    snapshotwriter *copy = snapshotwriter_fromsnapshot(ref);
    dictionary *built = nullptr;
    snapshotwriter_buildtodictionary(copy, &built);
    EXPECT_DOUBLE_EQ(gain_of(sub(built, "snapshot")), 0.25);
    object_free(built);
    object_free(copy);

    // With the file gone there is no payload, and deleting does nothing more.
    snapshot_deletefile(ref);
    EXPECT_FALSE(folder_.exists("chorus.ruvsnap"));
    r = snapshotreader_from_dictionary(ref);
    // Reset because it still points at the dictionary freed above; the check below needs to see
    // that a failed call leaves it null.
    got = nullptr;
    EXPECT_NE(snapshotreader_getpayload(r, &got), 0);
    EXPECT_EQ(got, nullptr);
    object_free(r);
    snapshot_deletefile(ref);
    object_free(ref);
}

TEST_F(SnapshotFiles, ListSnapshotsFitOnlyWithTheAllowListFlag)
{
    // A list with one usable patcher entry and one without the required keys. The broken entry
    // must not stop the reader from being made or the good one from matching.
    dictionary *d = parse(R"({"filetype":"Q31Snapshot","version":2,"name":"snapshotlist","type":"list",
        "snapshotlist":{"current_snapshot":0,"entries":[
            {"filetype":"Q31Snapshot","version":2,"name":"a","type":"patcher"},
            {"broken":1}]}})");
    ASSERT_NE(d, nullptr);
    snapshotreader *r = snapshotreader_from_dictionary(d);
    ASSERT_NE(r, nullptr);
    symbol *patcher[] = {S("patcher")}, *device[] = {S("vrvd")};
    // The last argument is the allow-list flag. With it, a list fits if an entry has one of the
    // given types, as "a" does for "patcher"; no entry is of type "vrvd", and an empty set of
    // types fits nothing.
    EXPECT_TRUE(snapshotreader_fitstype(r, 1, patcher, 1));
    EXPECT_FALSE(snapshotreader_fitstype(r, 1, patcher, 0));
    EXPECT_FALSE(snapshotreader_fitstype(r, 1, device, 1));
    EXPECT_FALSE(snapshotreader_fitstype(r, 0, nullptr, 1));
    object_free(r);
    object_free(d);
}

TEST_F(SnapshotFiles, UserPathFindsTheFileWithTheSuffixAddedAndCarriesItsReference)
{
    snapshotwriter *w = snapshotwriter_new(S("Bridge"), S("o"), "patcher", "Undefined", 0);
    dictionary *payload = payload_of(1);
    snapshotwriter_addpayload(w, payload);
    object_free(payload);
    snapshotwriter_addfileref(w, S("bridge"), folder_.name(), -1);
    ASSERT_EQ(snapshotwriter_writefilesnapshot(w), 0);
    object_free(w);

    // Has no suffix, so the reader must add it to find bridge.ruvsnap.
    const std::string base = folder_.native + "/bridge";
    snapshotreader *r = snapshotreader_from_userpath(base.c_str(), 0);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(snapshotreader_getname(r), S("Bridge"));
    // The file holds no reference, so the reader makes one from where it found the file, the
    // origin "o" stored inside, and position -1 for a file of its own. The id therefore equals one
    // computed directly.
    EXPECT_EQ(snapshotreader_getfileid(r), snapshot_createfileid("bridge.ruvsnap", folder_.id, S("o"), -1));
    object_free(r);
    // This name has a suffix of its own and no such file exists, so the bridge.ruvsnap beside it
    // must not be taken instead.
    EXPECT_EQ(snapshotreader_from_userpath((base + ".txt").c_str(), 0), nullptr);
}

}  // namespace
