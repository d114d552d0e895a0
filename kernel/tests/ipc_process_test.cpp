// Semaphores, shared memory and processes: counts and private names of
// semaphores, fresh and shared blocks, launching from an argument text (words as
// the program receives them, no shell, no inherited descriptors), running,
// reaping and killing, finding processes by their executable, the word size of
// their code, and the watcher's call when a process ends; a peer process of a test
// keeping out of the first process's settings folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "peer_process.h"
#include "ruv/ipc.h"
#include "ruv/object.h"
#include "ruv/path.h"
#include "ruv/sysmem.h"
#include "test_files.h"

namespace {

using namespace ruvtest;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The process id keeps test runs at the same time out of each other's names: process 1234 gets
// "ruvsem1234".
std::string unique(const char *stem)
{
    return std::string(stem) + std::to_string(getpid());
}

// The library adds the effective user id to each name, and Linux shows the result under /dev/shm.
// For user 1000, "ruvshm1234" becomes /dev/shm/ruvshm1234.1000; semaphores carry a further "sem."
// in front, which the caller passes in.
std::string shm_file(const std::string &name)
{
    return "/dev/shm/" + name + "." + std::to_string(geteuid());
}

// Returns 0 when the file is missing, so a comparison with 0600 fails then too.
mode_t mode_of(const std::string &path)
{
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// readlink writes no terminating zero, so the string is built from the returned length. Tests
// launch this path to run their own program as a peer.
std::string self_path()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return n > 0 ? std::string(buffer, (size_t)n) : "";
}

// Waits (bounded) until the process has ended and was reaped; its raw status.
int reap(long pid)
{
    // Stays -1 if the process reports no status before the deadline. Callers decode the value with
    // the WIFEXITED and WIFSIGNALED macros.
    int status = -1;
    const auto until = Clock::now() + std::chrono::seconds(20);
    while (sysprocess_isrunning_with_returnvalue(pid, &status) && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return status;
}

TEST(Semaphores, CountsAndPrivateNames)
{
    const std::string name = unique("ruvsem");
    sem_t *a = nullptr, *b = nullptr;
    // The last argument is the starting count. With 0 the first trywait has nothing to take and
    // fails at once instead of blocking.
    ASSERT_EQ(syssem_create(&a, name.c_str(), 0, 0), 0);
    EXPECT_EQ(mode_of(shm_file("sem." + name)), 0600u);
    EXPECT_EQ(syssem_trywait(a), -1);
    // Opened by name, b is the same semaphore as a: a post through one is taken through the other,
    // in both directions.
    ASSERT_EQ(syssem_open(&b, name.c_str(), 0), 0);
    EXPECT_EQ(syssem_post(b), 0);
    EXPECT_EQ(syssem_trywait(a), 0);
    EXPECT_EQ(syssem_trywait(a), -1);
    // The post must come before the wait, which would otherwise block the test for good.
    EXPECT_EQ(syssem_post(a), 0);
    EXPECT_EQ(syssem_wait(b), 0);
    EXPECT_EQ(syssem_close(b), 0);
    EXPECT_EQ(syssem_close(a), 0);

    // A second creation starts afresh.
    ASSERT_EQ(syssem_create(&a, name.c_str(), 0, 2), 0);
    EXPECT_EQ(syssem_trywait(a), 0);
    EXPECT_EQ(syssem_trywait(a), 0);
    EXPECT_EQ(syssem_trywait(a), -1);
    EXPECT_EQ(syssem_close(a), 0);
    // Closing leaves the name behind, so the test removes it. sem_unlink takes the name with a
    // slash and the user id, but without the "sem." seen in the folder.
    sem_unlink(("/" + name + "." + std::to_string(geteuid())).c_str());

    // a still holds the handle closed above, so the null checked next was written by the failing
    // call.
    EXPECT_EQ(syssem_new(&a, unique("ruvsem_none").c_str(), 0, 0, 0), -1);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(syssem_create(nullptr, name.c_str(), 0, 0), -1);
    EXPECT_EQ(syssem_create(&a, nullptr, 0, 0), -1);
    // Closing nothing counts as success, unlike the other calls on null and unlike sysshmem_close,
    // which returns -1 for it.
    EXPECT_EQ(syssem_close(nullptr), 0);
    EXPECT_EQ(syssem_post(nullptr), -1);
    EXPECT_EQ(syssem_wait(nullptr), -1);
    EXPECT_EQ(syssem_trywait(nullptr), -1);
}

TEST(SharedMemory, FreshBlocksAndSharedViews)
{
    const std::string name = unique("ruvshm");
    sysshmem *first = nullptr;
    ASSERT_EQ(sysshmem_alloc(&first, name.c_str(), 4096, 0), 0);
    EXPECT_EQ(sysshmem_getsize(first), 4096);
    EXPECT_EQ(mode_of(shm_file(name)), 0600u);
    // Seven bytes take the terminating zero along, so the views can be read as C strings.
    std::memcpy(sysshmem_getptr(first), "shared", 7);

    sysshmem *view = nullptr, *reader = nullptr;
    ASSERT_EQ(sysshmem_open(&view, name.c_str(), 0), 0);
    EXPECT_STREQ(static_cast<char *>(sysshmem_getptr(view)), "shared");
    // Opening passes no size; the reader learns the 4096 bytes from the block itself.
    ASSERT_EQ(sysshmem_open(&reader, name.c_str(), SYSSHMEM_READONLY), 0);
    EXPECT_EQ(sysshmem_getsize(reader), 4096);
    EXPECT_STREQ(static_cast<char *>(sysshmem_getptr(reader)), "shared");
    EXPECT_EQ(sysshmem_close(reader), 0);
    EXPECT_EQ(sysshmem_close(view), 0);

    // Made again under the same name: a fresh, empty block.
    sysshmem *second = nullptr;
    // The first block is still mapped at this point. The name moves on to a new zeroed block while
    // the old mapping keeps its memory and its text.
    ASSERT_EQ(sysshmem_alloc(&second, name.c_str(), 4096, 0), 0);
    const char *bytes = static_cast<char *>(sysshmem_getptr(second));
    EXPECT_EQ(std::count(bytes, bytes + 4096, 0), 4096);
    EXPECT_STREQ(static_cast<char *>(sysshmem_getptr(first)), "shared") << "the old mapping stays its own";
    EXPECT_EQ(sysshmem_close(second), 0);
    EXPECT_EQ(sysshmem_close(first), 0);
    // Removes the name, which would otherwise stay in /dev/shm after the test.
    shm_unlink(("/" + name + "." + std::to_string(geteuid())).c_str());

    sysshmem *none = nullptr;
    EXPECT_EQ(sysshmem_open(&none, unique("ruvshm_none").c_str(), 0), -1);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(sysshmem_alloc(&none, nullptr, 16, 0), -1);
    EXPECT_EQ(sysshmem_getsize(nullptr), 0);
    EXPECT_EQ(sysshmem_getptr(nullptr), nullptr);
    EXPECT_EQ(sysshmem_close(nullptr), -1);
}

// Writes the arguments it was given, one per line, into the file named first,
// and the descriptors it holds that lead to the file named second.
RUV_TEST_PEER(argument_dump)
{
    // The returned number is the peer's exit status, so 2 tells a wrong call apart from a good
    // run.
    if (args.size() < 2) return 2;
    std::ofstream out(args[0]);
    for (size_t i = 2; i < args.size(); ++i) out << args[i] << "\n";
    // Each entry here is a link to what the descriptor has open. One leading to the second file
    // can only have come from the launching process, as the peer itself does not open that file.
    for (const auto &entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        if (fs::read_symlink(entry.path(), ec) == fs::path(args[1]))
            out << "inherited " << entry.path() << "\n";
    }
    return 0;
}

// Each file of a folder and its bytes.
std::map<std::string, std::string> contents_of(const fs::path &folder)
{
    std::map<std::string, std::string> files;
    // Errors end the walk instead of throwing. A folder that does not exist gives an empty map,
    // which still compares equal if it is missing afterwards as well.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        files[it->path().string()] = it->is_regular_file() ? read_file(it->path()) : std::string("(folder)");
    return files;
}

TEST(Processes, APeerProcessLeavesTheSettingsFolderAsItWas)
{
    char folder[MAX_PATH_CHARS];
    ASSERT_EQ(path_standardfolder(PATH_FOLDER_PREFERENCES, folder), 0);
    const auto before = contents_of(folder);
    const fs::path scratch = scratch_folder("ruv-peer-settings");
    // The second path names a file that does not exist, so no descriptor can lead to it and the
    // dump stays empty.
    ruvtest::PeerProcess peer("argument_dump", {(scratch / "args").string(), (scratch / "none").string()});
    ASSERT_EQ(peer.wait(), 0);
    EXPECT_TRUE(fs::exists(scratch / "args")) << "the peer ran";
    EXPECT_EQ(contents_of(folder), before);
    fs::remove_all(scratch);
}

TEST(Processes, ArgumentsReachTheProgramAsWordsWithoutAShell)
{
    const fs::path scratch = scratch_folder("ruv-launch");
    const std::string dump = (scratch / "args").string();
    const std::string secret = (scratch / "secret").string();
    write_file(secret, "x");
    // A descriptor of ours that a careless launch would hand on.
    const int leaked = open(secret.c_str(), O_RDONLY);
    // Below 3 it would be a standard stream, which a child may well keep.
    ASSERT_GE(leaked, 3);

    // Quotes and a backslash keep blanks inside a word, and a run of blanks separates words
    // without making empty ones. Text directly before an opening quote is lost, as "keep" shows.
    // Characters special to a shell arrive unchanged.
    struct Case {
        std::string text;
        std::vector<std::string> words;
    } cases[] = {
        {"-a \"x y\" b", {"-a", "x y", "b"}},
        {"a\\ b", {"a b"}},
        {"keep\"dropped quoted\" tail", {"dropped quoted", "tail"}},
        {"  $HOME;rm  `id` |x  ", {"$HOME;rm", "`id`", "|x"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Without this a launch that wrote nothing could pass on the dump of the case before.
        fs::remove(dump);
        const std::string text = "--ruv-test-peer=argument_dump " + dump + " " + secret + " " + c.text;
        const long pid = sysprocess_launch(self_path().c_str(), text.c_str());
        ASSERT_GT(pid, 0);
        const int status = reap(pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        std::vector<std::string> got;
        std::ifstream in(dump);
        for (std::string line; std::getline(in, line);) got.push_back(line);
        EXPECT_EQ(got, c.words);
    }
    close(leaked);
    fs::remove_all(scratch);
}

TEST(Processes, TooManyArgumentsAreCutWithAConsoleError)
{
    const fs::path scratch = scratch_folder("ruv-launch");
    const std::string dump = (scratch / "args").string();
    std::string words;
    // One leading blank per word, so the list can be joined straight onto the text below.
    for (int i = 1; i <= 13; ++i) words += " w" + std::to_string(i);
    const std::string text = "--ruv-test-peer=argument_dump " + dump + " /none" + words;
    ConsoleCapture console;
    const long pid = sysprocess_launch(self_path().c_str(), text.c_str());
    ASSERT_GT(pid, 0);
    reap(pid);
    EXPECT_EQ(console.texts(),
              std::vector<std::string>{"sysprocess_launch: too many arguments, skipping " + text});
    std::vector<std::string> got;
    std::ifstream in(dump);
    for (std::string line; std::getline(in, line);) got.push_back(line);
    // Twelve words: the peer's option, its two files and nine of the thirteen.
    EXPECT_EQ(got.size(), 9u);
    // The check above does not stop the test, so an empty list must be caught before back() is
    // called.
    EXPECT_EQ(got.empty() ? "" : got.back(), "w9");
    fs::remove_all(scratch);
}

TEST(Processes, RunningReapingKillingAndFinding)
{
    // Paths that are no executable file start nothing.
    EXPECT_EQ(sysprocess_launch("/no/such/program", ""), 0);
    EXPECT_EQ(sysprocess_launch("/tmp", ""), 0);
    const fs::path scratch = scratch_folder("ruv-sleep");
    write_file(scratch / "text", "not a program");
    EXPECT_EQ(sysprocess_launch((scratch / "text").c_str(), ""), 0);

    // The exit status comes back raw.
    const long failing = sysprocess_launch("/bin/false", nullptr);
    ASSERT_GT(failing, 0);
    const int status = reap(failing);
    EXPECT_TRUE(WIFEXITED(status));
    // Raw means as waitpid gives it: an exit code of 1 arrives as 256 on Linux and has to be
    // unpacked first.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(sysprocess_isrunning(failing), 0);

    // A copy of sleep of our own, so that it is found by its path alone.
    const fs::path sleeper = scratch / "ruvsleeper";
    // copy_file carries the permissions over, so the copy can be executed.
    fs::copy_file("/bin/sleep", sleeper);
    const long pid = sysprocess_launch(sleeper.c_str(), "30");
    ASSERT_GT(pid, 0);
    EXPECT_EQ(sysprocess_isrunning(pid), 1);
    const auto until = Clock::now() + std::chrono::seconds(10);
    // The child may need a moment before it runs the new program, and until then it cannot be
    // found under this path.
    while (sysprocess_getid(sleeper.c_str()) != pid && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(sysprocess_getid(sleeper.c_str()), pid);
    char *path = nullptr;
    // The path is allocated for the caller, who frees it with sysmem_freeptr.
    EXPECT_EQ(sysprocess_getpath(pid, &path), 0);
    EXPECT_EQ(path ? std::string(path) : "", sleeper.string());
    sysmem_freeptr(path);
    EXPECT_NE(sysprocess_fitsarch(pid), 0);

    // Reaped at once (0), or later by the running test, with the kill's status.
    if (sysprocess_kill(pid) != 0) {
        const int killed = reap(pid);
        EXPECT_TRUE(WIFSIGNALED(killed) && WTERMSIG(killed) == SIGKILL);
    }
    EXPECT_EQ(sysprocess_isrunning(pid), 0);
    EXPECT_EQ(sysprocess_getid(sleeper.c_str()), 0);
    // path still holds the pointer freed above, so the null after this call shows that a failure
    // clears it.
    EXPECT_EQ(sysprocess_getpath(pid, &path), -1);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(sysprocess_fitsarch(pid), 0);

    // Process groups are never killed here.
    EXPECT_EQ(sysprocess_kill(0), -1);
    EXPECT_EQ(sysprocess_kill(-1), -1);
    EXPECT_EQ(sysprocess_getcurrentid(), (long)getpid());
    fs::remove_all(scratch);
}

TEST(Processes, TheFrontWindowNeedsADisplay)
{
    // With a display the results would depend on the windows open at the moment.
    if (getenv("DISPLAY")) GTEST_SKIP() << "runs without a display";
    EXPECT_EQ(sysprocess_activate(getpid()), -1);
    EXPECT_EQ(sysprocess_isfront(), 0);
}

TEST(ProcessWatcher, CallsOnceWhenTheProcessEnds)
{
    // Static, so the lambda can use it without a capture and still pass as a plain function
    // pointer.
    static std::atomic<int> calls{0};
    auto count = [](void *arg) {
        // Counted before the flag is set, so whoever sees the flag also sees the count.
        calls.fetch_add(1);
        *static_cast<std::atomic<bool> *>(arg) = true;
    };
    struct Case {
        const char *name;
        long pid;
    };
    const long ending = sysprocess_launch("/bin/sleep", "0.2");
    ASSERT_GT(ending, 0);
    // The first id lies above the highest one Linux hands out, so it cannot belong to a process.
    // The watcher must call for it too instead of waiting forever.
    for (const Case &c : {Case{"no such process", 999999999}, Case{"a process that ends", ending}}) {
        SCOPED_TRACE(c.name);
        calls = 0;
        // The watcher holds its address, so it has to outlive the watcher, which is freed at the
        // end of each round.
        std::atomic<bool> called{false};
        object *watcher = sysprocesswatcher_new(c.pid, count, &called);
        ASSERT_NE(watcher, nullptr);
        const auto until = Clock::now() + std::chrono::seconds(10);
        while (!called && Clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // The extra wait gives a second, unwanted call time to happen before the count is checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
        EXPECT_EQ(calls.load(), 1);
        object_free(watcher);
    }
    // Freed while the process runs: never called.
    const long running = sysprocess_launch("/bin/sleep", "30");
    calls = 0;
    std::atomic<bool> called{false};
    object *watcher = sysprocesswatcher_new(running, count, &called);
    // Lets the watcher get going first, so that freeing it has to end a watch already under way.
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    object_free(watcher);
    // Killed after the watcher is freed, and reaped before the count is read: the process has
    // ended by then, and a watcher still at work could have called.
    sysprocess_kill(running);
    reap(running);
    EXPECT_EQ(calls.load(), 0);
}

}  // namespace
