/*
 * Checks that an embedded object keeps the message files given to it and can live in a folder, and
 * that the guarded add refuses a null folder, a null object or a name already present. The flag of
 * that add settles who deletes a refused object: the helper when true, the caller when false.
 */
#include <gtest/gtest.h>

#include "reportstore/rdb_embedded.h"

TEST(RdbEmbedded, EmbeddedObjectKeepsItsFiles)
{
    RDB_FOLDER_OBJECT folder("Stage");
    auto *object = new RDB_EMBEDDED_OBJECT("Messages", 5);
    object->set_info_str("a.header");
    object->add_message_file("a.msg");
    EXPECT_EQ(object->get_type(), RDB_OBJECT_TYPE_EMBEDDED);
    EXPECT_TRUE(folder.add_object_to_list(object));
    EXPECT_EQ(object->get_message_files(), std::vector<std::string>{"a.msg"});
}

TEST(RdbEmbedded, CheckAndAddRefusesANamePresentAndDeletesOnRequest)
{
    RDB_FOLDER_OBJECT folder("F");
    RDB_TABLE_OBJECT *first = rdb_create_table("T");
    EXPECT_TRUE(rdb_check_and_add_object_to_folder(&folder, first, true));
    RDB_TABLE_OBJECT *kept = rdb_create_table("T");
    EXPECT_FALSE(rdb_check_and_add_object_to_folder(&folder, kept, false));
    // A refused object must not point at the folder, since the test still owns it and deletes it
    // next.
    EXPECT_EQ(kept->get_parent(), nullptr);
    delete kept;
    // With the flag the refused object is deleted (the leak checker sees it).
    EXPECT_FALSE(rdb_check_and_add_object_to_folder(&folder, rdb_create_table("T"), true));
    EXPECT_FALSE(rdb_check_and_add_object_to_folder(nullptr, rdb_create_table("U"), true));
    EXPECT_FALSE(rdb_check_and_add_object_to_folder(&folder, nullptr, true));
    ASSERT_EQ(folder.get_objects().size(), 1u);
    EXPECT_EQ(folder.get_objects()[0], first);
}
