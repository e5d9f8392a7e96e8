#pragma once
// Placement locations and routing ids of a die that may not be used.
#include <cstdint>
#include <set>

class DYGR_BLACKLISTING
{
public:
    // A location is listed only when it lies on the die (0 up to the die's
    // location count); -1 and indexes beyond the die are never listed.
    bool is_location_blacklisted(int64_t location_index) const;
    // Bit 31 of the id is ignored: a gid and its node id name one element.
    bool is_gid_blacklisted(uint32_t gid) const;

    void add_location(int location_index) { m_locations.insert(location_index); }
    void add_gid(uint32_t gid) { m_gids.insert(gid & 0x7fffffffu); }
    void set_num_locations(int64_t count) { m_num_locations = count; }
    void clear()
    {
        m_locations.clear();
        m_gids.clear();
        m_num_locations = 0;
    }
    bool is_set_up() const { return m_set_up; }
    void set_set_up(bool on) { m_set_up = on; }

private:
    std::set<int> m_locations;
    std::set<uint32_t> m_gids;
    int64_t m_num_locations = 0;
    bool m_set_up = false;
};
