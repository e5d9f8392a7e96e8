#pragma once
// The partial-reconfiguration interface of a design: it owns the design's
// splitter data (the FXPI clock elements shared between PR regions, and those
// that partition routings only pass through) and is the entry of route-mask
// generation.
#include <cstdint>
#include <memory>
#include <vector>

#include "korvane_export.h"
#include "kpr_mask.h"

class CDB_CHIP_DB_ENTRY;
class DEV_DEVICE;
class KDB_BASIC_STATE;
namespace LREGION
{
class MANAGER;
}

namespace KPR
{
class KPR_API SPLITTER_DATA
{
public:
    SPLITTER_DATA() = default;
    SPLITTER_DATA(const SPLITTER_DATA &) = default;
    SPLITTER_DATA &operator=(const SPLITTER_DATA &) = default;
    virtual ~SPLITTER_DATA();
    // The region owning a shared FXPI element; -1 when it is not recorded or
    // is routed through.
    virtual int get_shared_fxpi_region(uint32_t gid) const = 0;
    // Every partition routing that uses the element passes through it.
    virtual bool is_routed_through(uint32_t gid) const = 0;
    // Families with the clocking trait 220 need splitter data.
    static bool required_for_family(DEV_FAMILY_ENUM family);
    // The logic region a routing gid (bit 31 included) is assigned to; -1
    // when none.
    int get_gid_lregion(uint32_t gid) const
    {
        const int region = get_shared_fxpi_region(gid);
        return region < 0 ? -1 : region;
    }
};

class KPR_API INTERFACE
{
public:
    INTERFACE();
    ~INTERFACE();
    INTERFACE(const INTERFACE &) = delete;
    INTERFACE &operator=(const INTERFACE &) = delete;

    // Null until initialize_splitter_data has run.
    const SPLITTER_DATA *get_splitter_data() const;
    // Builds the splitter data for the device and the routings, replacing any
    // earlier one. The family must have trait 220. False when its debug dump
    // (switch kpr_dump_splitting_gids) could not be written: the error names
    // the file, and the data is built all the same.
    bool initialize_splitter_data(DEV_FAMILY_ENUM family, const DEV_DEVICE &device,
                                  const LREGION::MANAGER &region_manager,
                                  const std::vector<const CDB_RE_ROUTING *> &routings);
    // Replaces the splitter data with one built elsewhere (tools and tests).
    void set_splitter_data(std::unique_ptr<SPLITTER_DATA> data);
    // The route mask of the compiled design on the current device.
    MASK::DYGR_ROUTE_MASK generate_pr_route_masks(CDB_CHIP_DB_ENTRY *chip,
                                                  const CDB_RE_STITCHED_NETWORK *stitched_network);

private:
    struct HOLDER;
    std::unique_ptr<HOLDER> m_holder;
};

namespace MASK
{
// Generation over a given die and family: the work of generate_pr_route_masks
// once the device data is gathered (also used to time generation).
KPR_API DYGR_ROUTE_MASK generate_route_mask(DEV_FAMILY_ENUM base_family, const DEV_DEVICE *device,
                                            const DEV_BASIC_INFO *basic_info, const DYGR_DIE_INFO &die,
                                            CDB_CHIP_DB_ENTRY &chip, const CDB_RE_STITCHED_NETWORK *stitched_network,
                                            const SPLITTER_DATA *splitter_data);
// The state's predecessor is a snapshot of the active revision.
KPR_API bool is_base_compile(const KDB_BASIC_STATE &state);
} // namespace MASK
} // namespace KPR
