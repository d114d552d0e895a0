// The toolkit's X error handlers for in-process window tests, and the X libraries
// kept loaded until the process ends.
#include "toolkit_display.h"

#include <dlfcn.h>

namespace ruvtest {

ToolkitErrorHandlers::ToolkitErrorHandlers() : saved_(juce::JUCEApplicationBase::createInstance)
{
    juce::JUCEApplicationBase::createInstance = [] {
        return static_cast<juce::JUCEApplicationBase *>(nullptr);
    };
}

ToolkitErrorHandlers::~ToolkitErrorHandlers()
{
    juce::JUCEApplicationBase::createInstance = saved_;
}

void keep_x_libraries_loaded()
{
    for (const char *name : {"libX11.so.6", "libXext.so.6", "libXrandr.so.2", "libXinerama.so.1",
                             "libXcursor.so.1", "libXrender.so.1"})
        if (void *lib = dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE)) dlclose(lib);
}

}  // namespace ruvtest
