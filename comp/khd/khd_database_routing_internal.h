#pragma once
// Library-internal part of the routing models: the clone relocation table,
// constructed with the library's load-time statics.
#include <map>

class KHD_PARTITION;

struct KHD_CLONE_RELOCATION
{
    int x_offset = 0;
    int y_offset = 0;
    bool flip = false;
};
// Keyed by partition identity; process-wide, used by one design load at a time.
using KHD_CLONE_RELOCATION_TABLE = std::map<const KHD_PARTITION *, KHD_CLONE_RELOCATION>;
extern KHD_CLONE_RELOCATION_TABLE khd_clone_relocation_table;
