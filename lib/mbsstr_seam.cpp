// The state behind the search's test seam (mbsstr_internal.h), in the build
// of the search that its tests link; the program's build has none of it.
#include "mbsstr_internal.h"

mbsstr_probe *mbsstr_active_probe = nullptr;

namespace mbsstr_seam {

bool table_denied()
{
    const mbsstr_probe *p = mbsstr_active_probe;
    return p != nullptr && p->deny_table;
}

bool platform_search_denied()
{
    const mbsstr_probe *p = mbsstr_active_probe;
    return p != nullptr && p->deny_platform_search;
}

bool byte_search_denied()
{
    const mbsstr_probe *p = mbsstr_active_probe;
    return p != nullptr && p->deny_byte_search;
}

void note_path(mbsstr_path path)
{
    if (mbsstr_probe *p = mbsstr_active_probe) {
        p->last.path = path;
    }
}

void note_switch(const char *at, const char *fast_start, size_t outer, size_t comparisons)
{
    if (mbsstr_probe *p = mbsstr_active_probe) {
        ++p->last.switches;
        p->last.switch_at = at;
        p->last.fast_start = fast_start;
        p->last.switch_outer = outer;
        p->last.switch_comparisons = comparisons;
    }
}

void note_fast_search(mbsstr_table table, size_t comparisons)
{
    if (mbsstr_probe *p = mbsstr_active_probe) {
        p->last.table = table;
        p->last.fast_comparisons = comparisons;
        p->last.comparisons += comparisons;
    }
}

void note_simple_search(size_t comparisons)
{
    if (mbsstr_probe *p = mbsstr_active_probe) {
        p->last.comparisons += comparisons;
    }
}

}  // namespace mbsstr_seam
