// ConsoleCapture: collects every console row posted while it lives (from any
// thread), so tests can compare console texts exactly without draining.
//
//   ConsoleCapture cap;
//   object_error(nullptr, "bad %d", 3);
//   EXPECT_EQ(cap.texts(), std::vector<std::string>{"bad 3"});
//
// Captured rows are kept out of the console queue unless passThrough is true.
// Captures nest: the destructor restores the hook that was installed before.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "editor/console/console.h"

struct CapturedRow {
    long kind = 0;  // 0 post, 1 error, 2 warning, 3 bug
    long flags = 0;
    object *obj = nullptr;
    std::string source;  // class name of the posting object, "" when none
    std::string text;
};

class ConsoleCapture {
public:
    explicit ConsoleCapture(bool passThrough = false);
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture &) = delete;
    ConsoleCapture &operator=(const ConsoleCapture &) = delete;

    std::vector<CapturedRow> rows() const;
    std::vector<std::string> texts() const;
    // Texts of the rows of one kind only.
    std::vector<std::string> texts(long kind) const;
    void clear();

private:
    static long hook(void *arg, const console_row *row);

    mutable std::mutex mutex_;
    std::vector<CapturedRow> rows_;
    bool passThrough_;
    console_hook prevFn_ = nullptr;
    void *prevArg_ = nullptr;
};
