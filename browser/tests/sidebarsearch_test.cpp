// The side bar's search server and the page's search handler, without a window: a
// client on the loopback address asks the server the page's searches over fixture rows
// of the file index, and the server refuses everything else; the handler carries the
// page's requests to the application, and refuses addresses and file names that would
// reach outside the web or the search path.
#include "browser/sidebar/sidebarsearch.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "browser/search/ruvdb_worker.h"
#include "browser/tests/support/db_rows.h"
#include "console_capture.h"
#include "ruv/atom.h"
#include "ruv/atomarray.h"
#include "ruv/class.h"
#include "ruv/dictionary.h"
#include "ruv/dictobj.h"
#include "ruv/dispatch.h"
#include "ruv/jpatcher_api.h"
#include "ruv/object.h"
#include "ruv/patcher.h"
#include "ruv/path.h"
#include "ruv/recentfiles.h"
#include "ruv/ruvdb.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/typedcall.h"

namespace fs = std::filesystem;

namespace {

// Short for gensym. Symbols with the same name are one pointer, which lets script() compare a
// class name with ==.
symbol *S(const char *s)
{
    return gensym(s);
}

// One request on a fresh connection; the whole answer (empty when none came).
std::string ask(long port, const std::string &request, in_addr_t address = htonl(INADDR_LOOPBACK))
{
    // The port comes in host byte order and is converted below, but the address must already be in
    // network order, as the default is.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = address;
    std::string answer;
    // MSG_NOSIGNAL turns a write to a closed connection into an error. Without it, a server that
    // cuts off an oversized request could end the test process with SIGPIPE.
    if (::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0) {
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[4096];
        // Reads until the server closes the connection or an error occurs, so the call returns
        // only once the server has hung up. Just n bytes are appended, because recv puts no
        // terminator in the buffer.
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
    }
    ::close(fd);
    return answer;
}

std::string status_line(const std::string &answer)
{
    // Without a line end, find gives npos and substr returns the whole text, so an empty answer
    // stays an empty status line.
    return answer.substr(0, answer.find("\r\n"));
}

std::string body_of(const std::string &answer)
{
    // The first blank line ends the head; its four characters are skipped. An answer without one
    // has no body.
    const size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

// The "_filename" of each row of an answer's "sqlresult".
std::vector<std::string> filenames(const std::string &body)
{
    std::vector<std::string> out;
    dictionary *d = nullptr;
    char error[256] = "";
    // ADD_FAILURE marks the test as failed but doesn't leave the function, so the return is needed
    // to keep the code below from using a null dictionary.
    if (dictobj_dictionaryfromstring(&d, body.c_str(), 1, error) != RUV_ERR_NONE || !d) {
        ADD_FAILURE() << "not JSON: " << body << " " << error;
        return out;
    }
    long count = 0;
    atom *rows = nullptr;
    dictionary_getatoms(d, S("sqlresult"), &count, &rows);
    for (long i = 0; i < count; ++i) {
        auto *row = static_cast<dictionary *>(atom_getobj(rows + i));
        symbol *name = nullptr;
        if (row) dictionary_getsym(row, S("_filename"), &name);
        // A row without a file name shows up as "?", so it makes the comparison fail instead of
        // vanishing from the list.
        out.push_back(name ? name->name : "?");
    }
    object_free(d);
    return out;
}

// A socket of the test's own that holds a loopback port, so the server must go past it.
struct HeldPort {
    HeldPort()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        // The address has port 0, which lets the system choose a free port, and getsockname then
        // tells which one it chose. If any step fails, port stays 0, and SetUp checks for that.
        if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 1) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n) == 0)
            port = ntohs(a.sin_port);
    }
    // The socket stays open as long as the object does. As a member of the fixture, it blocks the
    // port for the whole test.
    ~HeldPort() { ::close(fd); }
    int fd = -1;
    long port = 0;
};

class SidebarSearchServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        ruvdb_new();
        // The index has to be finished before rows are added by hand, so that the indexing work
        // and these inserts don't overlap.
        ruvdb_waitforindex();
        ASSERT_NE(ruvdb_getdb(), nullptr);
        // Each string is the start of a VALUES list, already quoted for SQL. The path added to all
        // three marks them as the fixture's own, which is how TearDown finds them again.
        for (const char *row :
             {"'patcher', 'oscillator.ruvpat', 'oscillator'", "'patcher', 'osc_bank.ruvpat', 'osc_bank'",
              "'audiofile', 'kick.wav', 'kick'"}) {
            const std::string sql =
                std::string("INSERT INTO _things (_kind, _filename, _name, _path, _status) VALUES (") + row +
                ", '/fixture/sidebar', '')";
            ASSERT_EQ(db_query_direct(ruvdb_getdb(), nullptr, sql.c_str()), 0) << sql;
        }
        server_ = sidebarsearchserver_getinstance();
        ASSERT_NE(server_, nullptr);
        // Past a port the test holds, whatever else this machine runs.
        ASSERT_NE(held_.port, 0);
        // Asks for the held port on purpose: the server can't bind it and has to take a later one.
        // The port is read back after the start because the script's report replaces the number
        // set here.
        object_attr_setlong(server_, S("port"), held_.port);
        sidebarsearchserver_start();
        port_ = object_attr_getlong(server_, S("port"));
    }
    void TearDown() override
    {
        // The index outlives the single test, so the rows are removed by their path. Left in
        // place, they would be inserted a second time by the next SetUp and show up twice in its
        // answers.
        db_query_direct(ruvdb_getdb(), nullptr, "DELETE FROM _things WHERE _path = '/fixture/sidebar'");
        ruvdb_waitforindex();
    }
    object *script()
    {
        object *patcher = static_cast<object *>(object_attr_getobj(server_, S("patcher")));
        // Walks the boxes of the patcher held by the server until one contains a node.script
        // object. Without a patcher the loop doesn't run and the result is null.
        for (object *b = patcher ? jpatcher_get_firstobject(patcher) : nullptr; b; b = jbox_get_nextobject(b))
            if (object_classname(jbox_get_object(b)) == S("node.script")) return jbox_get_object(b);
        return nullptr;
    }
    HeldPort held_;
    object *server_ = nullptr;
    long port_ = 0;
};

