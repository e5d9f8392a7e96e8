/*
 * Builds small partition designs in memory, runs one design check over each and compares the exact
 * posted lines with an expected list. The first two tests work on a periphery design in which a
 * partition's state carries its own name space, so a helper has to hand these out before the check
 * runs. The last test needs only assignments, since it counts partitions. Where one design is
 * checked twice, the message record is cleared in between, as posted lines pile up.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_check_design_fixture.h"
#include "khd_check_pr_rules_sys.h"
#include "instancetree/instancetree.h"
#include "khd_database_periphery_fixture.h"

namespace
{
using A = kvtest::KSF_ASSIGNMENT;
using LINES = std::vector<std::string>;

// Each partition's state holds the partition's own name space, as a load
// leaves it.
void give_partitions_their_names(KHD_PERIPHERY_DESIGN &f, const std::vector<std::string> &paths)
{
    for (const std::string &path : paths)
    {
        // The raw pointer is handed to put_model and is not deleted here. The name space itself is
        // only borrowed and stays with the tree in f.
        auto *names = new HDB_MODEL();
        names->borrow_namespace(&f.tree.ns(path));
        KHD_PERIPHERY_DESIGN::basic(f.part(path)).put_model(names);
    }
}

// Going through msg_format_line lets the tests spell out id and text without repeating the layout
// of a posted line.
std::string warning(uint32_t id, const std::string &text) { return msg_format_line(MSG_POST_TYPE_WARNING, id, text); }

TEST(KhdImportedPartitions, ImportedTypesAgainstTheProjectsTypes)
{
    // Each partition's own name space carries the type it was imported with.
    const std::string tree = "top|a ns 1810=a 1821 from=ksf\n"
                             "top|b ns 1810=b 1821 from=ksf\n"
                             "top|c ns 1810=c 1821 from=ksf\n"
                             "top|d ns 1810=d 1822 from=ksf\n"
                             "top|e ns 1810=e 1821 from=ksf\n"
                             "top|f ns 1810=f from=ksf\n";
    // Partition a was imported with 1821 but the project gives it ROOT_PARTITION_REUSE, b has 1821
    // and no type assignment, c agrees on both sides, and d has 1822 against
    // PARTIAL_RECONFIGURATION_PARTITION. The KDB_FILE_PARTITION entry names only c, yet it makes
    // the check look at the other partitions too.
    const std::vector<A> project = {{"FAMILY", "Sarndel"},
                                    {"KDB_FILE_PARTITION", "c.kdb", "top|c"},
                                    {"ROOT_PARTITION_REUSE", "ON", "top|a"},
                                    {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|c"},
                                    {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|d"},
                                    // A target that names no partition stays out of the sets.
                                    {"PARTIAL_RECONFIGURATION_PARTITION", "ON", "top|f|g"}};
    {
        // No KDB_FILE_PARTITION assignment: nothing is looked at.
        KHD_PERIPHERY_DESIGN plain(tree, {{"FAMILY", "Sarndel"}});
        // Both partitions carry 1821 and this project types neither, so the empty message list
        // comes from the early exit and not from a lack of mismatches.
        give_partitions_their_names(plain, {"top|a", "top|b"});
        EXPECT_TRUE(KHD_CHECK_DESIGN::check_imported_partition_types(*plain.design, false));
        EXPECT_EQ(kvtest::posted_lines(), LINES{});
    }
    KHD_PERIPHERY_DESIGN f(tree, project);
    // Partition e gets its names like the others. Without the internal flag set next, its 1821
    // with no project assignment would give the same 20580 line as b.
    give_partitions_their_names(f, {"top|a", "top|b", "top|c", "top|d", "top|e", "top|f"});
    // A partition whose stored state is internal is not tested.
    KHD_PERIPHERY_DESIGN::basic(f.part("top|e")).set_internal(true);
    // Partition c is silent because both sides agree, and f because it was imported without a
    // type.
    const LINES expected = {
        warning(20524, "Imported Partition 'a' has type 'PARTIAL_RECONFIGURATION_PARTITION' but it is specified as "
                       "'RESERVED_CORE' in the current project."),
        warning(20580, "Imported Partition 'b' has type 'PARTIAL_RECONFIGURATION_PARTITION' but it is not specified "
                       "in the current project."),
        warning(20524, "Imported Partition 'd' has type 'RESERVED_CORE' but it is specified as "
                       "'PARTIAL_RECONFIGURATION_PARTITION' in the current project."),
    };
    // The second argument changes only the result here: with false the mismatches fail the check,
    // with true the same warnings are posted and the check passes.
    EXPECT_FALSE(KHD_CHECK_DESIGN::check_imported_partition_types(*f.design, false));
    EXPECT_EQ(kvtest::posted_lines(), expected);
    msg_clear_recorded();
    EXPECT_TRUE(KHD_CHECK_DESIGN::check_imported_partition_types(*f.design, true));
    EXPECT_EQ(kvtest::posted_lines(), expected);

}

TEST(KhdImportedPartitions, RegionsOfReconfigurableChildrenOfImportedParents)
{
    struct CASE
    {
        const char *what;
        // Recorded on the child's instance in the tree and compared with the project's fixed
        // value, 0 0 3 3.
        const char *imported_region;
        // Applies to top|p, the parent; the child is not marked by the test.
        bool parent_imported;
        LINES posted;
    };
    // The last two rows hold the same difference, 0 0 3 3 against 0 0 4 4. Only the parent's
    // imported flag decides whether it is reported.
    const std::vector<CASE> cases = {
        {"same boxes", "0 0 3 3", true, {}},
        {"other boxes", "0 0 4 4", true,
         {warning(20746, "The \"PLACEBOUND_PLACE_REGION 0 0 3 3\" assignment specified on the target \"top|p|c\", "
                         "which belongs to a Partial Reconfiguration or Reserved Core partition, does not match the "
                         "imported value \"0 0 4 4\". The assignment is ignored.")}},
        {"parent compiled here", "0 0 4 4", false, {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.what);
        KHD_PERIPHERY_DESIGN f("top|p ns 1810=p from=ksf\n"
                               "top|p|c ns 1810=c 1821 from=ksf\n",
                               {{"FAMILY", "Sarndel"}, {"PLACEBOUND_PLACE_REGION", "0 0 3 3", "top|p|c"}});
        // The region the imported parent recorded for its child.
        f.tree.instance("top|p|c").set_string_option(ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION, c.imported_region);
        give_partitions_their_names(f, {"|", "top|p", "top|p|c"});
        KHD_PERIPHERY_DESIGN::basic(f.part("top|p")).set_imported(c.parent_imported);
        // The posted lines alone are judged, since a mismatch only means that the project's
        // assignment is ignored.
        KHD_CHECK_DESIGN::check_imported_upper_partition_assignments(*f.design);
        EXPECT_EQ(kvtest::posted_lines(), c.posted);
    }
}

TEST(KhdImportedPartitions, AuthenticationCountsPrPartitionsOnTwoFamiliesWithPofIds)
{
    struct CASE
    {
        DEV_FAMILY_ENUM family;
        int partitions;
        bool pof_id;
        LINES posted;
    };
    const std::string exceeded =
        warning(20904, "The design has 33 Partial Reconfiguration partitions. The maximum number of Partial "
                       "Reconfiguration regions supported for PR authentication is 32.");
    // The warning needs three things at once: more than 32 partitions, the POF id switched on, and
    // one of two families. Each silent row takes away exactly one of them.
    const std::vector<CASE> cases = {
        {DEV_FAMILY_PELLISH, 33, true, {exceeded}}, {DEV_FAMILY_SARNDEL, 33, true, {exceeded}},
        {DEV_FAMILY_PELLISH, 32, true, {}},         {DEV_FAMILY_DROVENAL, 33, true, {}},
        {DEV_FAMILY_PELLISH, 33, false, {}},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(std::to_string(c.family) + " " + std::to_string(c.partitions));
        std::vector<A> assignments = {{"ENABLE_PR_POF_ID", c.pof_id ? "ON" : "OFF"}};
        // With 33 partitions the names run from p0 to p32. PARTITION makes the instance a
        // partition, and the second assignment makes it one that is counted.
        for (int i = 0; i < c.partitions; ++i)
        {
            const std::string path = "top|p" + std::to_string(i);
            assignments.emplace_back("PARTITION", "p" + std::to_string(i), path);
            assignments.emplace_back("PARTIAL_RECONFIGURATION_PARTITION", "ON", path);
        }
        // The design's own FAMILY stays Sarndel in each case; the family under test is the one
        // passed to the check.
        KHD_CHECK_DESIGN_FIXTURE f("Sarndel", assignments);
        KHD_CHECK_DESIGN::warn_on_pr_partition_count_for_authentication(*f.design, c.family);
        EXPECT_EQ(kvtest::posted_lines(), c.posted);
    }
}
} // namespace
