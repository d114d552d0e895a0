// What in-process tests and benchmarks with windows need under the launcher's
// private X server (no window manager): the toolkit's X error handlers, which it
// installs only for its own application object, and the X libraries kept loaded so
// that what they allocated is still theirs when LeakSanitizer looks.
#pragma once

#include <dlfcn.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace ruvtest {

class ToolkitErrorHandlers {
public:
    ToolkitErrorHandlers() : saved_(juce::JUCEApplicationBase::createInstance)
    {
        juce::JUCEApplicationBase::createInstance = [] {
            return static_cast<juce::JUCEApplicationBase *>(nullptr);
        };
    }
    ~ToolkitErrorHandlers() { juce::JUCEApplicationBase::createInstance = saved_; }
    ToolkitErrorHandlers(const ToolkitErrorHandlers &) = delete;
    ToolkitErrorHandlers &operator=(const ToolkitErrorHandlers &) = delete;

private:
    juce::JUCEApplicationBase::CreateInstanceFunction saved_;
};

// Call once a window exists (the toolkit has opened the libraries by then).
inline void keep_x_libraries_loaded()
{
    for (const char *name : {"libX11.so.6", "libXext.so.6", "libXrandr.so.2", "libXinerama.so.1",
                             "libXcursor.so.1", "libXrender.so.1"})
        if (void *lib = dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(lib);
}

}  // namespace ruvtest
