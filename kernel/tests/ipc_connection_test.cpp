// The connection classes over real sockets and pipes between threads (and, for the
// peer check, a process of another user): addresses by TCP and by local-socket
// name, line reading and its bound, the private folder and file rules, stale
// sockets, refused peers, the budget of connection threads, a peer that went away,
// and named pipes with their first byte, zero-ended lines and private files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ipc_test_support.h"
#include "ruv/attr.h"
#include "ruv/ipc.h"
#include "test_files.h"

namespace {

using namespace ruvtest;
namespace fs = std::filesystem;

// Runs listeners, clients and pipe wrappers against real sockets and files and checks results,
// file modes and console lines. A Catcher is the usual handler: listen starts a listener with it,
// a client connects, and take hands over the accepted end, which the test then reads, writes and
// frees. Both ends live in one process, so a step that may block, such as a long write, gets a
// thread of its own. Listeners are stopped or freed at the end of a test, so that the port or path
// is given up.
mode_t mode_of(const std::string &path)
{
    struct stat st {};
    // lstat looks at a link itself and not at what it points to. A missing path gives 0, which
    // matches none of the modes expected in these tests.
    if (lstat(path.c_str(), &st) != 0) return 0;
    // The mask drops the file type but keeps the setuid, setgid and sticky bits, so a match with
    // 0700 also means that none of them is set.
    return st.st_mode & 07777;
}

std::string unique_name(const char *stem)
{
    // The process id keeps test processes running at the same time apart, and the number separates
    // names made within one process.
    return std::string(stem) + "_" + std::to_string(getpid()) + "_" + std::to_string(rand() % 100000);
}

void set_char_attr(object *x, const char *name, long value)
{
    atom a = along(value);
    object_attr_setvalueof(x, gensym(name), 1, &a);
}

// A scratch folder of this test in /tmp (socket paths must stay short), removed at
// the end; not the shared private folder.
class Scratch {
public:
    Scratch() : root_(scratch_folder("ruv-ipc")) {}
    ~Scratch()
    {
        // With an error code remove_all reports a failure without throwing, which a destructor
        // must not do.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    std::string path(const std::string &rest) const { return (root_ / rest).string(); }

private:
    fs::path root_;
};

TEST(IpcConnection, TcpAndLocalAddressesCarryLinesBothWays)
{
    const long port = free_port();
    const std::string name = unique_name("conn");
    // The type of the atom chooses the transport: a number listens on a TCP port, a symbol on a
    // local socket of that name. The client makes the same choice from its address text.
    struct Case {
        atom where;
        std::string address;
    } cases[] = {
        {along(port), "ruvremote://127.0.0.1:" + std::to_string(port)},
        {asym(name.c_str()), name},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.address);
        Catcher catcher;
        object *listener = new_connection();
        ASSERT_EQ(catcher.listen(listener, c.where), 0);
        object *client = new_connection();
        ASSERT_EQ(send_long(client, "connect", gensym(c.address.c_str())), 0);
        EXPECT_EQ(send_long(client, "isconnected"), 1);
        // The listener passes the accepted end to the catcher on another thread, so take has to
        // wait for it. The test owns the object from here on and frees it below.
        object *server = catcher.take();
        ASSERT_NE(server, nullptr);

        // Three letters and two line end bytes make 5. The reader drops both \r and \n and gets
        // "abc".
        EXPECT_EQ(write_text(client, "abc\r\n"), 5);
        ReadLine line = read_line(server);
        EXPECT_EQ(line.result, 0);
        EXPECT_EQ(line.text, "abc");

        const std::string long_line(300, 'x');
        EXPECT_EQ(write_text(server, long_line + "\n"), 301);
        line = read_line(client);
        EXPECT_EQ(line.result, 0);
        EXPECT_EQ(line.text, long_line);

        // "read" waits for every byte asked for, across writes.
        std::thread writer([server] {
            write_text(server, "12");
            // The pause makes it likely that the read below finds just "12" at first. It must then
            // go on waiting and return 5, not 2.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            write_text(server, "345");
        });
        char buffer[5];
        EXPECT_EQ(send_long(client, "read", buffer, (void *)5), 5);
        // The writer still uses server, so it has to finish before server is written to again and
        // closed.
        writer.join();
        EXPECT_EQ(std::string(buffer, 5), "12345");

        // The peer closes: a partial line is handed over with -1.
        write_text(server, "part");
        send_long(server, "disconnect");
        line = read_line(client);
        EXPECT_EQ(line.result, -1);
        EXPECT_EQ(line.text, "part");

        object_free(server);
        object_free(client);
        send_long(listener, "stoplistening");
        // Stopping twice does no harm: the second call finds nothing to stop and still returns 0.
        EXPECT_EQ(send_long(listener, "stoplistening"), 0);
        object_free(listener);
    }
}

TEST(IpcConnection, LocalSocketFilesAreThisUsersAlone)
{
    const std::string name = unique_name("files");
    char path[RUV_LOCALSOCKET_PATH_MAX + 1];
    // This asks for the path that a listener of this name will use, so the file can be inspected
    // without the listener telling where it is.
    ASSERT_EQ(tcpconnection_localpath(name.c_str(), 1, path, sizeof path), 0);
    // The folder is the prefix, a dot and the effective user id, so each user gets a separate one.
    const std::string folder = std::string(RUV_IPC_FOLDER_PREFIX) + "." + std::to_string(geteuid());
    EXPECT_EQ(std::string(path), folder + "/" + name);

    Catcher catcher;
    object *listener = new_connection();
    ASSERT_EQ(catcher.listen(listener, asym(name.c_str())), 0);
    // The folder must be closed to others as well as the socket file. Exact modes are compared, so
    // an extra bit for the group would fail too.
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(path), 0600u);
    send_long(listener, "stoplistening");
    EXPECT_FALSE(fs::exists(path)) << "a listener removes its own socket file";
    object_free(listener);
}

