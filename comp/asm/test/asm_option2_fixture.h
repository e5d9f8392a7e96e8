#pragma once
// A compile of one family ready for the SDM option builder: settings on the
// design's flat name space, chip 0's stored sections, the posted messages.
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "asm_compile_fixture.h"
#include "asm_option2.h"
#include "bitsettings/bitsettings.pb.h"
#include "blocksettings/blocksettings.h"
#include "partcatalog/partcatalog.h"
#include "partcatalog/partcatalog_sdm_traits.h"
#include "partcatalog/partcatalog_vantel.h"

struct SETTING
{
    int id;
    std::string value;
};

struct OPTION2_FIXTURE : ASM_COMPILE_FIXTURE
{
    explicit OPTION2_FIXTURE(const std::string &family) : ASM_COMPILE_FIXTURE(family) {}
    ~OPTION2_FIXTURE()
    {
        dev_clear_trait_changes();
        dev_clear_vantel_changes();
    }

    CDB_CHIP_DB_ENTRY *chip() { return CDB_CMP_ENTRY::get_db_entries(facade.get_revision_section())->get_chip_db_entry(); }
    HDB_NAMESPACE &flat() { return design->get_flat_state().get_hdb(); }
    DEV_DEVICE_ENUM device() { return DEV_PART_MANAGER::get().get_base_device_of(chip()->get_part_enum()); }

    // Text settings as the settings file gives them; bool ones as bools.
    void set(const std::vector<SETTING> &settings)
    {
        for (const SETTING &s : settings)
            flat().set_string_option(s.id, s.value);
    }
    void set_bool(int id, bool on) { flat().set_bool_option(id, on); }
    // A key file of that many bytes in the project folder, assigned as the
    // design's authentication key.
    std::string key_file(size_t size, const std::string &name = "design.kky")
    {
        const std::string path = dir.str() + "/" + name;
        std::ofstream(path, std::ios::binary) << std::string(size, 'k');
        set({{1399, path}});
        return path;
    }

    // Chip 0's "OPTIONS" section holds the record before the build.
    static void preload(const PB::OPTIONS &options)
    {
        DBCM_CHIP *chip0 = DBCM_DB_MANAGER::get_instance()->get_chip(0);
        DBCM_VSECTIONS *store = chip0->get_vsections() ? chip0->get_vsections() : chip0->create_vsections();
        store->add_or_overwrite("OPTIONS", 1, 10, options.SerializeAsString(), true);
    }
    static PB::OPTIONS stored()
    {
        PB::OPTIONS options;
        const DBCM_VSECTIONS *store = DBCM_DB_MANAGER::get_instance()->get_chip(0)->get_vsections();
        if (store != nullptr && store->get("OPTIONS") != nullptr)
        {
            EXPECT_TRUE(options.ParseFromString(store->get("OPTIONS")->bytes));
        }
        return options;
    }

    // With dump, a build that succeeded then writes its dump, as the compile
    // does once nothing refused the run.
    bool build(bool dump = false)
    {
        ASM_OPTION2 option2(&facade, chip(), 0x5u, &DEV_PART_MANAGER::get());
        const bool result = option2.build_sdm_option_data();
        if (dump && result)
            option2.write_dump();
        options = option2.get_options();
        return result;
    }

    static std::vector<uint32_t> posted()
    {
        std::vector<uint32_t> ids;
        for (const MSG_RECORD &record : msg_recorded())
            ids.push_back(record.id);
        return ids;
    }
    static const MSG_RECORD *find_posted(uint32_t id)
    {
        for (const MSG_RECORD &record : msg_recorded())
            if (record.id == id)
                return &record;
        return nullptr;
    }

    std::vector<std::string> pins() const
    {
        std::vector<std::string> usages;
        for (const PB::OPTIONS_PINMUX &pin : options.device().sdm().pinmux())
            usages.push_back(pin.usage());
        return usages;
    }
    std::vector<std::pair<uint32_t, std::string>> features() const
    {
        std::vector<std::pair<uint32_t, std::string>> list;
        for (const PB::OPTIONS_REQUIRED_FEATURE &feature : options.features())
            list.emplace_back(feature.id(), feature.name());
        return list;
    }

    PB::OPTIONS options;
};

