#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "noticeboard/noticeboard.h"

TEST(NoticeboardReportFile, DefaultReportMessagesAppendToItsFile)
{
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "noticeboard_default_report.rpt";
    std::filesystem::remove(file);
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
    std::filesystem::remove(file);
}
