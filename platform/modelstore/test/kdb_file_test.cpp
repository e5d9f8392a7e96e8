/*
 * Checks that a store root and a path join into one file name, whether the path names a model or
 * only a folder.
 */
#include <gtest/gtest.h>

#include "modelstore/modelstore.h"

TEST(KdbFile, FolderAndPathJoinAsTheStoreLaysOut)
{
    KDB_PATH rev;
    rev.set_vlnv(KDB_VLNV("user", "top", "", "1.0"));
    const KDB_FILE folder_only("/p/kdb/", rev);
    // The root's trailing slash and the empty third VLNV field add no extra slash. With no model
    // name, the directory equals the full path.
    EXPECT_EQ(folder_only.get_full_path(), "/p/kdb/user/top/1.0");
    EXPECT_EQ(folder_only.get_directory(), "/p/kdb/user/top/1.0");

    KDB_PATH model("/user/top/blk/1.0/final/1/names");
    const KDB_FILE file("/p/kdb", model);
    EXPECT_EQ(file.get_full_path(), "/p/kdb/user/top/blk/1.0/final/1/names");
    EXPECT_EQ(file.get_directory(), "/p/kdb/user/top/blk/1.0/final/1");
}
