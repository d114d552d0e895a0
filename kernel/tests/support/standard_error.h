// What the process writes on its standard error while a test looks, kept from the
// test's own output: for checks that a library says nothing there.
#pragma once

#include <cstdio>
#include <string>

namespace ruvtest {

class StandardError {
public:
    StandardError();
    ~StandardError();
    StandardError(const StandardError &) = delete;
    StandardError &operator=(const StandardError &) = delete;

    // What was written since the capture began; standard error is the process's own
    // again from here on.
    std::string text();

private:
    void restore();
    std::FILE *file_;
    int saved_ = -1;
};

}  // namespace ruvtest
