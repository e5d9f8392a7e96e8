#pragma once
// Stand-in of the port-map configuration library: the process's one
// configuration manager, which keeps the atom-netlist size and one placement
// coordinate per atom id.
#include <cstdint>
#include <map>

// A placement: x, y, z and layer; layer -1 means no location.
class DEV_DEVICE;

struct U2B2_COORD
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    int32_t layer = -1;
    bool operator==(const U2B2_COORD &) const = default;
};

class U2B2_CFG_DB_MANAGER
{
public:
    // Makes the process's manager (replacing any) and answers it; the flag is
    // the suite's and changes nothing here.
    static U2B2_CFG_DB_MANAGER *create_instance(bool flag);
    // Null when none exists.
    static U2B2_CFG_DB_MANAGER *get_instance();
    static void destroy_instance();

    int32_t get_atom_netlist_size() const { return m_size; }
    // Atoms at or past the size lose their location.
    void set_atom_netlist_size(int32_t size);
    // Ids outside the netlist size are ignored.
    void set_location(int32_t atom_id, const U2B2_COORD &coord);
    // Layer -1 for an atom without a location; the flag is the suite's.
    U2B2_COORD get_location(int32_t atom_id, bool flag) const;
    // The device the configuration is built for; null forgets it.
    void set_device_info(const DEV_DEVICE *device) { m_device = device; }
    const DEV_DEVICE *get_device_info() const { return m_device; }

private:
    int32_t m_size = 0;
    const DEV_DEVICE *m_device = nullptr;
    std::map<int32_t, U2B2_COORD> m_locations;
};
