// The routing usage panel: how many routing resources of each kind the routed
// design uses against what the device has, and the direct links into LAB
// lines.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "cellaccess/cellaccess.h"
#include "chipstate/chipstate.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "reportstore/rdb_table.h"
#include "routenets/cdb_re_routing.h"
#include "routinggraph/routinggraph.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_manager.h"
#include "rpt_signal_tables.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr int s_element_leb = 45;
constexpr int s_element_lab_re = 282;
constexpr int s_element_lab_line = 279;
constexpr int s_element_recounted = 347;
constexpr int s_element_recount_source = 49;
constexpr int s_element_data_shown = 1;  // bool: the element is a routing resource shown
constexpr int s_element_data_name = 2;   // string: its display name
constexpr int s_recount_atom_type = 65;
constexpr int s_recount_atom_source_type = 49;
constexpr int s_recount_parameter = 46;
constexpr int s_recount_input_port = 35;
constexpr int s_recount_place_kind = 31;

// An id names a route element when its top bit is set, which the cast turns into a sign test. The
// marker for "no id" is ruled out separately so that it is never looked up.
bool names_route_element(uint32_t id)
{
    return static_cast<int32_t>(id) < 0 && id != CDB_RE_ROUTING::s_no_id;
}

const DYGR_ROUTE_ELEMENT *route_element_of(const DYGR_ROUTE_INFO *info, uint32_t id)
{
    // Clears the top bit to get the number the route information expects: 0x80000005 looks up
    // element 5. Call this only for ids that names_route_element accepts.
    return info->get_route_element(id & 0x7fffffffu);
}

// The element's total count on the device; 0 when it has none.
int total_count(const DEV_BASIC_INFO *info, int element)
{
    const DEV_ELEMENT_DESC *desc = info->get_element_by_enum(element);
    if (desc == nullptr || !desc->is_valid_int_enum(DEV_ELEMENT_DESC_INT_TOTAL_COUNT))
        return 0;
    return desc->get_int_data(DEV_ELEMENT_DESC_INT_TOTAL_COUNT);
}

bool is_removed(const CDB_RE_ROUTING *routing, int index) { return routing->is_free_element(index); }

// Returns the first index from the given one on that is not free, or end when there is none. The
// given index itself qualifies, so callers that want to move on pass index + 1.
int next_not_removed(const CDB_RE_ROUTING *routing, int index, int end)
{
    while (index < end && is_removed(routing, index))
        ++index;
    return index;
}

// Adds "es" after a final s or x and "s" otherwise, so "MUX" becomes "MUXes". An empty name yields
// just "s".
std::string with_plural(const std::string &name)
{
    const char last = name.empty() ? '\0' : name.back();
    return name + (last == 's' || last == 'x' ? "es" : "s");
}

// One printed row. Several device elements can share a display name, and their counts are then
// added up here.
struct RESOURCE_ROW
{
    std::string name;
    int used = 0;
    int total = 0;
};
} // namespace

// ---- routing walk -------------------------------------------------------------------

RPT_INTERCONNECT_CURSOR rpt_interconnect_begin(const CDB_RE_ROUTING *routing)
{
    RPT_INTERCONNECT_CURSOR cursor{routing, 0, routing->get_element_count()};
    // Free entries are skipped first, then hidden ones, so the cursor comes to rest on an entry
    // that is neither, or at end.
    cursor.index = next_not_removed(routing, 0, cursor.end);
    rpt_interconnect_index_next(cursor);
    return cursor;
}

// Moves on only while the current entry is hidden; a cursor already on a visible entry stays put.
// It expects an entry that is not free, which next_not_removed provides.
void rpt_interconnect_index_next(RPT_INTERCONNECT_CURSOR &cursor)
{
    while (cursor.index != cursor.end)
    {
        // The hidden set may be shorter than the entry list. Entries beyond its size count as
        // visible, and the size must be tested before is_hidden is asked.
        if (cursor.index >= cursor.routing->get_hidden_set_size() || !cursor.routing->is_hidden(cursor.index))
            return;
        cursor.index = next_not_removed(cursor.routing, cursor.index + 1, cursor.end);
    }
}

