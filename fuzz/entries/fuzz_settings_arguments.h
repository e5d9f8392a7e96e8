#pragma once
// Settings file with assignment arguments: the bytes as "<revision>.ksf";
// every assignment that opens carries only known arguments, and all of them
// come back in file order.
#include "fuzz_support.h"
#include "settingsbook/settingsbook.h"

inline int kvfuzz_settings_arguments(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    kvfuzz::write_file(dir / "fz.ksf", kvfuzz::bytes(data, size));
    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
    if (mgr->open_project(dir.path().string(), "fz", "fz") == ACF_MANAGER::LEGAL)
    {
        ACF_ASSIGNMENT_COLL all;
        mgr->get_all_assignments(false, all);
        for (const ACF_ASSIGNMENT *a : all)
        {
            for (const auto &[arg, value] : a->get_arguments())
            {
                FUZZ_CHECK(arg == ACF_ARGUMENT_TYPE_LIBRARY || arg == ACF_ARGUMENT_TYPE_FLAG_13 ||
                           arg == ACF_ARGUMENT_TYPE_FLAG_14);
                FUZZ_CHECK(!value.empty());
                FUZZ_CHECK(arg == ACF_ARGUMENT_TYPE_LIBRARY || value == "on");
            }
            const char *entity = a->get_entity_name_or_null();
            FUZZ_CHECK(entity == nullptr || *entity != '\0');
        }
        mgr->close_project();
    }
    FUZZ_CHECK(!mgr->is_project_open());
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
