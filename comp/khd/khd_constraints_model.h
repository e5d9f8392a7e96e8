#pragma once
// The constraints model of the project database: the design's constraint
// database kept as an archive.
#include <memory>

#include "khd_enum_sys.h"
#include "korvane_export.h"
#include "modelstore/kdb_pdb_model.h"
#include "nodeclocks/nodeclocks.h"

extern template class KDB_PDB_MODEL<CDB_CONSTRAINTS_DB>;
extern template class KDB_PDB_MODEL_HANDLER<CDB_CONSTRAINTS_DB>;

using KHD_CONSTRAINTS_MODEL = KDB_PDB_MODEL<CDB_CONSTRAINTS_DB>;

// The type name the design root registers the handler under.
KHD_API extern const char *const KHD_CONSTRAINTS_MODEL_TYPE;

KHD_API std::unique_ptr<KDB_MODEL_HANDLER> khd_new_constraints_model_handler();

class KHD_DESIGN;
class KDB_STATE;

// Before the flat block is saved: when its state holds the constraints model,
// the process-wide store is copied into the model and its targets are
// translated, at the atom level from synthesized on, else at the gate level.
// Without the model nothing happens.
void khd_translate_flat_constraints(const KHD_DESIGN &design, KDB_STATE &flat_state, KHD_SNAPSHOT snapshot);
