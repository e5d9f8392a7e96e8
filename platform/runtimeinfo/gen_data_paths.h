#pragma once
// Folders of the suite's data beside the install.
#include <string>

// The suite's unshipped data folder: "<device-data root>/not_shipped" (the
// root of dev_set_ddb_root, else KORVANE_DDB_ROOT); "" when no root is set.
// Defined beside the data root (partcatalog).
std::string gen_get_unshipped_data_fullpath();
