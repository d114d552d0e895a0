// What in-process tests with windows need under the launcher's private X server
// (no window manager): the toolkit's X error handlers, which it installs only for
// its own application object, and the X libraries kept loaded so that what they
// allocated is still theirs when LeakSanitizer looks.
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace ruvtest {

class ToolkitErrorHandlers {
public:
    ToolkitErrorHandlers();
    ~ToolkitErrorHandlers();
    ToolkitErrorHandlers(const ToolkitErrorHandlers &) = delete;
    ToolkitErrorHandlers &operator=(const ToolkitErrorHandlers &) = delete;

private:
    juce::JUCEApplicationBase::CreateInstanceFunction saved_;
};

// Call once a window exists (the toolkit has opened the libraries by then).
void keep_x_libraries_loaded();

}  // namespace ruvtest
