#pragma once
// The database expert over the partitioned design database: it loads the
// fitter's design (the design root's design of empty name) at the snapshot a
// stage reads, moves it on for later stages, commits each stage's output
// snapshot between the fitter's design checks and releases everything at the
// end.
#include <functional>
#include <string>
#include <vector>

#include "fit2_database_expert.h"
#include "khd_enum_sys.h"
#include "partcatalog/partcatalog.h"

class CDB_ATOM_NETLIST;
class CDB_CHIP_DB_ENTRY;
class HDB_NAMESPACE;
class KDB_SERVICE;
class KHD_DESIGN;

class FIT2_API FIT2_DATABASE_EXPERT_KDB : public FIT2_DATABASE_EXPERT
{
public:
    FIT2_DATABASE_EXPERT_KDB();
    ~FIT2_DATABASE_EXPERT_KDB() override;

    bool load(FIT2_ENV::STAGE stage, std::string part, unsigned *seed, bool read_settings_files, bool incremental_op,
              bool pdp_mode) override;
    bool commit(bool ok, bool final_commit, bool write_settings_files) override;
    bool write_fitter_report() override;
    bool write_per_stage_report(FIT2_ENV::STAGE stage) override;
    void unload() override;
    CMP_FACADE *get_facade() override { return m_facade; }
    bool query_flag() override { return true; }

    // The snapshot a stage writes, and the one it reads (the finalize rule
    // looks at the held design and the settings).
    KHD_SNAPSHOT get_output_snapshot(FIT2_ENV::STAGE stage) const;
    KHD_SNAPSHOT get_input_snapshot(FIT2_ENV::STAGE stage) const;

    // What the expert holds, for the report steps and tests.
    KHD_SNAPSHOT get_current_input_snapshot() const { return m_input_ss; }
    KHD_SNAPSHOT get_current_output_snapshot() const { return m_output_ss; }
    KHD_DESIGN *get_design() const { return m_khd_design; }
    bool is_minimal_reports() const { return m_minimal_reports; }
    bool is_pdp_mode() const { return m_pdp_mode; }
    const std::string &get_part() const { return m_part; }
    DEV_FAMILY_ENUM get_family() const { return m_family; }

private:
    // First load (fit2_database_expert_load.cpp).
    bool first_load(FIT2_ENV::STAGE stage, const std::string &part, unsigned *seed, bool read_settings_files,
                    bool incremental_op, bool pdp_mode);
    bool create_facade();
    bool load_logdb();
    bool run_mpp_and_load_ddb();
    bool run_initial_netlist_legality_check();
    bool initialize_tdb(KHD_SNAPSHOT out);
    // With dump_all_dtraits on: "dtrait_dump_at_<tag>" in the current folder;
    // false when it could not be written (the error names it).
    bool dump_dtraits(const std::string &tag);
    void take_flat_block();

    // Later loads (fit2_database_expert_kdb.cpp).
    bool move_loaded_design(FIT2_ENV::STAGE stage, bool incremental_op);
    bool move_design_to_snapshot(KHD_SNAPSHOT input, KHD_SNAPSHOT output, const std::string &stage_name);

    // Device, family and assignments (fit2_database_expert_assignments.cpp).
    bool finalize_assignments(bool read_settings_files, const std::string &part, KHD_SNAPSHOT out);
    bool process_requested_part(const std::string &part);
    bool check_family_and_device(const std::string &part);
    bool apply_assignments(bool read_settings_files, const std::string &part, KHD_SNAPSHOT out);
    bool set_device(const std::string &part);
    bool check_assignments_and_database_consistency(const std::string &part);
    bool set_seed(unsigned seed);

    // Commit (fit2_database_expert_commit.cpp).
    void mark_netlists_compiled(KHD_SNAPSHOT snapshot, bool good);
    // The rapid-recompile commit: the flat block alone saved (an error names
    // what failed), the partitions' states of the snapshot removed, a saved
    // block announced; answers whether it was saved.
    bool commit_flat_block_only();

protected:
    CMP_FACADE *m_facade = nullptr;
    CDB_CHIP_DB_ENTRY *m_chip_db = nullptr;
    HDB_NAMESPACE *m_flat_section = nullptr;
    std::string m_part;
    DEV_FAMILY_ENUM m_family = DEV_FAMILY_INVALID;
    bool m_minimal_reports = false;
    bool m_pdp_mode = false;
    KHD_SNAPSHOT m_input_ss = KHD_SNAPSHOT::NONE;
    KHD_SNAPSHOT m_output_ss = KHD_SNAPSHOT::NONE;
    KDB_SERVICE *m_kdb_service = nullptr;
    KHD_DESIGN *m_khd_design = nullptr;
};

// The expert of the fitter's regression runs: reports are neither collected
// nor written, and both report operations answer false.
class FIT2_API FIT2_DATABASE_EXPERT_KDB_TEST_MOCK_REPORTING final : public FIT2_DATABASE_EXPERT_KDB
{
public:
    ~FIT2_DATABASE_EXPERT_KDB_TEST_MOCK_REPORTING() override;
    bool write_fitter_report() override { return false; }
    bool write_per_stage_report(FIT2_ENV::STAGE) override { return false; }
};

// The atom netlists of the design's partitions that have one, in the design's
// partition order.
FIT2_API std::vector<std::reference_wrapper<const CDB_ATOM_NETLIST>> fit2_collect_partition_netlists(
    const KHD_DESIGN &design);
// Whether some partition's current state is in the version-compatible format.
FIT2_API bool fit2_any_partition_state_compatible(const KHD_DESIGN &design);
// Moves the options of each I/O pin's user pin name onto the pin's own
// instance, except those whose assignment the pin already has.
FIT2_API void fit2_move_user_pin_options();
// The fitter's design (the design root's design of empty name); null when
// none is filed.
FIT2_API KHD_DESIGN *fit2_find_fitter_design();
