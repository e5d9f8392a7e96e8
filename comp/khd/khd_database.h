#pragma once
// The database facade of one design: the single object through which the
// tools load a design's snapshot, commit it, unload it and ask the
// design-level database questions. A thin class over a private IMPL.
#include <list>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "khd_enum_sys.h"
#include "khd_export_setting.h"
#include "korvane_export.h"

class CMP_FACADE;
class HDB_MODEL;
class HDB_MODEL_LINKER;
class KDB_SERVICE;
class KDB_VLNV;
class HDB_NAMESPACE;
class KDB_PATH;
class KHD_DESIGN;
class KHD_PARTITION;
class KHD_STATE;
class RDB_TABLE_OBJECT;
class FIO_PATH;

class KHD_API KHD_DATABASE_UTILS
{
public:
    enum class LOAD_TYPE : int
    {
        NORMAL = 0,        // full load, with side effects on the process-wide databases
        LIGHT = 1,         // lighter load of the graphical tools
        GUI_FLAT_ONLY = 2, // the flat block only
    };

    struct LOAD_SETTING
    {
        bool keep_load_on_check_failure = false;
        bool reread_global_assignments = false;
        bool current_snapshot_option = false;
    };

    // What the export and import services let the model store restore from
    // an archive.
    static const std::string RESTORATION_PATH_FILTER;

    explicit KHD_DATABASE_UTILS(KHD_DESIGN &design);
    ~KHD_DATABASE_UTILS();
    KHD_DATABASE_UTILS(const KHD_DATABASE_UTILS &) = delete;
    KHD_DATABASE_UTILS &operator=(const KHD_DATABASE_UTILS &) = delete;

    bool load_design(KHD_SNAPSHOT snapshot, LOAD_TYPE type, const LOAD_SETTING &setting);
    bool load_pre_compile_partition_in_syn(KHD_PARTITION &partition);
    bool commit_design(bool tell_gui);
    void unload_design();
    bool is_loaded() const;
    KHD_SNAPSHOT get_current_snapshot() const;
    // False, with the error posted, when the database's write lock that its
    // removal of stale snapshots and its copies need is refused; nothing
    // changes then.
    bool set_current_snapshot(KHD_SNAPSHOT snapshot, bool a, bool b);
    static KHD_SNAPSHOT get_latest_snapshot();
    static KHD_SNAPSHOT get_latest_successful_snapshot();
    static std::set<KHD_SNAPSHOT> get_available_snapshots(bool only_successful);
    static bool is_successful_compiled_snapshot(KHD_SNAPSHOT snapshot);
    // Remove the block's snapshot (or that snapshot and every later one but
    // a kept fastforward), each with its read-only mark withdrawn. False
    // when the database's write lock refused a removal (its error is
    // posted): that snapshot and the later ones stay, and the caller's step
    // fails. A switched-off invalidation keeps them all and answers true.
    bool invalidate_stale_snapshot(const KDB_PATH &path, const KHD_SNAPSHOT &snapshot) const;
    bool invalidate_stale_snapshots(const KDB_PATH &path, const KHD_SNAPSHOT &snapshot) const;
    bool get_snapshot_to_load(const KHD_PARTITION &partition, KHD_SNAPSHOT requested, KHD_SNAPSHOT &out) const;
    void delete_temp_models(const KHD_PARTITION &partition) const;
    HDB_MODEL_LINKER *get_model_linker();
    bool initialize_lregion();
    bool process_clone_partitions();

    // Partition naming rules. They post their findings (as warnings when
    // asked) and answer false; the caller decides what follows.
    static bool valid_partition_name(const std::string &name, bool as_warning);
    static bool valid_partition_name(const KHD_PARTITION *partition, bool as_warning);
    static bool valid_root_partition_name(const std::string &name, bool as_warning);
    bool check_for_legal_device(CMP_FACADE *facade);

