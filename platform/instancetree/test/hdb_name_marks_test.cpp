// Origin marks and process-wide ids of instance names.
#include <gtest/gtest.h>

#include "instancetree/hdb_name_marks.h"
#include "instancetree/hdb_name_mgr.h"
#include "instancetree/instancetree.h"
#include "kvfixtures.h"

// Each instance gets one of the two marks and is asked for both, so marks that shared one flag
// would show up. Passing false takes a mark off again, and a null name reads as unmarked.
TEST(HdbNameMarks, EncryptedOriginsAreSeparateMarks)
{
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("top|a\ntop|b\n");
    HDB_INSTANCE_NAME *a = &tree.instance("top|a");
    HDB_INSTANCE_NAME *b = &tree.instance("top|b");
    hdb_set_from_encrypted_file(a);
    hdb_set_from_encrypted_lumeta_ip(b);
    EXPECT_TRUE(hdb_is_from_encrypted_file(a));
    EXPECT_FALSE(hdb_is_from_encrypted_lumeta_ip(a));
    EXPECT_TRUE(hdb_is_from_encrypted_lumeta_ip(b));
    EXPECT_FALSE(hdb_is_from_encrypted_file(b));
    hdb_set_from_encrypted_file(a, false);
    EXPECT_FALSE(hdb_is_from_encrypted_file(a));
    EXPECT_FALSE(hdb_is_from_encrypted_file(nullptr));
}

TEST(HdbNameIds, NameIdsResolveAndNeverResolveForNoName)
{
    kvfixtures::INSTANCE_TREE tree = kvfixtures::build_instance_tree("");
    HDB_INSTANCE_NAME *a = tree.top_ns().get_root()->create_child("a");
    HDB_INSTANCE_NAME *b = tree.top_ns().get_root()->create_child("b");
    // Asking again for the same name must give the same id, and another name must get a different
    // one; otherwise an id could not be turned back into its name.
    const uint32_t id = hdb_get_iname_id(a);
    EXPECT_EQ(hdb_get_iname_id(a), id);
    EXPECT_NE(hdb_get_iname_id(b), id);
    EXPECT_EQ(hdb_get_iname(id), a);
    // A null name can make the round trip too: the id it is given resolves to null, as do 0 and
    // HDB_NAME_NO_ID, so no real name may ever be given one of these.
    EXPECT_EQ(hdb_get_iname(hdb_get_iname_id(nullptr)), nullptr);
    EXPECT_EQ(hdb_get_iname(0), nullptr);
    // The name manager answers the same, started or not.
    EXPECT_EQ(HDB_NAME_MGR::get_iname(id), a);
    EXPECT_EQ(HDB_NAME_MGR::get_iname(HDB_NAME_NO_ID), nullptr);
}
