// RuvPlugInScanner: scans the installed VST3 plug-ins into the known-plugin list of the
// preferences folder, for the scan link of the scanwright bundle.
//
//   RuvPlugInScanner <preferences folder> [--partial | --full | --reset]
//
// The toolkit's directory scanner walks the VST3 folders; each plug-in it has to look
// at is loaded in a child process (this program again, started from an argument
// array), so that a plug-in that crashes takes down only that child and is listed as
// blocked. Before each plug-in one JSON status line goes to the pipe named by
// RUV_SCANNER_PIPE. What a plug-in's scan found goes into "VST3_Scanned_64.xml" under
// the list file's lock at once, so that a scan cut short keeps what it had done and
// the host's own additions are never written over. "VST3_Dead_64.txt" names the
// plug-in last loaded while the scan runs, and is gone once the scan completed.
//
// Modes: --partial (the default) looks only at plug-ins that are not listed or changed
// since; --full looks at every plug-in that is not blocked; --reset forgets both lists
// first and looks at everything. The program exits 0 when the scan completed.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/pluginscanner/knownplugins_file.h"

extern char **environ;

namespace {

// How the program runs itself to look at one plug-in (never given by the link).
constexpr const char *kScanOneOption = "--scan-one";
// The child's exit status when the plug-in loaded but offered no plug-in type.
constexpr int kFoundNothing = 3;
// More than any plug-in's descriptions: a child that writes more is not well.
constexpr size_t kMaxChildOutput = 16 << 20;

enum class Mode { partial, full, reset };

std::string own_program()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = 0;
    return path;
}

// The toolkit's VST3 format, which libruv's toolkit is built with; null without it.
juce::AudioPluginFormat *vst3_format(juce::AudioPluginFormatManager &formats)
{
    formats.addDefaultFormats();
    for (int i = 0; i < formats.getNumFormats(); i++)
        if (formats.getFormat(i)->getName() == "VST3") return formats.getFormat(i);
    return nullptr;
}

bool write_all(int fd, const std::string &bytes)
{
    const char *at = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        at += n;
        left -= size_t(n);
    }
    return true;
}

// ---- the child: one plug-in -------------------------------------------------------

// Loads the plug-in and writes what it offers as a "TYPES" element to `out`. Ends the
// process without running any clean-up: a plug-in's own teardown is no concern of a
// scan, and may itself crash.
[[noreturn]] void scan_one(const char *file)
{
    // What the plug-in prints goes to standard error, apart from the answer.
    const int out = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    juce::ScopedJuceInitialiser_GUI toolkit;
    juce::AudioPluginFormatManager formats;
    juce::OwnedArray<juce::PluginDescription> found;
    if (juce::AudioPluginFormat *format = vst3_format(formats))
        format->findAllTypesForFile(found, juce::String::fromUTF8(file));
    juce::XmlElement types("TYPES");
    for (const juce::PluginDescription *d : found)
        if (d) types.addChildElement(d->createXml().release());
    juce::XmlElement::TextFormat single;
    single.dtd = {};
    single.addDefaultHeader = false;
    const bool written = out >= 0 && write_all(out, types.toString(single).toStdString());
    ::_exit(!written ? 1 : found.isEmpty() ? kFoundNothing : 0);
}

// ---- the parent: the directory scan -------------------------------------------------

// What looking at one plug-in file found.
struct Looked {
    juce::String plugin;
    juce::Array<juce::PluginDescription> types;
    bool crashed = false;
};

// Looks at each plug-in in a child process. A child that ends in any way but its two
// answers crashed: the toolkit's list then blocks the plug-in.
class ChildScanner : public juce::KnownPluginList::CustomScanner {
public:
    ChildScanner(std::string program, juce::File deadfile) : program_(std::move(program)), deadfile_(deadfile)
    {
    }

    bool findPluginTypesFor(juce::AudioPluginFormat &, juce::OwnedArray<juce::PluginDescription> &result,
                            const juce::String &fileOrIdentifier) override
    {
        // Until the scan completes, the dead-plug-in file names the plug-in last loaded.
        deadfile_.replaceWithText(fileOrIdentifier + "\n", false, false, "\n");
        Looked looked{fileOrIdentifier, {}, false};
        looked.crashed = !look(fileOrIdentifier, result);
        for (const juce::PluginDescription *d : result) looked.types.add(*d);
        looked_.push_back(std::move(looked));
        return !looked_.back().crashed;
    }