// The script reports the port it took, past the held one, and the server keeps it; the
// page's search comes back as the rows the index holds for it.
TEST_F(SidebarSearchServer, AnswersThePagesSearchesOverTheIndexOnTheReportedPort)
{
    EXPECT_GT(port_, held_.port);
    // The queries are in URL form. osc+kick means "osc kick", and no single row has both words;
    // %28osc%20OR%20kick%29 is "(osc OR kick)" and finds the rows of either. An empty query and
    // one without matches are still answered with 200 and an empty list.
    const struct {
        const char *query;
        std::vector<std::string> rows;
    } cases[] = {
        {"osc", {"osc_bank.ruvpat", "oscillator.ruvpat"}},
        {"kick", {"kick.wav"}},
        {"osc+kick", {}},
        {"%28osc%20OR%20kick%29", {"kick.wav", "osc_bank.ruvpat", "oscillator.ruvpat"}},
        {"nothingmatches", {}},
        {"", {}},
    };
    for (const auto &c : cases) {
        const std::string answer =
            ask(port_, std::string("GET /search?q=") + c.query + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        ASSERT_EQ(status_line(answer), "HTTP/1.1 200 OK") << c.query;
        // Browsers give the origin null to a page loaded from a file, so this header lets such a
        // page read the answer.
        EXPECT_NE(answer.find("Access-Control-Allow-Origin: null\r\n"), std::string::npos);
        // Sorted because the order of the rows isn't part of what is checked.
        std::vector<std::string> rows = filenames(body_of(answer));
        std::sort(rows.begin(), rows.end());
        EXPECT_EQ(rows, c.rows) << c.query;
    }
}

// Nothing but a search is answered.
TEST_F(SidebarSearchServer, RefusesEverythingButSearches)
{
    const struct {
        const char *request;
        const char *status;
    } cases[] = {
        {"POST /search?q=osc HTTP/1.1\r\n\r\n", "HTTP/1.1 405 Method Not Allowed"},
        {"GET / HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        // A page of any web address the user visits may not read the user's files.
        {"GET /search?q=osc HTTP/1.1\r\nOrigin: http://elsewhere.example\r\n\r\n", "HTTP/1.1 403 Forbidden"},
        {"GET /search?q=osc HTTP/1.1\r\norigin: https://127.0.0.1:9\r\n\r\n", "HTTP/1.1 403 Forbidden"},
        {"GET /etc/passwd HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"GET /search/../x?q=osc HTTP/1.1\r\n\r\n", "HTTP/1.1 404 Not Found"},
        {"GET /search HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /search?text=osc HTTP/1.1\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"nonsense\r\n\r\n", "HTTP/1.1 400 Bad Request"},
        {"GET /search?q=osc HTTP/1.1\r\n", "HTTP/1.1 400 Bad Request"},  // the head never ends
    };
    for (const auto &c : cases) {
        const std::string answer = ask(port_, c.request);
        EXPECT_EQ(status_line(answer), c.status) << c.request;
        // A refusal must not carry rows along with its error status.
        EXPECT_EQ(answer.find("sqlresult"), std::string::npos) << c.request;
    }
    // A head larger than any search is cut off, and the server still answers after it.
    EXPECT_EQ(status_line(ask(port_, "GET /search?q=" + std::string(20000, 'a') + " HTTP/1.1\r\n\r\n")),
              "HTTP/1.1 400 Bad Request");
    // Shows that the oversized request ended its own connection and not the server.
    EXPECT_EQ(status_line(ask(port_, "GET /search?q=osc HTTP/1.1\r\n\r\n")), "HTTP/1.1 200 OK");
}

// Only the loopback address answers: another address of this machine refuses the call.
TEST_F(SidebarSearchServer, ListensOnTheLoopbackAddressOnly)
{
    // Zero means that no other address has been found yet, and it also keeps the loop below going.
    in_addr_t other = 0;
    ifaddrs *all = nullptr;
    if (::getifaddrs(&all) == 0) {
        for (ifaddrs *i = all; i && !other; i = i->ifa_next)
            if (i->ifa_addr && i->ifa_addr->sa_family == AF_INET) {
                const in_addr_t a = reinterpret_cast<sockaddr_in *>(i->ifa_addr)->sin_addr.s_addr;
                if ((ntohl(a) >> 24) != 127) other = a;
            }
        ::freeifaddrs(all);
    }
    if (!other) GTEST_SKIP() << "this machine has no address but the loopback one";
    // A refused connection leaves the answer of ask() empty.
    EXPECT_EQ(ask(port_, "GET /search?q=osc HTTP/1.1\r\n\r\n", other), "");
    // The server answers on loopback right afterwards, so the empty answer above came from the
    // address and not from a server that was down.
    EXPECT_EQ(status_line(ask(port_, "GET /search?q=osc HTTP/1.1\r\n\r\n")), "HTTP/1.1 200 OK");
}

// A second start finds the script running and starts nothing; a script other than the
// search server's has no engine to run it.
TEST_F(SidebarSearchServer, StartsOnceAndRunsNoOtherScript)
{
    object *node = script();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(object_attr_getlong(node, S("running")), 1);
    // Puts the held port back as a marker. A script that started again would report its port and
    // overwrite it, so finding the marker unchanged proves that the second start did nothing.
    object_attr_setlong(server_, S("port"), held_.port);
    sidebarsearchserver_start();
    EXPECT_EQ(object_attr_getlong(server_, S("port")), held_.port)
        << "a running script reports nothing again";

    ConsoleCapture capture;
    atom name;
    // The script name is the one thing that sets this object apart from the server's own: it gets
    // a start message too, but its name is other.js.
    atom_setsym(&name, S("other.js"));
    auto *other = static_cast<object *>(object_new_typed(S("box"), S("node.script"), 1, &name));
    ASSERT_NE(other, nullptr);
    atom av[3];
    atom_setsym(av, S("start"));
    atom_setsym(av + 1, S("/tmp/x"));
    // A different port, so that a script which did start could not collide with the running
    // server.
    atom_setlong(av + 2, port_ + 1);
    typedmess(other, S("script"), 3, av);
    EXPECT_EQ(capture.texts(1), std::vector<std::string>{"node.script: no script engine"});
    // The refusal must also leave the object marked as not running, besides posting its line.
    EXPECT_EQ(object_attr_getlong(other, S("running")), 0);
    object_free(other);
}

// ---- the page's search handler ----------------------------------------------------------

struct Recorder {
    // The object header has to come first, because the same pointer is passed around as a plain
    // object.
    object ob;
    std::vector<std::string> *log;
};

// Registered for "anything", so it receives messages by whatever name they have. A line is the
// message name followed by its arguments, with "#" for one that isn't a symbol. An empty symbol
// still adds its space, which is why opendoc without a page is expected as "showdoc ".
void recorder_anything(Recorder *x, symbol *s, long argc, atom *argv)
{
    std::string line = s->name;
    for (long i = 0; i < argc; ++i)
        line +=
            std::string(" ") + (atom_gettype(argv + i) == atomtype_sym ? atom_getsym(argv + i)->name : "#");
    x->log->push_back(line);
}

ruvclass *recorder_class()
{
    // The static is set up on the first call, so the class is registered once, however many tests
    // use it.
    static ruvclass *c = [] {
        ruvclass *k = class_new("sidebarsearch_test_app", nullptr, nullptr, sizeof(Recorder), nullptr, 0);
        class_addmethod(k, reinterpret_cast<method>(recorder_anything), "anything", atomtype_gimme, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

// The handler finds the application through the thing of the symbol ruv. Each test puts a Recorder
// there, sends the handler requests and reads sent_, so no real application is needed.
class SearchHandler : public ::testing::Test {
protected:
    void SetUp() override
    {
        jpatcher_api_init();
        ASSERT_NE(sidebarsearchserver_getinstance(), nullptr);  // the classes register
        patcher_ = static_cast<object *>(object_new_typed(S("nobox"), S("jpatcher"), 0, nullptr));
        ASSERT_NE(patcher_, nullptr);
        handler_ = jbox_get_object(newobject_sprintf(patcher_, "@ruvclass newobj @text searchhandler"));
        ASSERT_NE(handler_, nullptr);
        app_ = static_cast<Recorder *>(object_alloc(recorder_class()));
        // The log is set before the recorder takes the application's place, since a message
        // arriving earlier would write through an unset pointer.
        app_->log = &sent_;
        saved_ = S("ruv")->thing;
        S("ruv")->thing = app_;
    }
    void TearDown() override
    {
        // The old application goes back before the recorder is freed, so the symbol doesn't point
        // at freed memory. The handler sits in a box of patcher_ and isn't freed by itself.
        S("ruv")->thing = saved_;
        object_free(app_);
        object_free(patcher_);
    }
    // The page's request as the web view hands it on.
    void request(std::vector<const char *> parts)
    {
        // The message is called ruvmessage, and the command, such as openurl, is its first
        // argument.
        std::vector<atom> av(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) atom_setsym(&av[i], S(parts[i]));
        typedmess(handler_, S("ruvmessage"), static_cast<long>(av.size()), av.data());
    }
    object *patcher_ = nullptr;
    object *handler_ = nullptr;
    Recorder *app_ = nullptr;
    void *saved_ = nullptr;
    std::vector<std::string> sent_;
};

// What each request sends the application, and the lines it posts.
TEST_F(SearchHandler, CarriesThePagesRequestsAndRefusesAddressesOutsideTheWeb)
{
    // The scheme is matched without regard to case, and the address is passed on as it was
    // written. For opengenref the page name comes from the first argument: yazobject_dsp gives
    // dsp.yaz, and the object name cycle doesn't appear in the message. An unknown command sends
    // nothing and posts nothing.
    const struct {
        std::vector<const char *> request;
        std::vector<std::string> sent;
        std::vector<std::string> errors;
    } cases[] = {
        {{"opendoc", "patching"}, {"showdoc patching"}, {}},
        {{"opendoc"}, {"showdoc "}, {}},
        {{"showpackage", "MyPkg"}, {"packagebrowser MyPkg"}, {}},
        {{"openurl", "http://example.org/a"}, {"launchbrowser http://example.org/a"}, {}},
        {{"openurl", "HTTPS://example.org"}, {"launchbrowser HTTPS://example.org"}, {}},
        {{"openref", "metro"}, {}, {"no reference page found for metro"}},
        {{"opengenref", "yazobject_dsp", "cycle"}, {}, {"no reference page found for dsp.yaz"}},
        {{"opengenref", "yazobject_tzl", "noise"}, {}, {"no reference page found for tzl.yaz"}},
        {{"nosuchcommand", "x"}, {}, {}},
    };
    for (const auto &c : cases) {
        sent_.clear();
        ConsoleCapture capture;
        request(c.request);
        EXPECT_EQ(sent_, c.sent) << c.request[0];
        EXPECT_EQ(capture.texts(1), c.errors) << c.request[0];
    }
    for (const char *address :
         {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org", "http:/x", "http://",
          "httpx://example.org", "mailto:a@example.org", "", "example.org"}) {
        sent_.clear();
        ConsoleCapture capture;
        request({"openurl", address});
        EXPECT_TRUE(sent_.empty()) << address;
        EXPECT_EQ(
            capture.texts(1),
            std::vector<std::string>{std::string("searchhandler: openurl opens http and https addresses "
                                                 "only, not ") +
                                     address})
            << address;
    }
}

// A file opens only when the search path finds it by name; a name with a folder of its
// own is refused, whether or not a file is there.
TEST_F(SearchHandler, OpensOnlyFilesTheSearchPathFinds)
{
    // The process id in the name keeps test runs that happen at the same time out of each other's
    // folders.
    const fs::path folder = fs::temp_directory_path() / ("sidebarsearch-" + std::to_string(getpid()));
    const fs::path outside = folder / "outside";
    fs::create_directories(folder / "inside");
    fs::create_directories(outside);
    std::ofstream(folder / "inside" / "found.ruvpat") << "{\"patcher\": {\"boxes\": [], \"lines\": []}}";
    // This file really exists, so a case that fails to open it shows a refusal and not just a
    // missing file.
    std::ofstream(outside / "elsewhere.ruvpat") << "{\"patcher\": {\"boxes\": [], \"lines\": []}}";
    short inside = 0;
    char leaf[MAX_PATH_CHARS];
    ASSERT_EQ(path_frompathname((folder / "inside").c_str(), &inside, leaf), 0);
    // Only inside joins the search path; outside lies next to it and can be reached just through a
    // name with a folder in it.
    ASSERT_EQ(path_addpath(inside, 0, 0), 0);

    const std::string absolute = (outside / "elsewhere.ruvpat").string();
    const std::string relative = "../outside/elsewhere.ruvpat";
    // A missing file and a refused name both open nothing, but differ in the console:
    // missing.ruvpat posts no error line, while a name with a folder part posts one.
    const struct {
        std::string name;
        bool opened;
        bool refused;
    } cases[] = {
        {"found.ruvpat", true, false},
        {"missing.ruvpat", false, false},
        {absolute, false, true},
        {relative, false, true},
        {"outside/elsewhere.ruvpat", false, true},
        {"~/elsewhere.ruvpat", false, true},
        {"Q31:/elsewhere.ruvpat", false, true},
    };
    for (const auto &c : cases) {
        // The list of recent files serves as the record of what was opened, so it must be empty
        // before each request.
        recent_clear();
        ConsoleCapture capture;
        request({"openfile", c.name.c_str()});
        atomarray *list = recent_getlist();
        long count = 0;
        atom *items = nullptr;
        if (list) atomarray_getatoms(list, &count, &items);
        // The names are copied into strings before the list that holds them is freed.
        std::vector<std::string> opened;
        for (long i = 0; i < count; ++i) opened.push_back(atom_getsym(items + i)->name);
        if (list) object_free(list);
        EXPECT_EQ(opened, c.opened ? std::vector<std::string>{(folder / "inside" / c.name).string()}
                                   : std::vector<std::string>{})
            << c.name;
        EXPECT_EQ(capture.texts(1).size(), c.refused ? 1u : 0u) << c.name;
    }
    recent_clear();
    // The search path belongs to the process, so the entry is taken out before its folder is
    // deleted, and later tests don't search there.
    path_remove(PATH_LIST_SEARCH, inside, 0);
    // With an error code, remove_all reports a failed cleanup here instead of throwing out of the
    // test.
    std::error_code ec;
    fs::remove_all(folder, ec);
}

}  // namespace
