/*
 * Writes a two-member archive to a temporary directory and checks the listing's order, a size and
 * a checksum. The same list object is then pointed at a cut file, a missing file and a directory,
 * each of which must fail.
 */
#include <filesystem>
#include <string>
#include <vector>

#include "fileinventory/fileinventory.h"
#include "kvtest.h"
#include "modelstore/kdb_container.h"
#include "modelstore/modelstore.h"

TEST(FileInventory, ListsTheMembersOfAnIntactArchiveOnly)
{
    kvtest::TEMP_DIR dir;
    const std::string file = (dir.path() / "part.kdb").string();
    std::error_code ec;
    ASSERT_TRUE(kdb_write_container(file, {{"a/state.hdr", "header"}, {"a/1.names.model", "names"}}, ec));
    AFM_FILE_INFO_LIST list;
    ASSERT_TRUE(list.content(file));
    EXPECT_EQ(list.get_paths(), (std::vector<std::string>{"a/state.hdr", "a/1.names.model"}));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.get_items()[1].get_size(), 5u);
    EXPECT_EQ(list.get_items()[1].get_crc(), kdb_crc32("names"));

    // A cut file: nothing is listed, not even the intact first member.
    const std::string bytes = kvtest::read_file(file);
    // Losing the last two bytes leaves the first member whole. The list is still filled from the
    // good file at this point, so it must be emptied by the failure.
    kvtest::write_file(dir.path() / "cut.kdb", bytes.substr(0, bytes.size() - 2));
    EXPECT_FALSE(list.content((dir.path() / "cut.kdb").string()));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.get_last_error(), make_error_code(KDB_ERRC::CORRUPT));
    EXPECT_FALSE(list.content((dir.path() / "missing.kdb").string()));
    EXPECT_EQ(list.get_last_error(), make_error_code(KDB_ERRC::NOT_FOUND));
    EXPECT_FALSE(list.content(dir.str()));
}
