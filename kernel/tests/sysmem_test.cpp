// Kernel memory: pointer blocks and their tags, resizing, handles and text
// appends, objects refused as blocks, the small-block heap behind getbytes16, and what
// the library keeps hidden.
#include "ruv/sysmem.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console_capture.h"
#include "ruv/atomarray.h"
#include "ruv/dictionary.h"
#include "ruv/dispatch.h"
#include "ruv/hashtab.h"
#include "ruv/object.h"
#include "ruv/string.h"
#include "ruv/symbol.h"
#include "test_atoms.h"

namespace {

// The pointer is formatted with the same %p that the library's line is compared against, so the
// test does not depend on how the platform prints addresses. The newline is part of the expected
// text because callers compare the whole captured output.
std::string hex_ptr_line(const char *prefix, const void *p)
{
    char text[128];
    snprintf(text, sizeof text, "%s%p\n", prefix, p);
    return text;
}

// Copies by the stored size and does not stop at a zero byte, so terminators and cleared bytes
// count in comparisons. The handle is dereferenced at once and must not be null.
std::string handle_bytes(ruv_handle h)
{
    return std::string(*h, (size_t)sysmem_handlesize(h));
}

// The caller owns the handle and frees it. No terminator is copied, so handle_of("abc") has size
// 3, which the expected log line in FailedResizeKeepsTheBytesAndLogs relies on.
ruv_handle handle_of(const std::string &bytes)
{
    ruv_handle h = sysmem_newhandle((long)bytes.size());
    memcpy(*h, bytes.data(), bytes.size());
    return h;
}

}  // namespace

// Asking for zero bytes yields null, not an empty block, and the size of null reads as 0. Callers
// therefore cannot take null from a zero-size request as a sign that memory ran out.
TEST(SysmemPointer, SizeIsStoredAndClearZeroes)
{
    EXPECT_EQ(sysmem_newptr(0), nullptr);
    EXPECT_EQ(sysmem_newptrclear(0), nullptr);
    EXPECT_EQ(sysmem_ptrsize(nullptr), 0);
    for (long size : {1L, 10L, 16L, 4097L, 1L << 20}) {
        char *p = static_cast<char *>(sysmem_newptrclear(size));
        ASSERT_NE(p, nullptr) << size;
        EXPECT_EQ(sysmem_ptrsize(p), size);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u) << "blocks keep the allocator's alignment";
        for (long i = 0; i < size; i++) ASSERT_EQ(p[i], 0) << "byte " << i << " of " << size;
        sysmem_freeptr(p);
    }
}

TEST(SysmemPointer, ImpossibleSizesFailWithALogLine)
{
    // Two negative sizes, the first size over the limit, and the largest long. Nothing can be
    // added to the last one without overflow, so the range test has to come before any arithmetic
    // on the size.
    for (long size : {-1L, -4096L, SYSMEM_MAXSIZE + 1, INT64_MAX}) {
        testing::internal::CaptureStderr();
        void *p = sysmem_newptr(size);
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(p, nullptr) << size;
        EXPECT_EQ(log, "sysmem_newptr: unable to allocate block of size " + std::to_string(size) + "!\n");
    }
}

TEST(SysmemPointer, SecondFreeIsRefusedAndLogged)
{
    void *p = sysmem_newptr(10);
    sysmem_freeptr(p);
    // The capture starts after the first free, so the one expected line belongs to the second free
    // alone.
    testing::internal::CaptureStderr();
    sysmem_freeptr(p);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              hex_ptr_line("sysmem_freeptr: trying to free bad ptr ", p));

    // Freeing null does nothing and logs nothing, unlike freeing a block twice.
    testing::internal::CaptureStderr();
    sysmem_freeptr(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SysmemPointer, ForeignMemoryIsRefused)
{
    // The pointer handed over lies 32 bytes into the vector, so a check that looks at the bytes
    // just in front of it still reads memory the test owns, and finds zeros there.
    std::vector<char> foreign(64, 0);
    testing::internal::CaptureStderr();
    sysmem_freeptr(foreign.data() + 32);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              hex_ptr_line("sysmem_freeptr: trying to free bad ptr ", foreign.data() + 32));
}

