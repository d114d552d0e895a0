// The package manager's page and the browser backend: what each request asks the
// browser communicator, what the reply carries (entries in their order), which
// requests get no reply, the file paths a page may not name, and what is left of it
// all without a communicator.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pelloran_communicator.h"
#include "pelloran_test_support.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "standard_error.h"
#include "test_json.h"

namespace {

using namespace pelloran_test;

// A reply's "data" (the caller frees it), or null when the text is no envelope.
dictionary *data_of(const std::string &text, std::string *id = nullptr)
{
    dictionary *envelope = ruvtest::dictionary_from_json(text.c_str());
    if (!envelope) return nullptr;
    const char *selector = nullptr;
    if (id && dictionary_getstring(envelope, gensym("id"), &selector) == 0 && selector) *id = selector;
    object *data = nullptr;
    dictionary *copy = nullptr;
    if (dictionary_getdictionary(envelope, gensym("data"), &data) == 0 && data)
        copy = dictionary_clone(reinterpret_cast<dictionary *>(data));
    object_free(envelope);
    return copy;
}

std::string text_of(dictionary *d, const char *key)
{
    const char *t = nullptr;
    return d && dictionary_getstring(d, gensym(key), &t) == 0 && t ? t : "(none)";
}

long long_of(dictionary *d, const char *key)
{
    atom_long v = -999;
    if (d) dictionary_getlong(d, gensym(key), &v);
    return static_cast<long>(v);
}

class PelloranPackages : public PelloranTest {
protected:
    void SetUp() override
    {
        PelloranTest::SetUp();
        page = std::make_unique<Page>(instance("##pelloran_pman##"));
        page->listen();
    }
    void TearDown() override
    {
        for (dictionary *d : made) object_free(d);
    }
    // The reply's data, kept until the test ends.
    dictionary *ask(const std::string &text)
    {
        page->ws.send_text(text);
        std::string id;
        dictionary *d = data_of(page->ws.read_text(), &id);
        EXPECT_NE(d, nullptr) << text;
        EXPECT_EQ(id, text.substr(0, text.find(' '))) << text;
        if (d) made.push_back(d);
        return d;
    }
    // Whether the request got no reply: the next frame is the reply to a marker request.
    bool unanswered(const std::string &text)
    {
        page->ws.send_text(text);
        page->ws.send_text("packagemanager_getservermode marker");
        std::string id;
        dictionary *d = data_of(page->ws.read_text(), &id);
        const bool none = id == "packagemanager_getservermode" && text_of(d, "id") == "marker";
        if (d) object_free(d);
        return none;
    }
    std::unique_ptr<Page> page;
    std::vector<dictionary *> made;
};

TEST_F(PelloranPackages, InstallRepliesOnlyWhenTheRequestIsRefused)
{
    RecordingCommunicator communicator;
    dictionary *d = ask(R"(package_install 7 {"name": "x"})");
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"id", "status"}));
    EXPECT_EQ(text_of(d, "id"), "7");
    EXPECT_EQ(long_of(d, "status"), -1);
    EXPECT_TRUE(recorded().taken().empty()) << "nothing to install: the communicator is not asked";

    EXPECT_NE(long_of(ask("package_install 8 {not json"), "status"), 0);

    EXPECT_TRUE(unanswered(R"(package_install 9 {"url": "file:///tmp/p.zip"})"));
    ASSERT_EQ(recorded().taken(), std::vector<std::string>{"installpackage"});
    EXPECT_EQ(text_of(recorded().dictionaries[0], "id"), "9");
    EXPECT_EQ(keys_of(recorded().dictionaries[0]), (std::vector<std::string>{"url", "id"}));

    recorded().results["installpackage"] = 3;
    EXPECT_EQ(long_of(ask(R"(package_install 10 {"files": ["a"]})"), "status"), 3);
}

TEST_F(PelloranPackages, ExistsLooksInTheLocalCategoryAndCutsTheVersion)
{
    RecordingCommunicator communicator;
    const std::string version(70, '9');
    recorded().packages = ruvtest::dictionary_from_json(
        (R"({"local": {"drums": {"version": ")" + version + R"("}}, "remote": {"bass": {}}})").c_str());
    dictionary *d = ask(R"(package_exists 1 {"name": "drums"})");
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"id", "exists", "version"}));
    EXPECT_EQ(long_of(d, "exists"), 1);
    EXPECT_EQ(text_of(d, "version"), version.substr(0, 63));
    d = ask(R"(package_exists 2 {"name": "bass"})");
    EXPECT_EQ(long_of(d, "exists"), 0);
    EXPECT_EQ(text_of(d, "version"), "");
}

