#include "malloca.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstring>

#include "allocation_watch.h"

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

// ---- Through the heap's own addresses ----------------------------------------

// The compiler takes malloc and free for the C library's, which touch no
// object of the program: inlined into these tests, as link-time optimisation
// does, their calls could be dropped or moved past the accesses to heap_watch.
// Called through pointers it cannot see through, they stay where they are.
void *(*volatile heap_mmalloca)(size_t) = mmalloca;
void (*volatile heap_freea)(void *) = freea;

// A heap block taken from a malloc result offset bytes past a multiple of 64:
// 8 past a multiple of 16, n usable bytes inside what malloc was asked for,
// the distance byte leading back to the malloc result, which freea returns.
::testing::AssertionResult heap_block_from(uintptr_t offset, size_t n)
{
    heap_watch = allocation_watch{.armed = true, .offset = offset};
    auto *p = static_cast<unsigned char *>(heap_mmalloca(n));
    unsigned char *const given = heap_watch.given;
    const size_t asked = heap_watch.asked;
    const unsigned distance = p != nullptr ? p[-1] : 0;
    heap_freea(p);
    const allocation_watch after = heap_watch;
    heap_watch.armed = false;
    auto failure = [&]() {
        return ::testing::AssertionFailure()
               << "mmalloca(" << n << ") from a block " << offset << " past a multiple of 64: ";
    };
    if (p == nullptr || after.mallocs != 1) {
        return failure() << "null, or " << after.mallocs << " mallocs";
    }
    if ((address(p) & 15) != 8) {
        return failure() << "the address is " << (address(p) & 15) << " past a multiple of 16";
    }
    if (distance < 1 || distance > 16 || p - distance != given) {
        return failure() << "distance byte " << distance << ", " << (address(p) - address(given))
                         << " from the malloc result";
    }
    if (address(p) + n > address(given) + asked) {
        return failure() << "ends " << address(p) + n - (address(given) + asked)
                         << " bytes past the block";
    }
    if (after.frees != 1 || after.foreign_free != nullptr) {
        return failure() << "freea gave back " << after.foreign_free << " and " << after.frees
                         << " blocks of malloc";
    }
    return ::testing::AssertionSuccess();
}

TEST(Mmalloca, EveryAlignmentOfTheMallocResult)
{
    // 0 mod 16 is what this platform's malloc gives; 8 is what a malloc
    // aligned for 8 bytes only may give, and the two other residues mod 32
    // and mod 64 of each tell a mask of 31 or 63 from one of 15.
    for (uintptr_t offset = 0; offset < 64; offset += 8) {
        EXPECT_TRUE(heap_block_from(offset, 1));
        EXPECT_TRUE(heap_block_from(offset, 4017));
    }
}

TEST(Mmalloca, SizesWithinTheSlackOfTheLargestAreRefusedUnasked)
{
    struct refusal {
        size_t n;
        int mallocs;  // 1: malloc is asked for n + 16, and refuses
    };
    const refusal cases[] = {
        {SIZE_MAX, 0},
        {SIZE_MAX - 15, 0},  // n + 16 would wrap to 0
        {SIZE_MAX - 16, 1},  // n + 16 is SIZE_MAX itself
    };
    for (const refusal &c : cases) {
        heap_watch = allocation_watch{.armed = true, .refuse = true};
        void *p = heap_mmalloca(c.n);
        const allocation_watch after = heap_watch;
        heap_watch.armed = false;
        EXPECT_EQ(p, nullptr) << "SIZE_MAX - " << SIZE_MAX - c.n;
        EXPECT_EQ(after.mallocs, c.mallocs) << "SIZE_MAX - " << SIZE_MAX - c.n;
        if (after.mallocs == 1) {
            EXPECT_EQ(after.asked, c.n + 16) << "SIZE_MAX - " << SIZE_MAX - c.n;
        }
    }
}

}  // namespace
