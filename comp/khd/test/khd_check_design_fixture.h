#pragma once
// A design on a chosen family whose partitions come from settings-file
// assignments, with the current device, the region manager and the recorded
// messages set back at scope end; and the posted messages rendered with
// their sub-messages.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "areamanager/areamanager.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_fixture.h"
#include "khd_state_sys.h"
#include "kvtest.h"
#include "partloader/partloader.h"

struct KHD_CHECK_DESIGN_FIXTURE
{
    KHD_CHECK_DESIGN_FIXTURE(const std::string &family, std::vector<kvtest::KSF_ASSIGNMENT> assignments)
        : project(with(family, std::move(assignments)))
    {
        project.notify_open();
        design = KHD_ROOT::get().create_design("");
        EXPECT_TRUE(design->open_flat_block("", true));
        EXPECT_TRUE(design->discover_partitions(design->get_flat_state().get_hdb()));
        LREGION::MANAGER::get().reset();
        msg_clear_recorded();
    }
    ~KHD_CHECK_DESIGN_FIXTURE()
    {
        LREGION::MANAGER::get().reset();
        DMGR_UTILITY::destroy_device();
    }
    static std::vector<kvtest::KSF_ASSIGNMENT> with(const std::string &family,
                                                    std::vector<kvtest::KSF_ASSIGNMENT> assignments)
    {
        assignments.insert(assignments.begin(), kvtest::KSF_ASSIGNMENT("FAMILY", family));
        return assignments;
    }
    KHD_PARTITION &partition(const std::string &hpath) { return *design->get_partition(hpath); }
    // A region of the manager holding the partition's instance, reserved (a
    // Placebound region) unless soft is asked for.
    LREGION::REGION &region_for(const std::string &hpath, bool soft = false)
    {
        LREGION::REGION &r = *LREGION::MANAGER::get().create_region("region_" + hpath, true);
        r.add_member(partition(hpath).get_instance_name());
        r.set_reserved(true);
        r.set_soft(soft);
        return r;
    }

    KHD_OPEN_PROJECT project;
    KHD_DESIGN *design = nullptr;
};

// Every posted message as its rendered line, each followed by its
// sub-messages' lines indented by two blanks.
inline std::vector<std::string> posted_lines_with_subs()
{
    std::vector<std::string> lines;
    for (const MSG_RECORD &r : msg_recorded())
    {
        lines.push_back(msg_format_line(r.type, r.id, r.text));
        for (const MSG_RECORD &s : r.subs)
            lines.push_back("  " + msg_format_line(s.type, s.id, s.text));
    }
    return lines;
}

// The posted messages as their "Error (ID)" heads, without their texts.
inline std::vector<std::string> posted_heads()
{
    std::vector<std::string> heads;
    for (const std::string &line : kvtest::posted_lines())
        heads.push_back(line.substr(0, line.find("):") + 1));
    return heads;
}
