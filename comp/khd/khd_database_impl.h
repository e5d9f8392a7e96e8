#pragma once
// The private side of the database facade: the fields that the load, commit
// and unload work on.
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "khd_constraints_sys.h"
#include "khd_database.h"

class CDB_CHIP_DB_ENTRY;
class KDB_SERVICE;

class KHD_DATABASE_UTILS::IMPL
{
public:
    // Makes the chip's part the current device unless it already is
    // (khd_database_bcm.cpp).
    static void try_load_ddb(const CDB_CHIP_DB_ENTRY *chip);
    explicit IMPL(KHD_DESIGN &design);
    ~IMPL();
    IMPL(const IMPL &) = delete;
    IMPL &operator=(const IMPL &) = delete;

    // The chain of design checks run on every normal load.
    bool check_design(KHD_SNAPSHOT &snapshot, bool errors_as_warnings);

    int m_family = 0;
    KDB_SERVICE *m_kdb_service = nullptr;
    HDB_MODEL_LINKER *m_model_linker = nullptr;
    KHD_DESIGN &m_khd_design;
    KHD_SNAPSHOT m_current_snapshot;
    bool m_keep_load_on_check_failure = false;
    bool m_side_effects = false;
    bool m_lregion_initialized = false;
    bool m_debug = false;
    bool m_debug_high = false;
    bool m_loaded = false;
    std::unordered_map<std::string, std::string> m_kdb_file_by_partition;
    std::unordered_map<std::string, std::string> m_preservation_by_partition;
    std::mutex m_mutex;
    // (partition symbol, node id) to atom node of the loaded partition netlists.
    KHD_CONSTRAINTS_TOOLS::partition_and_id_to_node<CDB_ATOM_NODE> m_atom_target_map;
    // The preserved routing of the loaded design was marked hard; each load
    // marks it once.
    bool m_hard_routing_marked = false;
};
