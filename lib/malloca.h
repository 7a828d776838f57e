// Scratch blocks that live in the caller's stack frame when they are small and
// on the heap when they are not, released alike through freea.
//
// A caller declares a malloca_frame in its own frame and asks
// malloca(frame, count, size) for count elements of size bytes: a block of at
// most malloca_stack_max bytes is the frame's buffer, which vanishes with the
// caller's frame; a larger one comes from mmalloca. The result is null when the
// block cannot be had; a caller then does without it. Every result, null
// included, goes back through freea, which tells the kinds apart by the address
// alone: a stack block starts at a multiple of 16, a heap block 8 bytes past
// one. freea does nothing for null and for a stack block, and aborts on an
// address that did not come from this scheme (one of its three low bits set).
#ifndef OSTREL_MALLOCA_H
#define OSTREL_MALLOCA_H

#include <stddef.h>

inline constexpr size_t malloca_stack_max = 4016;

struct malloca_frame {
    alignas(16) unsigned char bytes[malloca_stack_max];
};

// Null when count * size exceeds PTRDIFF_MAX or the heap has no room.
[[nodiscard]] void *malloca(malloca_frame &frame, size_t count, size_t size);

// A heap block of n usable bytes that only freea may release; null when
// n + 16 does not fit in size_t (malloc is then not asked) or malloc fails.
[[nodiscard]] void *mmalloca(size_t n);

void freea(void *p);

#endif