    // The plug-ins looked at since the last call.
    std::vector<Looked> take_looked() { return std::exchange(looked_, {}); }

private:
    // False when the child crashed.
    bool look(const juce::String &fileOrIdentifier, juce::OwnedArray<juce::PluginDescription> &result)
    {
        int pipe[2];
        if (::pipe2(pipe, O_CLOEXEC) != 0) return true;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
        const std::string file = fileOrIdentifier.toStdString();
        std::vector<char *> argv = {const_cast<char *>(program_.c_str()), const_cast<char *>(kScanOneOption),
                                    const_cast<char *>(file.c_str()), nullptr};
        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe[1]);
        // A child that never started says nothing against the plug-in.
        if (spawned != 0) {
            ::close(pipe[0]);
            std::fprintf(stderr, "RuvPlugInScanner: cannot start a scan of %s: %s\n", file.c_str(),
                         std::strerror(spawned));
            return true;
        }
        std::string answer;
        bool overlong = false;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(pipe[0], buffer, sizeof buffer);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            if (answer.size() + size_t(n) > kMaxChildOutput) {
                overlong = true;
                ::kill(pid, SIGKILL);
                break;
            }
            answer.append(buffer, size_t(n));
        }
        ::close(pipe[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0)
            if (errno != EINTR) return true;  // not ours to judge: nothing against the plug-in
        if (overlong || !WIFEXITED(status)) return false;
        if (WEXITSTATUS(status) == kFoundNothing) {
            std::fprintf(stderr, "RuvPlugInScanner: %s offers no plug-in\n", file.c_str());
            return true;
        }
        if (WEXITSTATUS(status) != 0) return false;
        std::unique_ptr<juce::XmlElement> types =
            juce::XmlDocument::parse(juce::String::fromUTF8(answer.c_str()));
        if (!types || !types->hasTagName("TYPES")) return false;
        for (const juce::XmlElement *e : types->getChildIterator()) {
            auto d = std::make_unique<juce::PluginDescription>();
            if (d->loadFromXml(*e)) result.add(d.release());
        }
        return true;
    }

    std::string program_;
    juce::File deadfile_;
    std::vector<Looked> looked_;
};

// The status pipe: a FIFO of this user's, else nothing (a scan without status lines).
int open_status_pipe()
{
    const char *name = std::getenv("RUV_SCANNER_PIPE");
    if (!name || !*name) return -1;
    // Not blocking: with nobody reading, there is no pipe rather than a scan that waits.
    const int fd = ::open(name, O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) || st.st_uid != ::getuid()) {
        std::fprintf(stderr, "RuvPlugInScanner: %s is no pipe of this user's; no status lines\n", name);
        ::close(fd);
        return -1;
    }
    // Each line is written whole, waiting for the reader when the pipe is full.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

void send_status(int pipe, const juce::String &format, const juce::String &current, double progress)
{
    if (pipe < 0) return;
    auto *status = new juce::DynamicObject();
    juce::var line(status);
    status->setProperty("format", format);
    status->setProperty("current", current);
    status->setProperty("progress", progress);
    write_all(pipe, (juce::JSON::toString(line, true) + "\n").toStdString());
}

// What looking at one plug-in file found, put into the list file in place of what it
// said about that file before.
void carry(const Looked &looked, juce::KnownPluginList &file)
{
    for (const juce::PluginDescription &t : file.getTypes())
        if (t.fileOrIdentifier == looked.plugin) file.removeType(t);
    for (const juce::PluginDescription &t : looked.types) file.addType(t);
    if (looked.crashed)
        file.addToBlacklist(looked.plugin);
    else
        file.removeFromBlacklist(looked.plugin);
}