// Call this only while index differs from end. From end it would step to end + 1, and the walk,
// which compares for equality, would no longer stop.
void rpt_interconnect_step(RPT_INTERCONNECT_CURSOR &cursor)
{
    cursor.index = next_not_removed(cursor.routing, cursor.index + 1, cursor.end);
    rpt_interconnect_index_next(cursor);
}

// Finds the entry that drives this one, looking through a hidden parent. A parent of -1 means no
// driver, and a visible parent is the answer itself. For a hidden parent, another entry takes its
// place and that entry's parent is returned, without a second hidden check.
int rpt_routing_entry_driver(const CDB_RE_ROUTING *routing, int index)
{
    const int d = routing->get_parent(index);
    if (d == -1 || d >= routing->get_hidden_set_size() || !routing->is_hidden(d))
        return d;
    const int16_t offset = routing->get_hidden_offset(routing->get_id(d));
    if (offset != CDB_RE_ROUTING::s_no_hidden_offset)
    {
        // The offset is relative to the hidden entry: with d = 10 and an offset of -3, the answer
        // is the parent of entry 7. An index outside the list yields -1, the same as no driver.
        const int k = d + offset;
        return k >= 0 && k < routing->get_element_count() ? routing->get_parent(k) : -1;
    }
    // With no offset stored, the index map supplies the entry's absolute index instead.
    const int k = routing->get_index_map_entry(d);
    return k >= 0 && k < routing->get_element_count() ? routing->get_parent(k) : -1;
}

// Adds to element_counts, keyed by element enum, and to tracked_conn_counts, which runs parallel
// to tracked_connections. Neither is cleared here, so the caller must pass them in with their
// starting values.
void rpt_count_used_route_elements(std::map<int, int> &element_counts, std::vector<int> &tracked_conn_counts,
                                   const std::vector<RPT_TRACKED_CONNECTION> &tracked_connections,
                                   const CDB_RE_ROUTING *routing, const DYGR_ROUTE_INFO *dygr_route_info)
{
    RPT_ASSERT(tracked_conn_counts.size() == tracked_connections.size());
    RPT_ASSERT(dygr_route_info != 0);
    // The wires a router records by count stand for as many entries without
    // a driver.
    for (const auto &[gid, count] : routing->get_used_wire_counts())
    {
        // The recorded wire numbers are passed on as they are, without the top-bit test and mask
        // that the entry ids below need.
        const DYGR_ROUTE_ELEMENT *element = dygr_route_info->get_route_element(static_cast<uint32_t>(gid));
        if (element != nullptr && count > 0)
            element_counts[element->get_element_enum()] += count;
    }
    for (RPT_INTERCONNECT_CURSOR c = rpt_interconnect_begin(routing); c.index != c.end; rpt_interconnect_step(c))
    {
        const uint32_t id = routing->get_id(c.index);
        if (!names_route_element(id))
            continue;
        const DYGR_ROUTE_ELEMENT *element = route_element_of(dygr_route_info, id);
        if (element == nullptr)
            continue;
        const int target = element->get_element_enum();
        ++element_counts[target];
        // The element itself is already counted at this point; what follows concerns only the link
        // from its driver, so leaving early loses no usage.
        if (tracked_connections.empty() || routing->get_parent(c.index) == -1)
            continue;
        const int driver = rpt_routing_entry_driver(routing, c.index);
        if (driver == -1 || !names_route_element(routing->get_id(driver)))
            continue;
        const DYGR_ROUTE_ELEMENT *driver_element = route_element_of(dygr_route_info, routing->get_id(driver));
        if (driver_element == nullptr)
            continue;
        // A link is identified by the kinds of its two ends, driver first. The first matching pair
        // takes the count and ends the search, so listing a pair twice would leave the second at
        // zero.
        const RPT_TRACKED_CONNECTION found{driver_element->get_element_enum(), target};
        for (size_t k = 0; k < tracked_connections.size(); ++k)
        {
            if (tracked_connections[k] == found)
            {
                ++tracked_conn_counts[k];
                break;
            }
        }
    }
}

