#include "atomutils/cut_rpt_summary.h"

#include "reportstore/rdb_report_kinds.h"

void CUT_RPT_UTILITY::update_summary(RDB_FOLDER_OBJECT *folder, int summary_type, const CUT_RPT_SUMMARY_INFO &info,
                                     const void *, int, int)
{
    if (folder == nullptr || summary_type != 0)
        return;
    RDB_OBJECT *object = folder->find_object("Flow Summary");
    if (object == nullptr || object->get_type() != RDB_OBJECT_TYPE_SUMMARY)
        return;
    auto *summary = static_cast<RDB_SUMMARY_TABLE_OBJECT *>(object);
    if (!info.family.empty())
        summary->set_data(RDB_FAMILY, info.family);
    if (!info.device.empty())
        summary->set_data("Device", info.device);
}
