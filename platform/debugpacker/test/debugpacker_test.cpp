#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "debughub/debughub.h"
#include "kvtest.h"
#include "lockkit/lockkit.h"

namespace
{
using DBH_CREATE_FN = void (*)(std::ostream *, std::string *);

// The packer is loaded by bare name from the library folder, as the
// assembler loads it; its function writes the debug-node file of the debug
// hub's files (one a line, in name order) and answers the hub's design hash.
TEST(DebugPacker, WritesTheHubsFilesAndHashAsTheAssemblerLoadsIt)
{
    kvtest::TEMP_DIR dir;
    const std::string b = dir.str() + "/b.dbg";
    const std::string a = dir.str() + "/a.dbg";
    std::ofstream(b) << "node 2";
    std::ofstream(a) << "node 1";

    THR_DRL_HANDLE library = thr_drl_load("debugpacker");
    ASSERT_NE(library, nullptr) << thr_drl_get_error();
    auto create = reinterpret_cast<DBH_CREATE_FN>(thr_drl_find_function(library, "scix_create_dbh_file"));
    ASSERT_NE(create, nullptr) << thr_drl_get_error();

    SCI_INSTANCE_BUILDER::clear_debug_filenames();
    {
        std::ostringstream out;
        std::string hash = "stale";
        create(&out, &hash);
        EXPECT_EQ(out.str(), "debug_nodes 1 0\nhash -\n");
        EXPECT_EQ(hash, "");
    }

    SCI_INSTANCE_BUILDER::add_debug_filename(b);
    SCI_INSTANCE_BUILDER::add_debug_filename(a);
    const std::string expected_hash =
        SCI_INSTANCE_BUILDER::get_design_hash(nullptr, nullptr, std::set<std::string>{a, b});
    ASSERT_EQ(expected_hash.size(), 32u);
    std::ostringstream out;
    std::string hash;
    create(&out, &hash);
    EXPECT_EQ(out.str(), "debug_nodes 1 2\n" + a + "\n" + b + "\nhash " + expected_hash + "\n");
    EXPECT_EQ(hash, expected_hash);
    // Asked for the hash alone, it writes nothing.
    std::string alone;
    create(nullptr, &alone);
    EXPECT_EQ(alone, expected_hash);

    SCI_INSTANCE_BUILDER::clear_debug_filenames();
    EXPECT_TRUE(thr_drl_unload(library));
}
} // namespace
