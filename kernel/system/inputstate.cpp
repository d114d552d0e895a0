// Modifier keys, keys and the mouse button through the platform glue (all up
// without it), and a tick count that never answers the same value twice.
#include <atomic>
#include <chrono>

#include "ruv/sysservices.h"

extern "C" {
// Weak, so the program links without the platform glue; the addresses are then null and must be
// tested before a call.
__attribute__((weak)) long cocoa_utils_cmdperioddown(void);
__attribute__((weak)) long cocoa_utils_optiondown(void);
__attribute__((weak)) long cocoa_utils_shiftdown(void);
__attribute__((weak)) long cocoa_utils_cmddown(void);
__attribute__((weak)) long cocoa_utils_ctrldown(void);
__attribute__((weak)) long cocoa_utils_alphalockdown(void);
__attribute__((weak)) long cocoa_utils_keydown(long code);
__attribute__((weak)) long cocoa_utils_leftmousebuttondown(void);
}

namespace {

// Reduces the answer to 0 or 1, since narrowing a long such as 0x10000 to short would give 0.
short ask(long (*fn)(void))
{
    return fn && fn() ? 1 : 0;
}

}  // namespace

short CmdPeriodDown(void)
{
    return ask(cocoa_utils_cmdperioddown);
}

short OptionKeyDown(void)
{
    return ask(cocoa_utils_optiondown);
}

short ShiftKeyDown(void)
{
    return ask(cocoa_utils_shiftdown);
}

short CmdKeyDown(void)
{
    return ask(cocoa_utils_cmddown);
}

short CtrlKeyDown(void)
{
    return ask(cocoa_utils_ctrldown);
}

// One bit for each key that is down: Cmd with Shift gives 256 + 512 = 768.
short CurrentOptionKeysDown(void)
{
    short mask = 0;
    if (CmdKeyDown()) mask |= 256;
    if (ShiftKeyDown()) mask |= 512;
    if (ask(cocoa_utils_alphalockdown)) mask |= 1024;
    if (OptionKeyDown()) mask |= 2048;
    if (CtrlKeyDown()) mask |= 4096;
    return mask;
}

short IsKeyDown(long keycode)
{
    return cocoa_utils_keydown && cocoa_utils_keydown(keycode) ? 1 : 0;
}

short IsLeftMouseButtonDown(void)
{
    return ask(cocoa_utils_leftmousebuttondown);
}

short AnyKeyDown(void)
{
    return 0;
}

// Strictly rising across threads: calls within one tick count ahead, so 60 is followed by 61 even
// while the clock still reads 60.
unsigned long UniqueTickCount(void)
{
    static std::atomic<unsigned long> last{0};
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // Sixtieths of a second: 1000 ms gives 60. Multiplying before dividing keeps the precision.
    const unsigned long ticks = static_cast<unsigned long>(ms) * 6 / 100;
    unsigned long prev = last.load(), next = 0;
    do {
        // A failed exchange reloads prev, so next is worked out anew from the value now stored.
        next = ticks > prev ? ticks : prev + 1;
    } while (!last.compare_exchange_weak(prev, next));
    return next;
}
