#pragma once
// Stand-in of the suite's RAM block estimator: before placement, how many
// RAM blocks of each kind (elements 261, 262 and 263) the design's RAM atoms
// will take. A RAM atom placed on a block counts as that block's kind; an
// unplaced one takes ceil(bits / bits of kind 261) blocks of kind 261: its
// bits are those its slices cover (per port, the addresses of each data
// output summed, the wider port counting), else its trait "bits"; one block
// without bits or a kind without bits.
#include <string>

#include "partcatalog/partcatalog.h"

class CDB_ATOM_NETLIST;
class DEV_BASIC_INFO;
class CDB_ATOM_NODE;

class RUTIL_RAM_ESTIMATOR
{
public:
    // The flag is the callers' form.
    RUTIL_RAM_ESTIMATOR(const DEV_BASIC_INFO *basic_info, const CDB_ATOM_NETLIST *netlist,
                        const std::string &revision, bool flag);
    // Families the estimator knows; none until set (device data and tests).
    static bool works_on_this_family(DEV_FAMILY_ENUM family);
    static void set_works_on_family(DEV_FAMILY_ENUM family, bool on);
    static void clear_families();
    // How many estimators were made in this process (tests check reuse).
    static int get_construction_count();

    // Counts the blocks; false (not initialized) without a netlist or basic
    // information.
    bool set_up_rutil_estimator();
    bool is_initialized() const { return m_initialized; }
    // The estimated blocks; false (values untouched) unless initialized.
    bool get_memory_block_counts(int &a, int &b, int &c) const;
    // The blocks one RAM atom takes (0 for another atom).
    bool get_eab_count(const CDB_ATOM_NODE *slice, int &c0, int &c1, int &c2) const;

private:
    const DEV_BASIC_INFO *m_basic_info;
    const CDB_ATOM_NETLIST *m_netlist;
    std::string m_revision;
    bool m_initialized = false;
    int m_counts[3] = {0, 0, 0};
};
