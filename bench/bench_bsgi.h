#pragma once
// The compiled design of the block-import benchmarks: a generated chip entry
// on the grid device's family, with atom names from the names model.
#include <filesystem>
#include <string>
#include <system_error>

#include "blocksettings/blocksettings.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_dygr_proxy.h"
#include "chipstate/chipstate.h"
#include "kvdevice_file.h"
#include "partcatalog/partcatalog.h"
#include "partloader/partloader.h"

class BENCH_BSGI_PROXY final : public BSGI_COMPILER_PROXY
{
public:
    // with_netlist: the chip's netlist is the design's (else none);
    // bcm_data: the design carries block-configuration data.
    explicit BENCH_BSGI_PROXY(CDB_CHIP_DB_ENTRY *chip, bool with_netlist = true, bool bcm_data = false)
        : m_chip(chip), m_with_netlist(with_netlist), m_bcm_data(bcm_data)
    {
    }
    DEV_FAMILY_ENUM get_internal_family() const override { return DEV_FAMILY_DROVENAL; }
    DEV_FAMILY_ENUM get_base_family() const override { return DEV_FAMILY_DROVENAL; }
    BSGI_ATOM_NAME_PROXY *get_atom_name_proxy() override { return &m_names; }
    CDB_CHIP_DB_ENTRY *get_chip_db_entry() const override { return m_chip; }
    std::string get_chip_name() const override { return "bench"; }
    CDB_ATOM_NETLIST *get_atom_netlist() const override
    {
        return m_with_netlist ? m_chip->get_atom_netlist() : nullptr;
    }
    bool bcm_data_available() const override { return m_bcm_data; }

private:
    CDB_CHIP_DB_ENTRY *m_chip;
    bool m_with_netlist;
    bool m_bcm_data;
    BSGI_ATOM_HDB_NAME_PROXY m_names;
};

// A grid device of columns x columns for part, written below root, after
// the device, the import's proxies and the block-configuration database that
// the last size left are dropped. False when it could not be written.
inline bool bench_bsgi_fresh_grid_device(const std::filesystem::path &root, DEV_PART_ENUM part, int columns)
{
    DMGR_UTILITY::destroy_device();
    BSGI_DEV_PROXY::reset_instance();
    BSGI_DBCM_PROXY::reset_instance();
    DBCM_DB_MANAGER::delete_instance();
    return !kvfixtures::make_grid_device(columns, columns).install(root.string(), part).empty();
}

// Drops the device and the import's proxies, and removes root.
inline void bench_bsgi_drop_device(const std::filesystem::path &root)
{
    BSGI_DEV_PROXY::reset_instance();
    BSGI_DBCM_PROXY::reset_instance();
    DMGR_UTILITY::destroy_device();
    dev_set_ddb_root("");
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
}
