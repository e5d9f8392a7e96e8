#pragma once
// The a2c read of a partition's load where its state's stored model headers
// were listed already (khd_database_model_utils.cpp).
#include <vector>

#include "khd_database_model_utils_sys.h"
#include "modelstore/modelstore.h"

namespace KHD_DATABASE_MODEL_UTILS
{
// As process_a2c. listed, when given, holds the state's stored model headers
// as KDB_SERVICE::list_model_headers lists them: whether an a2c model is
// stored is looked up there, not in the header file again.
KHD_API bool process_a2c_listed(KHD_PARTITION &partition, const ATOM_ID_MAP &remap, KHD_SNAPSHOT snapshot,
                                const std::vector<KDB_MODEL_HEADER> *listed);
} // namespace KHD_DATABASE_MODEL_UTILS