TEST_F(PelloranPackages, PackageListsHoldCopiesOfEachCategorysPackages)
{
    RecordingCommunicator communicator;
    recorded().packages = ruvtest::dictionary_from_json(
        R"({"local": {"b": {"name": "b"}, "a": {"name": "a"}}, "note": "not a category", "remote": {}})");
    dictionary *d = ask("get_package_list 4");
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"id", "local", "remote"}));
    long n = 0;
    atom *av = nullptr;
    ASSERT_EQ(dictionary_getatoms(d, gensym("local"), &n, &av), 0);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(text_of(static_cast<dictionary *>(atom_getobj(av)), "name"), "b");
    EXPECT_EQ(text_of(static_cast<dictionary *>(atom_getobj(av + 1)), "name"), "a");

    // The package services' notice pushes the same lists to the listener.
    object_method(instance("##pelloran_pman##"), gensym("package_changed"));
    std::string id;
    dictionary *pushed = data_of(page->ws.read_text(), &id);
    EXPECT_EQ(id, "package_changed");
    EXPECT_EQ(keys_of(pushed), (std::vector<std::string>{"local", "remote"}));
    object_free(pushed);
}

// The rows that pass a name or an object and reply the communicator's integer.
TEST_F(PelloranPackages, EachRequestAsksTheCommunicatorAndRepliesItsAnswer)
{
    RecordingCommunicator communicator;
    const struct {
        std::string request, call, key;
        long answer;
        std::vector<std::string> keys;
    } cases[] = {
        {R"(package_enable 1 {"name": "p", "enable": 1})",
         "enablepackage p 1",
         "enable",
         1,
         {"id", "enable"}},
        {R"(package_enable 2 {"name": "p"})", "enablepackage p -1", "enable", -1, {"id", "enable"}},
        {R"(package_remove 3 {"name": "p"})", "removepackage p", "remove", 5, {"id", "remove"}},
        {R"(package_ismodified 4 {"name": "p"})", "package_ismodified p", "modified", 5, {"id", "modified"}},
        {R"(package_setdomain 5 {"domain": "x"})", "package_setdomain", "status", 5, {"id", "status"}},
        {R"(package_setinfoforfolder 6 {"a": 1})", "package_setinfoforfolder", "status", 5, {"id", "status"}},
        {R"(package_packfolder 7 {"a": 1})", "package_packfolder", "status", 5, {"id", "status"}},
        {R"(package_openhomepatcher 8 {"a": 1})", "package_openhomepatcher", "status", 5, {"id", "status"}},
        {"relaunchruv 9", "relaunchruv", "status", 5, {"id", "status"}},
    };
    for (const auto &c : cases) {
        recorded().clear();
        const std::string selector = c.call.substr(0, c.call.find(' '));
        recorded().results[selector] = 5;
        dictionary *d = ask(c.request);
        EXPECT_EQ(recorded().taken(), std::vector<std::string>{c.call}) << c.request;
        EXPECT_EQ(keys_of(d), c.keys) << c.request;
        EXPECT_EQ(long_of(d, c.key.c_str()), c.answer) << c.request;
    }
    // "id" goes with the object to some, and not to the home patcher.
    recorded().clear();
    ask(R"(package_setdomain 11 {"domain": "x"})");
    ask(R"(package_openhomepatcher 12 {"a": 1})");
    ASSERT_EQ(recorded().dictionaries.size(), 2u);
    EXPECT_EQ(keys_of(recorded().dictionaries[0]), (std::vector<std::string>{"domain", "id"}));
    EXPECT_EQ(keys_of(recorded().dictionaries[1]), std::vector<std::string>{"a"});
}

// A request that is not an object, or has no name, gets the fallback and asks nothing.
TEST_F(PelloranPackages, BadPayloadsGetTheFallbackValues)
{
    RecordingCommunicator communicator;
    const struct {
        std::string request, key;
        long value;
    } cases[] = {
        {"package_enable 1 [1, 2]", "enable", -1},     {R"(package_remove 2 {"nom": "p"})", "remove", -1},
        {"package_ismodified 3 {", "modified", 0},     {"package_setdomain 4 [1]", "status", -1},
        {"package_openhomepatcher 5 7", "status", -1}, {"package_readfile 6 [1]", "result", 0},
        {"package_writefile 7 [1]", "result", 0},      {"package_setinfoforfolder 8 [1]", "status", -1},
        {"package_packfolder 9 \"a\"", "status", -1},
    };
    for (const auto &c : cases) EXPECT_EQ(long_of(ask(c.request), c.key.c_str()), c.value) << c.request;
    // Text that does not parse: the reader's own error status.
    EXPECT_EQ(long_of(ask("package_setinfoforfolder 10 {oops"), "status"), -1);
    EXPECT_TRUE(recorded().taken().empty());
}

