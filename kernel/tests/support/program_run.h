// Other programs run by the tests (the Ruv program, X tools): started with their
// standard output and error in a file, waited for, and their output read back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace ruvtest {

// Starts args[0] (a path) with args; stdout and stderr go to `output`. The process
// id, or -1 when it could not be started.
pid_t start_program(std::vector<std::string> args, const std::filesystem::path &output);

// Waits for the process: its exit status, or 128 + the signal that ended it.
int finish_program(pid_t pid);

// Waits at most `milliseconds`: the exit status as above, or -1 while it still runs
// (at once when it is no child left to wait for: one already waited for, say).
int finish_program(pid_t pid, int milliseconds);

// Starts args[0] as start_program does and waits for it: its exit status as above;
// -1 when it could not be started, or still runs after `milliseconds` (when given).
int run_program(std::vector<std::string> args, const std::filesystem::path &output, int milliseconds = -1);

// Runs the program on a document, with output into `output`, until the output holds
// `line` (at most 15 s), then ends it with SIGTERM.
struct DocumentRun {
    bool reached = false;  // the line came
    int status = -1;       // as finish_program answers
    std::string text;      // all it wrote
};
DocumentRun run_document_until(const std::string &program, const std::string &document, const std::string &line,
                               const std::filesystem::path &output);

// How many times `what` occurs in `text`, overlaps counted.
size_t count_of(const std::string &text, const std::string &what);

// The whole file as text (empty when it cannot be read).
std::string read_text_file(const std::filesystem::path &file);

// Polls `condition` every 50 ms for at most `milliseconds`: whether it came true
// (asked once more at the end).
template <typename Condition>
bool wait_for(Condition condition, int milliseconds = 15000)
{
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return condition();
}

}  // namespace ruvtest
