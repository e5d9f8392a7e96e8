/*
 * Checks the debug hub's registered names and the hash over a set of named files, using files in a
 * temporary folder. The registry belongs to the whole process, so the first test clears it before
 * and after its work, while the second passes its own name set and leaves the registry alone.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "debughub/debughub.h"
#include "kvtest.h"

TEST(Debughub, HashesTheRegisteredFilesAndTheirContents)
{
    kvtest::TEMP_DIR dir;
    const std::string path = dir.str() + "/a.dbg";
    std::ofstream(path) << "node 1";
    SCI_INSTANCE_BUILDER::clear_debug_filenames();
    std::set<std::string> names;
    SCI_INSTANCE_BUILDER::get_debug_filenames(names);
    EXPECT_TRUE(names.empty());
    const uint8_t *bytes = nullptr;
    // Starts at 99 so that the 0 expected below must have been written by the call.
    size_t count = 99;
    EXPECT_EQ(SCI_INSTANCE_BUILDER::get_design_hash(&bytes, &count, names), "");
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(bytes, nullptr);

    SCI_INSTANCE_BUILDER::add_debug_filename(path);
    SCI_INSTANCE_BUILDER::get_debug_filenames(names);
    EXPECT_EQ(names, std::set<std::string>{path});
    const std::string first = SCI_INSTANCE_BUILDER::get_design_hash(&bytes, &count, names);
    EXPECT_EQ(count, 16u);
    EXPECT_EQ(first.size(), 32u);
    EXPECT_EQ(SCI_INSTANCE_BUILDER::get_design_hash(&bytes, &count, names), first);
    // Same name and same length as before, so only the changed content can move the hash.
    std::ofstream(path) << "node 2";
    EXPECT_NE(SCI_INSTANCE_BUILDER::get_design_hash(&bytes, &count, names), first);
    SCI_INSTANCE_BUILDER::clear_debug_filenames();
}

// A registered name that is no regular file counts by its name alone, as a
// missing file does: a FIFO never blocks the digest.
TEST(Debughub, FilesThatAreNotRegularCountByTheirNameAlone)
{
    kvtest::TEMP_DIR dir;
    for (const char *name : {"nodes.fifo", "nodes.dir"})
    {
        SCOPED_TRACE(name);
        const std::string path = dir.str() + "/" + name;
        if (std::string(name) == "nodes.fifo")
        {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        }
        else
        {
            std::filesystem::create_directory(path);
        }
        const std::set<std::string> names{path};
        const std::string present = SCI_INSTANCE_BUILDER::get_design_hash(nullptr, nullptr, names);
        // With the path gone, an equal hash shows that the FIFO or folder added nothing beyond its
        // name.
        std::filesystem::remove(path);
        EXPECT_EQ(SCI_INSTANCE_BUILDER::get_design_hash(nullptr, nullptr, names), present);
    }
}
