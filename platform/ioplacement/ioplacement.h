#pragma once
// Stand-in of the periphery placement library: its placement state model in
// the project database, kept as bytes, and the service and state its handler
// reads the model from.
#include "modelstore/kdb_bytes_model.h"

using FPP_PLACEMENT_STATE_MODEL = KDB_BYTES_MODEL<"fpp_placement_state">;
class FPP_PLACEMENT_STATE_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"fpp_placement_state">
{
public:
    // Process-wide slots, borrowed.
    static void set_kdb_service(KDB_SERVICE *service);
    static void set_kdb_state(KDB_STATE *state);
    static KDB_SERVICE *get_kdb_service();
    static KDB_STATE *get_kdb_state();

private:
    struct SLOTS;
    static SLOTS &slots();
};
