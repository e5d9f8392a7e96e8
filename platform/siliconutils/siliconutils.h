#pragma once
// Stand-in of the device-aware atom utilities: which routing ids of a die
// are pass-through (FXPI) register sites. Marks are kept per die until
// cleared.
#include <cstdint>

class DEV_DIE_INFO;

class CUT_DEV_FXPI_UTIL
{
public:
    static bool is_fxpi_gid(const DEV_DIE_INFO *die_info, uint32_t gid);
    static void set_fxpi_gid(const DEV_DIE_INFO *die_info, uint32_t gid, bool fxpi = true);
    // Forgets every mark of the die (a die that is destroyed must be cleared).
    static void clear(const DEV_DIE_INFO *die_info);
};
