#pragma once
// Developer switches: the bytes as the project's "korvane.ini", then as the
// switch text a settings assignment carries.
#include "fuzz_support.h"
#include "switchreader/switchreader.h"

inline int kvfuzz_ini_file(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    const std::string text = kvfuzz::bytes(data, size);
    const std::string before = cfg_get_value("fuzz_switch", "unset");
    kvfuzz::write_file(dir / "korvane.ini", text);
    cfg_set_project_folder(dir.path().string());
    (void)cfg_get_value("fuzz_switch");
    (void)cfg_get_int_value("fuzz_switch", 7);
    (void)cfg_is_on("fuzz_switch");
    // Leaving the project forgets its switches.
    cfg_set_project_folder("");
    FUZZ_CHECK(cfg_get_value("fuzz_switch", "unset") == before);

    cfg_process_ini_string(text, false);
    (void)cfg_get_int_value("fuzz_switch", 7);
    (void)cfg_is_on("fuzz_switch");
    cfg_clear_all_values();
    FUZZ_CHECK(cfg_get_value("fuzz_switch", "unset") == before);
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
