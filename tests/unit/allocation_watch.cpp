/*
 * Takes the place of malloc, calloc and free through the linker's --wrap, with the __real_ names
 * reaching the heap itself, and records the traffic in heap_watch. While armed, both allocators go
 * through armed_block, which hands out a pointer inside a larger block whose true start stays in
 * storage. __wrap_free must therefore recognise that inner pointer before it passes anything on.
 */
#include "allocation_watch.h"

#include <string.h>

extern "C" void *__real_malloc(size_t size);
extern "C" void *__real_calloc(size_t count, size_t size);
extern "C" void __real_free(void *p);
extern "C" void *__wrap_malloc(size_t size);
extern "C" void *__wrap_calloc(size_t count, size_t size);
extern "C" void __wrap_free(void *p);

allocation_watch heap_watch;

namespace {

// The storage behind the last block: room for the offset and the size asked.
void *storage = nullptr;
constexpr size_t slack = 128;

void *armed_block(size_t size, bool zeroed)
{
    heap_watch.asked = size;
    // The size is already recorded here, so a refused request shows it too; the second test keeps
    // size + slack from wrapping.
    if (heap_watch.refuse || size > SIZE_MAX - slack) {
        return nullptr;
    }
    storage = __real_malloc(size + slack);
    if (storage == nullptr) {
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(storage);
    // Rounding up and an offset below 64 add at most 63 each, 126 in all, which slack covers:
    // start 80 with offset 5 gives 128 + 5 = 133.
    heap_watch.given =
        reinterpret_cast<unsigned char *>((start + 63) / 64 * 64 + heap_watch.offset);
    if (zeroed) {
        memset(heap_watch.given, 0, size);
    }
    heap_watch.blocks_given++;
    return heap_watch.given;
}

bool in_storage(const void *p)
{
    const uintptr_t start = reinterpret_cast<uintptr_t>(storage);
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    return storage != nullptr && at >= start && at - start < heap_watch.asked + slack;
}

}  // namespace

extern "C" void *__wrap_malloc(size_t size)
{
    if (!heap_watch.armed) {
        void *p = __real_malloc(size);
        heap_watch.blocks_given += p != nullptr ? 1 : 0;
        return p;
    }
    heap_watch.mallocs++;
    return armed_block(size, false);
}

extern "C" void *__wrap_calloc(size_t count, size_t size)
{
    if (!heap_watch.armed) {
        void *p = __real_calloc(count, size);
        heap_watch.blocks_given += p != nullptr ? 1 : 0;
        return p;
    }
    heap_watch.callocs++;
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        return nullptr;
    }
    return armed_block(total, true);
}

extern "C" void __wrap_free(void *p)
{
    if (p == nullptr) {
        return;
    }
    // Checked armed or not, so a block given while armed can be freed after disarming.
    if (heap_watch.given != nullptr && p == heap_watch.given) {
        heap_watch.frees++;
        heap_watch.given = nullptr;
        heap_watch.blocks_freed++;
        __real_free(storage);
        storage = nullptr;
    } else if (heap_watch.armed && in_storage(p)) {
        heap_watch.foreign_free = p;
    } else {
        heap_watch.blocks_freed++;
        __real_free(p);
    }
}
