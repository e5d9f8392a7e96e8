#pragma once
// Stand-in of the placement-region manager: a forest of regions below one
// root region that stands for the whole device. Each region has an id (the
// root is 0, others count up in creation order and are never reused), a name,
// a partial-reconfiguration (PR) flag, two polygon lists (lists of boxes: the
// placement polygon and the routing polygon) and the instances assigned to it.
#include <memory>
#include <string>
#include <vector>

#include "templatekit/kgl_forest.h"
#include "templatekit/ktl_bbox.h"

class CDB_ATOM_NODE;

class HDB_INSTANCE_NAME;
class HDB_NAMESPACE;
class CDB_ATOM_NETLIST;
class RDB_OBJECT;

namespace LREGION
{
enum POLYGON_TYPE : int
{
    POLYGON_TYPE_PLACE = 0,
    POLYGON_TYPE_ROUTE = 1,
};

class REGION
{
public:
    REGION(int id, std::string name, bool is_pr) : m_id(id), m_name(std::move(name)), m_is_pr(is_pr) {}

    int get_id() const { return m_id; }
    const std::string &get_name() const { return m_name; }
    bool is_pr_region() const { return m_is_pr; }
    void set_pr_region(bool is_pr) { m_is_pr = is_pr; }

    // The boxes of that polygon; an unknown type has none.
    const std::vector<KTL::BBOX> &get_polygon(POLYGON_TYPE type) const;
    void add_box(POLYGON_TYPE type, const KTL::BBOX &box);

    // Instances assigned to the region, in assignment order.
    const std::vector<const HDB_INSTANCE_NAME *> &get_members() const { return m_members; }
    void add_member(const HDB_INSTANCE_NAME *iname) { m_members.push_back(iname); }

    // Left out of the check for route regions that split device columns.
    bool is_excluded_from_column_check() const { return m_excluded_from_column_check; }
    void set_excluded_from_column_check(bool excluded) { m_excluded_from_column_check = excluded; }
    // The region reserves its area for its members (first flag) and is soft,
    // that is, only a placement hint (second flag).
    bool is_reserved() const { return m_reserved; }
    void set_reserved(bool reserved) { m_reserved = reserved; }
    bool is_soft() const { return m_soft; }
    void set_soft(bool soft) { m_soft = soft; }

private:
    int m_id;
    std::string m_name;
    bool m_is_pr;
    std::vector<KTL::BBOX> m_polygons[2];
    std::vector<const HDB_INSTANCE_NAME *> m_members;
    bool m_excluded_from_column_check = false;
    bool m_reserved = false;
    bool m_soft = false;
};

class MANAGER
{
public:
    using FOREST = KGL::FOREST<REGION>;

    // The process's manager.
    static MANAGER &get();
    // A manager holding only the root region.
    MANAGER();
    MANAGER(const MANAGER &) = delete;
    MANAGER &operator=(const MANAGER &) = delete;

    // Drops every region but a fresh root.
    void reset();

    // Sets the process's manager up for a loaded design: the device's extent
    // in columns and rows, the top partition's name space and netlist
    // (borrowed). destroy resets it and forgets them.
    static void initialize(int columns, int rows, HDB_NAMESPACE *name_space, CDB_ATOM_NETLIST *netlist);
    static void destroy();
    static bool is_initialized();
    static int get_initialized_columns();
    static int get_initialized_rows();
    REGION &get_root_region() { return m_hierarchy.get_first_root()->get_value(); }
    const REGION &get_root_region() const { return m_hierarchy.get_first_root()->get_value(); }
    // A new region below the region parent_id (the root by default); null for
    // an unknown parent.
    REGION *create_region(const std::string &name, bool is_pr, int parent_id = 0);

    // Null for an unknown id or name.
    REGION *get_region(int id) const;
    REGION *get_region_by_id(int id) const { return get_region(id); }
    REGION *find_region(const std::string &name) const;
    // The parent region's id; -1 for the root and for an unknown id.
    int get_parent_id(int id) const;
    // Every region in pre-order, the root first.
    std::vector<const REGION *> regions() const;
    // The regions the user made: every region but the root
    // (lregion_report.cpp).
    int num_regions() const;
    // The region that the instance is assigned to (the first in pre-order);
    // null when none is.
    const REGION *get_region_iter(const HDB_INSTANCE_NAME *iname) const;
    const FOREST &region_hierarchy() const { return m_hierarchy; }

    // Lookups of the mask computations (lregion_util.cpp).
    using REGION_ITER = const REGION *;
    int get_root_region_id() const { return get_root_region().get_id(); }
    // The region the instance is assigned to (the first in id order), or
    // end_regions(). The flag (search the instance's parents too) is not
    // used by this manager: only the instance itself is looked up.
    REGION_ITER get_region_iter(const HDB_INSTANCE_NAME *instance, bool search_parents) const;
    REGION_ITER end_regions() const { return nullptr; }

private:
    FOREST m_hierarchy;
    std::vector<FOREST::NODE *> m_by_id;
};

// The table of the process manager's regions (all but the root, in
// pre-order), named table_name: RDB_NAME, "Parent", "Reserved", "Soft",
// "PR", "Members", "Place Region", "Route Region"; null when there are none
// (lregion_report.cpp).
RDB_OBJECT *report_regions(const std::string &table_name);

namespace UTIL
{
// Of two region ids, the region at the lower level of the PR nesting:
// - equal ids, or one of them not a region of the manager (-1 included):
//   the other one (-1 when neither is a region);
// - when one region lies inside the other, the inner one;
// - otherwise the one with more PR regions among its ancestors, and on a tie
//   the smaller id.
int get_lower_level_pr_region(const MANAGER &manager, int a, int b);
// The same over MANAGER::get().
int get_lower_level_pr_region(int a, int b);
} // namespace UTIL
} // namespace LREGION
