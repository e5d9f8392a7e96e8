// The message catalogue: rendered texts, registration, suppression.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "kcu_facade_fixture.h"
#include "kcu_msg.h"
#include "kcu_msg_suppression_lookup.h"
#include "kvproject.h"
#include "kvtest.h"
#include "settingsbook/settingsbook.h"


namespace
{
// Every factory with arguments that show each placeholder's position.
std::string render_all()
{
    std::string out;
    // Each factory returns a message that the caller owns, so it is deleted once its line is
    // rendered. Nothing is posted here.
    const auto add = [&out](MSG_POST *msg) {
        out += msg_format_line(msg->get_type(), msg->get_id(), msg->get_text()) + "\n";
        delete msg;
    };
    // The golden file is compared as one string, so the order of these calls matters: a new
    // factory needs its line at the same position there.
    add(new_WKCU_DEV_FAM_CONFLICT("<1>", "<2>", "<3>"));
    add(new_WKCU_ACF_ILLEGAL_VALUE("<1>", "<2>"));
    add(new_EKCU_INVALID_CHARACTER("<1>"));
    add(new_EKCU_INVALID_DIRECTORY("<1>"));
    add(new_EKCU_INVALID_FAMILY("<1>"));
    add(new_EKCU_COULD_NOT_SET_PART("<1>", "<2>"));
    add(new_EKCU_BLACKBOX_UNRESOLVED_TOP());
    add(new_EKCU_BLACKBOX_UNRESOLVED_SUB("<1>"));
    add(new_EKCU_PROJECT_DOES_NOT_EXIST("<1>"));
    add(new_EKCU_PARALLEL_BAD_ACF("<1>"));
    add(new_WKCU_KHD_DISALLOWS_WRITE_SETTINGS_FILES());
    add(new_WKCU_PARALLEL_CANT_AUTODETECT_PROCESSORS());
    add(new_IKCU_PARALLEL_AUTODETECT_ONE_PROCESSOR());
    // Factories that take counts get 1, 2, 3 in argument order, which shows a swapped placeholder
    // just as the bracketed markers do.
    add(new_IKCU_PARALLEL_AUTODETECT_MULTIPLE_PROCESSORS(1, 2));
    add(new_WKCU_PARALLEL_TOO_MANY_PROCESSORS(1, 2));
    add(new_IKCU_PARALLEL_SHOW_MANUAL_NUM_PROCS(1));
    add(new_IKCU_AUTO_DEVICE_REPLACED("<1>", "<2>"));
    add(new_IKCU_PARALLEL_AUTODETECT_MULTIPLE_PROCESSORS_MORE_LOGICAL(1, 2, 3));
    add(new_IKCU_SERIAL_COMPILE_DETECTED_MULTIPLE_PROCESSORS(1));
    add(new_WKCU_UNSUPPORTED_ARCHIVED_FAMILY("<1>"));
    add(new_IKCU_BYPASS_UPDATE_SUMMARY());
    add(new_IKCU_OPT_MODE_DESCRIPTION("<1>", "<2>", "<3>"));
    add(new_IKCU_OPT_MODE_OVERRIDE("<1>", "<2>"));
    add(new_IKCU_PARALLEL_USER_SHOULD_SPECIFY_NUM_PROC());
    add(new_EKCU_REVISION_NAME_CONFLICT("<1>", "<2>"));
    add(new_EKCU_DATABASE_BUILD_CONFLICT("<1>", "<2>"));
    add(new_EKCU_CANT_WRITE_FILE("<1>", "<2>"));
    add(new_EKCU_CANT_READ_FILE("<1>"));
    return out;
}

TEST(KcuMessages, EveryMessageRendersItsText)
{
    // The default index is shared between tests, so it is emptied before anything is rendered.
    MSG_INDEX::get_default_index()->clear();
    const char *data = std::getenv("KORVANE_TEST_DATA");
    // Has to be fatal, since building a std::string from a null pointer below would be undefined.
    ASSERT_NE(data, nullptr);
    const std::string golden = kvtest::read_file(std::string(data) + "/kcu_messages.golden");
    EXPECT_EQ(render_all(), golden);
    MSG_E *e = new_EKCU_INVALID_FAMILY("x");
    // The message's name is that of its factory without the leading "new_".
    EXPECT_EQ(e->get_name(), "EKCU_INVALID_FAMILY");
    delete e;
}

TEST(KcuMessages, IdsAreRegisteredWithTheirPostTypes)
{
    struct ROW
    {
        uint32_t id;
        MSG_POST_TYPE type;
    };
    // A sample across the separate id ranges that covers errors, warnings and infos.
    const ROW rows[] = {{20000, MSG_POST_TYPE_WARNING}, {20012, MSG_POST_TYPE_ERROR},  {20013, MSG_POST_TYPE_WARNING},
                        {20033, MSG_POST_TYPE_INFO},    {18893, MSG_POST_TYPE_ERROR},  {13177, MSG_POST_TYPE_WARNING},
                        {20456, MSG_POST_TYPE_ERROR},   {11104, MSG_POST_TYPE_INFO}};
    for (const ROW &r : rows)
    {
        SCOPED_TRACE(r.id);
        // Guards the dereference on the next line. Being fatal, it ends the whole test at the
        // first unregistered id.
        ASSERT_TRUE(msg_registered_post_type(r.id).has_value());
        EXPECT_EQ(*msg_registered_post_type(r.id), r.type);
    }
}

TEST(KcuMessages, RevisionSuppressionsSwitchOffWarningsAndInfosOnly)
{
    KCU_FACADE_FIXTURE f;
    MSG_INDEX *index = MSG_INDEX::get_default_index();
    // From here on, newly built messages are checked against the lookup. The index is given its
    // address, and the registration is taken back at the end of the test.
    index->register_suppression_lookup(&KCU_MSG_SUPPRESSION_LOOKUP::get());
    // Three cases in one list: 20031 is a warning and may be switched off, 20026 is an error and
    // may not, and the last entry is no id and must not disturb the others.
    f.section->add_list_option(ACF_VARIABLE_TYPE_MESSAGE_DISABLE, "20031");
    f.section->add_list_option(ACF_VARIABLE_TYPE_MESSAGE_DISABLE, "20026");
    f.section->add_list_option(ACF_VARIABLE_TYPE_MESSAGE_DISABLE, "not a number");

    // Without a current action point nothing is suppressed (no project open).
    EXPECT_FALSE(KCU_MSG_SUPPRESSION_LOOKUP::get().lookup(20031));
    // Makes the section current, which is what lets the lookup find its list. The same query for
    // 20031 changes from false to true across this call.
    HDB_NAME_MGR::init(f.section.get());
    EXPECT_TRUE(KCU_MSG_SUPPRESSION_LOOKUP::get().lookup(20031));
    // The neighbours on both sides of 20031 stay enabled, so ids are matched exactly.
    EXPECT_FALSE(KCU_MSG_SUPPRESSION_LOOKUP::get().lookup(20030));
    EXPECT_FALSE(KCU_MSG_SUPPRESSION_LOOKUP::get().lookup(20032));

    // Suppression already shows when the message is built: this one is null, and posting it
    // returns false. The post call deletes the message either way, so w must not be used
    // afterwards.
    MSG_W *w = new_WKCU_PARALLEL_TOO_MANY_PROCESSORS(4, 2);
    EXPECT_TRUE(w->is_null());
    EXPECT_FALSE(kcu_post_and_delete(w));
    MSG_I *i = new_IKCU_PARALLEL_AUTODETECT_MULTIPLE_PROCESSORS(4, 2);
    EXPECT_FALSE(i->is_null());
    EXPECT_TRUE(kcu_post_and_delete(i));
    // Id 20026 is on the disable list, yet the error is still posted.
    EXPECT_TRUE(kcu_post_and_delete(new_EKCU_PARALLEL_BAD_ACF("x")));
    // Only the info and the error are recorded. The suppressed 20031 leaves no line at all.
    EXPECT_EQ(kvtest::posted_lines(),
              (std::vector<std::string>{
                  "Info (20030): Parallel compilation is enabled and will use 4 of the 2 processors detected",
                  "Error (20026): Invalid assignment for NUM_PARALLEL_PROCESSORS: x"}));
    // Takes the lookup out of the shared index again, so that later tests do not run with it.
    index->unregister_suppression_lookup(&KCU_MSG_SUPPRESSION_LOOKUP::get());
}

TEST(KcuMessages, ProjectSuppressionsWithoutAFacade)
{
    // The same setting is given twice on purpose: both values must count, not just the first or
    // the last.
    kvtest::PROJECT_DIR dir("top", {{"MESSAGE_DISABLE", "20034"}, {"MESSAGE_DISABLE", "20032"}});
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    // The lookup reads the settings of the open project, so the same id is not suppressed until
    // the open below.
    EXPECT_FALSE(KCU_MSG_SUPPRESSION_LOOKUP::get().lookup(20034));
    ASSERT_EQ(acf->open_project(dir.str(), dir.project(), dir.revision()), ACF_MANAGER::LEGAL);
    EXPECT_TRUE(KCU_MSG_SUPPRESSION_LOOKUP::get().lookup(20034));
    EXPECT_TRUE(KCU_MSG_SUPPRESSION_LOOKUP::get().lookup(20032));
    EXPECT_FALSE(KCU_MSG_SUPPRESSION_LOOKUP::get().lookup(20031));
    acf->close_project();
}
} // namespace
