// The stand-in mixer as the tests and the benchmark drive it: the program
// bin/rewire_mixer in a child process with a device bundle, one command line at a time,
// and its answer to a block (served channels, events, samples) taken apart.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#ifndef RUV_PROGRAM
#error "RUV_PROGRAM must name the built program"
#endif

// Runs the mixer in a child process and talks to it over two pipes, one text line out and one line
// back. Each request is flushed before its answer is read, so the two stay in step as long as a
// command is answered by exactly one line. The answer to a block is split into served-channel
// bits, events and samples. Quitting collects the child's exit status, and destruction does the
// same.
extern char **environ;

namespace tandemtest {

struct Block {
    uint32_t served = 0;
    std::vector<std::vector<long>> events;  // type, then its fields
    // Keyed by channel number. Reading an unlisted channel with [] adds an empty one, so check its
    // size before indexing.
    std::map<int, std::vector<float>> channels;

    std::vector<std::vector<long>> of_type(long type) const
    {
        std::vector<std::vector<long>> found;
        for (const auto &e : events)
            if (e[0] == type) found.push_back(e);
        return found;
    }
};

inline Block parse_block(const std::string &line)
{
    Block b;
    std::istringstream in(line);
    std::string word;
    long count = 0;
    in >> word >> b.served >> count;
    std::vector<long> *event = nullptr;
    std::vector<float> *channel = nullptr;
    // A marker word decides where the numbers after it go: "e 5 6 c 0 0.5 0.25" gives the event
    // {5, 6} and two samples for channel 0.
    while (in >> word) {
        if (word == "e") {
            b.events.emplace_back();
            event = &b.events.back();
            channel = nullptr;
        } else if (word == "c") {
            int ch = 0;
            in >> ch;
            channel = &b.channels[ch];
            event = nullptr;
        } else if (event) {
            event->push_back(std::stol(word));
        } else if (channel) {
            channel->push_back(std::stof(word));
        }
    }
    return b;
}

class Mixer {
public:
    explicit Mixer(const std::string &device)
    {
        int down[2], up[2];
        // Close-on-exec leaves the child only the copies made on descriptors 0 and 1.
        if (pipe2(down, O_CLOEXEC) != 0 || pipe2(up, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, down[0], 0);
        posix_spawn_file_actions_adddup2(&actions, up[1], 1);
        std::string program = std::filesystem::path(RUV_PROGRAM).parent_path() / "rewire_mixer";
        char *argv[] = {program.data(), const_cast<char *>(device.c_str()), nullptr};
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(down[0]);
        // With this write end still open here, reading would never reach end of file after the
        // child exits.
        close(up[1]);
        to_ = fdopen(down[1], "w");
        from_ = fdopen(up[0], "r");
    }
    ~Mixer() { quit(); }

    bool started() const { return pid_ > 0 && to_ && from_; }

    std::string ask(const std::string &line)
    {
        if (!to_) return "";
        std::fprintf(to_, "%s\n", line.c_str());
        std::fflush(to_);
        std::string answer;
        // End of file also ends the answer, so a child that has gone yields an empty or partial
        // string.
        for (int ch = std::fgetc(from_); ch != EOF && ch != '\n'; ch = std::fgetc(from_)) answer += char(ch);
        return answer;
    }
    Block block(int frames) { return parse_block(ask("block " + std::to_string(frames))); }

    int quit()
    {
        if (pid_ <= 0) return status_;
        std::fprintf(to_, "quit\n");
        std::fclose(to_);
        int status = 0;
        waitpid(pid_, &status, 0);
        std::fclose(from_);
        to_ = nullptr;
        from_ = nullptr;
        pid_ = -1;
        // Death by a signal is reported as 128 plus its number, for example 139 for signal 11.
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }

private:
    pid_t pid_ = -1;
    FILE *to_ = nullptr;
    FILE *from_ = nullptr;
    int status_ = -1;
};

}  // namespace tandemtest
