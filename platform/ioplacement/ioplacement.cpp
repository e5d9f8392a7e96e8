/*
 * Keeps one process-wide pair of pointers in a function-local static, which the setters overwrite
 * and the getters return. Both are null until set; nothing here deletes them, so the owner clears
 * the slots before the objects go.
 */
#include "ioplacement/ioplacement.h"

struct FPP_PLACEMENT_STATE_MODEL_HANDLER::SLOTS
{
    KDB_SERVICE *service = nullptr;
    KDB_STATE *state = nullptr;
};

FPP_PLACEMENT_STATE_MODEL_HANDLER::SLOTS &FPP_PLACEMENT_STATE_MODEL_HANDLER::slots()
{
    static SLOTS s_slots;
    return s_slots;
}

void FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_service(KDB_SERVICE *service)
{
    slots().service = service;
}
void FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_state(KDB_STATE *state)
{
    slots().state = state;
}
KDB_SERVICE *FPP_PLACEMENT_STATE_MODEL_HANDLER::get_kdb_service()
{
    return slots().service;
}
KDB_STATE *FPP_PLACEMENT_STATE_MODEL_HANDLER::get_kdb_state()
{
    return slots().state;
}
