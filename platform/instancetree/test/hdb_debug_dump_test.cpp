/*
 * Fills one name space with each kind of content its JSON dump covers, checks the lookups, then
 * compares the whole dump with a literal, so an added or renamed key fails the test.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "instancetree/instancetree.h"

TEST(InstanceTreeDebugDump, NameSpaceDumpsItsOptionsChipFilesAndInstances)
{
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("root", "top");
    // A new name space has no chip until one is created.
    EXPECT_EQ(ns->get_chip(), nullptr);
    ns->create_chip("DRV45F1152I5");
    ns->set_string_option(380, "Drovenal");
    ns->add_source_file(47, "a.v", "work");
    ns->add_source_file(191, "b.ip");
    ns->get_or_create_section(6, "")->set_bool_option(1400, true);
    // The instance "top" exists already, from the second argument of create. The root above it has
    // the empty path in the dump.
    ns->find_instance("top")->set_string_option(1810, "root_partition");

    EXPECT_EQ(ns->get_chip()->get_device()->get_name(), "DRV45F1152I5");
    ASSERT_NE(ns->find_source_file("a.v", "work"), nullptr);
    // The library is part of the lookup: an empty one does not match a file stored under "work".
    EXPECT_EQ(ns->find_source_file("a.v", ""), nullptr);
    EXPECT_EQ(ns->find_source_file("b.ip", "")->get_type(), 191);

    EXPECT_EQ(ns->debug_dump(), nlohmann::json::parse(R"({
        "name": "root",
        "chip": "DRV45F1152I5",
        "options": [{"id": 380, "name": "", "value": "Drovenal"}],
        "sections": [{"type": 6, "name": "", "options": [{"id": 1400, "name": "", "value": "on"}]}],
        "source_files": [{"type": 47, "name": "a.v", "library": "work"},
                         {"type": 191, "name": "b.ip", "library": ""}],
        "instances": [{"path": "", "options": []},
                      {"path": "top", "options": [{"id": 1810, "name": "", "value": "root_partition"}]}]
    })"));
}
