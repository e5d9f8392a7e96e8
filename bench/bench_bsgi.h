#pragma once
// The compiled design of the block-import benchmarks: a generated chip entry
// on the grid device's family, with atom names from the names model.
#include <string>

#include "bsgi_compiler_proxy.h"
#include "chipstate/chipstate.h"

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