// ---- table ----------------------------------------------------------------------------

void rpt_recount_element_usage_from_atoms(RDB_TABLE_OBJECT *table, const DEV_DEVICE *dev_device,
                                          const CDB_ATOM_NETLIST *atom_netlist)
{
    RPT_ASSERT(table != 0 && dev_device != 0 && atom_netlist != 0);
    // The row is found by its printed label, so this text must agree with what with_plural
    // produced for the same element when the table was built.
    const std::string name = rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(s_element_recounted)) + "s";
    RDB_TABLE_ROW *row = nullptr;
    for (int r = 0; r < table->get_number_of_rows() && row == nullptr; ++r)
    {
        const RDB_TABLE_ELEMENT *first = table->get_element(r, 0);
        if (first != nullptr && first->get_string() == name)
            row = table->get_row(r);
    }
    if (row == nullptr || row->empty())
        return;
    const DEV_DIE_INFO *die_info = dev_device->get_die_info();
    const DYGR_PLACE_INFO *place = die_info->get_dygr_die_info()->get_place_info();
    int available = 0;
    for (int id : place->get_locations_of_type(s_element_recount_source))
    {
        if (die_info->is_global_id_enabled(id) && die_info->get_place_kind(id) == s_recount_place_kind)
            ++available;
    }
    // Collects source atoms by id, so one source that feeds several atoms counts once.
    std::set<int32_t> used;
    for (auto it = atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        if (atom->get_atom_type() != s_recount_atom_type)
            continue;
        bool on = false;
        // The parameter must be both readable and set; an atom that lacks it is passed over.
        if (!cga_current_interface()->get_bool_data(atom, s_recount_parameter, on) || !on)
            continue;
        const CDB_ATOM_ITERM *iterm = atom->get_input_term_by_type(s_recount_input_port);
        const CDB_ATOM_OTERM *source = iterm != nullptr ? iterm->get_source(CDB_TRAVERSE::FLATTEN) : nullptr;
        if (source != nullptr && source->get_atom()->get_atom_type() == s_recount_atom_source_type)
            used.insert(source->get_atom()->get_id());
    }
    // The row holds plain pointers to its cells, so the old last cell is deleted before its slot
    // is overwritten.
    delete row->back();
    row->back() = new RDB_TABLE_STRING_ELEMENT(rpt_format_usage_with_percent(static_cast<int>(used.size()), available));
}

