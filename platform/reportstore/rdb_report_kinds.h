#pragma once
// Report objects beyond folders and tables: summary tables (name and value
// rows), the legal notice, text objects and the new-style tables that the
// flow skeleton provides; the flow folder's skeleton and the copy of a tool's
// messages into its folders.
//
// Text form (see rdb_report_gen.h for folders and tables):
//   summary table   the table box without a header rule: one line
//                   "; <name> ; <value> ;" per row
//   legal notice    "+--+ ; <path> ; +--+" box, then the notice's lines
//   text object     the same box, then its text as it stands, then a line end
//                   when the text does not end with one
#include <string>

#include "reportstore/rdb_table.h"

class RDB_REPORT;

constexpr int RDB_OBJECT_TYPE_TEXT = 2;
constexpr int RDB_OBJECT_TYPE_LEGAL = 3;
constexpr int RDB_OBJECT_TYPE_SUMMARY = 7;

// Rows of two cells: name, value. No header row.
class RDB_SUMMARY_TABLE_OBJECT : public RDB_TABLE_OBJECT
{
public:
    explicit RDB_SUMMARY_TABLE_OBJECT(const std::string &name) : RDB_TABLE_OBJECT(RDB_OBJECT_TYPE_SUMMARY, name) {}
    // Sets the value of the row of that name, appending the row when new.
    void set_data(const std::string &name, const std::string &value);
    // The value of the row of that name; empty when there is none.
    std::string get_data(const std::string &name) const;
};

// A table the flow skeleton lays out with its header; filled by the tools.
class RDB_NEW_TABLE_OBJECT : public RDB_TABLE_OBJECT
{
public:
    using RDB_TABLE_OBJECT::RDB_TABLE_OBJECT;
};

class RDB_TEXT_OBJECT : public RDB_OBJECT
{
public:
    explicit RDB_TEXT_OBJECT(const std::string &name) : RDB_OBJECT(RDB_OBJECT_TYPE_TEXT, name) {}
    // Null until a text is set.
    const std::string *get_text() const { return m_has_text ? &m_text : nullptr; }
    void set_text(const std::string &text)
    {
        m_text = text;
        m_has_text = true;
    }
    // Whether viewers show the text as JSON (false until set); the text
    // report writes it as it stands either way.
    bool get_is_json() const { return m_is_json; }
    void set_is_json(bool on) { m_is_json = on; }

private:
    std::string m_text;
    bool m_has_text = false;
    bool m_is_json = false;
};

// The suite's legal notice, named RDB_LEGAL_STR.
class RDB_LEGAL_OBJECT : public RDB_OBJECT
{
public:
    RDB_LEGAL_OBJECT() : RDB_OBJECT(RDB_OBJECT_TYPE_LEGAL, RDB_LEGAL_STR) {}
    static const std::string &get_legal_text();
};

RDB_SUMMARY_TABLE_OBJECT *rdb_create_summary_object(const std::string &name);
// The index-th summary table among the folder's direct children; null when
// there is none.
RDB_SUMMARY_TABLE_OBJECT *rdb_find_summary(const RDB_FOLDER_OBJECT *folder, int index);
void rdb_set_summary_data(RDB_SUMMARY_TABLE_OBJECT *summary, const std::string &name, const std::string &value);
// Sets a row's cells' background (the foreground when the flag is false).
void rdb_set_table_row_color(RDB_TABLE_ROW *row, int color, bool background);

// Names of the skeleton's own tables.
// "Flow Time Elapsed": "Flow", a blank and RDB_TIME_ELAPSED.
#define RDB_FLOW_ELAPSED_TIME_TABLE_NAME (std::string("Flow ") + RDB_TIME_ELAPSED)

// A new folder (the caller owns it) holding the flow's standard tables:
// RDB_FLOW_SETTINGS and RDB_FLOW_NON_DEFAULT_GLOBAL_SETTINGS (new-style
// tables), the elapsed-time table and the operating-system table, each with
// its header.
RDB_FOLDER_OBJECT *rdb_util_create_skeleton_main_folder();
// Fills the flow settings table: start date and time, revision.
void rdb_create_settings_information(RDB_NEW_TABLE_OBJECT *table, const std::string &revision);
// Puts the object into the folder, which owns it from then on, in place of
// an object of the same name, or at the end when there is none.
void rdb_util_add_or_update_object(RDB_FOLDER_OBJECT *folder, RDB_OBJECT *object);

// Copies the messages the process posted into the tool's folder
// ("<app> Messages") and the flow folder (RDB_FLOW_MESSAGE_RPT_NAME), one
// line each; a repeated call replaces the earlier copies. With the final flag
// the flow's suppressed-message panel is refreshed too.
void rdb_add_messages(RDB_FOLDER_OBJECT *flow_folder, RDB_FOLDER_OBJECT *app_folder, const std::string &app_name,
                      const std::string &revision, const std::string &short_app_name, const std::string &dbg_name,
                      bool final_copy);
