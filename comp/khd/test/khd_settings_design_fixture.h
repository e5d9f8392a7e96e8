#pragma once
// A design whose flat block is made from a project's settings file, with one
// partition for every PARTITION assignment. The project is "top", so targets
// read "top|a".
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_fixture.h"
#include "khd_state_sys.h"

inline std::vector<kvtest::KSF_ASSIGNMENT> with_family(std::vector<kvtest::KSF_ASSIGNMENT> assignments)
{
    assignments.insert(assignments.begin(), kvtest::KSF_ASSIGNMENT("FAMILY", "Drovenal"));
    return assignments;
}

struct KHD_SETTINGS_DESIGN
{
    explicit KHD_SETTINGS_DESIGN(const std::vector<kvtest::KSF_ASSIGNMENT> &assignments)
        : project(with_family(assignments))
    {
        project.notify_open();
        design = KHD_ROOT::get().create_design("");
        EXPECT_TRUE(design->open_flat_block("", true));
    }
    // Finds the partitions of the flat name space; tests that shape the
    // flat names first call this afterwards.
    void discover()
    {
        EXPECT_TRUE(design->discover_partitions(design->get_flat_state().get_hdb()));
        msg_clear_recorded();
    }
    HDB_NAMESPACE &flat() { return design->get_flat_state().get_hdb(); }

    KHD_OPEN_PROJECT project;
    KHD_DESIGN *design = nullptr;
};