    RDB_TABLE_OBJECT *create_partition_summary_table(const std::string &table_name);
    bool create_dynamic_reconfig_model_for_partition(KHD_PARTITION &partition);
    bool populate_dynamic_reconfig_model_for_partition(KHD_PARTITION &partition);
    void mark_hard_routing_constraints();
    void relink_names();
    bool run_setup_script(CMP_FACADE *facade, const std::string &stage);
    static bool partition_was_imported(const KHD_PARTITION &partition);
    // Writes the block path as the value of the partition's PARTITION option.
    static void update_vlnv_in_partition_hierarchy_assignment(KHD_PARTITION &partition, const std::string &new_vlnv);
    static bool partition_has_any_empty_descendant(KHD_PARTITION *partition);
    KHD_PARTITION *get_partition_for_kdb_file(const std::string &file);
    std::string get_partition_preservation_level(const KHD_PARTITION &partition) const;
    // What a load records for the partition's name (the snapshot it was
    // preserved at); tests and tools that build designs in memory set it.
    void set_partition_preservation_level(const std::string &partition_name, const std::string &level);
    static void set_flat_successfully_compiled(KHD_STATE &state, bool value);
    // Folds every partition's tile power settings into the flat chip's, after
    // the routing merge of a load (khd_database_tiles.cpp).
    static void merge_all_hslp_tile_info(KHD_DESIGN &design, KHD_SNAPSHOT snapshot);
    static void merge_hslp_tile_info(KHD_DESIGN &design, KHD_PARTITION &partition, KHD_SNAPSHOT snapshot,
                                     bool design_has_pr_partition);
    static void set_partition_successfully_compiled(KHD_PARTITION &partition, bool value);
    // Merges every partition's routing into the flat chip's routing; false
    // when a partition's routing cannot be merged.
    static bool merge_re_networks(KHD_DESIGN &design, KHD_SNAPSHOT snapshot, bool debug);
    // Applies the project's entity-rebinding and partition assignments to
    // the stored names of an imported partition and of the partitions below
    // it; true when something was changed and written.
    bool perform_eco_on_imported_partition(const KHD_PARTITION &partition);
    // Exports the whole design: every partition as IP (the top one with its
    // metadata), then the flat state and the revision's report models. The
    // fourth argument is the include-entity-SDC flag. Every file written is
    // appended to written_files.
    bool export_design(const std::string &file, bool version_compatible, std::list<FIO_PATH> &written_files,
                       bool metadata, const std::vector<std::string> &extra, const std::string &text);
    // Writes the partition and the partitions below it (children first) as
    // partition database files in the export directory, under the VLNV
    // (children under their own block names); appends one entry per file
    // written. design_export: called by export_design.
    bool export_ip(const std::string &export_dir, KHD_PARTITION &partition, const KDB_VLNV &vlnv,
                   std::list<FIO_PATH> &written_files, const KHD_EXPORT_BLOCK_SETTING &setting, bool design_export);
    // Imports the block of a partition database file into the project's
    // database at the target path (see KHD_EXPORT_IMPORT::import_ip).
    bool import_ip(const std::string &archive_file, const std::string &target_path,
                   std::list<KDB_PATH> &imported_paths, bool keep, bool from_assignment);
    // The names model stored at the path (completed, model "names"); the
    // caller owns it. A missing or foreign model is an internal error.
    static HDB_MODEL *get_hdb_model_from_kdb(const KDB_SERVICE &service, const KDB_PATH &path);
    void mark_read_only_a2c_constraints() {}
    // The partition directives (PRESERVE, KDB_FILE_PARTITION, the export
    // assignments, "--preserve") of the design fit together at the snapshot.
    bool check_for_bad_preserve_or_kdb_file_partition_directives(KHD_SNAPSHOT snapshot,
                                                                 bool errors_as_warnings) const;
    // The load's chain of design checks, errors posted as errors.
    bool check_design(KHD_SNAPSHOT &snapshot);
    // Single checks on the loaded design (khd_check_namespaces.cpp,
    // khd_check_netlist_placement.cpp).
    bool check_inames_back_pointer_to_namespace() const;
    bool check_oct_things_are_in_same_partition(bool errors_as_warnings);
    // Reconfigurable and reserved-core partitions not mixed; periphery IP in
    // the root partition, and each kind in one partition (khd_check_pr_rules.cpp,
    // khd_check_ip_placement.cpp).
    bool check_for_exclusive_pr_or_cots_partitions();
    bool check_ip_things_are_in_root_partition(const HDB_NAMESPACE *name_space) const;
    bool check_ip_things_are_in_same_partition(const HDB_NAMESPACE *name_space) const;
    // The boundary ports of the partition feed no pass-through register
    // (inside it behind an input, in the parent behind an output).
    static bool check_each_partition_for_no_fxpi_reg_connections(const KHD_PARTITION *partition,
                                                                 bool errors_as_warnings);
    // After a final commit: every partition's routing carries its tile data.
    void check_for_hslp_settings(KHD_SNAPSHOT snapshot);
    // Whether the partition may be imported from the partition database
    // file: true import it, false keep its preserved snapshot instead, empty
    // do not import (the reason was posted, or the file cannot be read).
    std::optional<bool> check_ip_before_import(const std::string &partition_name, const std::string &hpath,
                                               const std::string &kdb_file);
    // The partition carries no post-fit debug taps (posted when it does).
    static bool check_partition_not_postfit_tapped(KHD_PARTITION *partition);

    class IMPL;

private:
    // Lets tests record what a load records (snapshot choices) without one.
    friend struct KHD_DATABASE_UTILS_TEST_ACCESS;
    IMPL *m_impl;
};
