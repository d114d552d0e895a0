// The relaunch helper: "relaunch <program> <process id>" waits until that process
// has ended, then starts the program again (with no arguments, as a fresh start).
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 3) return 2;
    char *end = nullptr;
    const long pid = std::strtol(argv[2], &end, 10);
    if (!end || *end || pid <= 1) return 2;
    // At most ten minutes: a program that never ends is not restarted.
    for (int i = 0; i < 6000; ++i) {
        if (kill((pid_t)pid, 0) != 0 && errno == ESRCH) {
            char *const args[] = {argv[1], nullptr};
            execv(argv[1], args);
            return 1;
        }
        usleep(100000);
    }
    return 1;
}