TEST(IpcConnection, SocketFoldersAndFilesOfOthersAreRefused)
{
    // Paths without the prefix name their own folder, which follows the same rules.
    Scratch scratch;
    auto home_path = [&scratch](const std::string &rest) { return scratch.path(rest); };
    // One listener object serves the steps up to the end of the test, which also shows that a
    // refused listen leaves it usable for the next address.
    object *listener = new_connection();
    // Without the prefix the name is taken as a full path, which lets the test choose the folder
    // to be judged.
    set_char_attr(listener, "wantsprefix", 0);
    Catcher catcher;

    const std::string open_folder = home_path("open");
    fs::create_directories(open_folder);
    // Read and search rights for the group are enough for a refusal, even though nobody else could
    // write there. chmod sets the mode outright because that of a new folder depends on the umask.
    chmod(open_folder.c_str(), 0750);
    const std::string real = home_path("real");
    fs::create_directories(real);
    chmod(real.c_str(), 0700);
    const std::string linked = home_path("linked");
    // The target is a private folder of this user and would pass by itself. The refusal shows that
    // the link is judged and not followed.
    fs::create_directory_symlink(real, linked);
    const std::string foreign = home_path("foreign");
    fs::create_directories(foreign);
    chmod(foreign.c_str(), 0700);
    // The mode is right and only the owner is wrong. Giving a folder away needs the right to
    // change owners, so the test cannot go on without it.
    ASSERT_EQ(chown(foreign.c_str(), 65534, 65534), 0);

    struct Case {
        std::string folder;
        std::string line;
    } cases[] = {
        {open_folder, "tcpconnection: " + open_folder + " is not a private folder of this user"},
        {linked, "tcpconnection: " + linked + " is not a private folder of this user"},
        {foreign, "tcpconnection: " + foreign + " is not a private folder of this user"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.folder);
        ConsoleCapture console;
        const std::string path = c.folder + "/s";
        EXPECT_EQ(catcher.listen(listener, asym(path.c_str())), -1);
        EXPECT_EQ(console.texts(), std::vector<std::string>{c.line});
        // The folder is checked before anything is created in it, so a refusal leaves no socket
        // file.
        EXPECT_FALSE(fs::exists(path));
    }

    // A missing folder is made private.
    const std::string fresh = home_path("fresh/s");
    EXPECT_EQ(catcher.listen(listener, asym(fresh.c_str())), 0);
    EXPECT_EQ(mode_of(home_path("fresh")), 0700u);
    send_long(listener, "stoplistening");

    // Another file at the path stays, and listening fails.
    const std::string plain = real + "/plain";
    // An ordinary file is not a leftover socket, so the listener may not remove it to make room
    // for its own.
    write_file(plain, "keep");
    EXPECT_EQ(catcher.listen(listener, asym(plain.c_str())), -1);
    EXPECT_TRUE(fs::exists(plain));

    // A stale socket of this user (nobody listens) is replaced.
    const std::string stale = real + "/stale";
    {
        // Closing a bound socket does not delete its file. This leaves just what a listener that
        // ended abruptly would leave: a socket file that nobody answers.
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        // The copy has no length check, so the scratch path must fit into sun_path. That is why
        // the folder is a short one in /tmp.
        std::strcpy(a.sun_path, stale.c_str());
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        close(fd);
    }
    EXPECT_EQ(catcher.listen(listener, asym(stale.c_str())), 0);
    // While it listens, a second listener may not take the path.
    object *second = new_connection();
    set_char_attr(second, "wantsprefix", 0);
    // The file now belongs to a live listener. Were it treated as stale, the second listener would
    // take over the address and cut the first one off from new clients.
    EXPECT_EQ(catcher.listen(second, asym(stale.c_str())), -1);
    object_free(second);
    send_long(listener, "stoplistening");
    object_free(listener);
}

