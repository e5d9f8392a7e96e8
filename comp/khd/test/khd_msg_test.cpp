/*
 * Exercises the message catalogue: each factory is called with generated arguments, and the result
 * is compared with golden lines read from the folder that KORVANE_TEST_DATA names. Further tests
 * follow a message after it is built, through suppression, sub-messages, posting and collection,
 * and read back what was recorded. The message index and the record of posted lines are shared by
 * the whole process, so the tests depend on the fixture's resets. Messages that are only inspected
 * are held in a unique_ptr, while posted ones are raw pointers because posting deletes them.
 */
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <utility>

#include <gtest/gtest.h>

#include "khd_msg.h"
#include "khd_msg_collect.h"
#include "kvtest.h"
#include "poolalloc/poolalloc.h"

namespace
{
// The index is cleared on both sides of a test because a suppression left in it would turn the
// warnings and infos of a later test into null messages. The record is cleared only before a test,
// which is enough for the exact counts and lists compared below.
class KhdMsgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        msg_clear_recorded();
        MSG_INDEX::get_default_index()->clear();
    }
    void TearDown() override { MSG_INDEX::get_default_index()->clear(); }
};

// An unset variable is reported as a failure but reading goes on in the current folder. A file
// that cannot be opened gives an empty list, so callers must assert the number of lines first, or
// their loops would pass without checking anything.
std::vector<std::string> data_lines(const char *file)
{
    const char *dir = std::getenv("KORVANE_TEST_DATA");
    EXPECT_NE(dir, nullptr);
    std::ifstream in(std::string(dir ? dir : ".") + "/" + file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
    {
        lines.push_back(line);
    }
    return lines;
}

// Cuts at the first fields - 1 bars only, so the last field keeps any bars of its own:
// "A|1|E|0|x|y" cut into 5 ends with "x|y". The line must hold at least fields - 1 bars.
std::vector<std::string> split(const std::string &line, size_t fields)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (out.size() + 1 < fields)
    {
        size_t bar = line.find('|', at);
        out.push_back(line.substr(at, bar - at));
        at = bar + 1;
    }
    out.push_back(line.substr(at));
    return out;
}

// Sample values: string argument k is "vk", integer argument k is 100 + k.
template <class T> T sample(int k)
{
    // This has to be decided at compile time: with a plain if, both returns would be compiled for
    // each T, and an int does not convert to a string, nor a string to an int.
    if constexpr (std::is_same_v<T, std::string>)
    {
        return "v" + std::to_string(k);
    }
    else
    {
        return 100 + k;
    }
}

// Decaying the parameter type makes a const std::string & choose the string sample. The index
// starts at 0 and the samples at 1, so a factory taking a string and then an integer is called
// with "v1" and 102.
template <class R, class... P, size_t... I> R *call_impl(R *(*factory)(P...), std::index_sequence<I...>)
{
    return factory(sample<std::decay_t<P>>(static_cast<int>(I) + 1)...);
}

// The parameter types are deduced from the factory's address, so a new signature needs no change
// here. Returning the base pointer lets factories of errors, warnings and infos share one table.
template <class R, class... P> MSG_POST *call_with_samples(R *(*factory)(P...))
{
    return call_impl(factory, std::index_sequence_for<P...>{});
}

// Every factory of the catalogue, by message name.
const std::map<std::string, std::function<MSG_POST *()>> &factories()
{
    // The macro turns each catalogue entry into a pair of its name as text and a lambda around its
    // factory. The lambda delays building, so a message is made, and has an owner, only when a
    // test calls the entry.
    static const std::map<std::string, std::function<MSG_POST *()>> table = {
#define KHD_MSG(KIND, NAME, ...) {#NAME, [] { return call_with_samples(&new_##NAME); }},
#include "khd_msg_catalogue.def"
    };
    return table;
}

// Any kind other than "E" or "W" counts as info.
MSG_POST_TYPE type_of_kind(const std::string &kind)
{
    return kind == "E" ? MSG_POST_TYPE_ERROR : kind == "W" ? MSG_POST_TYPE_WARNING : MSG_POST_TYPE_INFO;
}
} // namespace

// Both sizes are fixed at 183, so a message added to the catalogue or to the golden file alone
// fails here. Adding one to both means raising the two counts as well.
TEST_F(KhdMsgTest, EveryFactoryRendersItsTemplate)
{
    const std::vector<std::string> golden = data_lines("khd_msg_catalogue.txt");
    ASSERT_EQ(golden.size(), 183u);
    ASSERT_EQ(factories().size(), 183u);
    for (const std::string &line : golden)
    {
        const std::vector<std::string> f = split(line, 5); // name|id|kind|severity-1|text
        SCOPED_TRACE(f[0]);
        auto it = factories().find(f[0]);
        ASSERT_NE(it, factories().end());
        // The message is never posted, so the test has to own and free it.
        std::unique_ptr<MSG_POST> msg(it->second());
        EXPECT_FALSE(msg->is_null());
        EXPECT_EQ(msg->get_id(), std::stoul(f[1]));
        EXPECT_EQ(msg->get_type(), type_of_kind(f[2]));
        EXPECT_EQ(msg->get_severity_level(), f[3] == "1" ? 1 : 0);
        EXPECT_EQ(msg->get_name(), f[0]);
        EXPECT_EQ(msg->get_text(), f[4]);
        EXPECT_EQ(msg->get_report(), nullptr);
    }
}

