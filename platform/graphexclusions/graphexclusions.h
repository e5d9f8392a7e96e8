#pragma once
// Stand-in of the device graph's exclusion loader: sets up a die's blacklist
// from what its device data declares unusable.
class DYGR_DIE_INFO;

class DYGR_BLACKLISTING_LOADER
{
public:
    // Replaces the die's blacklist with the declared one, bounded by the
    // die's placement locations. Counts its calls.
    static void setup_blacklisting(DYGR_DIE_INFO *die);
    static int get_setup_count();
    static void reset_setup_count();
};
