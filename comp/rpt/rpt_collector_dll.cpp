// The DLL, DQ and DQS summaries: copies of the records other steps keep in
// the entry journal, under fixed headers; the DQS summary's header may also
// come from the first DQS atom of the design.
#include <memory>
#include <vector>

#include "atomutils/atomutils_names.h"
#include "cellaccess/cellaccess.h"
#include "cellaccess/cellaccess_pll.h"
#include "journalstore/journalstore.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_pll.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_msg.h"
#include "rpt_pll_text.h"
#include "switchreader/switchreader.h"

namespace
{
// Record kinds of the entry journal.
enum : int
{
    // Compared with each entry's type to pick out one panel's records from the journal.
    RECORD_DLL = 16,
    RECORD_DQS = 17,
    RECORD_DQ = 18,
};

// Records are copied field by field without reordering, so this order has to match the order in
// which they were stored. The location, use-offset and static-offset titles appear twice on
// purpose: once after offset control 0 and once after offset control 1.
const std::vector<std::string> s_dll_columns = {
    RDB_TBLHDR_DLL,
    RDB_TBLHDR_DLL_LOCATION,
    RDB_TBLHDR_DLL_INPUT_FREQUENCY,
    RDB_TBLHDR_DLL_JITTER_REDUCTION,
    RDB_TBLHDR_DLL_CYCLES_NEEDED_TO_LOCK,
    RDB_TBLHDR_DLL_DELAYCTRLOUT_MODE,
    RDB_TBLHDR_DLL_DELAY_CHAIN_LENGTH,
    RDB_TBLHDR_DLL_DELAY_BUFFER_MODE,
    RDB_TBLHDR_DLL_OFFSET_CTRL0,
    RDB_TBLHDR_DLL_OFFSET_CTRL_LOCATION,
    RDB_TBLHDR_DLL_OFFSET_CTRL_USE_OFFSET,
    RDB_TBLHDR_DLL_OFFSET_CTRL_STATIC_OFFSET,
    RDB_TBLHDR_DLL_OFFSET_CTRL1,
    RDB_TBLHDR_DLL_OFFSET_CTRL_LOCATION,
    RDB_TBLHDR_DLL_OFFSET_CTRL_USE_OFFSET,
    RDB_TBLHDR_DLL_OFFSET_CTRL_STATIC_OFFSET,
};

// Serves the DQ panel and also forms the start of the DQS record columns, so a change here alters
// both headers.
const std::vector<std::string> s_dq_columns = {
    RDB_TBLHDR_DQS_NAME,       RDB_TBLHDR_DQS_TYPE,       RDB_TBLHDR_DQS_BUS,        RDB_TBLHDR_DQS_DIRECTION,
    RDB_TBLHDR_DQS_LOCATION,   RDB_TBLHDR_DQS_X_LOCATION, RDB_TBLHDR_DQS_Y_LOCATION, RDB_TBLHDR_DQS_Z_LOCATION,
    RDB_TBLHDR_DQS_IO_EDGE,    RDB_TBLHDR_DQS_IO_BANK,    RDB_TBLHDR_DQS_IO_STANDARD, RDB_TBLHDR_DQS_DLL,
    RDB_TBLHDR_DQS_DLL_OFFSET_CTRL,
};

// Appends seven titles to the 13 shared with the DQ panel, giving 20 columns that must line up
// with the stored DQS fields.
std::vector<std::string> dqs_record_columns()
{
    std::vector<std::string> columns = s_dq_columns;
    for (const char *column :
         {RDB_TBLHDR_DQS_INPUT_FREQUENCY, RDB_TBLHDR_DQS_DLL_PHASE_SHIFT, RDB_TBLHDR_DQS_DELAY_CHAIN_LENGTH,
          RDB_TBLHDR_DQS_DELAY_BUFFER_MODE, RDB_TBLHDR_DQS_OFFSET_CTRL_ENABLE, RDB_TBLHDR_DQS_CTRL_LATCH_ENABLE,
          RDB_TBLHDR_DQS_GATED_DQS})
        columns.push_back(column);
    return columns;
}

// The DQS atom's enables that each give a column when the atom has them
// (whatever their value), in column order.
struct DQS_ENABLE_COLUMN
{
    // Passed to get_bool_data to find out whether the atom has the enable.
    int bool_id;
    const char *column;
};
const DQS_ENABLE_COLUMN s_dqs_enable_columns[] = {
    {CGA_BOOL_DQS_OFFSET_CTRL_ENABLE, RDB_TBLHDR_DQS_OFFSET_CTRL_ENABLE},
    {CGA_BOOL_DQS_CTRL_LATCH_ENABLE, RDB_TBLHDR_DQS_CTRL_LATCH_ENABLE},
    {CGA_BOOL_DQS_EDGE_DETECT_ENABLE, RDB_TBLHDR_DQS_EDGE_DETECT_ENABLE},
    {CGA_BOOL_DQS_GATED, RDB_TBLHDR_DQS_GATED_DQS},
};

// The panel whose records have the kind.
const char *panel_of_kind(int kind)
{
    // The name is used only in the warning posted when the journal cannot be read, which is why an
    // unknown kind still gets a readable text.
    switch (kind)
    {
    case RECORD_DLL:
        return RDB_DLL_SUMMARY_TABLE_NAME;
    case RECORD_DQS:
        return RDB_DQS_SUMMARY_TABLE_NAME;
    case RECORD_DQ:
        return RDB_DQ_SUMMARY_TABLE_NAME;
    default:
        return "entry journal";
    }
}

// The table of a record kind's records in stored order, under the columns.
RDB_TABLE_OBJECT *record_table(const char *name, const std::vector<std::string> &columns, int kind)
{
    std::unique_ptr<RDB_TABLE_OBJECT> table_object(rpt_new_table_object(name));
    RPT_ASSERT(table_object != NULL);
    table_object->add_row(rpt_make_string_row(columns));
    // If the journal could not be read, the table is still returned with just its header.
    if (const LOGDB_DATABASE *db = rpt_load_entry_journal(name))
    {
        for (int i = 0; i < db->get_number_of_entries(); ++i)
        {
            const LOGDB_DATABASE_ENTRY *entry = db->get_entry(i);
            // The journal holds records of several kinds together, so those of the other panels
            // are skipped here.
            if (entry->get_type() != kind)
                continue;
            RDB_TABLE_ROW *table_row = rpt_make_string_row(entry->get_fields());
            RPT_ASSERT(table_row != NULL);
            table_object->add_row(table_row);
        }
    }
    return table_object.release();
}

// Shared path of the DLL and DQ panels. The switch is tested first, so a panel that is turned off
// does not load the journal; a kind without records gives null, not a table with only a header.
RDB_OBJECT *record_panel(const char *skip_switch, int kind, const char *name, const std::vector<std::string> &columns)
{
    if (cfg_is_on(skip_switch, false) || !rpt_logdb_has_entries_of_kind(kind))
        return nullptr;
    return record_table(name, columns, kind);
}
} // namespace