// An object handed to the block calls is refused with a console error before anything
// in front of it is read: the kernel's containers carry no block header, so that the
// bytes there are the system allocator's, and the pool's objects sit between other
// objects. The object is left whole and is freed as objects are.
TEST(SysmemPointer, ObjectsAreRefusedWithoutReadingTheirMemory)
{
    const struct {
        const char *what;
        object *(*make)();
    } cases[] = {
        {"a string", [] { return reinterpret_cast<object *>(string_new("kept")); }},
        {"an atom array", [] { return reinterpret_cast<object *>(atomarray_new(0, nullptr)); }},
        {"a dictionary", [] { return reinterpret_cast<object *>(dictionary_new()); }},
        {"a hash table", [] { return reinterpret_cast<object *>(hashtab_new(0)); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        object *x = c.make();
        ASSERT_NE(x, nullptr);
        // The expected texts carry no newline, because they are compared with console messages and
        // not with raw stderr lines.
        char text[2][128];
        snprintf(text[0], sizeof text[0], "sysmem_freeptr: %p is an object's memory, not a block",
                 static_cast<void *>(x));
        snprintf(text[1], sizeof text[1], "sysmem_resizeptr: %p is an object's memory, not a block",
                 static_cast<void *>(x));
        // Two captures run side by side: the refusals must arrive on the console, while stderr,
        // where bad pointers are logged, must stay empty.
        ConsoleCapture cap;
        testing::internal::CaptureStderr();
        sysmem_freeptr(x);
        EXPECT_EQ(sysmem_resizeptr(x, 64), nullptr);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(cap.texts(), (std::vector<std::string>{text[0], text[1]}));
        // This has to come before object_free, since it shows that neither refused call released
        // or damaged the object.
        EXPECT_FALSE(object_isnogood(x)) << "the object is still whole";
        object_free(x);
    }
}

struct ResizeCase {
    long from, to;
    bool clear;
};

// GoogleTest finds this by argument-dependent lookup and uses it to name the parameter in its
// output; without it the struct would be shown as raw bytes.
void PrintTo(const ResizeCase &c, std::ostream *os)
{
    *os << c.from << " to " << c.to << (c.clear ? " clearing" : "");
}

class SysmemResize : public testing::TestWithParam<ResizeCase> {};

// For 10 to 100 with clearing, bytes 0 to 9 must keep the pattern and bytes 10 to 99 must be zero.
// Without clearing, the new tail is not looked at, because its content is not promised.
TEST_P(SysmemResize, KeepsTheCommonBytes)
{
    ResizeCase c = GetParam();
    auto *p = static_cast<unsigned char *>(sysmem_newptr(c.from));
    // Since 7 is odd, the pattern does not repeat within 256 bytes. The longest source is 100
    // bytes, so a copy shifted by even one byte is noticed.
    for (long i = 0; i < c.from; i++) p[i] = (unsigned char)(i * 7 + 1);
    auto *q =
        static_cast<unsigned char *>(c.clear ? sysmem_resizeptrclear(p, c.to) : sysmem_resizeptr(p, c.to));
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(sysmem_ptrsize(q), c.to);
    long common = c.from < c.to ? c.from : c.to;
    for (long i = 0; i < common; i++) ASSERT_EQ(q[i], (unsigned char)(i * 7 + 1)) << i;
    if (c.clear) {
        for (long i = common; i < c.to; i++) ASSERT_EQ(q[i], 0) << i;
    }
    // Only q is freed: a resize that succeeds takes over the old block, so p must not be used
    // again even if the address changed.
    sysmem_freeptr(q);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SysmemResize,
                         testing::Values(ResizeCase{10, 100, false}, ResizeCase{100, 10, false},
                                         ResizeCase{10, 100, true}, ResizeCase{64, 64, true},
                                         ResizeCase{1, 5000, true}));

TEST(SysmemPointer, FailedResizeKeepsTheOldBlock)
{
    char *p = static_cast<char *>(sysmem_newptr(8));
    // Eight bytes are the seven characters and their terminator, which is why the block can later
    // be compared as a string.
    memcpy(p, "keepme!", 8);
    testing::internal::CaptureStderr();
    void *q = sysmem_resizeptr(p, SYSMEM_MAXSIZE + 1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(q, nullptr);
    EXPECT_NE(log.find("sysmem_newptr: unable to allocate block of size"), std::string::npos);
    // The old block is still ours: readable, the right size, and freed exactly once below.
    EXPECT_EQ(sysmem_ptrsize(p), 8);
    EXPECT_STREQ(p, "keepme!");
    // An empty log here proves that the failed resize had not already freed p, since a second free
    // would be logged.
    testing::internal::CaptureStderr();
    sysmem_freeptr(p);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Null from sysmem_resizeptr has two meanings: with size 0 the block is gone, and with an
// impossible size it is still owned by the caller. Code that calls it must look at the size it
// asked for.
TEST(SysmemPointer, ResizeToZeroFreesAndNullGrows)
{
    void *p = sysmem_newptr(32);
    EXPECT_EQ(sysmem_resizeptr(p, 0), nullptr);
    testing::internal::CaptureStderr();
    sysmem_freeptr(p);  // already freed by the resize
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              hex_ptr_line("sysmem_freeptr: trying to free bad ptr ", p));

    void *fresh = sysmem_resizeptr(nullptr, 24);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(sysmem_ptrsize(fresh), 24);
    sysmem_freeptr(fresh);
}

TEST(SysmemPointer, CopyHandlesOverlap)
{
    // The source comes first in the argument list. "abcde" lands at offset 2 and gives "ab" +
    // "abcde" + "h"; a plain forward byte copy would read bytes it had already overwritten and end
    // with "abababah".
    char text[] = "abcdefgh";
    sysmem_copyptr(text, text + 2, 5);
    EXPECT_STREQ(text, "ababcdeh");
}

TEST(SysmemHandle, SizeLockAndClear)
{
    ruv_handle h = sysmem_newhandle(5);
    ASSERT_NE(h, nullptr);
    ASSERT_NE(*h, nullptr);
    EXPECT_EQ(sysmem_handlesize(h), 5);
    // Each call returns the state before it: the first lock reports 0, the second reports locked,
    // the first unlock still reports locked and the second reports 0. Locking does not nest, so
    // one unlock undoes both locks.
    EXPECT_EQ(sysmem_lockhandle(h, 1), 0);
    EXPECT_EQ(sysmem_lockhandle(h, 1), SYSMEM_HANDLE_LOCKED);
    EXPECT_EQ(sysmem_lockhandle(h, 0), SYSMEM_HANDLE_LOCKED);
    EXPECT_EQ(sysmem_lockhandle(h, 0), 0);
    // Resizing returns an error code and leaves h itself valid, so the caller must read *h again
    // afterwards.
    EXPECT_EQ(sysmem_resizehandle(h, 300), 0);
    EXPECT_EQ(sysmem_handlesize(h), 300);
    sysmem_freehandle(h);

    ruv_handle z = sysmem_newhandleclear(64);
    EXPECT_EQ(handle_bytes(z), std::string(64, '\0'));
    EXPECT_EQ(sysmem_lockhandle(z, 0), 0) << "clearing restores the unlocked state";
    sysmem_freehandle(z);
}

TEST(SysmemHandle, FailedResizeKeepsTheBytesAndLogs)
{
    ruv_handle h = handle_of("abc");
    testing::internal::CaptureStderr();
    long err = sysmem_resizehandle(h, SYSMEM_MAXSIZE + 1);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(err, 0);
    EXPECT_EQ(log, "sysmem_resizehandle: allocsize 3 is not equal to requested size " +
                       std::to_string(SYSMEM_MAXSIZE + 1) + "\n");
    EXPECT_EQ(handle_bytes(h), "abc");
    // This capture only keeps the expected failure message out of the test output. The growth to 4
    // bytes below shows that the handle still works after two failed resizes.
    testing::internal::CaptureStderr();
    EXPECT_EQ(growhandle(h, SYSMEM_MAXSIZE + 1), -1);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(growhandle(h, 4), 0);
    EXPECT_EQ(sysmem_handlesize(h), 4);
    sysmem_freehandle(h);
}

TEST(SysmemHandle, AppendInsertAndTerminate)
{
    // The steps give "def", then "defgh", then "abcdefgh".
    ruv_handle h = handle_of("def");
    EXPECT_EQ(sysmem_ptrandhand("gh", h, 2), 0);
    EXPECT_EQ(sysmem_ptrbeforehand("abc", h, 3), 0);
    EXPECT_EQ(handle_bytes(h), "abcdefgh");
    // Bytes taken from the handle itself survive the resize that moves them.
    EXPECT_EQ(sysmem_ptrandhand(*h, h, 3), 0);
    // The append before this gave "abcdefghabc", so offset 3 now holds "de", and putting it in
    // front gives 13 bytes. The source has to be located again after the handle's memory moves, or
    // the copy would read a stale address.
    EXPECT_EQ(sysmem_ptrbeforehand(*h + 3, h, 2), 0);
    EXPECT_EQ(handle_bytes(h), "deabcdefghabc");

    EXPECT_EQ(sysmem_nullterminatehandle(h), 0);
    EXPECT_EQ(sysmem_handlesize(h), 14);
    EXPECT_EQ(sysmem_nullterminatehandle(h), 0);
    EXPECT_EQ(sysmem_handlesize(h), 14) << "an existing final zero is kept, not doubled";

    // A null source, a null handle and a length of zero are each refused with -1, and the size
    // check at the end shows that none of them touched the 14 bytes.
    EXPECT_EQ(sysmem_ptrandhand(nullptr, h, 2), -1);
    EXPECT_EQ(sysmem_ptrandhand("x", nullptr, 1), -1);
    EXPECT_EQ(sysmem_ptrandhand("x", h, 0), -1);
    EXPECT_EQ(sysmem_ptrbeforehand("x", h, 0), -1);
    EXPECT_EQ(sysmem_nullterminatehandle(nullptr), -1);
    EXPECT_EQ(sysmem_handlesize(h), 14);
    sysmem_freehandle(h);

    // An empty handle has no last byte to inspect, so the terminator must be added without reading
    // one. Unlike sysmem_newptr(0), a handle of size zero does exist.
    ruv_handle empty = sysmem_newhandle(0);
    EXPECT_EQ(sysmem_nullterminatehandle(empty), 0);
    EXPECT_EQ(handle_bytes(empty), std::string("\0", 1));
    disposhandle(empty);
}

TEST(SmallBlockHeap, AlignedAndReusedBySizeClass)
{
    char *p = getbytes16(20);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    memset(p, 0xab, 32);  // 20 rounds up to 32 usable bytes
    // The size is passed back on freeing and selects the free list, so it must round to the same
    // class as the size asked for.
    freebytes16(p, 20);
    char *same = getbytes16(17);
    EXPECT_EQ(same, p) << "17 and 20 share the 32-byte class";
    // 40 rounds up to 48 bytes, a different class, so it cannot be served from the 32-byte list.
    char *other = getbytes16(40);
    EXPECT_NE(other, p);
    freebytes16(same, 17);
    freebytes16(other, 40);

    EXPECT_EQ(getbytes16(0), nullptr);
    // 8176 is 511 times 16, the last multiple of 16 below the 8192 at which the next test expects
    // pointer blocks.
    for (long size : {1L, 15L, 16L, 100L, 8176L}) {
        char *b = getbytes16(size);
        ASSERT_NE(b, nullptr) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % 16, 0u) << size;
        memset(b, 1, (size_t)size);
        freebytes16(b, size);
    }
}

TEST(SmallBlockHeap, LargeSizesComeFromPointerBlocks)
{
    // 9000 becomes 9015 / 16 = 563 whole units, or 9008 bytes, while 8192 is already a multiple of
    // 16 and stays as it is.
    for (long size : {8192L, 9000L}) {
        char *p = getbytes16(size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(sysmem_ptrsize(p), (size + 15) / 16 * 16) << size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        freebytes16(p, size);
    }
}

TEST(SmallBlockHeap, ManyThreadsGetDistinctBlocks)
{
    // Enough blocks per thread to run through several 32 KB chunks.
    constexpr int kThreads = 8, kBlocks = 3000;
    // The outer vector gets its full size before the threads start and each thread touches only
    // its own element, so no lock is needed.
    std::vector<std::vector<char *>> got(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([t, &got] {
            for (int i = 0; i < kBlocks; i++) {
                long size = 16 + (i % 5) * 16;
                char *b = getbytes16(size);
                ASSERT_NE(b, nullptr);
                memset(b, t + 1, (size_t)size);
                got[t].push_back(b);
                if (i % 3 == 0) {  // churn the free lists as well
                    freebytes16(b, size);
                    // The empty slot is kept so that the index still tells the size of every later
                    // block when they are checked.
                    got[t].back() = nullptr;
                }
            }
        });
    for (auto &th : threads) th.join();
    std::set<char *> seen;
    for (int t = 0; t < kThreads; t++)
        for (int i = 0; i < kBlocks; i++) {
            char *b = got[t][i];
            if (!b) continue;
            EXPECT_TRUE(seen.insert(b).second) << "block handed out twice";
            long size = 16 + (i % 5) * 16;
            for (long k = 0; k < size; k++) ASSERT_EQ(b[k], t + 1) << "another thread wrote into this block";
            // The blocks are freed here by a thread that did not make them, after their makers
            // have ended. Nothing is allocated in this loop, so a freed address cannot come back
            // and look like a duplicate.
            freebytes16(b, size);
        }
}

// The application object's "reset" and "counter" reach the heaps' counters.
void send_to_application(const char *selector)
{
    // The symbol "ruv" must already be bound to the application object, because its thing is
    // passed on unchecked.
    typedmess((object *)gensym("ruv")->thing, gensym(selector), 0, nullptr);
}

TEST(SmallBlockHeap, ReportCountsRoundedBytes)
{
    send_to_application("reset");
    // 20 counts as 32 and 1 counts as 16, so 48 bytes were handed out; freeing the first gives
    // back 32.
    char *a = getbytes16(20);
    char *b = getbytes16(1);
    freebytes16(a, 20);
    ConsoleCapture cap;
    send_to_application("counter");
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"s_util_heap_ruv_mem: gb 0, fb 0",
                                                     "s_util_heap_ruv_16mem: gb 48, fb 32"}));
    // Freed before the reset, so that this free is wiped from the counters as well.
    freebytes16(b, 1);
    send_to_application("reset");
    cap.clear();
    send_to_application("counter");
    EXPECT_EQ(cap.texts()[1], "s_util_heap_ruv_16mem: gb 0, fb 0");
}

// Helpers the kernel keeps to itself must not be reachable by bundles.
TEST(KernelExports, InternalHelpersStayInsideTheLibrary)
{
    // Null is the passing answer for the names below, so one exported name must be found first or
    // a look-up that finds nothing would pass.
    EXPECT_NE(dlsym(RTLD_DEFAULT, "sysmem_newptr"), nullptr) << "the look-up itself works";
    for (const char *name : {"freeraw", "sysmem_appendtextptrtohand", "utils_init", "utils_report",
                             "utils_resetcount", "linklist_new_locktype", "linklist_new_readonly"})
        EXPECT_EQ(dlsym(RTLD_DEFAULT, name), nullptr) << name;
}