// A page names files inside its package: an absolute path or a step up is refused
// before the communicator hears of it.
TEST_F(PelloranPackages, FilePathsOutsideThePackageAreRefused)
{
    RecordingCommunicator communicator;
    for (const char *selector : {"package_readfile", "package_writefile"}) {
        for (const char *path : {"/etc/passwd", "..", "../secret", "docs/../../secret", "a/.."}) {
            recorded().clear();
            dictionary *d = ask(std::string(selector) + R"( 1 {"name": "p", "filepath": ")" + path + R"("})");
            EXPECT_EQ(long_of(d, "result"), -1) << selector << " " << path;
            EXPECT_TRUE(recorded().taken().empty()) << selector << " " << path;
        }
        for (const char *path : {"docs/readme.txt", "a..b/c", "..hidden"}) {
            recorded().clear();
            dictionary *d = ask(std::string(selector) + R"( 1 {"name": "p", "filepath": ")" + path + R"("})");
            EXPECT_EQ(long_of(d, "result"), 0) << selector << " " << path;
            EXPECT_EQ(recorded().taken().size(), 1u) << selector << " " << path;
        }
    }
}

TEST_F(PelloranPackages, ReadFileRepliesTheObjectAsTheCommunicatorLeftIt)
{
    RecordingCommunicator communicator;
    recorded().data = "contents";
    dictionary *d = ask(R"(package_readfile 3 {"name": "p", "filepath": "f.txt"})");
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"data", "name", "filepath", "id", "result"}));
    EXPECT_EQ(text_of(d, "data"), "contents");
    recorded().results["package_readfile"] = 2;
    d = ask(R"(package_readfile 4 {"name": "p", "filepath": "f.txt"})");
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"data", "id", "result"}));
    EXPECT_EQ(text_of(d, "data"), "");
    EXPECT_EQ(long_of(d, "result"), 2);
}

TEST_F(PelloranPackages, IconLicenceAndReadMe)
{
    RecordingCommunicator communicator;
    dictionary *d = ask(R"(package_geticon 1 {"name": "p"})");
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"icon", "id"}));
    EXPECT_EQ(text_of(d, "icon"), "");
    ASSERT_EQ(recorded().dictionaries.size(), 1u);
    EXPECT_EQ(text_of(recorded().dictionaries[0], "mediatype"), "image");
    EXPECT_EQ(text_of(recorded().dictionaries[0], "filepath"), "icon.png");
    recorded().data = "iVBORw0KGgo=";
    EXPECT_EQ(text_of(ask(R"(package_geticon 2 {"name": "p"})"), "icon"), "iVBORw0KGgo=");

    EXPECT_EQ(text_of(ask(R"(package_getlicensefile 3 {"name": "p"})"), "licensefile"), "");
    recorded().text = "MIT";
    d = ask(R"(package_getlicensefile 4 {"name": "p"})");
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"id", "licensefile"}));
    EXPECT_EQ(text_of(d, "licensefile"), "MIT");
    EXPECT_EQ(text_of(ask(R"(package_getreadme 5 {"name": "p"})"), "readme"), "MIT");
}

TEST_F(PelloranPackages, FolderInfoMovesTheCommunicatorsInfoIntoTheReply)
{
    RecordingCommunicator communicator;
    recorded().add_info = true;
    dictionary *d = ask(R"(package_getinfoforfolder 1 {"folder": "/x"})");
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"info", "id", "status"}));
    EXPECT_EQ(long_of(d, "status"), 0);
    recorded().add_info = false;
    d = ask(R"(package_getinfoforfolder 2 {"folder": "/x"})");
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"id", "status"}));
    EXPECT_NE(long_of(d, "status"), 0);
    EXPECT_EQ(long_of(ask("package_getinfoforfolder 3 [1]"), "status"), -1);
}

TEST_F(PelloranPackages, SelfUpdateFileTypesAndTheFileBrowser)
{
    RecordingCommunicator communicator;
    EXPECT_TRUE(unanswered(R"(packagemanager_selfupdate 1 {"url": "u"})"));
    ASSERT_EQ(recorded().dictionaries.size(), 1u);
    EXPECT_EQ(text_of(recorded().dictionaries[0], "id"), "1");
    EXPECT_EQ(long_of(ask(R"(packagemanager_selfupdate 2 {"url": ""})"), "status"), -1);
    recorded().results["packagemanager_selfupdate"] = 1;
    EXPECT_EQ(long_of(ask(R"(packagemanager_selfupdate 3 {"url": "u"})"), "status"), -1);

    dictionary *d = ask(R"(packagemanager_getfiletypes 4 {"kind": "all"})");
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"filetypes", "id"}));
    object *types = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("filetypes"), &types), 0);
    EXPECT_EQ(text_of(reinterpret_cast<dictionary *>(types), "types"), "rvpat");

    recorded().clear();
    EXPECT_TRUE(unanswered(R"(package_openinfilebrowser 5 {"query": "kind:patcher"})"));
    EXPECT_EQ(recorded().taken(), std::vector<std::string>{"package_openinfilebrowser kind:patcher"});
}