RDB_TABLE_OBJECT *rpt_build_routing_usage_table(RPT_COLLECTOR *collector,
                                                const std::map<int, int> &element_counts,
                                                const std::vector<int> &tracked_conn_counts, bool has_tracked_connections)
{
    std::unique_ptr<RDB_TABLE_OBJECT> table(rpt_new_table_object(RDB_ROUTING_USAGE_SUMMARY_TABLE_NAME));
    // In this mode the counts are not looked at: the table leaves at once, carrying only the note
    // that it is unsupported.
    if (collector->get_report_mode() == CUT_RPT_REPORT_MODE::BBIC)
    {
        rpt_clear_table_contents_and_annotate_as_unsupported_by_bbic(*table);
        return table.release();
    }
    const DEV_BASIC_INFO *info = collector->get_device()->get_basic_info();
    std::string direct_link_label;
    int lab_line_total = 0;
    if (has_tracked_connections)
    {
        direct_link_label = std::string(RDB_DIRECT_LINK) + "s";
        const DEV_ELEMENT_DESC *lab_line_desc = info->get_element_by_enum(s_element_lab_line);
        RPT_ASSERT(lab_line_desc != 0);
        RPT_ASSERT(lab_line_desc->get_int_data( DEV_ELEMENT_DESC_INT_TOTAL_COUNT ) >= 1);
        lab_line_total = lab_line_desc->get_int_data(DEV_ELEMENT_DESC_INT_TOTAL_COUNT);
    }
    table->add_row(rpt_make_string_row({RDB_TBLHDR_ROUTING_RESOURCE_TYPE, RDB_USAGE}));
    std::vector<RESOURCE_ROW> rows;
    for (DEV_ELEMENT_ENUM element : info->get_element_enums())
    {
        const DEV_ELEMENT_DESC *desc = info->get_element_by_enum(element);
        if (desc == nullptr || !desc->is_valid_bool_enum(s_element_data_shown) ||
            !desc->get_bool_data(s_element_data_shown) || !desc->is_valid_string_enum(s_element_data_name))
            continue;
        const int total = total_count(info, element);
        // Elements the device does not have get no row, and neither do elements 1929 to 1931.
        if (total < 1 || (element >= 1929 && element <= 1931))
            continue;
        const std::string name = with_plural(rpt_get_device_element_name(element));
        const auto count = element_counts.find(element);
        const int used = count == element_counts.end() ? 0 : count->second;
        // Rows with the same name are merged: 10 of 100 and 5 of 50 become one row of 15 of 150. A
        // row keeps the place of its first element until the final sort.
        auto row = std::find_if(rows.begin(), rows.end(), [&](const RESOURCE_ROW &r) { return r.name == name; });
        if (row == rows.end())
            rows.push_back({name, used, total});
        else
        {
            row->used += used;
            row->total += total;
        }
    }
    for (const RESOURCE_ROW &row : rows)
        table->add_row(rpt_make_string_row({row.name, rpt_format_usage_with_percent(row.used, row.total)}));
    // Reads only the first tracked count, which suits the caller because it tracks at most one
    // connection. The flag must be false when the vector is empty, since front() needs an element.
    if (has_tracked_connections)
        table->add_row(rpt_make_string_row(
            {direct_link_label, rpt_format_usage_with_percent(tracked_conn_counts.front(), lab_line_total)}));
    // Must come after the rows are in the table, because it searches them by label and replaces
    // the usage text of the one it finds.
    rpt_recount_element_usage_from_atoms(table.get(), collector->get_device(), collector->get_atom_netlist());
    if (cfg_is_on("collect_pr_xtalk_stats", false))
        collector->rpt_collect_pr_xtalk_stats();
    rpt_sort_table_rows_by_column(table.get(), RDB_TBLHDR_ROUTING_RESOURCE_TYPE);
    return table.release();
}

// Picks the driver kind to track from what the device contains, counts the routing in one walk and
// hands the counts to the table builder. Without routing there is no panel, and the result is
// null.
RDB_OBJECT *RPT_COLLECTOR::collect_routing_usage_summary()
{
    if (m_cdb_chip == nullptr || !m_cdb_chip->has_routing_information())
        return nullptr;
    RPT_ASSERT(m_dev_device != NULL);
    const DEV_BASIC_INFO *info = m_dev_device->get_basic_info();
    std::vector<RPT_TRACKED_CONNECTION> connections;
    const bool has_leb = total_count(info, s_element_leb) > 0;
    const bool has_lab_re = total_count(info, s_element_lab_re) > 0;
    // The two kinds exclude each other, so at most one connection is tracked and the direct link
    // row has a single count.
    RPT_CHECK(!(has_leb && has_lab_re), "Not expecting LEB & LAB_RE to exist simultaneously");
    if (has_leb)
        connections.push_back({s_element_leb, s_element_lab_line});
    else if (has_lab_re)
        connections.push_back({s_element_lab_re, s_element_lab_line});
    std::vector<int> tracked(connections.size(), 0);

    const DYGR_DIE_INFO *dygr_die_info = m_dev_device->get_die_info()->get_dygr_die_info();
    RPT_ASSERT(dygr_die_info != 0);
    std::map<int, int> element_counts;
    rpt_count_used_route_elements(element_counts, tracked, connections, m_cdb_chip->get_routing(),
                                  dygr_die_info->get_route_info());
    return rpt_build_routing_usage_table(this, element_counts, tracked, !connections.empty());
}
