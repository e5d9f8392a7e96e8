/*
 * Takes one database instance through its life: absent, created once, filled with fields,
 * destroyed. Along the way it checks that a failed read leaves the caller's variable alone.
 */
#include <gtest/gtest.h>

#include "fieldstore/fieldstore.h"

TEST(FieldStore, GlobalFieldsOfTheInstance)
{
    IDB_DATABASE::destroy_instance();
    EXPECT_EQ(IDB_DATABASE::get_instance(), nullptr);
    IDB_DATABASE *db = IDB_DATABASE::create_instance();
    ASSERT_NE(db, nullptr);
    EXPECT_EQ(IDB_DATABASE::create_instance(), db);
    EXPECT_EQ(IDB_DATABASE::get_instance(), db);

    int i = -1;
    float f = -1.0f;
    EXPECT_FALSE(db->get_int_global_field(5, i));
    EXPECT_EQ(i, -1);
    db->set_int_global_field(5, 42);
    db->set_float_global_field(9, 12.5f);
    ASSERT_TRUE(db->get_int_global_field(5, i));
    EXPECT_EQ(i, 42);
    ASSERT_TRUE(db->get_float_global_field(9, f));
    EXPECT_EQ(f, 12.5f);
    // A field is of one kind: the other kind's read fails.
    EXPECT_FALSE(db->get_float_global_field(5, f));
    // Field 5 held the integer 42; storing a float there must make the integer read fail.
    db->set_float_global_field(5, 1.0f);
    EXPECT_FALSE(db->get_int_global_field(5, i));

    IDB_DATABASE::destroy_instance();
    EXPECT_EQ(IDB_DATABASE::get_instance(), nullptr);
}
