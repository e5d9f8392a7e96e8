/*
 * Builds a tool facade over a temporary project for a test and takes it apart again. The
 * constructor empties the recorded messages and switches, makes the section with its chip entry,
 * then makes the facade and opens it on that section last. The destructor goes the other way,
 * since the facade and the section's entries refer to objects that the fixture owns.
 */
#pragma once
// A tool facade on a temporary project folder with a revision section
// ("top") that carries a chip entry. The working folder, the holder, the
// switches and the recorded messages are restored at scope end.
#include <filesystem>
#include <memory>
#include <string>

#include "chipstate/chipstate.h"
#include "instancetree/hdb_name_mgr.h"
#include "instancetree/instancetree.h"
#include "kcu_facade_impl.h"
#include "kcu_facade_util.h"
#include "kvtest.h"
#include "programshell/programshell.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"
#include "trialharness/trialharness.h"

struct KCU_FACADE_FIXTURE
{
    explicit KCU_FACADE_FIXTURE(const std::string &family = "Drovenal", const std::string &device = "AUTO")
        : cwd(std::filesystem::current_path())
    {
        msg_clear_recorded();
        cfg_clear_all_values();
        cfg_clear_user_ini_values();
        MSG_INDEX::get_default_index()->clear();
        gen_set_project_dir_path(dir.str());
        section = HDB_NAMESPACE::create("top", "top");
        // An empty family leaves the section with no family option, which is not the same as an
        // option holding empty text.
        if (!family.empty())
            section->set_string_option(ACF_VARIABLE_TYPE_FAMILY, family);
        section->create_chip(device);
        chip.set_device_name(device);
        CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
        facade = std::make_unique<KCU_FACADE_IMPL>("dir/top.kpf", (dir.path() / "db").string(), "top", "kcu");
        facade->open_revision_section(section.get(), 0);
    }
    ~KCU_FACADE_FIXTURE()
    {
        facade.reset();
        // The entry points at the member chip, so it is detached while chip still exists.
        CDB_CMP_ENTRY::detach_db_entries(section.get());
        if (HDB_NAME_MGR::is_initialized())
            HDB_NAME_MGR::uninit();
        kexe_set_ipc_mode(false);
        kexe_set_ipc_json_mode(false);
        kexe_set_ipc_progress_bar_name("");
        tst_set_regtest_mode(false);
        tst_clear_values();
        cfg_clear_all_values();
        cfg_clear_user_ini_values();
        gen_set_project_output_directory("");
        MSG_INDEX::get_default_index()->clear();
        // dir is a member and goes after this body, so the process must be out of its folder by
        // then.
        std::filesystem::current_path(cwd);
        msg_clear_recorded();
    }

    std::filesystem::path cwd;
    kvtest::TEMP_DIR dir;
    std::unique_ptr<HDB_NAMESPACE> section;
    CDB_CHIP_DB_ENTRY chip;
    std::unique_ptr<KCU_FACADE_IMPL> facade;
};
