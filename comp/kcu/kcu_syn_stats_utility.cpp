// Report-table helpers the tools' report code shares: rows from strings and
// numbers, folders and tables found or made by name, debug-only panels, and
// the removal of tables and folders that stayed empty.
#include <cstdio>

#include "cmp_facade.h"
#include "kcu_framework.h"
#include "kcu_msg.h"
#include "kcu_reporting_sys.h"
#include "noticeboard/noticeboard.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/reportstore.h"
#include "switchreader/switchreader.h"

namespace
{
using kcu::MODULE;

#define KCU_REQUIRE(cond, text)                                                                                      \
    do                                                                                                                 \
    {                                                                                                                  \
        if (!(cond))                                                                                                   \
            MSG_INTERNAL_ERROR::report(text, MODULE, __FILE__, __LINE__);                                              \
    } while (0)

bool debug_panels_on()
{
    return cfg_is_on("kcu_show_debug_synth_rpt_panels", false);
}

RDB_OBJECT *child_named(const RDB_FOLDER_OBJECT *folder, const std::string &name)
{
    return folder->find_object(name);
}
} // namespace

void kcu_add_data_row_to_report_table(const KCU_REPORT_DATA_ROW &row, RDB_TABLE_OBJECT *table)
{
    if (table)
        table->add_row(rdb_create_row(row));
}

void kcu_add_elem_to_report_table_data_row(const std::string &text, KCU_REPORT_DATA_ROW &row)
{
    row.push_back(text);
}

void kcu_add_elem_to_report_table_data_row(int value, KCU_REPORT_DATA_ROW &row)
{
    row.push_back(std::to_string(value));
}

void kcu_add_elem_to_report_table_data_row(double value, KCU_REPORT_DATA_ROW &row, int precision)
{
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
    row.emplace_back(buffer);
}

void kcu_add_name_value_row(const std::string &name, int value, RDB_TABLE_OBJECT *table)
{
    if (table)
        table->add_row(rdb_create_row({name, std::to_string(value)}));
}

RDB_FOLDER_OBJECT *kcu_get_exe_folder(const KCU_FRAMEWORK *framework)
{
    CMP_FACADE *facade = framework ? framework->get_facade() : nullptr;
    KCU_REQUIRE(facade, "facade");
    RDB_REPORT *exe_report = facade->get_current_rdb_report();
    KCU_REQUIRE(exe_report, "exe_report");
    RDB_FOLDER_OBJECT *exe_folder = exe_report->get_current_folder();
    KCU_REQUIRE(exe_folder, "exe_folder");
    return exe_folder;
}

RDB_FOLDER_OBJECT *kcu_get_flow_folder(const KCU_FRAMEWORK *framework)
{
    CMP_FACADE *facade = framework ? framework->get_facade() : nullptr;
    KCU_REQUIRE(facade, "facade");
    RDB_REPORT *flow_report = facade->get_current_rdb_flow_report();
    KCU_REQUIRE(flow_report, "flow_report");
    RDB_FOLDER_OBJECT *flow_folder = flow_report->get_main_folder();
    KCU_REQUIRE(flow_folder, "flow_folder");
    return flow_folder;
}

RDB_FOLDER_OBJECT *kcu_find_folder(RDB_FOLDER_OBJECT *folder, const std::string &name)
{
    if (folder == nullptr)
        return nullptr;
    if (folder->get_name() == name)
        return folder;
    for (RDB_OBJECT *child : folder->get_objects())
    {
        if (child->get_type() != RDB_OBJECT_TYPE_FOLDER)
            continue;
        if (RDB_FOLDER_OBJECT *found = kcu_find_folder(static_cast<RDB_FOLDER_OBJECT *>(child), name))
            return found;
    }
    return nullptr;
}

RDB_FOLDER_OBJECT *kcu_get_folder(RDB_REPORT *report, const std::string &parent_name, const std::string &name)
{
    KCU_REQUIRE(report, "current_report != NULL");
    RDB_FOLDER_OBJECT *current = report->get_current_folder();
    RDB_FOLDER_OBJECT *parent = kcu_find_folder(current, parent_name);
    if (parent == nullptr)
    {
        parent = rdb_get_folder_by_name(current, parent_name, true);
        KCU_REQUIRE(parent, "parent_folder != NULL");
    }
    RDB_FOLDER_OBJECT *target = rdb_get_folder_by_name(parent, name, true);
    KCU_REQUIRE(target, "target_folder != NULL");
    return target;
}

