// The capture of standard error: descriptor 2 points at a temporary file while it lasts.
#include "standard_error.h"

#include <unistd.h>

#include <iostream>

namespace ruvtest {

StandardError::StandardError() : file_(std::tmpfile())
{
    std::fflush(stderr);
    std::cerr.flush();
    if (!file_) return;
    saved_ = dup(2);
    dup2(fileno(file_), 2);
}

StandardError::~StandardError()
{
    restore();
    if (file_) std::fclose(file_);
}

std::string StandardError::text()
{
    restore();
    std::string out;
    if (!file_) return out;
    std::rewind(file_);
    char buffer[512];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file_)) > 0;) out.append(buffer, n);
    return out;
}

void StandardError::restore()
{
    if (saved_ < 0) return;
    std::fflush(stderr);
    std::cerr.flush();
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
}

}  // namespace ruvtest
