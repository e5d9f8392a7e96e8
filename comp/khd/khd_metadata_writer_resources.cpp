// The metadata writer's resource-utilization component: the partition's
// resource-usage table of the compilation report, one parameter a row.
#include <memory>

#include "instancetree/instancetree.h"
#include "khd_metadata_writer_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "modelstore/kdb_ip_xact.h"
#include "noticeboard/noticeboard.h"
#include "reportstore/reportstore.h"
#include "settingsbook/settingsbook.h"

namespace
{
// One table serves all partitions, so the partition is chosen by column and not by path; "||"
// separates the levels.
constexpr const char *FITTER_TABLE = "Fitter||Place Stage||Fitter Partition Statistics";

std::string synthesis_table(const std::string &name)
{
    // The name appears in both the folder and the table title: for "top" the path is
    // Synthesis||Partition "top"||Synthesis Resource Usage Summary for Partition "top".
    return "Synthesis||Partition \"" + name + "\"||Synthesis Resource Usage Summary for Partition \"" + name + "\"";
}

// The synthesis summary serves until placement, and for a design of one partition.
bool reads_synthesis_table(KHD_SNAPSHOT snapshot, const KHD_PARTITION &partition)
{
    // The path and the column are derived separately and both ask this function, so they must be
    // given the same snapshot and partition, or the column would belong to the other table. PLACED
    // itself already reads the fitter table, unless the partition is both top and leaf.
    return snapshot.to_int() < KHD_SNAPSHOT::PLACED || (partition.is_top() && partition.is_leaf());
}

// What the pattern "^.+$" (ECMAScript) accepts, without a regular-expression
// engine's recursion on a long name: some text and no line break.
bool is_row_name(const std::string &name)
{
    // "Total registers" passes; an empty name or one such as "A\nB" does not.
    return !name.empty() && name.find_first_of("\n\r") == std::string::npos;
}

std::string cell_text(const RDB_TABLE_ROW &row, size_t column)
{
    // A short row or a null cell reads as empty text: column 5 of a row with two cells gives "".
    return column < row.size() && row[column] != nullptr ? row[column]->get_string() : std::string();
}
} // namespace

// Tells two kinds of failure apart. A snapshot that is too early or a table that is absent is an
// ordinary outcome: a message goes to post and the result is false, so no document is written. A
// missing manager, report or folder, or an underivable path or column, is raised as an internal
// error.
bool KHD_METADATA_WRITER::source_resource_utilization(MSG_POST &post, KDB_IP_XACT_COMPONENT &component,
                                                      KHD_SNAPSHOT snapshot, const KHD_PARTITION &partition)
{
    // SYNTHESIZED itself is accepted; only lower snapshots are turned away, before any report is
    // opened.
    if (snapshot.to_int() < KHD_SNAPSHOT::SYNTHESIZED)
    {
        post.add_msg(new_WKHD_RESOURCE_UTILIZATION_PREMATURE_SNAPSHOT(snapshot.to_string()));
        khd_print_debug(MSG_D_LEVEL_2,
                        "Failed to source the Resource Utilization Report: no reports are available for snapshot "
                        "\"%s\".",
                        snapshot.c_str());
        return false;
    }
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    if (acf == nullptr)
        MSG_INTERNAL_ERROR::report("acf", "KHD", __FILE__, __LINE__);
    RDB_REPORT *report = RDB_REPORT::get_report(acf->get_active_revision_name(), RDB_REPORT_TYPE{1, 0});
    if (report == nullptr)
        MSG_INTERNAL_ERROR::report("report", "KHD", __FILE__, __LINE__);
    RDB_FOLDER_OBJECT *folder = report->get_main_folder();
    if (folder == nullptr)
        MSG_INTERNAL_ERROR::report("folder", "KHD", __FILE__, __LINE__);

    const std::optional<std::string> path = derive_resource_utilization_report_path(post, snapshot, partition);
    if (!path)
        MSG_INTERNAL_ERROR::report("Failed to source the Resource Utilization Report: could not derive the RDB path.",
                                   "KHD", __FILE__, __LINE__);
    // The cast yields null both when nothing is found and when the object at that path is not a
    // table, so one check covers both.
    const auto *table = dynamic_cast<const RDB_TABLE_OBJECT *>(folder->find_object_by_path(*path));
    if (table == nullptr)
    {
        post.add_msg(new_WKHD_RESOURCE_UTILIZATION_REPORT_NOT_AVAILABLE(partition.get_vlnv().get_name(),
                                                                        snapshot.to_string()));
        khd_print_debug(MSG_D_LEVEL_2,
                        "Failed to source the Resource Utilization Report: could not find RDB table at RDB path "
                        "\"%s\".",
                        path->c_str());
        return false;
    }
    const std::optional<unsigned> column =
        derive_resource_utilization_report_column(post, *table, snapshot, partition);
    if (!column)
        MSG_INTERNAL_ERROR::report(
            "Failed to source the Resource Utilization Report: could not derive column index.", "KHD", __FILE__,
            __LINE__);
    // The parser allocates the parameters and hands over bare pointers; each goes straight to the
    // component, in table order.
    for (KDB_IP_XACT_PARAMETER *parameter : parse_resource_utilization_report_table(*table, *column))
        component.add_parameter(parameter);
    return true;
}

