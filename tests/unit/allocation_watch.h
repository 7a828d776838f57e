// The unit tests' watch on the heap. A test program linked with the library
// of this file gets -Wl,--wrap=malloc,--wrap=calloc,--wrap=free, so that
// every call of those three in the code under test, and in the test itself,
// comes here first.
//
// Disarmed, the watch only counts the blocks given and freed. Armed, it
// counts each malloc and calloc and keeps the size asked; with refuse set it
// gives null, otherwise a block that starts offset bytes past a multiple of 64
// (calloc's zeroed), which it keeps as the last block, and counts the frees of
// that block. A free of any other pointer into the storage of the last block
// is kept in foreign_free instead of being passed on, since the heap would
// abort on it.
#ifndef OSTREL_ALLOCATION_WATCH_H
#define OSTREL_ALLOCATION_WATCH_H

#include <stddef.h>
#include <stdint.h>

struct allocation_watch {
    bool armed = false;
    bool refuse = false;
    uintptr_t offset = 0;  // below 64
    int mallocs = 0;
    int callocs = 0;
    size_t asked = 0;                // by the last malloc or calloc, count times size
    unsigned char *given = nullptr;  // the last block, until it is freed
    int frees = 0;                   // of the last block
    void *foreign_free = nullptr;
    // Armed or not: the blocks given, and the non-null pointers freed.
    size_t blocks_given = 0;
    size_t blocks_freed = 0;
};

extern allocation_watch heap_watch;

#endif
