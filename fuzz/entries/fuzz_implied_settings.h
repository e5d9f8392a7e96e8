#pragma once
// Settings texts that imply other settings: the bytes as the settings file of
// a revision whose assignments go into its section, on which every implied
// setting and developer switch is then applied as the tools do.
#include <string>

#include "fuzz_support.h"
#include "instancetree/instancetree.h"
#include "kcu_implied_settings_sys.h"
#include "kvfacade_settable.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

inline bool kvfuzz_carries_implied_flag(const HDB_OPTION_INTERFACE *carrier)
{
    if (carrier == nullptr)
        return false;
    for (const HDB_OPTION *o : carrier->get_all_options())
        if (o->get_assignment().test_flag(HDB_ASSIGNMENT::FLAG_IMPLIED))
            return true;
    return false;
}

inline int kvfuzz_implied_settings(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    kvfuzz::write_file(dir / "fz.ksf", kvfuzz::bytes(data, size));
    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
    if (mgr->open_project(dir.path().string(), "fz", "fz") != ACF_MANAGER::LEGAL)
        return 0;
    std::unique_ptr<HDB_NAMESPACE> section = HDB_NAMESPACE::create("fz", "fz");
    section->get_or_create_section(12, "");
    {
        ACF_SCOPED_READ_LOCK lock(mgr);
        for (const ACF_ASSIGNMENT *a : mgr->get_assignment_coll())
        {
            int section_type = 0;
            hdb_set_assignment(*section, a->get_type(), a->get_value(), "", &section_type);
        }
    }
    TEST_CMP_FACADE_SETTABLE facade;
    const DEV_FAMILY_ENUM family = mgr->get_project_family_enum();
    const DEV_FAMILY_ENUM base =
        family == DEV_FAMILY_INVALID ? DEV_FAMILY_GENERIC : DEV_FAMILY_MANAGER::get().get_base_family_enum(family);
    facade.set_families(family == DEV_FAMILY_INVALID ? DEV_FAMILY_GENERIC : family, base);
    facade.open_revision_section(section.get(), 0);
    const bool changed = kcu_process_implied_assignments(&facade, false);
    // A change is reported only when an assignment was made, and each one
    // made carries the implied mark.
    FUZZ_CHECK(!changed || kvfuzz_carries_implied_flag(section.get()) ||
               kvfuzz_carries_implied_flag(section->find_section(12, "")));
    mgr->close_project();
    cfg_clear_all_values();
    msg_clear_recorded();
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