TEST(IpcConnection, PathsOverTheLimitAreRefused)
{
    const std::string name(120, 'n');
    // The buffer has room for the whole path, so it is the limit on socket paths that refuses the
    // name and not a lack of space here.
    char path[256];
    EXPECT_EQ(tcpconnection_localpath(name.c_str(), 1, path, sizeof path), -1);
    Catcher catcher;
    object *listener = new_connection();
    EXPECT_EQ(catcher.listen(listener, asym(name.c_str())), -1);
    object *client = new_connection();
    // The client applies the same limit as the listener and stays unconnected, so a path is not
    // cut short to reach some other socket.
    EXPECT_EQ(send_long(client, "connect", gensym(name.c_str())), -1);
    EXPECT_EQ(send_long(client, "isconnected"), 0);
    object_free(client);
    object_free(listener);
}

// A client of another user: connects as user 65534 and reports whether the
// connection was closed on it (the read ends at once).
int foreign_client(long port, const std::string &path)
{
    const pid_t pid = fork();
    if (pid == 0) {
        // The group goes first, because after setuid the process no longer has the right to change
        // it. The child leaves with _exit so that it does not run the exit handlers of the test
        // process it was copied from.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        int fd = -1;
        // A port other than 0 selects TCP and path is then unused; with 0 the child goes to the
        // local socket at path.
        if (port) {
            fd = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons((uint16_t)port);
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) _exit(4);
        } else {
            fd = socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            std::strcpy(a.sun_path, path.c_str());
            if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) _exit(4);
        }
        char c;
        // A read of 0 means that the other side closed the connection, which is the result wanted.
        // A byte or an error gives 5, a failed connect 4 and a failed change of user 3, so the
        // number tells which step went wrong.
        _exit(read(fd, &c, 1) == 0 ? 0 : 5);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and is reported as -1, which cannot be taken for
    // the 0 of a closed connection.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(IpcConnection, PeersOfAnotherUserAreClosed)
{
    // Only root may switch to another user, so without it there is no foreign peer to test with.
    if (geteuid() != 0) GTEST_SKIP() << "needs to act as another user";
    const long port = free_port();
    // Where the other user could reach the socket, were it not for the check.
    const fs::path scratch = scratch_folder("ruv-ipc-peers");
    const std::string folder = scratch.string();
    const std::string path = folder + "/s";
    struct Case {
        atom where;
        long port;
        bool prefixed;
    } cases[] = {{along(port), port, true}, {asym(path.c_str()), 0, false}};
    for (const Case &c : cases) {
        Catcher catcher;
        object *listener = new_connection();
        set_char_attr(listener, "wantsprefix", c.prefixed ? 1 : 0);
        ASSERT_EQ(catcher.listen(listener, c.where), 0);
        // The modes are loosened only after listening has begun, since a folder open to others
        // would have been refused at that point. The port case has no file and skips this.
        if (!c.port) {
            // The other user may reach the socket; the check must still close it.
            chmod(folder.c_str(), 0755);
            chmod(path.c_str(), 0666);
        }
        // The result 0 also shows that the foreign client did connect. The refusal comes after the
        // connection is accepted and not from file rights.
        EXPECT_EQ(foreign_client(c.port, path), 0);
        EXPECT_EQ(catcher.take(200), nullptr) << "nothing reaches the handler";
        // This user's own client still gets through.
        object *client = new_connection();
        set_char_attr(client, "wantsprefix", 0);
        const std::string address = c.port ? "127.0.0.1:" + std::to_string(c.port) : path;
        // The same listener must still serve its own user, so closing a foreign peer may not end
        // its accept loop.
        ASSERT_EQ(send_long(client, "connect", gensym(address.c_str())), 0);
        object *accepted = catcher.take();
        EXPECT_NE(accepted, nullptr);
        // The check above does not stop the test, so the pointer can be null here.
        if (accepted) object_free(accepted);
        object_free(client);
        send_long(listener, "stoplistening");
        object_free(listener);
        chmod(folder.c_str(), 0700);
    }
    fs::remove_all(scratch);
}

