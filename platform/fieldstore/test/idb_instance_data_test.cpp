// Per-instance integer data of the keyed data fields database.
#include <gtest/gtest.h>

#include "fieldstore/fieldstore.h"
#include "fieldstore/idb_instance_data.h"

TEST(FieldStore, IntegerDataPerInstanceName)
{
    IDB_DATABASE::destroy_instance();
    IDB_DATABASE *db = IDB_DATABASE::create_instance();
    // Made-up addresses are enough here, since names serve only as map keys and are not
    // dereferenced.
    const auto *a = reinterpret_cast<const HDB_INSTANCE_NAME *>(0x10);
    const auto *b = reinterpret_cast<const HDB_INSTANCE_NAME *>(0x20);
    const int field = IDB_FIELD_LUTRAM_CONVERSION_FAILURE_REASON;
    int value = -1;
    EXPECT_FALSE(idb_get_int_data(db, field, a, value));
    EXPECT_EQ(value, -1);
    idb_set_int_data(db, field, a, 8);
    EXPECT_TRUE(idb_get_int_data(db, field, a, value));
    EXPECT_EQ(value, 8);
    EXPECT_FALSE(idb_get_int_data(db, field, b, value));
    EXPECT_FALSE(idb_get_int_data(db, field + 1, a, value));
    // The values live outside the database object, so destroying it would not drop them; they are
    // cleared while the pointer still belongs to this database.
    idb_clear_int_data(db);
    EXPECT_FALSE(idb_get_int_data(db, field, a, value));
    IDB_DATABASE::destroy_instance();
}
