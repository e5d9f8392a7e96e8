#pragma once
// Stand-in of the device-aware atom utilities: which routing ids of a die
// are pass-through (FXPI) register sites (marks kept per die until cleared),
// where a route element is driven from, and which clock region of a given
// type holds it.
#include <cstdint>
#include <string>
#include <vector>
#include <utility>

#include "partcatalog/partcatalog.h"
#include "routinggraph/routinggraph.h"

class DEV_DIE_INFO;
class CMP_FACADE;

class CUT_DEV_FXPI_UTIL
{
public:
    static bool is_fxpi_gid(const DEV_DIE_INFO *die_info, uint32_t gid);
    static void set_fxpi_gid(const DEV_DIE_INFO *die_info, uint32_t gid, bool fxpi = true);
    // An FXPI location that is a LAB's: marked FXPI and its route element is
    // of the LAB element kind.
    static bool is_fxpi_lab_gid(const DEV_DIE_INFO *die_info, uint32_t gid);
    // Forgets every mark of the die (a die that is destroyed must be cleared).
    static void clear(const DEV_DIE_INFO *die_info);
    // The retimer debugging flow (a tool setting; off until set).
    static bool is_flux_retimer_debugging_flow_enabled();
    static void set_flux_retimer_debugging_flow_enabled(bool on);
    // The retimer runs in the facade's flow: the project's setting
    // (off until set) on a family of pass-through register sites
    // (siliconutils_retimer.cpp).
    static bool is_flux_retimer_enabled(const CMP_FACADE *facade);
    static void set_flux_retimer_enabled(bool on);
    // The project's retimer setting, whatever the device.
    static bool is_flux_retimer_configured();
    // The retimer's fast-forward emulation (a tool setting; off until set).
    static bool is_flux_retimer_fast_forward_emulate_enabled();
    static void set_flux_retimer_fast_forward_emulate_enabled(bool on);
};

// The (x, y) location that drives a route element: the element's own
// position in the route graph; (-1, -1) for an unknown gid.
class CUT_DEV_DRIVER_LOCATION_UTIL
{
public:
    std::pair<int, int> get_driver_location(uint32_t gid, const DYGR_ROUTE_INFO &route_info) const;
};

// Clock regions of one type, loaded from the route graph.
class CUT_DEV_CLOCK_REGION_LOOKUP
{
public:
    // Takes the route graph's clock regions (only the row type has any).
    // False when the route information is missing.
    bool load_clock_region_mapping_from_dygr(const DYGR_PLACE_INFO *place_info, const DYGR_ROUTE_INFO *route_info,
                                             DYGR_CLOCK_REGION_INFO::REGION_TYPES type, DEV_FAMILY_ENUM family);
    // -1 for an element outside every loaded region.
    int get_clock_region(uint32_t gid, const DYGR_ROUTE_INFO *route_info) const;
    bool get_clock_region_size(int clock_region, int &xmin, int &ymin, int &xmax, int &ymax) const;

private:
    const DYGR_ROUTE_INFO *m_route_info = nullptr;
};

// I/O bank names of the device's resources.
class DEV_PAD_INFO;

class CUT_DEV_RESOURCE_UTIL
{
public:
    // The name users see for a bank number: "<bank>A" ("3A"); "" for a bank
    // below 1.
    static std::string get_user_io_bank_name(int bank);
    // The voltages a configuration device may use in the programming mode,
    // as the pad information lists them; false when it lists none.
    static bool find_configuration_device_support_voltage(const DEV_PAD_INFO *pad_info, int programming_mode,
                                                          std::vector<int> &voltages);
};
