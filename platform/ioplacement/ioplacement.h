#pragma once
// Stand-in of the periphery placement library: its placement state model in
// the project database, kept as bytes.
#include "modelstore/kdb_bytes_model.h"

using FPP_PLACEMENT_STATE_MODEL = KDB_BYTES_MODEL<"fpp_placement_state">;
class FPP_PLACEMENT_STATE_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"fpp_placement_state">
{
};
