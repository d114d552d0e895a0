// The main of the kernel's thread-sanitizer program: the kernel is linked without the
// layers above it, so this starts the kernel services that objects, registration and
// notification rest on (threads, symbols, memory, queues, the object layer), runs the
// tests GoogleTest selects and shuts those services down again.
#include <gtest/gtest.h>

#include <cstdio>

#include "ruv/defer.h"
#include "ruv/object.h"
#include "ruv/symbol.h"
#include "ruv/sysmem.h"
#include "ruv/systhread.h"

int main(int argc, char **argv)
{
    testing::InitGoogleTest(&argc, argv);
    systhread_init();
    mess_init();
    utils_init();
    defer_init();
    if (obex_init() != RUV_ERR_NONE) {
        std::fprintf(stderr, "the object layer did not start\n");
        return 1;
    }
    const int result = RUN_ALL_TESTS();
    obex_shutdown();
    systhread_shutdown();
    return result;
}
