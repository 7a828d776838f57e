#include "malloca.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>

namespace {

uintptr_t address(const void *p) { return reinterpret_cast<uintptr_t>(p); }

// A heap block: 8 past a multiple of 16, its distance byte from 1 to 16, and
// all n bytes writable (the sanitizer and valgrind runs check the bounds).
::testing::AssertionResult heap_block_ok(size_t n)
{
    void *p = mmalloca(n);
    if (p == nullptr) {
        return ::testing::AssertionFailure() << "mmalloca(" << n << ") gave null";
    }
    const unsigned distance = static_cast<const unsigned char *>(p)[-1];
    const uintptr_t low = address(p) & 15;
    memset(p, 0x5a, n);
    freea(p);
    if (low != 8 || distance < 1 || distance > 16) {
        return ::testing::AssertionFailure()
               << "mmalloca(" << n << "): expected address % 16 == 8 and distance 1..16, got "
               << low << " and " << distance;
    }
    return ::testing::AssertionSuccess();
}

TEST(Mmalloca, HeapBlockLayout)
{
    EXPECT_TRUE(heap_block_ok(0));  // still a usable, releasable pointer
    EXPECT_TRUE(heap_block_ok(1));
    EXPECT_TRUE(heap_block_ok(15));
    EXPECT_TRUE(heap_block_ok(16));    // the size of the slack itself
    EXPECT_TRUE(heap_block_ok(4017));  // just above the stack limit
    EXPECT_TRUE(heap_block_ok(1 << 20));
}

TEST(Mmalloca, NullWhenSizeDoesNotFit)
{
    // n + 16 wraps to 0: malloc(0) would hand out a pointer, so only the
    // overflow check gives null here.
    EXPECT_EQ(mmalloca(SIZE_MAX - 15), nullptr);
    EXPECT_EQ(mmalloca(SIZE_MAX), nullptr);  // wraps to 15
}

enum class kind { stack, heap, none };

const char *kind_name(kind k)
{
    switch (k) {
    case kind::stack:
        return "stack";
    case kind::heap:
        return "heap";
    case kind::none:
        return "null";
    }
    return "?";
}

::testing::AssertionResult malloca_gives(size_t count, size_t size, kind expected)
{
    malloca_frame frame;
    void *p = malloca(frame, count, size);
    kind actual = kind::heap;
    if (p == nullptr) {
        actual = kind::none;
    } else if (p == frame.bytes) {
        actual = kind::stack;
    }
    const bool heap_bit = (address(p) & 8) != 0;
    if (p != nullptr) {
        memset(p, 0, count * size);
    }
    freea(p);
    if (actual != expected || heap_bit != (actual == kind::heap)) {
        return ::testing::AssertionFailure()
               << "malloca(" << count << " x " << size << "): expected " << kind_name(expected)
               << ", got " << kind_name(actual) << (heap_bit ? " with" : " without")
               << " the heap bit";
    }
    return ::testing::AssertionSuccess();
}

TEST(Malloca, StackOrHeapBySize)
{
    const size_t word = sizeof(size_t);
    EXPECT_TRUE(malloca_gives(0, word, kind::stack));
    EXPECT_TRUE(malloca_gives(4016, 1, kind::stack));  // exactly the limit
    EXPECT_TRUE(malloca_gives(4016 / word, word, kind::stack));
    EXPECT_TRUE(malloca_gives(4017, 1, kind::heap));  // one byte over
    EXPECT_TRUE(malloca_gives(4016 / word + 1, word, kind::heap));
    // count * size beyond PTRDIFF_MAX, with and without wrapping size_t.
    EXPECT_TRUE(malloca_gives(PTRDIFF_MAX / word + 1, word, kind::none));
    EXPECT_TRUE(malloca_gives(SIZE_MAX / 2 + 1, 2, kind::none));
    EXPECT_TRUE(malloca_gives(static_cast<size_t>(PTRDIFF_MAX) + 1, 1, kind::none));
}

TEST(Malloca, FrameBufferIsAligned)
{
    malloca_frame frame{};
    EXPECT_EQ(address(frame.bytes) & 15, 0u);
}

TEST(Freea, NullAndStackBlocksAreLeftAlone)
{
    freea(nullptr);
    malloca_frame frame;
    frame.bytes[0] = 1;
    freea(frame.bytes);  // a free() of it would be caught by the sanitizers
    EXPECT_EQ(frame.bytes[0], 1);
}

TEST(FreeaDeathTest, ForeignAddressAborts)
{
    alignas(16) static unsigned char bytes[32];
    for (size_t low = 1; low < 8; ++low) {
        EXPECT_EXIT(freea(bytes + low), ::testing::KilledBySignal(SIGABRT), "")
            << "low bits " << low;
    }
    // The heap bit together with a foreign bit is still foreign.
    EXPECT_EXIT(freea(bytes + 12), ::testing::KilledBySignal(SIGABRT), "");
}

}  // namespace
