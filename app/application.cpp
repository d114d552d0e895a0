// The application's run: brings the kernel up, announces the version and takes the
// kernel down again.
#include "app/application.h"

#include <juce_core/juce_core.h>

#include <cstdio>

#include "ruv/startup.h"

int ruv_application_main(int argc, char **argv)
{
    (void)argc;
    (void)argv;
    ruv_early_startup();

    const juce::String banner = juce::String("Ruv ") + RUV_VERSION_STRING;
    std::fputs(banner.toRawUTF8(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);

    ruv_shutdown_kernel();
    return 0;
}
