/*
 * Records the update_summary calls in a bounded list, then refreshes the family and device rows of
 * an existing flow summary. Recording comes first, so calls that change no row are listed too.
 */
#include "atomutils/cut_rpt_summary.h"

#include "reportstore/rdb_report_kinds.h"

namespace
{
std::vector<CUT_RPT_SUMMARY_UPDATE> &updates()
{
    static std::vector<CUT_RPT_SUMMARY_UPDATE> calls;
    return calls;
}
} // namespace

const std::vector<CUT_RPT_SUMMARY_UPDATE> &cut_rpt_summary_updates()
{
    return updates();
}

void cut_rpt_clear_summary_updates()
{
    updates().clear();
}

void CUT_RPT_UTILITY::update_summary(RDB_FOLDER_OBJECT *folder, int summary_type, const CUT_RPT_SUMMARY_INFO &info,
                                     const void *atom_netlist, int status, int report_mode)
{
    // Bounded: a long-running process refreshes its summary many times.
    if (updates().size() >= 1024)
        updates().erase(updates().begin());
    updates().push_back({folder != nullptr ? folder->get_name() : std::string(), summary_type, atom_netlist, status,
                         report_mode});
    if (folder == nullptr || summary_type != 0)
        return;
    RDB_OBJECT *object = folder->find_object("Flow Summary");
    if (object == nullptr || object->get_type() != RDB_OBJECT_TYPE_SUMMARY)
        return;
    // The type test above is what makes this static_cast valid, as the cast itself checks nothing.
    auto *summary = static_cast<RDB_SUMMARY_TABLE_OBJECT *>(object);
    // An empty family or device skips its row, so a partly filled info does not blank text set
    // earlier.
    if (!info.family.empty())
        summary->set_data(RDB_FAMILY, info.family);
    if (!info.device.empty())
        summary->set_data("Device", info.device);
}
