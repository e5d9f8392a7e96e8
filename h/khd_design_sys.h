#pragma once
// One partitioned design held in memory: its partition tree with lookups by
// id, hierarchy path, instance and block name, its flat block and its
// database facade. Designs are made and destroyed by the design root.
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "khd_enum_sys.h"
#include "korvane_export.h"

class HDB_INSTANCE_NAME;
class HDB_NAMESPACE;
class KDB_PATH;
class KDB_SERVICE;
class KDB_VLNV;
class KHD_DATABASE_UTILS;
class KHD_PARTITION;
class KHD_STATE;
class HDB_OPTION;
namespace KPR
{
class INTERFACE;
}

// A forward range over partitions in ascending id order that yields
// references. It holds its own list, so it stays valid while the design
// neither creates nor destroys partitions.
template <class P> class KHD_PARTITION_RANGE
{
public:
    class iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = P;
        using difference_type = std::ptrdiff_t;
        using pointer = P *;
        using reference = P &;

        iterator() = default;
        explicit iterator(typename std::vector<P *>::const_iterator it) : m_it(it) {}
        P &operator*() const { return **m_it; }
        P *operator->() const { return *m_it; }
        iterator &operator++()
        {
            ++m_it;
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            ++m_it;
            return old;
        }
        bool operator==(const iterator &other) const { return m_it == other.m_it; }

    private:
        typename std::vector<P *>::const_iterator m_it;
    };

    KHD_PARTITION_RANGE() = default;
    explicit KHD_PARTITION_RANGE(std::vector<P *> items) : m_items(std::move(items)) {}
    iterator begin() const { return iterator(m_items.begin()); }
    iterator end() const { return iterator(m_items.end()); }
    std::size_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }

private:
    std::vector<P *> m_items;
};

class KHD_API KHD_DESIGN
{
public:
    // The only way to make a design; the caller owns it.
    static KHD_DESIGN *create();

    virtual ~KHD_DESIGN() = default;

    virtual KDB_SERVICE &get_kdb_service() const = 0;
    virtual KHD_DATABASE_UTILS &get_db_utils() const = 0;
    // The partition that contains an instance: the nearest partition at or
    // above it.
    virtual const KHD_PARTITION *get_partition(const HDB_INSTANCE_NAME *iname) const = 0;
    virtual KHD_PARTITION *get_partition(const HDB_INSTANCE_NAME *iname) = 0;
    virtual KHD_PARTITION *get_partition(int id) = 0;
    virtual const KHD_PARTITION *get_partition(int id) const = 0;
    // By short hierarchy path; "|" names the top partition.
    virtual KHD_PARTITION *get_partition(const std::string &hpath) = 0;
    virtual const KHD_PARTITION *get_partition(const std::string &hpath) const = 0;
    virtual bool has_partition(int id) const = 0;
    virtual bool is_partition(const HDB_INSTANCE_NAME *iname) const = 0;
    virtual bool is_partition(const std::string &hpath) const = 0;
    virtual KHD_PARTITION *find_partition_by_block_name(const std::string &block_name) = 0;
    virtual const KHD_PARTITION *find_partition_by_block_name(const std::string &block_name) const = 0;
    // Removes one partition and gives its children to its parent.
    virtual void remove_partition(int id) = 0;
    virtual int get_partition_count() const = 0;
    virtual const KHD_STATE &get_flat_state() const = 0;
    virtual KHD_STATE &get_flat_state() = 0;
    // The design's partial-reconfiguration interface (its splitter data and
    // route-mask generation).
    virtual const KPR::INTERFACE &get_pr_interface() const = 0;
    virtual KPR::INTERFACE &get_pr_interface() = 0;
    virtual const KDB_VLNV &get_flat_block_vlnv() const = 0;
    virtual bool open_flat_block(const std::string &snapshot_name, bool create_from_settings) = 0;
    virtual bool save_flat_block(const std::string &snapshot_name) = 0;
    // Null when the instance is a user partition whose name is refused.
    virtual KHD_PARTITION *create_partition(HDB_INSTANCE_NAME *iname, const KDB_VLNV &vlnv) = 0;
    // Finds or creates the partition of every instance with a partition
    // assignment. False when a partition could not be created.
    virtual bool discover_partitions(HDB_NAMESPACE &name_space) = 0;
    virtual void rename_partitions_from_flat_namespace() = 0;
    virtual void rename_partitions_to_flat_namespace() = 0;
    virtual KHD_SNAPSHOT get_first_snapshot(const KHD_PARTITION &partition) const = 0;
    virtual void set_first_snapshot(const std::string &hpath, KHD_SNAPSHOT snapshot) = 0;
    virtual void set_first_snapshot(const KHD_PARTITION &partition, KHD_SNAPSHOT snapshot) = 0;
    virtual KHD_PARTITION_RANGE<const KHD_PARTITION> get_partitions() const = 0;
    virtual KHD_PARTITION_RANGE<KHD_PARTITION> get_partitions() = 0;
    // Without adoption of existing children: for top-down creation under
    // KHD_PARTITION_CREATOR_POST_COND_CHECKER.
    virtual KHD_PARTITION *create_partition_top_down(HDB_INSTANCE_NAME *iname, const KDB_VLNV &vlnv) = 0;

    const KHD_PARTITION &get_top_partition() const { return *get_partition(std::string("|")); }
    KHD_PARTITION &get_top_partition() { return *get_partition(std::string("|")); }

    // The flat block's path at a snapshot, completed by the service.
    static KDB_PATH get_flat_block_full_path(const std::string &snapshot_name);
    // The KDB-file partition option that governs a partition, or null.
    static const HDB_OPTION *get_kdb_file_partition_opt(const KHD_PARTITION &partition);

    KHD_DESIGN() = default;
    KHD_DESIGN(const KHD_DESIGN &) {}
};

// Scope object for code that creates partitions from the top downwards
// without adoption: at scope end every partition must sit under the
// partition that contains its parent instance.
class KHD_API KHD_PARTITION_CREATOR_POST_COND_CHECKER
{
public:
    explicit KHD_PARTITION_CREATOR_POST_COND_CHECKER(KHD_DESIGN &design) : m_design(design) {}
    ~KHD_PARTITION_CREATOR_POST_COND_CHECKER() noexcept(false);
    KHD_PARTITION_CREATOR_POST_COND_CHECKER(const KHD_PARTITION_CREATOR_POST_COND_CHECKER &) = delete;
    KHD_PARTITION_CREATOR_POST_COND_CHECKER &operator=(const KHD_PARTITION_CREATOR_POST_COND_CHECKER &) = delete;

    KHD_PARTITION *create_partition(HDB_INSTANCE_NAME *iname, const KDB_VLNV &vlnv);
    void check_contract() const;

private:
    friend class KHD_PARTITION_CREATOR_POST_COND_CHECKER_TEST;
    bool check_contract_no_throw() const;
    void disable_contract_check_for_testing_purposes() { m_check_enabled = false; }

    KHD_DESIGN &m_design;
    bool m_check_enabled = true;
};