// The argument's number decides where it lands, not its place in the text: "top" is passed first
// but appears after "final". An argument can also be used twice, as "DEV2" is.
TEST_F(KhdMsgTest, PlaceholdersFollowArgumentNumbers)
{
    std::unique_ptr<MSG_E> state(new_EKHD_CANNOT_LOAD_PARTITION_STATE("top", "final"));
    EXPECT_EQ(state->get_text(), "Cannot load final snapshot of partition \"top\" - ensure the partition has been "
                                 "compiled through all earlier stages.");

    std::unique_ptr<MSG_E> family(new_EKHD_CROSS_DEVICE_CROSS_FAMILY("u_a", "DEV1", "DEV2"));
    EXPECT_EQ(family->get_text(),
              "Partition \"u_a\" was generated with device:\"DEV1\", which does not match the family of the current "
              "device:\"DEV2\" set in this project. Ensure the device family of the partition matches the device "
              "family of the project or regenerate the partition in a project with the device set to \"DEV2\".");

    std::unique_ptr<MSG_I> eol(new_IKHD_ASSIGNMENTS_IN_READONLY_PARTITION_EOL(7));
    EXPECT_EQ(eol->get_text(), "Additional 7 ignored instance assignments are not displayed.");

    std::unique_ptr<MSG_W> token(new_WKHD_UNEXPECTED_PATH_TOKEN(12, "a/b"));
    EXPECT_EQ(token->get_text(), "Unexpected path \"a/b\" found on line 12 of the User Metadata configuration file.  "
                                 "No more than two paths are allowed to appear on each line of a User Metadata "
                                 "configuration file.");
}

TEST_F(KhdMsgTest, SuppressedWarningOrInfoIsNullButErrorIsBuilt)
{
    MSG_INDEX::get_default_index()->set_suppressed(20733, true); // WKHD_APPLYING_PGD_FLOORPLAN
    MSG_INDEX::get_default_index()->set_suppressed(16677, true); // IKHD_LOADING_DATABASE
    MSG_INDEX::get_default_index()->set_suppressed(16546, true); // EKHD_CANNOT_LOAD_DATABASE

    // A suppressed factory still returns a usable object, not a null pointer. Callers can
    // therefore query it, add to it and post it without a check; it reads as id 0 and severity 0,
    // and posting it returns false.
    MSG_W *warning = new_WKHD_APPLYING_PGD_FLOORPLAN("fp", "DEV");
    EXPECT_TRUE(warning->is_null());
    EXPECT_EQ(warning->get_id(), 0u);
    EXPECT_EQ(warning->get_text(), "");
    EXPECT_EQ(warning->get_severity_level(), 0);
    warning->add_msg(new_IKHD_STRING_MESSAGE("sub")); // a suppressed head still takes and frees its subs
    EXPECT_FALSE(khd_post_and_delete(warning, nullptr));

    MSG_I *info = new_IKHD_LOADING_DATABASE("final");
    EXPECT_TRUE(info->is_null());
    EXPECT_FALSE(khd_post_and_delete(info, nullptr));

    // Errors ignore suppression: id 16546 was suppressed above, yet the message is built and
    // posted. Comparing the whole list below also shows that the two suppressed messages left no
    // line.
    EXPECT_TRUE(khd_post_and_delete(new_EKHD_CANNOT_LOAD_DATABASE("final"), nullptr));
    EXPECT_EQ(kvtest::posted_lines(),
              std::vector<std::string>{"Error (16546): Cannot load final database - ensure all earlier stages of the "
                                       "compiler have completed."});

    // Suppression is asked at every build, never cached.
    MSG_INDEX::get_default_index()->set_suppressed(20733, false);
    std::unique_ptr<MSG_W> again(new_WKHD_APPLYING_PGD_FLOORPLAN("fp", "DEV"));
    EXPECT_FALSE(again->is_null());
    EXPECT_EQ(again->get_id(), 20733u);
    EXPECT_EQ(again->get_severity_level(), 1);
}

