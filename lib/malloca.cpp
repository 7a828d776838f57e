#include "malloca.h"

#include <stdint.h>
#include <stdlib.h>

namespace {

// Room for moving the handed-out address to 8 past a multiple of 16 and for
// the byte before it that records how far it moved.
constexpr size_t heap_slack = 16;

constexpr uintptr_t heap_bit = 8;
constexpr uintptr_t foreign_bits = 7;

}  // namespace

void *malloca(malloca_frame &frame, size_t count, size_t size)
{
    if (size != 0 && count > static_cast<size_t>(PTRDIFF_MAX) / size) {
        return nullptr;
    }
    const size_t n = count * size;
    if (n <= malloca_stack_max) {
        return frame.bytes;
    }
    return mmalloca(n);
}

void *mmalloca(size_t n)
{
    if (n > SIZE_MAX - heap_slack) {
        return nullptr;
    }
    auto *mem = static_cast<unsigned char *>(malloc(n + heap_slack));
    if (mem == nullptr) {
        return nullptr;
    }
    // The distance is 1 to 16, so the block keeps n usable bytes and the
    // distance byte lies inside the allocation.
    const auto addr = reinterpret_cast<uintptr_t>(mem);
    const uintptr_t distance = ((addr + heap_bit) & ~uintptr_t{15}) + heap_bit - addr;
    unsigned char *p = mem + distance;
    p[-1] = static_cast<unsigned char>(distance);
    return p;
}

void freea(void *p)
{
    const auto addr = reinterpret_cast<uintptr_t>(p);
    if ((addr & foreign_bits) != 0) {
        abort();
    }
    if ((addr & heap_bit) != 0) {
        auto *block = static_cast<unsigned char *>(p);
        free(block - block[-1]);
    }
}
