#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_database_load_fixture.h"
#include "khd_partition_sys.h"
#include "khd_state_sys.h"
#include "netlistcore/netlistcore.h"

namespace
{
using LOAD_TYPE = KHD_DATABASE_UTILS::LOAD_TYPE;

std::vector<std::string> lines_with(const std::vector<std::string> &lines, const std::string &needle)
{
    std::vector<std::string> out;
    for (const std::string &l : lines)
        if (l.find(needle) != std::string::npos)
            out.push_back(l);
    return out;
}

TEST(KhdDatabaseLoad, NormalLoadPostsItsMessagesAndNumbersAtomsInTreeOrder)
{
    kvfixtures::STORED_DESIGN spec;
    spec.partitions = 3;
    spec.atoms = 9;
    KHD_STORED_DESIGN_FIXTURE f(spec);
    ASSERT_TRUE(f.load(KHD_SNAPSHOT::FINALIZED));
    EXPECT_TRUE(f.db().is_loaded());
    EXPECT_EQ(f.db().get_current_snapshot(), KHD_SNAPSHOT::FINALIZED);
    const std::vector<std::string> posted = kvtest::posted_lines();
    ASSERT_GE(posted.size(), 5u);
    EXPECT_EQ(posted.front(), "Info (16677): Loading final database.");
    EXPECT_EQ(lines_with(posted, "(16734)"),
              (std::vector<std::string>{"Info (16734): Loading \"final\" snapshot for partition \"root_partition\".",
                                        "Info (16734): Loading \"final\" snapshot for partition \"part_1\".",
                                        "Info (16734): Loading \"final\" snapshot for partition \"part_2\"."}));
    EXPECT_EQ(posted.back().rfind("Info (16678): Successfully loaded final database: elapsed time is ", 0), 0u)
        << posted.back();

    // Top first from 0, then each child continuing; black boxes point at the
    // children's netlists.
    std::vector<int32_t> ids;
    for (const KHD_PARTITION &p : f.design->get_top_partition().tree())
        for (const CDB_ATOM_NODE *atom : p.get_netlist().cnodes(CDB_TRAVERSE::LOCAL))
            ids.push_back(atom->get_id());
    std::vector<int32_t> expected(ids.size());
    for (size_t i = 0; i < expected.size(); ++i)
        expected[i] = static_cast<int32_t>(i);
    EXPECT_EQ(ids, expected);
    const CDB_ATOM_NETLIST &top = f.design->get_top_partition().get_netlist();
    EXPECT_EQ(top.nodes(CDB_TRAVERSE::FLATTEN).size(), 9u);
}
} // namespace
