#include "khd_constraints_model.h"

template class KDB_PDB_MODEL<CDB_CONSTRAINTS_DB>;
template class KDB_PDB_MODEL_HANDLER<CDB_CONSTRAINTS_DB>;

const char *const KHD_CONSTRAINTS_MODEL_TYPE = "constraints";

std::unique_ptr<KDB_MODEL_HANDLER> khd_new_constraints_model_handler()
{
    return std::make_unique<KDB_PDB_MODEL_HANDLER<CDB_CONSTRAINTS_DB>>(KHD_CONSTRAINTS_MODEL_TYPE, "KHD");
}
