#pragma once
// Constants the library builds at load time (kcu_startup.cpp).
#include <cstdint>
#include <string>
#include <vector>

#include "korvane_export.h"

// INI "KCU_MAX_DEFAULT_PROCESSORS", read once at load (default 16).
KCU_API int kcu_get_max_default_processors();
// The processor-count keywords "ALL" and "DEFAULT".
KCU_API const std::string &kcu_get_all_keyword();
KCU_API const std::string &kcu_get_default_keyword();
// File categories 0, 3, 4, 24 and report types 0, 2, 3 of the settings panels.
KCU_API const std::vector<uint8_t> &kcu_get_settings_file_categories();
KCU_API const std::vector<int> &kcu_get_settings_report_types();
