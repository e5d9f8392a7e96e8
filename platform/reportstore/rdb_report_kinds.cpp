/*
 * Builds and updates the objects that tools put into report folders: name and value summaries, the
 * Flow folder's starting tables, coloured rows and message texts. A summary is searched row by row
 * on its first cell, for writing as for reading. Message texts are formatted once from the
 * recorded messages, then go through replace_text into rdb_util_add_or_update_object, which swaps
 * out an object of the same name at its old position. Repeated calls therefore refresh a folder
 * instead of piling up copies.
 */
#include "reportstore/rdb_report_kinds.h"

#include "noticeboard/noticeboard.h"
#include "panelnames/panelnames.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"



// The first row whose first cell equals the name is overwritten where it stands; a new row is
// added at the end only when there is no such row.
void RDB_SUMMARY_TABLE_OBJECT::set_data(const std::string &name, const std::string &value)
{
    std::string scratch;
    for (RDB_TABLE_ROW *row : *this)
    {
        if (!row->empty() && (*row)[0] && (*row)[0]->get_string_view(scratch) == name)
        {
            // Cutting the row back to its name cell puts the value in column 1, whether the row
            // held no value, one or several cells.
            row->resize(1);
            row->push_back(new RDB_TABLE_STRING_ELEMENT(value));
            return;
        }
    }
    add_row(rdb_create_row({name, value}));
}

std::string RDB_SUMMARY_TABLE_OBJECT::get_data(const std::string &name) const
{
    for (const RDB_TABLE_ROW *row : *this)
    {
        // A matching row without a value cell is passed over. An empty result can mean either an
        // unknown name or an empty value.
        if (row->size() > 1 && (*row)[0] && (*row)[0]->get_string() == name && (*row)[1])
            return (*row)[1]->get_string();
    }
    return std::string();
}

const std::string &RDB_LEGAL_OBJECT::get_legal_text()
{
    // Made on the first call and kept for the rest of the program, so the returned reference and
    // views into it stay valid.
    static const std::string text = gen_get_legal_text(std::string());
    return text;
}

RDB_SUMMARY_TABLE_OBJECT *rdb_create_summary_object(const std::string &name)
{
    return new RDB_SUMMARY_TABLE_OBJECT(name);
}

RDB_SUMMARY_TABLE_OBJECT *rdb_find_summary(const RDB_FOLDER_OBJECT *folder, int index)
{
    if (folder == nullptr)
        return nullptr;
    for (RDB_OBJECT *o : folder->get_objects())
    {
        // The type is tested first, so the index drops only at summaries: in a folder of text,
        // summary A, summary B, index 1 gives B.
        if (o->get_type() == RDB_OBJECT_TYPE_SUMMARY && index-- == 0)
            return static_cast<RDB_SUMMARY_TABLE_OBJECT *>(o);
    }
    return nullptr;
}

void rdb_set_summary_data(RDB_SUMMARY_TABLE_OBJECT *summary, const std::string &name, const std::string &value)
{
    if (summary)
        summary->set_data(name, value);
}

void rdb_set_table_row_color(RDB_TABLE_ROW *row, int color, bool background)
{
    if (row == nullptr)
        return;
    for (RDB_TABLE_ELEMENT *e : *row)
    {
        if (e == nullptr)
            continue;
        if (background)
            e->set_background(static_cast<RDB_COLOR_NAME>(color));
        else
            e->set_foreground(static_cast<RDB_COLOR_NAME>(color));
    }
}

namespace
{
template <class T> T *table_with_header(RDB_FOLDER_OBJECT *folder, const std::string &name,
                                         const std::vector<std::string> &header)
{
    // The header goes in as row 0, ahead of the data rows that are added later.
    auto *table = new T(name);
    table->add_row(rdb_create_row(header));
    folder->add_object_to_list(table);
    return table;
}
} // namespace

