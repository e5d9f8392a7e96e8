// Summary, text, legal and embedded objects, the flow skeleton, the copy of
// messages, the report registration and the text form of the new kinds.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "noticeboard/noticeboard.h"
#include "panelnames/panelnames.h"
#include "reportstore/rdb_embedded.h"
#include "reportstore/rdb_report_gen.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
// Names come in folder order, so comparing the result checks the order of the objects too.
std::vector<std::string> names_of(const RDB_FOLDER_OBJECT &folder)
{
    std::vector<std::string> names;
    for (const RDB_OBJECT *o : folder.get_objects())
        names.push_back(o->get_name());
    return names;
}
} // namespace

TEST(RdbReportKinds, SummaryRowsAndTextForm)
{
    RDB_FOLDER_OBJECT folder("F");
    RDB_SUMMARY_TABLE_OBJECT *summary = rdb_create_summary_object("S");
    folder.add_object_to_list(summary);
    EXPECT_EQ(summary->get_type(), 7);
    rdb_set_summary_data(summary, "Status", "Running");
    rdb_set_summary_data(summary, "Revision", "top");
    // Setting a label again changes its row where it stands: Status stays above Revision with the
    // new value.
    rdb_set_summary_data(summary, "Status", "Successful");
    EXPECT_EQ(rdb_find_summary(&folder, 0), summary);
    // The index counts summaries, and the folder holds one, so index 1 finds nothing.
    EXPECT_EQ(rdb_find_summary(&folder, 1), nullptr);
    std::ostringstream lines;
    summary->output_data_strings(lines, " : ", "\n");
    EXPECT_EQ(lines.str(), "Status : Successful\nRevision : top\n");

    auto *text = new RDB_TEXT_OBJECT("Log");
    EXPECT_EQ(text->get_text(), nullptr);
    text->set_text("a\nb");
    folder.add_object_to_list(text);
    auto *embedded = new RDB_EMBEDDED_OBJECT("Eq", 6);
    embedded->set_info_str("/p/top.eqn");
    folder.add_object_to_list(embedded);
    RDB_REPORT_GEN gen(&folder, "T");
    // Each object gets a box with its path, as wide as that path. The summary's two rows have no
    // rule between them because neither is a header, and the embedded object prints its info
    // string as its body.
    EXPECT_EQ(gen.render(false), "T\n=\n\n== F ==\n\n"
                                 "+-----+\n; F/S ;\n+----------+------------+\n"
                                 "; Status   ; Successful ;\n; Revision ; top        ;\n+----------+------------+\n\n"
                                 "+-------+\n; F/Log ;\n+-------+\na\nb\n\n"
                                 "+------+\n; F/Eq ;\n+------+\n/p/top.eqn\n\n");
}

TEST(RdbReportKinds, SkeletonMessagesAndRegistration)
{
    // The skeleton belongs to the test until add_main_folder takes it. That call moves the four
    // children and the name "Flow" into the report's main folder and deletes the skeleton, so the
    // pointer must not be used afterwards.
    RDB_FOLDER_OBJECT *skeleton = rdb_util_create_skeleton_main_folder();
    EXPECT_EQ(names_of(*skeleton),
              (std::vector<std::string>{RDB_FLOW_SETTINGS, RDB_FLOW_NON_DEFAULT_GLOBAL_SETTINGS, "Flow Time Elapsed",
                                        RSTR_PANEL_USER_NAME_FLOW_OS_SUMMARY}));
    EXPECT_NE(dynamic_cast<RDB_NEW_TABLE_OBJECT *>(skeleton->find_object(RDB_FLOW_SETTINGS)), nullptr);

    auto *report = new RDB_REPORT("x");
    report->add_main_folder(skeleton);
    EXPECT_EQ(report->get_main_folder()->get_name(), "Flow");
    // The skeleton brings no "Flow Summary", so the search gives null until one is put at the top
    // of the main folder.
    EXPECT_EQ(report->find_flow_summary(), nullptr);
    report->get_main_folder()->add_object_to_list_top(rdb_create_summary_object("Flow Summary"));
    EXPECT_NE(report->find_flow_summary(), nullptr);

    // A repeated copy of the messages replaces the earlier one.
    msg_clear_recorded();
    // The last argument makes the folder when it is missing. Both copies below go to this same
    // folder, which is what lets the second one replace the first.
    RDB_FOLDER_OBJECT *app = rdb_get_folder_by_name(report->get_main_folder(), "Tool", true);
    rdb_add_messages(report->get_main_folder(), app, "Tool", "top", "tl", "TL", false);
    rdb_add_messages(report->get_main_folder(), app, "Tool", "top", "tl", "TL", true);
    EXPECT_EQ(names_of(*app), (std::vector<std::string>{"Tool Messages"}));
    const auto flow_names = names_of(*report->get_main_folder());
    EXPECT_EQ(std::count(flow_names.begin(), flow_names.end(), RDB_FLOW_MESSAGE_RPT_NAME), 1);

    const RDB_REPORT_TYPE type{1, 0};
    // From here the registry owns the report, and the test must not delete it; free_all_reports
    // does.
    RDB_REPORT::add_report("reg", type, report);
    EXPECT_EQ(RDB_REPORT::get_report("reg", type), report);
    EXPECT_TRUE(RDB_REPORT::is_registered(report));
    RDB_REPORT::free_all_reports();
    // The pointer is dead by now, but it may be passed because the registry only compares its
    // address with those it holds.
    EXPECT_FALSE(RDB_REPORT::is_registered(report));
    // The name becomes part of the lock file's name, so ".." is refused while the plain "top" gets
    // a mutex that the library keeps.
    EXPECT_EQ(RDB_REPORT::get_interprocess_mutex("..", type), nullptr);
    EXPECT_NE(RDB_REPORT::get_interprocess_mutex("top", type), nullptr);
}
