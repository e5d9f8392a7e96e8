/*
 * Fills the flat block's constraints model from the process-wide store. The model and handler
 * templates are instantiated here, since the header declares them extern.
 * khd_translate_flat_constraints assigns the store over the model's database and then translates
 * the targets in that database, so the translation is not applied to the store.
 */
#include "khd_constraints_model.h"

#include "khd_constraints_sys.h"
#include "khd_design_sys.h"

template class KDB_PDB_MODEL<CDB_CONSTRAINTS_DB>;
template class KDB_PDB_MODEL_HANDLER<CDB_CONSTRAINTS_DB>;

const char *const KHD_CONSTRAINTS_MODEL_TYPE = "constraints";

std::unique_ptr<KDB_MODEL_HANDLER> khd_new_constraints_model_handler()
{
    return std::make_unique<KDB_PDB_MODEL_HANDLER<CDB_CONSTRAINTS_DB>>(KHD_CONSTRAINTS_MODEL_TYPE, "KHD");
}

void khd_translate_flat_constraints(const KHD_DESIGN &design, KDB_STATE &flat_state, KHD_SNAPSHOT snapshot)
{
    const std::string name = CDB_CONSTRAINTS_MGR::get_model_name();
    if (!flat_state.has_model(name))
        return;
    auto *model = dynamic_cast<KHD_CONSTRAINTS_MODEL *>(flat_state.get_model(name));
    // A model of this name but of another type is an internal error, whereas an absent one is
    // passed over.
    if (model == nullptr)
        MSG_INTERNAL_ERROR::report("constraints_model", "KHD", __FILE__, __LINE__);
    CDB_CONSTRAINTS_DB *db = model->get_db();
    if (db == nullptr)
        MSG_INTERNAL_ERROR::report("db", "KHD", __FILE__, __LINE__);
    *db = CDB_CONSTRAINTS_MGR::get();
    if (snapshot.value() >= KHD_SNAPSHOT::SYNTHESIZED)
        KHD_CONSTRAINTS_TOOLS::translate_atom_targets_for_serialization(*db, design);
    else
        KHD_CONSTRAINTS_TOOLS::translate_sgate_targets_for_serialization(*db, design);
}