TEST(IpcConnection, LinesStopAtTheirBound)
{
    const long port = free_port();
    Catcher catcher;
    object *listener = new_connection();
    ASSERT_EQ(catcher.listen(listener, along(port)), 0);
    object *client = new_connection();
    ASSERT_EQ(send_long(client, "connect", gensym(("127.0.0.1:" + std::to_string(port)).c_str())), 0);
    object *server = catcher.take();
    ASSERT_NE(server, nullptr);
    // The line is longer than the reader accepts, and a socket holds only a limited number of
    // bytes. Writing it on this thread could block before read_line has a chance to run.
    std::thread writer([client] { write_text(client, std::string(RUV_IPC_LINE_MAX + 10, 'y') + "\n"); });
    ReadLine line = read_line(server);
    EXPECT_EQ(line.result, -1);
    // Reading stops one character below RUV_IPC_LINE_MAX. The result -1 tells a line cut there
    // from one that ended with a newline.
    EXPECT_EQ((long)line.text.size(), RUV_IPC_LINE_MAX - 1);
    // Freeing the reader comes before the join, because a writer still waiting for room is
    // released only when the other end closes.
    object_free(server);  // the writer's last bytes go nowhere
    writer.join();
    object_free(client);
    object_free(listener);
}

TEST(IpcConnection, ReadsGiveUpAtTheirTimeLimit)
{
    const long port = free_port();
    Catcher catcher;
    object *listener = new_connection();
    ASSERT_EQ(catcher.listen(listener, along(port)), 0);
    object *client = new_connection();
    ASSERT_EQ(send_long(client, "connect", gensym(("127.0.0.1:" + std::to_string(port)).c_str())), 0);
    object *server = catcher.take();
    ASSERT_NE(server, nullptr);
    // The peer sends part of a line and then nothing.
    write_text(server, "par");
    // The limit is set on the client, the end that reads. It is passed here with part of a line
    // already received, which is handed over with -1.
    tcpconnection_setreadtimeout(client, 200);
    const auto start = std::chrono::steady_clock::now();
    ReadLine line = read_line(client);
    const double waited =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(line.result, -1);
    EXPECT_EQ(line.text, "par");
    // The lower bound shows that the read did wait and leaves some slack below 200. The upper one
    // is wide so that a busy machine does not fail the test.
    EXPECT_GE(waited, 150.0);
    EXPECT_LT(waited, 5000.0);
    char byte;
    // The passed limit holds for reads of bytes as well as for lines, so this one fails too.
    EXPECT_EQ(send_long(client, "read", &byte, (void *)1), -1) << "the limit stays passed";
    // Lifted, reads wait again for what comes.
    tcpconnection_setreadtimeout(client, 0);
    // "par" was handed over with the failed read and is not kept, so the next line is "t" and not
    // "part".
    write_text(server, "t\n");
    line = read_line(client);
    EXPECT_EQ(line.result, 0);
    EXPECT_EQ(line.text, "t");
    object_free(server);
    object_free(client);
    object_free(listener);
}

