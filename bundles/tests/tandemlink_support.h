// What the ReWire link tests share: the link's functions looked up in the built audio
// driver bundle (which exports them), names of link objects that carry the test's pid,
// and a child process that runs a function and reports through a pipe.
#pragma once

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "bundles/drivers/tandemlink/tandemlink.h"

#ifndef RUV_PROGRAM
#error "RUV_PROGRAM must name the built program"
#endif

namespace tandemtest {

inline std::string ad_folder()
{
    std::string program = RUV_PROGRAM;
    std::string bin = program.substr(0, program.rfind('/'));
    return bin.substr(0, bin.rfind('/')) + "/share/ruv/ad";
}

inline void *driver_bundle()
{
    static void *handle =
        dlopen((ad_folder() + "/ad_tandem.rvq/ad_tandem.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    return handle;
}

template <typename F>
F link_function(const char *name)
{
    void *handle = driver_bundle();
    return handle ? reinterpret_cast<F>(dlsym(handle, name)) : nullptr;
}

// A link function of the bundle by its C name: LINK(connector_open)(...).
#define LINK(f) (tandemtest::link_function<decltype(&f)>(#f))

// A link name of its own for each test of this process.
inline std::string link_name(const char *what)
{
    return std::string("tl") + std::to_string(getpid()) + what;
}

inline std::string system_path(const std::string &linkname, const char *suffix, bool semaphore)
{
    return std::string("/dev/shm/") + (semaphore ? "sem." : "") + "ruv." + std::to_string(geteuid()) + "." +
           linkname + suffix;
}

// A child process running `body`, which talks to the test over two pipes: the test
// writes to `to_child`, the child to `to_parent`. The child ends with body's result.
class Child {
public:
    explicit Child(std::function<int(int in, int out)> body)
    {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(down[1]);
            close(up[0]);
            int result = body(down[0], up[1]);
            _exit(result);
        }
        close(down[0]);
        close(up[1]);
        to_child_ = down[1];
        from_child_ = up[0];
    }
    ~Child()
    {
        if (pid_ > 0) finish();
    }

    bool started() const { return pid_ > 0; }
    void send(char ch) { (void)!write(to_child_, &ch, 1); }
    // The next byte of the child; 0 when it is gone.
    char receive()
    {
        char ch = 0;
        return read(from_child_, &ch, 1) == 1 ? ch : 0;
    }
    // The child's exit status, once it ended.
    int finish()
    {
        if (pid_ <= 0) return status_;
        close(to_child_);
        int status = 0;
        waitpid(pid_, &status, 0);
        close(from_child_);
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }

private:
    pid_t pid_ = -1;
    int to_child_ = -1;
    int from_child_ = -1;
    int status_ = -1;
};

inline char child_receive(int in)
{
    char ch = 0;
    return read(in, &ch, 1) == 1 ? ch : 0;
}

inline void child_send(int out, char ch)
{
    (void)!write(out, &ch, 1);
}

}  // namespace tandemtest
