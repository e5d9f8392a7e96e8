#pragma once
// Source-file records with their entity binding, and the SDC read order a
// name space keeps: one order item per constraint file with its number.
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One file of the read order. Items are identified by file, library, entity
// and instance; the number orders them. operator< compares the identity only,
// so set operations over sorted lists find the files a rebuild dropped.
struct HDB_SDC_ORDER_ITEM
{
    std::string file;
    std::string library;
    std::string entity;
    std::string instance;
    int order = 0;
    bool debug_fabric = false;

    bool same_file(const HDB_SDC_ORDER_ITEM &o) const
    {
        return file == o.file && library == o.library && entity == o.entity && instance == o.instance;
    }
    bool operator<(const HDB_SDC_ORDER_ITEM &o) const;
    bool operator==(const HDB_SDC_ORDER_ITEM &o) const { return same_file(o) && order == o.order; }
};

// A name space's read order: items in the order they were entered.
class HDB_SDC_ORDER
{
public:
    // Numbers of debug-fabric constraint files; they follow every number a
    // settings file can give.
    static std::atomic<int> s_curr_dbh_order;
    static constexpr int FIRST_DBH_ORDER = 100000;

    // Enters the file with the number; an entered file takes the new number.
    void set(const HDB_SDC_ORDER_ITEM &item);
    // The number of the file; -1 when it is not in the order.
    int get(const std::string &file, const std::string &library, const std::string &entity,
            const std::string &instance) const;
    const std::vector<HDB_SDC_ORDER_ITEM> &items() const { return m_items; }
    void reset() { m_items.clear(); }
    std::vector<HDB_SDC_ORDER_ITEM> diff_list;

private:
    std::vector<HDB_SDC_ORDER_ITEM> m_items;
};

// The file path relative to the project folder when it lies inside it (both
// made absolute and normalised first), else the normalised absolute path.
std::string hdb_convert_to_relative_path(const std::string &file, const std::string &project_path);
