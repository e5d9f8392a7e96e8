// The memory manager's default segment.
#include "poolalloc/mem_segment.h"

MEM_SEGMENT *mem_get_default_segment()
{
    static MEM_SEGMENT s_default("default");
    return &s_default;
}
