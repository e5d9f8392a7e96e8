#pragma once
// A fitted design for the pin tables: a netlist over an instance tree, a chip
// entry of the revision section, a toy device with pads, and a collector
// made on request.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cellaccess/cellaccess.h"
#include "chipstate/chipstate.h"
#include "ioloading/ioloading.h"
#include "journalstore/journalstore.h"
#include "kvdevice.h"
#include "kvfacade_settable.h"
#include "kvfixtures.h"
#include "kvnetlist.h"
#include "kvtest.h"
#include "netlistcore/netlistcore_io.h"
#include "partloader/partloader.h"
#include "reportstore/rdb_report_gen.h"
#include "reportstore/rdb_table.h"
#include "rpt_collector.h"
#include "rpt_manager.h"
#include "rpt_pin_tables.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"

using TABLE_TEXTS = std::vector<std::vector<std::string>>;

struct PIN_TABLE_FIXTURE
{
    // The tree description names child partitions where a test needs them.
    explicit PIN_TABLE_FIXTURE(int user_family = 50, int base_family = 50, const std::string &tree_description = "")
        : tree(kvfixtures::build_instance_tree(tree_description)), nl(kvfixtures::make_partition_netlist(tree.top_ns())),
          section(HDB_NAMESPACE::create("top", ""))
    {
        msg_clear_recorded();
        device = kvfixtures::make_toy_device(DEV_PART_DRV16F672C6);
        chip.set_atom_netlist(nl.get());
        chip.set_device_name("DRV45F1152I5");
        CDB_CMP_ENTRY::attach_db_entries(section.get())->set_chip_db_entry(&chip);
        facade.set_action_pt_instance(section.get());
        set_families(user_family, base_family);
    }
    ~PIN_TABLE_FIXTURE()
    {
        CDB_CMP_ENTRY::detach_db_entries(section.get());
        DMGR_UTILITY::destroy_device();
        cfg_clear_all_values();
        SIN_VALUE_UTILS::set_advanced_io_analysis_enabled(false);
    }
    void set_families(int user, int base)
    {
        facade.set_families(user, base);
        info.fill(static_cast<DEV_FAMILY_ENUM>(user), static_cast<DEV_FAMILY_ENUM>(base));
    }
    DEV_BASIC_INFO &basic() { return *device->get_basic_info(); }
    void set_flags(std::initializer_list<int> flags, bool on = true)
    {
        for (int flag : flags)
            basic().set_bool_data(flag, on);
    }

    // A pin; placed on a new pad "PIN_<gid>" at (gid, 0) in bank 1 when gid
    // is not negative.
    kvfixtures::IO_PIN pin(const std::string &name, CDB_PORT_DIRECTION direction, int gid = -1, int io_standard = 1)
    {
        kvfixtures::IO_PIN p = kvfixtures::add_io_pin(*nl, name, direction, io_standard);
        if (gid >= 0)
        {
            kvfixtures::add_toy_pad(gid, "PIN_" + std::to_string(gid), gid, 0, 0, 1);
            p.pad->set_location_index(gid);
        }
        return p;
    }
    CDB_ATOM_NODE *atom(const std::string &name, int type, int inputs = 0, int outputs = 0)
    {
        return kvfixtures::add_atom(*nl, name, type, inputs, outputs);
    }

    std::unique_ptr<RPT_COLLECTOR> collector()
    {
        return std::make_unique<RPT_COLLECTOR>(&facade, &info, CUT_RPT_REPORT_MODE::DEFAULT);
    }
    // The texts of one collected table (empty for none); fails the test when
    // a row is not as wide as the header.
    TABLE_TEXTS collect(RDB_OBJECT *(RPT_COLLECTOR::*panel)())
    {
        std::unique_ptr<RPT_COLLECTOR> c = collector();
        std::unique_ptr<RDB_OBJECT> table(((*c).*panel)());
        const TABLE_TEXTS rows = kvtest::table_texts(table.get());
        for (const std::vector<std::string> &row : rows)
            EXPECT_EQ(row.size(), rows.front().size());
        return rows;
    }
    // The cells of one pin's row in the table under the header's titles.
    std::string cell(const TABLE_TEXTS &rows, const std::string &pin, const std::string &title) const
    {
        if (rows.empty())
            return "<no table>";
        const auto column = std::find(rows[0].begin(), rows[0].end(), title);
        if (column == rows[0].end())
            return "<no column>";
        for (size_t r = 1; r < rows.size(); ++r)
        {
            if (rows[r][0] == pin)
                return rows[r][column - rows[0].begin()];
        }
        return "<no row>";
    }
    std::unique_ptr<CUT_ATOM_IO, void (*)(CUT_ATOM_IO *)> util(int family = 50)
    {
        return {CUT_ATOM_IO::create_util(nullptr, static_cast<DEV_FAMILY_ENUM>(family), 0), &CUT_ATOM_IO::destroy_util};
    }

