/*
 * Checks that a sandbox tells paths apart by their names and that it owns the objects put into it.
 * Lookups are verified through the address of a local integer used as the handle, and ownership
 * through an object that counts its own destruction.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>

#include "sandboxkit/sandboxkit.h"

namespace
{
// Counts its destruction, so that a replaced object is seen to go.
class COUNTED_OBJECT : public DMS_OBJECT
{
public:
    COUNTED_OBJECT(void *handle, int *destroyed) : DMS_OBJECT(handle), m_destroyed(destroyed) {}
    ~COUNTED_OBJECT() override { ++*m_destroyed; }

private:
    // Not owned; the counter must outlive each object that points to it.
    int *m_destroyed;
};

// Each path finds its own object, even where two paths have the same text:
// the report the facade asks for is never another object's handle.
TEST(SandboxKit, EachPathFindsItsOwnObject)
{
    // The first two paths both read "/reports/default_rdb" as text, and {"", ""} and {"/"} both
    // read "//", so a map keyed by text would lose objects here.
    const DMS_PATH paths[] = {
        DMS_PATH{"reports", "default_rdb"}, DMS_PATH{"reports/default_rdb"}, DMS_PATH{"reports", "default_rdb", ""},
        DMS_PATH{"", ""},                    DMS_PATH{"/"},                   DMS_PATH{},
    };
    int handles[std::size(paths)] = {};
    DMS_INTERFACE_CAN_ITERATE sandbox;
    for (size_t i = 0; i < std::size(paths); ++i)
        sandbox.add_object(paths[i], std::make_unique<DMS_OBJECT>(&handles[i]));
    for (size_t i = 0; i < std::size(paths); ++i)
        EXPECT_EQ(DMS_INTERFACE_LEGACY_ACCESSOR::get_handle(sandbox.find_by_path(paths[i])), &handles[i])
            << '"' << paths[i].to_string() << '"';

    EXPECT_EQ(sandbox.find_by_path(DMS_PATH{"reports"}), nullptr);
    EXPECT_EQ(sandbox.find_by_path(DMS_PATH{"Reports", "default_rdb"}), nullptr);
    EXPECT_EQ(DMS_INTERFACE_LEGACY_ACCESSOR::get_handle(nullptr), nullptr);
    EXPECT_EQ((DMS_PATH{"reports", "default_rdb"}).to_string(), "/reports/default_rdb");
}

TEST(SandboxKit, AddingAtAPathReplacesAndFreesTheObjectThere)
{
    int destroyed = 0;
    int first = 1;
    int second = 2;
    {
        DMS_INTERFACE_CAN_ITERATE sandbox;
        sandbox.add_object(DMS_PATH{"reports", "default_rdb"}, std::make_unique<COUNTED_OBJECT>(&first, &destroyed));
        sandbox.add_object(DMS_PATH{"reports", "default_rdb"}, std::make_unique<COUNTED_OBJECT>(&second, &destroyed));
        // Replacing frees the first object at once; the second goes with the sandbox at the end of
        // the block, which makes two.
        EXPECT_EQ(destroyed, 1);
        EXPECT_EQ(DMS_INTERFACE_LEGACY_ACCESSOR::get_handle(sandbox.find_by_path(DMS_PATH{"reports", "default_rdb"})),
                  &second);
    }
    EXPECT_EQ(destroyed, 2);
}
} // namespace