// Loads the journal on each call and returns the database held by LOGDB_DATABASE, which the caller
// must not delete. Callers have to test for null, which is the answer after a read error.
const LOGDB_DATABASE *rpt_load_entry_journal(const std::string &panel)
{
    // A journal with nothing to read back (none started, its file not made)
    // answers false without a reason and leaves what is loaded.
    std::string error;
    // Only a failure that comes with a reason is reported. A failure with an empty reason falls
    // through to whatever database is already loaded.
    if (!LOGDB_DATABASE::load_database(&error) && !error.empty())
    {
        std::unique_ptr<MSG_W> warning(new_WRPT_CANT_READ_ENTRY_JOURNAL(error, panel));
        warning->post();
        return nullptr;
    }
    return LOGDB_DATABASE::get_database();
}

// Stops at the first record of the kind. An unreadable journal counts as having none, so the panel
// is left out and the report goes on.
bool rpt_logdb_has_entries_of_kind(int kind)
{
    const LOGDB_DATABASE *db = rpt_load_entry_journal(panel_of_kind(kind));
    if (db == nullptr)
        return false;
    for (int i = 0; i < db->get_number_of_entries(); ++i)
    {
        if (db->get_entry(i)->get_type() == kind)
            return true;
    }
    return false;
}

// Chooses the columns from the ports and parameters of the first DQS atom found; later ones are
// not looked at. Titles are appended, so the caller should pass an empty vector, and it is left
// untouched when the result is false.
bool RPT_COLLECTOR::find_dqs_header(const CDB_ATOM_NETLIST *atom_netlist, std::vector<std::string> &header) const
{
    RPT_ASSERT(atom_netlist != NULL);
    const CDB_ATOM_NODE *dqs = nullptr;
    // The loop condition also tests dqs, which ends the walk as soon as one is found.
    for (auto it = atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end && dqs == nullptr; ++it)
    {
        if (CUT_UTIL::is_dqs(*it))
            dqs = *it;
    }
    if (dqs == nullptr)
        return false;
    RPT_ASSERT(this->m_atom_netlist != NULL);
    const CGA_INTERFACE *cga = cga_current_interface();
    // Decides between two layouts: with the port the header has the DLL and its phase shift,
    // without it a static phase shift.
    const bool has_dll_port = dqs->has_input_port(CDB_PORT_DQS_DLL);
    int bus_width = 0;
    header.push_back(RDB_TBLHDR_DQS);
    if (dqs->has_input_port(CDB_PORT_DQSN))
        header.push_back(RDB_TBLHDR_DQSN);
    header.push_back(RDB_TBLHDR_DQS_LOCATION);
    header.push_back(RDB_TBLHDR_DQS_X_LOCATION);
    header.push_back(RDB_TBLHDR_DQS_Y_LOCATION);
    // Only whether the bus width can be read matters; the width itself is not used. An atom with a
    // DLL port gets the column even if the read fails.
    if (cga->get_int_data(dqs, CGA_INT_DQS_BUS_WIDTH, bus_width) || has_dll_port)
        header.push_back(RDB_TBLHDR_DQS_BUS);
    header.push_back(RDB_TBLHDR_DQS_INPUT_FREQUENCY);
    if (has_dll_port)
    {
        header.push_back(RDB_TBLHDR_DQS_DLL);
        header.push_back(RDB_TBLHDR_DQS_DLL_PHASE_SHIFT);
    }
    else
        header.push_back(RDB_TBLHDR_DQS_STATIC_PHASE_SHIFT);
    for (const DQS_ENABLE_COLUMN &enable : s_dqs_enable_columns)
    {
        bool value = false;
        if (cga->get_bool_data(dqs, enable.bool_id, value))
            header.push_back(enable.column);
    }
    return true;
}