    kvfixtures::INSTANCE_TREE tree;
    std::unique_ptr<CDB_ATOM_NETLIST> nl;
    std::unique_ptr<HDB_NAMESPACE> section;
    DEV_DEVICE *device = nullptr;
    CDB_CHIP_DB_ENTRY chip;
    TEST_CMP_FACADE_SETTABLE facade;
    RPT_DEVICE_INFO info;
};

// A fitter journal of the revision "top" in a temporary project folder.
struct RPT_JOURNAL_FIXTURE
{
    RPT_JOURNAL_FIXTURE()
    {
        gen_set_project_dir_path(dir.str());
        LOGDB_DATABASE::initialize("top", 2);
    }
    ~RPT_JOURNAL_FIXTURE()
    {
        LOGDB_DATABASE::unload_database();
        gen_set_project_dir_path("");
    }
    void add(int type, const std::vector<std::string> &fields)
    {
        LOGDB_DATABASE::get_database()->add_entry(type, fields);
    }
    kvtest::TEMP_DIR dir;
};

// The panels one manager files for the fixture's design, written as a
// report by the report generator: the report's text.
inline std::string rpt_report_text_of_panels(PIN_TABLE_FIXTURE &f, std::initializer_list<RPT_COLLECTOR_PANEL_ENUM> panels)
{
    RDB_FOLDER_OBJECT results("Fitter");
    {
        RPT_MANAGER manager(&f.facade, &results, CUT_RPT_REPORT_MODE::DEFAULT);
        for (RPT_COLLECTOR_PANEL_ENUM panel : panels)
            manager.collect_report_panel(panel, true, nullptr);
    }
    RDB_REPORT_GEN gen(&results, "Fitter Report for top");
    kvtest::TEMP_DIR dir;
    const std::filesystem::path path = dir.path() / "top.fit.rpt";
    EXPECT_TRUE(gen.write_report_files(path.string(), false));
    return kvtest::read_file(path);
}

// A golden file of the library's test data; empty (and a failure) without
// the test data folder.
inline std::string rpt_golden_text(const std::string &name)
{
    const char *golden = std::getenv("KORVANE_TEST_DATA");
    EXPECT_NE(golden, nullptr);
    return golden != nullptr ? kvtest::read_file(std::filesystem::path(golden) / name) : std::string();
}

// The first object of that name below the folder that is no folder, or null.
inline const RDB_OBJECT *rpt_find_filed_object(const RDB_OBJECT *object, const std::string &name)
{
    if (object->get_name() == name && dynamic_cast<const RDB_FOLDER_OBJECT *>(object) == nullptr)
        return object;
    if (const auto *folder = dynamic_cast<const RDB_FOLDER_OBJECT *>(object))
    {
        for (const RDB_OBJECT *child : folder->get_objects())
        {
            if (const RDB_OBJECT *found = rpt_find_filed_object(child, name))
                return found;
        }
    }
    return nullptr;
}

// The texts of the table that a manager of the fixture's facade files for
// the panel (empty when it files none).
inline TABLE_TEXTS rpt_filed_table_texts(PIN_TABLE_FIXTURE &f, RPT_COLLECTOR_PANEL_ENUM panel,
                                         const std::string &table_name)
{
    RDB_FOLDER_OBJECT results("Fitter");
    {
        RPT_MANAGER manager(&f.facade, &results, CUT_RPT_REPORT_MODE::DEFAULT);
        manager.collect_report_panel(panel, true, nullptr);
    }
    const RDB_OBJECT *table = rpt_find_filed_object(&results, table_name);
    return table != nullptr ? kvtest::table_texts(table) : TABLE_TEXTS{};
}
