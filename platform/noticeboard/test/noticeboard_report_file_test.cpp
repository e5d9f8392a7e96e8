/*
 * Checks what reaches the default report's file, first through posted messages and then by filing
 * a hand-built record directly. The default report is shared by the whole process, so both tests
 * set its file name back to empty before they end.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "kvtest.h"
#include "noticeboard/noticeboard.h"

TEST(NoticeboardReportFile, DefaultReportMessagesAppendToItsFile)
{
    const kvtest::TEMP_DIR dir;
    const std::filesystem::path file = dir.path() / "default.rpt";
    msg_set_echo(false);
    msg_get_default_report()->set_file(file.string());
    MSG_W w;
    w.set_id(7);
    w.fill_args("first %1!s!/W_FIRST", "one");
    w.post();
    MSG_REPORT other("other");
    MSG_E e(&other);
    e.set_id(8);
    e.fill_args("elsewhere/E_ELSEWHERE");
    e.post();
    // With the name emptied, message 9 is still posted but not written, so the file must hold
    // message 7 alone; message 8 went to another report.
    msg_get_default_report()->set_file("");
    MSG_I i;
    i.set_id(9);
    i.fill_args("after/I_AFTER");
    i.post();
    msg_set_echo(true);
    msg_clear_recorded();

    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), msg_format_line(MSG_POST_TYPE_WARNING, 7, "first one") + "\n");
}

TEST(NoticeboardReportFile, FilingIsOneCheckedAppendThatFollowsNoLink)
{
    kvtest::TEMP_DIR dir;
    MSG_RECORD record;
    record.id = 7;
    record.type = MSG_POST_TYPE_WARNING;
    record.text = "head";
    // The sub-record keeps its defaults, id 0 and type info, which the second expected line
    // repeats behind four spaces.
    record.subs.push_back(MSG_RECORD{});
    record.subs.back().text = "sub";
    const std::string lines = msg_format_line(MSG_POST_TYPE_WARNING, 7, "head") + "\n    " +
                              msg_format_line(MSG_POST_TYPE_INFO, 0, "sub") + "\n";
    const std::filesystem::path report = dir.path() / "tool.rpt";
    const std::filesystem::path target = dir.path() / "outside.txt";
    kvtest::write_file(target, "kept");
    std::filesystem::create_symlink(target, dir.path() / "linked.rpt");

    msg_get_default_report()->set_file(report.string());
    EXPECT_TRUE(msg_file_in_default_report(record));
    EXPECT_EQ(kvtest::read_file(report), lines);
    {
        // The file already holds lines.size() bytes, so four more cannot take a second copy and
        // the append must answer false.
        kvtest::SCOPED_FILE_SIZE_LIMIT limit(lines.size() + 4);
        EXPECT_FALSE(msg_file_in_default_report(record));
    }
    msg_get_default_report()->set_file((dir.path() / "linked.rpt").string());
    EXPECT_FALSE(msg_file_in_default_report(record));
    EXPECT_EQ(kvtest::read_file(target), "kept");
    msg_get_default_report()->set_file("");
    // Having no file counts as success, not as a failed write.
    EXPECT_TRUE(msg_file_in_default_report(record));
}