RDB_OBJECT *RPT_COLLECTOR::collect_dll_summary()
{
    return record_panel("rpt_skip_dll_summary", RECORD_DLL, RDB_DLL_SUMMARY_TABLE_NAME, s_dll_columns);
}

RDB_OBJECT *RPT_COLLECTOR::collect_dq_summary()
{
    return record_panel("rpt_skip_dq_summary", RECORD_DQ, RDB_DQ_SUMMARY_TABLE_NAME, s_dq_columns);
}

// Has two possible sources: a header worked out from the netlist, and the journal's DQS records
// under their own fixed columns. Returns null when the design has no DQS atom and the journal no
// DQS record, or when the switch is on.
RDB_OBJECT *RPT_COLLECTOR::collect_dqs_summary()
{
    if (cfg_is_on("rpt_skip_dqs_summary", false))
        return nullptr;
    std::unique_ptr<RDB_TABLE_OBJECT> table_object;
    std::vector<std::string> header;
    if (find_dqs_header(m_atom_netlist, header))
    {
        table_object.reset(rpt_new_table_object(RDB_DQS_SUMMARY_TABLE_NAME));
        RPT_ASSERT(table_object != NULL);
        table_object->add_row(rpt_make_string_row(header));
        rpt_sort_table_rows_by_column(table_object.get(), RDB_TBLHDR_DQS);
    }
    // Journal records take precedence: reset frees the table made from the netlist and puts the
    // record table in its place, so the columns found by find_dqs_header are dropped with it.
    if (rpt_logdb_has_entries_of_kind(RECORD_DQS))
        table_object.reset(record_table(RDB_DQS_SUMMARY_TABLE_NAME, dqs_record_columns(), RECORD_DQS));
    return table_object.release();
}