RDB_FOLDER_OBJECT *kcu_get_debug_folder(RDB_REPORT *report, const std::string &parent_name, const std::string &name)
{
    return debug_panels_on() ? kcu_get_folder(report, parent_name, name) : nullptr;
}

RDB_TABLE_OBJECT *kcu_get_table_object(RDB_FOLDER_OBJECT *folder, const std::string &name,
                                       const KCU_REPORT_DATA_ROW &header)
{
    KCU_REQUIRE(folder, "current_folder != NULL");
    if (RDB_OBJECT *existing = child_named(folder, name))
        return existing->get_type() == RDB_OBJECT_TYPE_TABLE ? static_cast<RDB_TABLE_OBJECT *>(existing) : nullptr;
    RDB_TABLE_OBJECT *table = rdb_create_table(name);
    KCU_REQUIRE(table, "table_object != NULL");
    table->add_row(rdb_create_row(header));
    folder->add_object_to_list(table);
    return table;
}

RDB_TABLE_OBJECT *kcu_get_debug_table_object(RDB_FOLDER_OBJECT *folder, const std::string &name,
                                             const KCU_REPORT_DATA_ROW &header)
{
    return debug_panels_on() ? kcu_get_table_object(folder, name, header) : nullptr;
}

RDB_SUMMARY_TABLE_OBJECT *kcu_get_summary_table_object(RDB_FOLDER_OBJECT *folder, const std::string &name)
{
    KCU_REQUIRE(folder, "current_folder != NULL");
    if (RDB_OBJECT *existing = child_named(folder, name))
    {
        KCU_REQUIRE(existing->get_type() == RDB_OBJECT_TYPE_SUMMARY, "table_object != NULL");
        return static_cast<RDB_SUMMARY_TABLE_OBJECT *>(existing);
    }
    RDB_SUMMARY_TABLE_OBJECT *summary = rdb_create_summary_object(name);
    KCU_REQUIRE(summary, "table_object != NULL");
    folder->add_object_to_list(summary);
    return summary;
}

bool kcu_is_empty_table(const RDB_OBJECT *object)
{
    if (object == nullptr || object->get_type() != RDB_OBJECT_TYPE_TABLE)
        return false;
    const auto *table = dynamic_cast<const RDB_TABLE_OBJECT *>(object);
    KCU_REQUIRE(table, "table_object != NULL");
    return table->get_number_of_rows() < 2;
}

void kcu_check_and_remove_empty_table(RDB_OBJECT **object)
{
    if (object == nullptr || *object == nullptr || (*object)->get_type() != RDB_OBJECT_TYPE_TABLE)
        return;
    if (!kcu_is_empty_table(*object))
        return;
    if (RDB_FOLDER_OBJECT *parent = (*object)->get_parent())
        parent->remove_object_from_list(*object);
    else
        delete *object;
    *object = nullptr;
}

void kcu_remove_folder_children_if(RDB_FOLDER_OBJECT *folder,
                                   const std::function<bool(const RDB_OBJECT *)> &predicate)
{
    if (folder == nullptr)
        return;
    const std::vector<RDB_OBJECT *> children = folder->get_objects();
    for (RDB_OBJECT *child : children)
        folder->release_object(child);
    for (RDB_OBJECT *child : children)
    {
        if (predicate(child))
            delete child;
        else
            folder->add_object_to_list(child);
    }
}

void kcu_check_and_remove_empty_folder(RDB_FOLDER_OBJECT **folder)
{
    if (folder == nullptr || *folder == nullptr)
        return;
    kcu_remove_folder_children_if(*folder, kcu_is_empty_table);
    const std::vector<RDB_OBJECT *> children = (*folder)->get_objects();
    for (RDB_OBJECT *child : children)
    {
        if (child->get_type() != RDB_OBJECT_TYPE_FOLDER)
            continue;
        auto *sub = static_cast<RDB_FOLDER_OBJECT *>(child);
        kcu_check_and_remove_empty_folder(&sub);
    }
    // A folder without a parent is a report's main folder: it stays, since
    // the report that holds it would be left without one.
    if ((*folder)->get_objects().empty() && (*folder)->get_parent() != nullptr)
    {
        (*folder)->get_parent()->remove_object_from_list(*folder);
        *folder = nullptr;
    }
}