RDB_FOLDER_OBJECT *rdb_util_create_skeleton_main_folder()
{
    auto *folder = new RDB_FOLDER_OBJECT("Flow");
    table_with_header<RDB_NEW_TABLE_OBJECT>(folder, RDB_FLOW_SETTINGS, {RDB_OPTION, RDB_SETTING});
    table_with_header<RDB_NEW_TABLE_OBJECT>(folder, RDB_FLOW_NON_DEFAULT_GLOBAL_SETTINGS,
                                            {"Assignment Name", "Value", RDB_DEFAULT_VALUE, "Entity Name",
                                             "Section Id"});
    table_with_header<RDB_TABLE_OBJECT>(folder, RDB_FLOW_ELAPSED_TIME_TABLE_NAME,
                                        {"Module Name", "Elapsed Time", "Peak Virtual Memory"});
    table_with_header<RDB_TABLE_OBJECT>(folder, RSTR_PANEL_USER_NAME_FLOW_OS_SUMMARY,
                                        {"Module Name", "Machine Hostname", "OS Name", "OS Version",
                                         "Processor type"});
    return folder;
}

// Rows are appended without looking for earlier ones, so a second call on the same table adds a
// second pair.
void rdb_create_settings_information(RDB_NEW_TABLE_OBJECT *table, const std::string &revision)
{
    if (table == nullptr)
        return;
    table->add_row(rdb_create_row({"Start date & time", gen_get_current_date_and_time()}));
    table->add_row(rdb_create_row({"Revision Name", revision}));
}

void rdb_util_add_or_update_object(RDB_FOLDER_OBJECT *folder, RDB_OBJECT *object)
{
    if (folder == nullptr || object == nullptr)
        return;
    const auto &children = folder->get_objects();
    for (size_t i = 0; i < children.size(); ++i)
    {
        // The object itself does not count as a match, and only the first other one of that name
        // is replaced.
        if (children[i] != object && children[i]->get_name() == object->get_name())
        {
            // Keep the old object's place: take it out, put the new one
            // first, then move the later siblings behind it again.
            std::vector<RDB_OBJECT *> later(children.begin() + static_cast<long>(i) + 1, children.end());
            // This changes the list that children refers to, so the later siblings were copied
            // beforehand. Replacing B in A, B, C leaves A, C, then A, then A, new B, C.
            folder->remove_object_from_list(children[i]);
            for (RDB_OBJECT *o : later)
                folder->release_object(o);
            folder->add_object_to_list(object);
            for (RDB_OBJECT *o : later)
                folder->add_object_to_list(o);
            return;
        }
    }
    folder->add_object_to_list(object);
}

namespace
{
void replace_text(RDB_FOLDER_OBJECT *folder, const std::string &name, const std::string &text,
                  const std::string &creator)
{
    // Tested before anything is allocated, since without a folder nothing would take the new
    // object.
    if (folder == nullptr)
        return;
    auto *object = new RDB_TEXT_OBJECT(name);
    object->set_text(text);
    object->set_creator_module(creator);
    rdb_util_add_or_update_object(folder, object);
}
} // namespace

void rdb_add_messages(RDB_FOLDER_OBJECT *flow_folder, RDB_FOLDER_OBJECT *app_folder, const std::string &app_name,
                      const std::string &, const std::string &, const std::string &dbg_name, bool final_copy)
{
    std::string all;
    std::string suppressed;
    for (const MSG_RECORD &record : msg_recorded())
    {
        all += msg_format_line(record.type, record.id, record.text);
        all += '\n';
    }
    replace_text(app_folder, app_name + " " + RDB_MESSAGES_STR, all, dbg_name);
    replace_text(flow_folder, RDB_FLOW_MESSAGE_RPT_NAME, all, dbg_name);
    if (final_copy)
        replace_text(flow_folder, RDB_FLOW_SUPPRESSED_MESSAGE_RPT_NAME, suppressed, dbg_name);
}
