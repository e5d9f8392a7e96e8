#pragma once
// What the assembler tool hands to asm_assemble: an open project whose
// database holds a fitted design of one family, that design loaded at
// "final" as the current design (with its chip entry and block-configuration
// chip 0), and a facade over its revision. The recorders the assembler's
// stand-ins keep start empty; the memory report is switched on (it is read
// once per process).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "asm_root.h"
#include "asm_options.h"
#include "bitfieldmodel/bitfieldmodel.h"
#include "chipcheck/chipcheck.h"
#include "chipstate/chipstate.h"
#include "eventhooks/eventhooks.h"
#include "khd_database.h"
#include "khd_design_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kvfacade.h"
#include "kvfixtures.h"
#include "kvproject.h"
#include "kvstored_design.h"
#include "kvtest.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "portmapstore/u2b2_attribute_coverage.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

// The accessor the assembler tool registers before a compile; it records
// the device selected.
class ASM_TEST_ACCESSOR final : public KASM_ACCESSOR_PROXY
{
public:
    void select_device(DEV_DEVICE_ENUM device, DEV_PART_ENUM part) override
    {
        selected.emplace_back(device, part);
    }
    std::vector<std::pair<DEV_DEVICE_ENUM, DEV_PART_ENUM>> selected;
};

class ASM_TEST_FACADE final : public TEST_CMP_FACADE_BASE
{
public:
    void set_names(const std::string &project_dir, const std::string &revision)
    {
        m_project_dir = project_dir;
        m_revision = revision;
    }
    // The revision section, as option interface.
    HDB_OPTION_INTERFACE *get_revision_option_interface() const override { return get_revision_section(); }
    // The part of the compile's chip entry, generic before one is chosen.
    int get_part() const override
    {
        CDB_DB_ENTRIES *entries =
            get_revision_section() != nullptr ? CDB_CMP_ENTRY::get_db_entries_no_update(get_revision_section()) : nullptr;
        return entries != nullptr && entries->get_chip_db_entry() != nullptr ? entries->get_chip_db_entry()->get_part_enum()
                                                                            : DEV_PART_GENERIC;
    }
    // The assembler's report of the revision, made on first use.
    RDB_REPORT *get_report() override { return RDB_REPORT::get_report(m_revision, "asm"); }
};

struct ASM_COMPILE_FIXTURE
{
    // The design is fitted to a part of the family; partitions counts the
    // top partition.
    explicit ASM_COMPILE_FIXTURE(const std::string &family, int partitions = 1) : dir("top", {{"FAMILY", family}})
    {
        cfg_set_on("asm_report_memory");
        EXPECT_EQ(ACF_MANAGER::get_acf_manager()->open_project(dir.str(), dir.project(), dir.revision()),
                  ACF_MANAGER::LEGAL);
        ntf_notify("PJC_NOTIFY_PROJECT_OPEN");
        kvfixtures::STORED_DESIGN layout;
        layout.family = family;
        layout.partitions = partitions;
        layout.device = family == "Pellish" ? "PLH040F1152C1" : family == "Sarndel" ? "SRN110F1517C2" : "DRV45F1152I5";
        EXPECT_TRUE(kvfixtures::write_stored_design(*KHD_ROOT::get().get_kdb_service(), layout));
        design = KHD_ROOT::get().create_design("");
        EXPECT_TRUE(design->get_db_utils().load_design(KHD_SNAPSHOT::FINALIZED,
                                                       KHD_DATABASE_UTILS::LOAD_TYPE::NORMAL, {}));
        facade.set_names(dir.str(), dir.revision());
        facade.open_revision_section(&design->get_flat_state().get_hdb(), 0);
        gen_set_project_output_directory(dir.str());
        accessor = new ASM_TEST_ACCESSOR();
        set_and_get_asm_kasm_accessor(accessor, true);
        clear_records();
    }
    ~ASM_COMPILE_FIXTURE()
    {
        set_and_get_asm_kasm_accessor(nullptr, true);
        gen_set_project_output_directory(std::string());
        RDB_REPORT::free_all_reports();
        KHD_ROOT::get().destroy_design("");
        DMGR_UTILITY::destroy_device();
        KHD_ROOT::get().reset();
        ACF_MANAGER::get_acf_manager()->close_project();
        cfg_clear_all_values();
        clear_records();
    }

    static void clear_records()
    {
        msg_clear_recorded();
        ASM_MODEL::clear_registration_log();
        chk_clear_recorded_calls();
        u2b2_clear_recorded_coverage_runs();
    }

    int assemble()
    {
        out_flag = true;
        return asm_assemble(&facade, 0x5u, out_flag, FIO_PATH("unused"));
    }

    // The "ASM" debug lines of the memory report, by label.
    static std::vector<std::string> memory_labels()
    {
        std::vector<std::string> labels;
        for (const std::string &line : kvtest::debug_lines("ASM"))
        {
            if (line.find("] ASM memory system current ") != std::string::npos)
                labels.push_back(line.substr(1, line.find(']') - 1));
        }
        return labels;
    }

    kvtest::PROJECT_DIR dir;
    KHD_DESIGN *design = nullptr;
    // Owned by the library once registered.
    ASM_TEST_ACCESSOR *accessor = nullptr;
    ASM_TEST_FACADE facade;
    bool out_flag = true;
};