int run_scan(const juce::File &folder, Mode mode)
{
    if (!folder.isDirectory() && !folder.createDirectory()) {
        std::fprintf(stderr, "RuvPlugInScanner: no preferences folder %s\n",
                     folder.getFullPathName().toRawUTF8());
        return 1;
    }
    const std::string program = own_program();
    if (program.empty()) {
        std::fprintf(stderr, "RuvPlugInScanner: cannot find its own program\n");
        return 1;
    }
    juce::AudioPluginFormatManager formats;
    juce::AudioPluginFormat *vst3 = vst3_format(formats);
    if (!vst3) {
        std::fprintf(stderr, "RuvPlugInScanner: this build hosts no VST3 plug-ins\n");
        return 1;
    }
    juce::AudioPluginFormat &format = *vst3;
    const juce::File listfile = folder.getChildFile(format.getName() + "_Scanned_64.xml");
    const juce::File deadfile = folder.getChildFile(format.getName() + "_Dead_64.txt");
    juce::KnownPluginList scanned;
    if (mode == Mode::reset) {
        if (!knownplugins::update(listfile, [](juce::KnownPluginList &list) {
                list.clear();
                list.clearBlacklistedFiles();
            })) {
            std::fprintf(stderr, "RuvPlugInScanner: cannot write %s\n",
                         listfile.getFullPathName().toRawUTF8());
            return 1;
        }
    } else {
        knownplugins::read(listfile, scanned);
    }
    auto children = std::make_unique<ChildScanner>(program, deadfile);
    ChildScanner &child = *children;
    scanned.setCustomScanner(std::move(children));

    const int pipe = open_status_pipe();
    bool complete = true;
    {
        // The dead-plug-in file is the child scanner's, not the directory scanner's: a
        // plug-in crashes only its child, so one named there was not proved guilty.
        juce::PluginDirectoryScanner scanner(scanned, format, format.getDefaultLocationsToSearch(), true,
                                             juce::File(), false);
        const bool rescan_listed = mode != Mode::partial;
        const bool any = !format.searchPathsForPlugins(format.getDefaultLocationsToSearch(), true).isEmpty();
        for (bool more = any; more;) {
            // A VST3 plug-in is known by its bundle's path; its name is the bundle's.
            const juce::String plugin = scanner.getNextPluginFileThatWillBeScanned();
            send_status(pipe, format.getName(), juce::File(plugin).getFileNameWithoutExtension(),
                        scanner.getProgress());
            juce::String ignored;
            more = scanner.scanNextFile(!rescan_listed, ignored);
            for (const Looked &looked : child.take_looked())
                if (!knownplugins::update(listfile,
                                          [&](juce::KnownPluginList &list) { carry(looked, list); }))
                    complete = false;
        }
    }
    // A plug-in that is no longer installed is no longer listed.
    if (!knownplugins::update(listfile, [&](juce::KnownPluginList &list) {
            for (const juce::PluginDescription &t : list.getTypes())
                if (t.pluginFormatName == format.getName() && !format.doesPluginStillExist(t))
                    list.removeType(t);
        }))
        complete = false;
    if (pipe >= 0) ::close(pipe);
    if (!complete) {
        std::fprintf(stderr, "RuvPlugInScanner: cannot write %s\n", listfile.getFullPathName().toRawUTF8());
        return 1;
    }
    deadfile.deleteFile();
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], kScanOneOption) == 0) scan_one(argv[2]);
    if (argc < 2 || argc > 3 || !*argv[1]) {
        std::fprintf(stderr, "usage: RuvPlugInScanner <preferences folder> [--partial | --full | --reset]\n");
        return 2;
    }
    Mode mode = Mode::partial;
    if (argc == 3) {
        const std::string option = argv[2];
        if (option == "--full")
            mode = Mode::full;
        else if (option == "--reset")
            mode = Mode::reset;
        else if (option != "--partial") {
            std::fprintf(stderr, "RuvPlugInScanner: unknown option %s\n", argv[2]);
            return 2;
        }
    }
    // A reader that goes away ends the status lines, not the scan.
    ::signal(SIGPIPE, SIG_IGN);
    juce::ScopedJuceInitialiser_GUI toolkit;
    return run_scan(juce::File(juce::String::fromUTF8(argv[1])), mode);
}
