/*
 * Sets up an opened project with a design whose root partition is created by hand and whose other
 * partitions are discovered from the name space of a parsed instance tree. Tests then reach each
 * partition's basic state, the flat state and the private implementation of the database utilities
 * through it, and write there what a load would have recorded. Discovery has to succeed for the
 * partition lookups to work.
 */
#pragma once
// A design of an opened project whose partitions come from an instance-tree
// description, with direct access to what a load would have recorded.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_database.h"
#include "khd_database_impl.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_fixture.h"
#include "khd_state_sys.h"
#include "kvfixtures.h"
#include "kvtest.h"
#include "modelstore/modelstore.h"

struct KHD_DATABASE_UTILS_TEST_ACCESS
{
    static KHD_DATABASE_UTILS::IMPL &impl(KHD_DATABASE_UTILS &utils) { return *utils.m_impl; }
};

struct KHD_PERIPHERY_DESIGN
{
    explicit KHD_PERIPHERY_DESIGN(const std::string &description,
                                  const std::vector<kvtest::KSF_ASSIGNMENT> &assignments = {{"FAMILY", "Drovenal",
                                                                                              ""}})
        : project(assignments), tree(kvfixtures::build_instance_tree(description))
    {
        // The project is open before the design is created, and the recorded messages are cleared
        // last, so a test sees only lines from its own calls.
        project.notify_open();
        design = KHD_ROOT::get().create_design("");
        design->create_partition(tree.top->get_root(), KDB_VLNV("user", "top", "root_partition", "1.0"));
        EXPECT_TRUE(design->discover_partitions(tree.top_ns()));
        msg_clear_recorded();
    }

    KHD_PARTITION &part(const std::string &hpath) { return *design->get_partition(hpath); }
    static KDB_BASIC_STATE &basic(KHD_PARTITION &partition)
    {
        // The cast is unchecked, so the state must really hold a KDB_BASIC_STATE.
        return static_cast<KDB_BASIC_STATE &>(*partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
    }
    KDB_BASIC_STATE &flat() { return static_cast<KDB_BASIC_STATE &>(*design->get_flat_state().get_kdb_state()); }
    KHD_DATABASE_UTILS &db() { return design->get_db_utils(); }
    KHD_DATABASE_UTILS::IMPL &impl() { return KHD_DATABASE_UTILS_TEST_ACCESS::impl(db()); }

    // The "KHD" debug lines since the last msg_clear_recorded.
    static std::vector<std::string> debug_lines() { return kvtest::debug_lines("KHD"); }

    // Members are destroyed in reverse order, so the tree goes before the project does.
    KHD_OPEN_PROJECT project;
    kvfixtures::INSTANCE_TREE tree;
    KHD_DESIGN *design = nullptr;
};
