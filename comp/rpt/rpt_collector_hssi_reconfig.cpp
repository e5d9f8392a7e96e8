// The transceiver reconfiguration summary: the reconfiguration cells that
// earlier compile steps recorded in the entry journal, grouped by component
// and by reconfiguration interface.
#include <memory>
#include <string>
#include <vector>

#include "journalstore/journalstore.h"
#include "reportstore/rdb_table.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_hssi_reconfig.h"
#include "rpt_pll_text.h"

namespace
{
// Journal entries of this kind are reconfiguration cells.
constexpr int s_reconfig_cell_entry_kind = 20;
constexpr const char *s_interface_prefix = "    -- ";
constexpr const char *s_cell_prefix = "         -- ";
} // namespace

std::vector<RPT_HSSI_RECONFIG_RECORD> rpt_read_hssi_reconfig_records()
{
    std::vector<RPT_HSSI_RECONFIG_RECORD> records;
    const LOGDB_DATABASE *db = rpt_load_entry_journal(RDB_HSSI_RECONFIG_TABLE_NAME);
    if (db == nullptr)
    {
        rpt_debug_printf(2, "Could not open logdb.");
        return records;
    }
    for (int i = 0; i < db->get_number_of_entries(); ++i)
    {
        const LOGDB_DATABASE_ENTRY *entry = db->get_entry(i);
        if (entry == nullptr || entry->get_type() != s_reconfig_cell_entry_kind)
            continue;
        // A short entry reads its missing strings as empty (get_field answers
        // the empty text past the entry's fields).
        RPT_HSSI_RECONFIG_RECORD record;
        for (int s = 0; s < RPT_HSSI_RECONFIG_RECORD::STRING_COUNT; ++s)
            record.s[s] = entry->get_field(s);
        records.push_back(std::move(record));
    }
    return records;
}

RDB_OBJECT *RPT_COLLECTOR::collect_reconfig_summary()
{
    const std::vector<RPT_HSSI_RECONFIG_RECORD> records = rpt_read_hssi_reconfig_records();
    rpt_debug_printf(2, "number of reconfig location cell elements == %d", static_cast<int>(records.size()));
    if (records.empty())
        return nullptr;

    std::unique_ptr<RDB_TABLE_OBJECT> table_object(rpt_new_table_object(RDB_HSSI_RECONFIG_TABLE_NAME));
    RPT_ASSERT(table_object != NULL);
    table_object->add_row(rpt_make_string_row(
        {RDB_HSSI_RECONFIG_INTERFACE_COMPONENT, RDB_HSSI_RECONFIG_INTERFACE_TYPE, RDB_HSSI_RECONFIG_INTERFACE_NAME}));

    // The last interface survives a change of component: a new component
    // whose first interface equals the last one written gets no interface row.
    std::string last_component;
    std::string last_interface;
    for (const RPT_HSSI_RECONFIG_RECORD &r : records)
    {
        if (r.s[0] != last_component)
        {
            table_object->add_row(rpt_make_string_row({r.s[1], "", ""}));
            last_component = r.s[0];
        }
        if (r.s[2] != last_interface)
        {
            table_object->add_row(rpt_make_string_row(
                {std::string(s_interface_prefix) + RDB_HSSI_RECONFIG_INTERFACE + " " + r.s[2], r.s[3], ""}));
            last_interface = r.s[2];
        }
        table_object->add_row(
            rpt_make_string_row({std::string(s_cell_prefix) + RDB_HSSI_RECONFIG_CELL, r.s[4], r.s[5]}));
    }
    return table_object.release();
}