std::optional<std::string> KHD_METADATA_WRITER::derive_resource_utilization_report_path(
    MSG_POST &post, KHD_SNAPSHOT snapshot, const KHD_PARTITION &partition)
{
    // Only the synthesis path carries the partition's name, so that name must match the one used
    // in the report.
    if (reads_synthesis_table(snapshot, partition))
        return synthesis_table(partition.get_vlnv().get_name());
    return std::string(FITTER_TABLE);
}

std::optional<unsigned> KHD_METADATA_WRITER::derive_resource_utilization_report_column(MSG_POST &post,
                                                                                      const RDB_TABLE_OBJECT &table,
                                                                                      KHD_SNAPSHOT snapshot,
                                                                                      const KHD_PARTITION &partition)
{
    // Row 0 is read below as the header, so an empty table has to stop here.
    MSG_ASSERT("KHD", table.get_number_of_rows() > 0);
    // The synthesis table describes a single partition, so its values are in the fixed column
    // after the row names.
    if (reads_synthesis_table(snapshot, partition))
        return 1u;
    // The fitter table has a column per partition, headed by its key.
    std::string key = "|";
    // A partition without a parent keeps "|" as its key; any other is looked up by its short
    // hierarchical path.
    if (partition.has_parent())
    {
        const HDB_INSTANCE_NAME *iname = partition.get_instance_name();
        key = iname != nullptr ? iname->get_short_hpath(HDB_HPATH_FORMAT_KEY) : std::string();
    }
    const RDB_TABLE_ROW &header = *table.get_row(0);
    for (size_t column = 0; column < header.size(); ++column)
    {
        // The comparison is exact and the first match wins. With the header cells "Statistic", "|"
        // and "|a", the key "|" gives 1 and "|a" gives 2.
        if (cell_text(header, column) == key)
            return static_cast<unsigned>(column);
    }
    // No return follows, so this call must not come back; a missing column has no usable fallback.
    MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__,
                                    "Failed to find a column index for \"%s\" in the Resource Utilization Report.",
                                    key.c_str());
}

std::vector<KDB_IP_XACT_PARAMETER *>
KHD_METADATA_WRITER::parse_resource_utilization_report_table(const RDB_TABLE_OBJECT &table, unsigned column)
{
    khd_print_debug(MSG_D_LEVEL_2, "Starting to source RDB table \"%s\".", table.get_name().c_str());
    std::vector<KDB_IP_XACT_PARAMETER *> out;
    // The first row holds headings and is dropped whatever its content. With column 1, a heading
    // row followed by ("Registers", "12") and ("", "") yields the single parameter (Registers,
    // 12).
    bool header = true;
    for (const RDB_TABLE_ROW *row : table)
    {
        if (header)
        {
            header = false;
            continue;
        }
        if (row == nullptr || row->empty())
            continue;
        const std::string name = cell_text(*row, 0);
        // Rows without a usable name are left out, since the name becomes the parameter's name.
        if (!is_row_name(name))
            continue;
        // A missing value does not drop the row; the parameter is kept with an empty text.
        const std::string value = cell_text(*row, column);
        out.push_back(new KDB_IP_XACT_PARAMETER(name, value));
        khd_print_debug(MSG_D_LEVEL_2, "Adding parameter (%s, %s) as an IP-XACT parameter.", name.c_str(),
                        value.c_str());
    }
    khd_print_debug(MSG_D_LEVEL_2, "Finished sourcing the RDB table.");
    return out;
}
