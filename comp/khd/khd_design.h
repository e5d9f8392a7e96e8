/*
 * Holds a design's partitions together with its flat state, KPR interface and first snapshots.
 * Partitions are stored by id, and a second map leads from a hierarchical path to an id, so both
 * maps have to change together whenever a partition is added, renamed or removed. Callers get
 * borrowed pointers and references, which end with the partition or the design.
 */
#pragma once
// The one implementation of KHD_DESIGN.
#include <map>
#include <string>

#include "khd_design_sys.h"
#include "khd_state.h"
#include "kpr_interface.h"
#include "modelstore/modelstore.h"

// Incomplete types are enough for the pointers below, but code that deletes a KHD_PARTITION_IMPL
// must see its full definition, or its destructor may not run.
class KHD_PARTITION_IMPL;
class HDB_MODEL;

class KHD_DESIGN_IMPL : public KHD_DESIGN
{
public:
    KHD_DESIGN_IMPL();
    ~KHD_DESIGN_IMPL() override;
    // The partition map holds raw pointers that this class deletes, so a member-wise copy would
    // delete each partition twice.
    KHD_DESIGN_IMPL(const KHD_DESIGN_IMPL &) = delete;
    KHD_DESIGN_IMPL &operator=(const KHD_DESIGN_IMPL &) = delete;

    KDB_SERVICE &get_kdb_service() const override;
    KHD_DATABASE_UTILS &get_db_utils() const override;
    const KHD_PARTITION *get_partition(const HDB_INSTANCE_NAME *iname) const override;
    KHD_PARTITION *get_partition(const HDB_INSTANCE_NAME *iname) override;
    KHD_PARTITION *get_partition(int id) override;
    const KHD_PARTITION *get_partition(int id) const override;
    KHD_PARTITION *get_partition(const std::string &hpath) override;
    const KHD_PARTITION *get_partition(const std::string &hpath) const override;
    bool has_partition(int id) const override;
    bool is_partition(const HDB_INSTANCE_NAME *iname) const override;
    bool is_partition(const std::string &hpath) const override;
    KHD_PARTITION *find_partition_by_block_name(const std::string &block_name) override;
    const KHD_PARTITION *find_partition_by_block_name(const std::string &block_name) const override;
    void remove_partition(int id) override;
    int get_partition_count() const override;
    const KHD_STATE &get_flat_state() const override { return m_flat_state; }
    KHD_STATE &get_flat_state() override { return m_flat_state; }
    const KPR::INTERFACE &get_pr_interface() const override { return m_pr_interface; }
    KPR::INTERFACE &get_pr_interface() override { return m_pr_interface; }
    const KDB_VLNV &get_flat_block_vlnv() const override { return m_flat_block_vlnv; }
    bool open_flat_block(const std::string &snapshot_name, bool create_from_settings) override;
    bool save_flat_block(const std::string &snapshot_name) override;
    KHD_PARTITION *create_partition(HDB_INSTANCE_NAME *iname, const KDB_VLNV &vlnv) override;
    bool discover_partitions(HDB_NAMESPACE &name_space) override;
    void rename_partitions_from_flat_namespace() override;
    void rename_partitions_to_flat_namespace() override;
    KHD_SNAPSHOT get_first_snapshot(const KHD_PARTITION &partition) const override;
    void set_first_snapshot(const std::string &hpath, KHD_SNAPSHOT snapshot) override;
    void set_first_snapshot(const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot) override;
    KHD_PARTITION_RANGE<const KHD_PARTITION> get_partitions() const override;
    KHD_PARTITION_RANGE<KHD_PARTITION> get_partitions() override;
    KHD_PARTITION *create_partition_top_down(HDB_INSTANCE_NAME *iname, const KDB_VLNV &vlnv) override;

    virtual KHD_PARTITION *create_root_partition();
    virtual void process_ini_vars();
    virtual KHD_SNAPSHOT get_first_snapshot(const std::string &hpath) const;

    // Debug listing of the partitions' name spaces.
    void print_partition_namespaces(std::ostream &out) const;

private:
    // The design fixtures give a design its flat block directly.
    friend class KHD_TEST;
    KHD_PARTITION_IMPL *make_partition(HDB_INSTANCE_NAME *iname, const KDB_VLNV &vlnv, bool adopt);
    KHD_PARTITION *partition_from_option(HDB_INSTANCE_NAME *iname, const std::string &option_value);
    // Returns a mutable pointer from a const method, which works because constness of the map does
    // not reach the objects its pointers lead to. One lookup can thus serve const and mutable
    // callers.
    KHD_PARTITION_IMPL *find_by_id(int id) const;
    const KHD_PARTITION_IMPL *find_by_hpath(const std::string &hpath) const;
    const KHD_PARTITION_IMPL *find_containing(const HDB_INSTANCE_NAME *iname) const;
    bool load_flat_block(const std::string &snapshot_name, KDB_PATH &path);
    bool find_flat_snapshot_to_load(const std::string &snapshot_name, KDB_PATH &path);
    void adopt_flat_names_model(HDB_MODEL *model);
    bool check_family();
    void reset();

    // Must be set before get_db_utils forms a reference from it.
    KHD_DATABASE_UTILS *m_db_utils = nullptr;
    // Ordered by id, so a walk over it meets the partitions in ascending id. Erasing an entry does
    // not free the partition; that takes a delete.
    std::map<int, KHD_PARTITION_IMPL *> m_partitions_by_id;
    // Stores ids, not pointers; an entry left behind after a rename or removal would give an id
    // for a path that no longer exists.
    std::map<std::string, int> m_ids_by_hpath;
    // Deletes every partition and forgets their paths and first snapshots.
    void drop_partition_tree();
    std::string m_top_level_partition;
    int m_next_id = 0;
    // Held by value; get_flat_state hands it out as its base class KHD_STATE.
    KHD_FLAT_STATE m_flat_state;
    KDB_VLNV m_flat_block_vlnv;
    // Keyed by path and not by partition, so an entry does not follow its partition by itself when
    // the path changes.
    std::map<std::string, KHD_SNAPSHOT> m_first_snapshots;
    // Destroyed first of the members, after the destructor's reset.
    KPR::INTERFACE m_pr_interface;
};