TEST_F(PelloranPackages, GestaltAndServerMode)
{
    dictionary *d = ask("packagemanager_gestalt 6");
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"ruv_version", "os", "ruvforvell", "api_version", "id"}));
    const std::string version = text_of(d, "ruv_version");
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
    EXPECT_EQ(long_of(d, "ruvforvell"), 0);
    object *api = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("api_version"), &api), 0);
    EXPECT_EQ(long_of(reinterpret_cast<dictionary *>(api), "major"), 2);
    gensym("##ruvforvelleditor##")->thing = instance("##pelloran##");
    EXPECT_NE(long_of(ask("packagemanager_gestalt 7"), "ruvforvell"), 0);
    gensym("##ruvforvelleditor##")->thing = nullptr;

    object *app = instance("ruv");
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(text_of(ask("packagemanager_getservermode 8"), "mode"), "production");
    atom mode;
    atom_setsym(&mode, gensym("development"));
    typedmess(app, gensym("setpbs"), 1, &mode);
    EXPECT_EQ(text_of(ask("packagemanager_getservermode 9"), "mode"), "development");
    atom_setsym(&mode, gensym("production"));
    typedmess(app, gensym("setpbs"), 1, &mode);
}

TEST_F(PelloranPackages, AnUnknownSelectorGetsNoReplyAndTheConnectionStaysOpen)
{
    RecordingCommunicator communicator;
    EXPECT_TRUE(unanswered("no_such_selector 1 {}"));
    EXPECT_TRUE(unanswered("no_such_selector"));
    EXPECT_TRUE(recorded().taken().empty());
}

// Without a communicator every answer is 0 or no dictionary.
TEST_F(PelloranPackages, WithoutACommunicatorTheAnswersAreEmpty)
{
    NoCommunicator none;
    EXPECT_TRUE(unanswered(R"(package_install 1 {"url": "u"})"));
    EXPECT_TRUE(unanswered(R"(packagemanager_selfupdate 2 {"url": "u"})"));
    dictionary *d = ask(R"(package_update 3 {"name": "p"})");
    EXPECT_EQ(keys_of(d), (std::vector<std::string>{"id", "update"}));
    object *update = nullptr;
    ASSERT_EQ(dictionary_getdictionary(d, gensym("update"), &update), 0);
    EXPECT_EQ(dictionary_getentrycount(reinterpret_cast<dictionary *>(update)), 0);
    EXPECT_EQ(long_of(ask(R"(package_exists 4 {"name": "p"})"), "exists"), 0);
    EXPECT_EQ(keys_of(ask("get_package_list 5")), std::vector<std::string>{"id"});
    EXPECT_EQ(long_of(ask(R"(package_remove 6 {"name": "p"})"), "remove"), 0);
}

// A request before any listener is carried out; its reply is replaced by a log line.
TEST_F(PelloranPackages, WithoutAListenerARequestRunsButItsReplyIsNotSent)
{
    RecordingCommunicator communicator;
    Page other(instance("##pelloran_file##"));
    ruvtest::StandardError log;
    other.ws.send_text(R"(package_remove 1 {"name": "p"})");
    other.sync();
    EXPECT_NE(log.text().find("pelloran: missing listener, cannot write to socket yet\n"), std::string::npos);
    EXPECT_EQ(recorded().taken(), std::vector<std::string>{"removepackage p"});
    other.listen();
    other.ws.send_text("packagemanager_getservermode 2");
    std::string id;
    dictionary *d = data_of(other.ws.read_text(), &id);
    EXPECT_EQ(id, "packagemanager_getservermode");
    object_free(d);
}

// A message without a blank is its own payload: the selector is also the request id.
TEST_F(PelloranPackages, AMessageWithoutABlankIsItsOwnPayload)
{
    EXPECT_EQ(text_of(ask("packagemanager_gestalt"), "id"), "packagemanager_gestalt");
    EXPECT_EQ(text_of(ask("relaunchruv 5 more words\nsecond line"), "id"), "5");
}

}  // namespace