TEST_F(KhdMsgTest, PostWithSubMessagesGoesToCurrentReport)
{
    MSG_W *head = new_WKHD_DANGLING_PR_INPUT_PORT();
    // The head takes over its sub-messages, so one post frees them all and leaves a single record
    // with two subs, not three records.
    head->add_msg(new_IKHD_DANGLING_PR_INPUT_PORT_SUB("u_pr|in[0]", "pr1"));
    head->add_msg(new_IKHD_STRING_MESSAGE("..."));
    EXPECT_TRUE(khd_post_and_delete(head));
    ASSERT_EQ(msg_recorded().size(), 1u);
    const MSG_RECORD &r = msg_recorded()[0];
    EXPECT_EQ(r.id, 20727u);
    EXPECT_EQ(r.type, MSG_POST_TYPE_WARNING);
    EXPECT_EQ(r.severity, 1);
    EXPECT_EQ(r.report, "");
    ASSERT_EQ(r.subs.size(), 2u);
    EXPECT_EQ(r.subs[0].id, 20728u);
    // Three dots are passed and four come out, as rendering adds a full stop.
    EXPECT_EQ(r.subs[1].text, "....");
}

// Nothing is called to register here: the pool and the ids must already be known when the test
// starts. The file lists 223 ids, more than the 183 factories, so it is not limited to the
// catalogue.
TEST_F(KhdMsgTest, LoadRegistersPoolAndEveryIdWithItsPostType)
{
    EXPECT_TRUE(mem_is_pool_registered("KHD"));
    const std::vector<std::string> expected = data_lines("khd_msg_ids.txt");
    ASSERT_EQ(expected.size(), 223u);
    for (const std::string &line : expected)
    {
        const std::vector<std::string> f = split(line, 2); // id|kind
        EXPECT_EQ(msg_registered_post_type(static_cast<uint32_t>(std::stoul(f[0]))), type_of_kind(f[1])) << line;
    }
    // The partial-reconfiguration library is loaded with us: its two warnings
    // are known too.
    EXPECT_EQ(msg_registered_post_type(20637), MSG_POST_TYPE_WARNING);
    EXPECT_EQ(msg_registered_post_type(20638), MSG_POST_TYPE_WARNING);
}

TEST_F(KhdMsgTest, PrintDebugWritesOnKhdChannel)
{
    khd_print_debug(MSG_D_LEVEL_3, "Snapshot %s is valid (%d)", "final", 2);
    const auto &lines = msg_recorded_debug();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].channel, "KHD");
    EXPECT_EQ(lines[0].level, 3);
    EXPECT_EQ(lines[0].text, "Snapshot final is valid (2)");
}

namespace
{
// What a thread posts while a collector is active waits in it, messages and
// debug lines in one order, and comes out in that order when posted; a
// nested collector takes over and hands back at its scope's end.
TEST_F(KhdMsgTest, ACollectorKeepsMessagesAndDebugLinesUntilTheyArePostedInOrder)
{
    KHD_MESSAGE_COLLECTOR outer;
    KHD_MESSAGE_COLLECTOR inner;
    {
        const KHD_MESSAGE_COLLECTOR::SCOPE scope(outer);
        EXPECT_EQ(KHD_MESSAGE_COLLECTOR::active(), &outer);
        EXPECT_TRUE(khd_post_and_delete(new_IKHD_LOADED_PARTITION_FROM_SNAPSHOT("final", "part_1")));
        {
            const KHD_MESSAGE_COLLECTOR::SCOPE nested(inner);
            khd_post_and_delete(new_EKHD_CANNOT_LOAD_PARTITION_STATE("part_2", "final"));
        }
        // The result is the length of the formatted text, as with printf, even though the line is
        // only held: "read part_1 in 3 parts" has 22 characters.
        EXPECT_EQ(khd_print_debug(MSG_D_LEVEL_2, "read %s in %d parts", "part_1", 3), 22);
        khd_post_and_delete(new_EKHD_CANNOT_LOAD_PARTITION_STATE("part_1", "final"));
    }
    EXPECT_EQ(KHD_MESSAGE_COLLECTOR::active(), nullptr);
    EXPECT_TRUE(kvtest::posted_lines().empty());
    EXPECT_TRUE(kvtest::debug_lines("KHD").empty());

    // The expected lines, rendered by posting the same messages directly.
    khd_post_and_delete(new_IKHD_LOADED_PARTITION_FROM_SNAPSHOT("final", "part_1"));
    khd_post_and_delete(new_EKHD_CANNOT_LOAD_PARTITION_STATE("part_1", "final"));
    khd_post_and_delete(new_EKHD_CANNOT_LOAD_PARTITION_STATE("part_2", "final"));
    const std::vector<std::string> expected = kvtest::posted_lines();
    ASSERT_EQ(expected.size(), 3u);
    // Drops the directly posted lines, so that the comparison below sees only what the collectors
    // release.
    msg_clear_recorded();

    outer.post_all();
    EXPECT_TRUE(outer.empty());
    inner.post_all();
    EXPECT_EQ(kvtest::posted_lines(), expected);
    EXPECT_EQ(kvtest::debug_lines("KHD"), std::vector<std::string>{"read part_1 in 3 parts"});
    // Posted once: a second post_all shows nothing more.
    outer.post_all();
    EXPECT_EQ(kvtest::posted_lines().size(), 3u);
}
} // namespace