TEST(IpcConnection, WritingToAPeerThatWentAwayFailsQuietly)
{
    const long port = free_port();
    Catcher catcher;
    object *listener = new_connection();
    ASSERT_EQ(catcher.listen(listener, along(port)), 0);
    object *client = new_connection();
    ASSERT_EQ(send_long(client, "connect", gensym(("127.0.0.1:" + std::to_string(port)).c_str())), 0);
    // Freeing the accepted end closes it while the client still believes itself connected.
    object_free(catcher.take());
    const std::string block(65536, 'z');
    long last = 0;
    // The first writes can succeed, because the system takes bytes before it learns that the peer
    // has gone. The loop goes on until one fails, with 50 blocks as its limit.
    for (int i = 0; i < 50 && last >= 0; ++i) last = write_text(client, block);
    EXPECT_EQ(last, -1) << "the write fails instead of raising SIGPIPE";
    object_free(client);
    object_free(listener);
}

TEST(IpcConnection, AtMostSixtyFourConnectionThreadsRunAtOnce)
{
    // A handler that holds every connection's thread until the test lets go.
    struct Holder {
        object ob;
    };
    // These are static so that the handler, which has to be a plain function without captures, can
    // reach them. The mutex guards both release and held.
    static std::mutex mutex;
    static std::condition_variable cond;
    static bool release = false;
    static int held = 0;
    static ruvclass *c = [] {
        ruvclass *k = class_new("ipctest_holder", nullptr, nullptr, (long)sizeof(Holder), nullptr, 0, 0);
        // The plus turns the lambda into a function pointer, the form in which a method is
        // registered.
        class_addmethod(k, as_method(+[](Holder *, object *connection) {
                            std::unique_lock lock(mutex);
                            ++held;
                            cond.notify_all();
                            // The wait gives the mutex back, so the other handlers can enter and
                            // be counted while this one keeps its thread busy.
                            cond.wait(lock, [] { return release; });
                            // The lock is dropped before the connection is freed, so that closing
                            // one does not hold up the other handlers.
                            lock.unlock();
                            object_free(connection);
                        }),
                        "handleconnection", atomtype_cant, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    object *holder = static_cast<object *>(object_alloc(c));
    const long port = free_port();
    object *listener = new_connection();
    // The listener takes its address and the object that receives the connections, here the holder
    // instead of a Catcher.
    atom args[2] = {along(port), aobj(holder)};
    ASSERT_EQ(send_long(listener, "startlistening", (void *)2, args), 0);
    const std::string address = "127.0.0.1:" + std::to_string(port);
    std::vector<object *> clients;
    for (int i = 0; i < RUV_IPC_MAX_CONNECTION_THREADS; ++i) {
        object *client = new_connection();
        ASSERT_EQ(send_long(client, "connect", gensym(address.c_str())), 0);
        clients.push_back(client);
    }
    {
        std::unique_lock lock(mutex);
        // A finished connect does not mean that its handler is running yet. The test waits until
        // all of them are held, since otherwise the extra client could still find a free slot.
        ASSERT_TRUE(cond.wait_for(lock, std::chrono::seconds(10),
                                  [] { return held == RUV_IPC_MAX_CONNECTION_THREADS; }));
    }
    // One more is closed at once.
    object *extra = new_connection();
    // Connecting still succeeds when the budget is used up, because the connection is accepted
    // first and then closed. The refusal shows in the read below, which returns 0 for the end of
    // the data.
    ASSERT_EQ(send_long(extra, "connect", gensym(address.c_str())), 0);
    char byte;
    EXPECT_EQ(send_long(extra, "read", &byte, (void *)1), 0);
    object_free(extra);
    {
        std::lock_guard lock(mutex);
        // release changes under the mutex, so no handler can test it and fall asleep between the
        // change and the notification.
        release = true;
        cond.notify_all();
    }
    for (object *client : clients) object_free(client);
    object_free(listener);
    // The held threads end by themselves; wait for their slots before the next test.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The holder is freed last, because the handlers that were just released were called on it.
    object_free(holder);
}

TEST(IpcNamedPipe, WrapperLinesEndAtZeroBytesAndFilesArePrivate)
{
    const std::string name = unique_name("pipe");
    object *maker = new_connection("namedpipewrapper");
    object *opener = new_connection("namedpipewrapper");
    ASSERT_EQ(send_long(maker, "createnewpipe", gensym(name.c_str())), 0);
    const std::string base =
        std::string(RUV_IPC_FOLDER_PREFIX) + "." + std::to_string(geteuid()) + "/" + name;
    // The name stands for two files, told apart by their endings, and both must be private to this
    // user.
    EXPECT_EQ(mode_of(base + "_in"), 0600u);
    EXPECT_EQ(mode_of(base + "_out"), 0600u);
    // With the flag 1 an existing pipe is an error. The pair made by maker is still there, so the
    // call fails, while opening it as an existing pipe succeeds next.
    EXPECT_EQ(namedpipewrapper_createnewpipe_flags(opener, gensym(name.c_str()), 1), -1) << "must not exist";
    ASSERT_EQ(send_long(opener, "openexisting", gensym(name.c_str())), 0);
    EXPECT_EQ(send_long(opener, "isopen"), 1);

    // The length is given because the text holds a zero byte, at which a plain C string would end.
    // Three lines and their end bytes make 15: 3 + 1 for "one", 3 + 2 for "two" and 5 + 1 for
    // "three".
    const std::string text("one\0two\r\nthree\n", 15);
    EXPECT_EQ(send_long(opener, "write", (void *)text.data(), (void *)(intptr_t)text.size(), (void *)1000),
              15);
    // A zero byte, \r\n and \n each end a line once. If \r\n counted twice, an empty line would
    // appear between "two" and "three".
    for (const char *expected : {"one", "two", "three"}) {
        char *buffer = nullptr;
        long length = 0;
        EXPECT_EQ(send_long(maker, "readline", &buffer, &length, (void *)1000), 0);
        EXPECT_EQ(std::string(buffer, (size_t)length), expected);
        // readline allocates the buffer and the caller frees it. Its length comes separately, so
        // the comparison does not depend on a zero at the end.
        sysmem_freeptr(buffer);
    }
    EXPECT_EQ(send_long(maker, "close"), 0);
    EXPECT_EQ(send_long(maker, "isopen"), 0);
    object_free(opener);
    object_free(maker);
}

TEST(IpcNamedPipe, AcceptedConnectionDeliversItsFirstByteFirst)
{
    const std::string name = unique_name("npc");
    Catcher catcher;
    object *listener = new_connection("namedpipeconnection");
    ASSERT_EQ(catcher.listen(listener, asym(name.c_str())), 0);
    object *client = new_connection("namedpipeconnection");
    // The listener makes its pipe on its own thread.
    long connected = -1;
    // A connect that comes too early fails, so it is tried again, up to 200 times with 10
    // milliseconds between tries, which is about two seconds in all.
    for (int i = 0; i < 200 && connected != 0; ++i) {
        connected = send_long(client, "connect", gensym(name.c_str()));
        if (connected != 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(connected, 0);
    // The client writes before the test takes the accepted end, so the first bytes are already on
    // their way when the server object is handed over.
    EXPECT_EQ(write_text(client, "Hello\n"), 6);
    object *server = catcher.take();
    ASSERT_NE(server, nullptr);
    char buffer[3];
    EXPECT_EQ(send_long(server, "read", buffer, (void *)3), 3);
    // The result has to begin with "H". If the byte that announced the client were lost, the three
    // bytes would be "ell".
    EXPECT_EQ(std::string(buffer, 3), "Hel");
    ReadLine line = read_line(server);
    EXPECT_EQ(line.result, 0);
    // Reading bytes and reading lines use the same position in the data: after "Hel" the line
    // holds just the rest, "lo".
    EXPECT_EQ(line.text, "lo");
    object_free(server);
    object_free(client);
    send_long(listener, "stoplistening");
    object_free(listener);
}

}  // namespace
