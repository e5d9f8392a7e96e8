#pragma once
// Entity-bound constraint files: the source records of the partitions' name
// spaces, their SDC read order, and the per-partition SDC models that hold
// the files' texts.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "korvane_export.h"

class HDB_NAMESPACE;
class HDB_SOURCE_FILE;
class KHD_PARTITION;
class KHD_SDC_DATABASE_MODEL;

// One entry of a constraint-file list.
struct KHD_API KHD_SDC_FILE_INTERFACE
{
    KHD_SDC_FILE_INTERFACE(HDB_SOURCE_FILE *file, KHD_PARTITION *part) : src_file(file), partition(part) {}
    KHD_SDC_FILE_INTERFACE(const KHD_SDC_FILE_INTERFACE &) = default;
    KHD_SDC_FILE_INTERFACE(KHD_SDC_FILE_INTERFACE &&) = default;
    KHD_SDC_FILE_INTERFACE &operator=(const KHD_SDC_FILE_INTERFACE &) = default;
    KHD_SDC_FILE_INTERFACE &operator=(KHD_SDC_FILE_INTERFACE &&) = default;

    // Same library (null equals only null) and same file name as assigned.
    bool operator==(const KHD_SDC_FILE_INTERFACE &other) const;

    int32_t read_order = 0; // set when a design's list is sorted
    HDB_SOURCE_FILE *src_file = nullptr;
    KHD_PARTITION *partition = nullptr; // null for a global file of the design
};

class KHD_API KHD_SDC_DIR_MODEL_UTILS
{
public:
    KHD_SDC_DIR_MODEL_UTILS &operator=(const KHD_SDC_DIR_MODEL_UTILS &) { return *this; }
    KHD_SDC_DIR_MODEL_UTILS &operator=(KHD_SDC_DIR_MODEL_UTILS &&) { return *this; }

    // Whether the running program may not rewrite the name space.
    static bool namespace_must_be_readonly(const HDB_NAMESPACE &name_space);
    // Whether the partition keeps the constraint material of its snapshot.
    static bool is_sdc_preserved_partition(const KHD_PARTITION &partition);

    // Copies every bound file from disk into its partition's model; false
    // when a file that exists could not be added.
    static bool move_from_src_to_models();
    static std::optional<std::vector<KHD_SDC_FILE_INTERFACE>>
    get_sdc_files_in_design(const HDB_NAMESPACE *name_space, bool remove_duplicates, bool include_tcl);
    static std::vector<std::string> get_list_of_sdc_files_from_partition(const KHD_PARTITION &partition);
    static std::vector<std::pair<std::string, std::string>>
    get_list_of_sdc_files_to_export(const KHD_PARTITION &partition, bool exclude_pr);
    static std::optional<std::pair<std::string, std::string>>
    get_library_and_entity_from_sdc_entity_file(const KHD_PARTITION &partition, const std::string &path);
    static std::optional<std::string> get_contents_of_sdc_file(const KHD_PARTITION &partition,
                                                               const std::string &path);
    static bool file_exists_in_sdc_database(const KHD_PARTITION *partition, const std::string &path);
    static bool check_for_sdc_entity_collisions(bool);

    // Source records and read order.
    static bool create_sdc_read_order_and_src();
    static void delete_sdc_entity_file_src_files();
    static void read_sdc_read_order(HDB_NAMESPACE &name_space);
    static void push_dbh_sdc_entity_file_to_sdc_ordering(HDB_NAMESPACE &name_space, KHD_PARTITION &partition,
                                                         HDB_SOURCE_FILE *src_file);

private:
    static KHD_SDC_DATABASE_MODEL *get_or_create_sdc_model(KHD_PARTITION &partition, bool reset);
    static void add_sdc_tcl_files_from_hdb(std::vector<KHD_SDC_FILE_INTERFACE> &files, const HDB_NAMESPACE &name_space,
                                           KHD_PARTITION *partition, bool include_tcl);
    static bool check_for_bad_sdc_tcl_entity_asgn(bool post_as_warning);
    static void create_sdc_src_files_for_namespace(HDB_NAMESPACE &name_space, HDB_NAMESPACE &design_name_space);
    static void merge_child_sdc_orders(KHD_PARTITION &partition);
};
