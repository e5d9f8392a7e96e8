#pragma once
// A design for tests of the constraint files: the settings file's text (with
// the family) opened as the project, the design "" created with its flat
// block, one partition per PARTITION line, each with a name space of its own.
// Header-only: the includer links the hierarchy library. The design root is
// reset and the project closed at scope end.
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "eventhooks/eventhooks.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_details_sys.h"
#include "khd_state_sys.h"
#include "kvproject.h"
#include "modelstore/modelstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "sourcemodels/sourcemodels.h"
#include "switchreader/switchreader.h"

namespace kvfixtures
{
struct SDC_DESIGN
{
    explicit SDC_DESIGN(const std::string &ksf)
    {
        dir.write_ksf_text("set_global_assignment -name FAMILY Drovenal\n" + ksf);
        msg_clear_recorded();
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()),
                  ACF_MANAGER::LEGAL);
        ntf_notify("PJC_NOTIFY_PROJECT_OPEN");
        design = KHD_ROOT::get().create_design("");
        EXPECT_TRUE(design->open_flat_block("", true));
        EXPECT_TRUE(design->discover_partitions(design->get_flat_state().get_hdb()));
        for (KHD_PARTITION &p : design->get_partitions())
        {
            auto model = std::make_unique<HDB_MODEL>(HDB_NAMESPACE::create(p.get_vlnv().name, ""));
            dynamic_cast<KDB_BASIC_STATE &>(*p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state())
                .put_model(model.release(), "names");
        }
        msg_clear_recorded();
    }
    ~SDC_DESIGN()
    {
        KHD_ROOT::get().reset();
        ACF_MANAGER::get_acf_manager()->close_project();
        cfg_clear_all_values();
        gen_clear_executable_fullpath_for_test();
        msg_clear_recorded();
    }
    SDC_DESIGN(const SDC_DESIGN &) = delete;
    SDC_DESIGN &operator=(const SDC_DESIGN &) = delete;

    KHD_PARTITION &part(const std::string &hpath) { return *design->get_partition(hpath); }
    KHD_PARTITION &top() { return design->get_top_partition(); }
    HDB_NAMESPACE &flat() { return design->get_flat_state().get_hdb(); }
    std::string file(const std::string &name, const std::string &text = "create_clock\n")
    {
        std::ofstream(dir.path() / name) << text;
        return (dir.path() / name).string();
    }
    std::string abs(const std::string &name) const { return (dir.path() / name).string(); }
    KHD_SDC_DATABASE_MODEL &model(KHD_PARTITION &p)
    {
        return *p.get_state(KHD_PARTITION::s_unspecified)->get_model<KHD_SDC_DATABASE_MODEL>();
    }
    static KDB_BASIC_STATE &kdb_state(KHD_PARTITION &p)
    {
        return dynamic_cast<KDB_BASIC_STATE &>(*p.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
    }
    // An entity assignment in the name space's entity section.
    static void bind(HDB_NAMESPACE &ns, const std::string &entity, int variable, const std::string &file,
                     std::map<int, std::string> args = {})
    {
        HDB_CREATE_ASGN_INFO info;
        info.section_type = 38;
        info.variable = variable;
        info.value = file;
        info.arguments = std::move(args);
        ns.create_component(entity)->create_assignment(info);
    }

    kvtest::PROJECT_DIR dir{"top"};
    KHD_DESIGN *design = nullptr;
};
} // namespace kvfixtures
