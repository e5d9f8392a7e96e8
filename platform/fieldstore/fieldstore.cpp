#include "fieldstore/fieldstore.h"

struct IDB_DATABASE::SLOTS
{
    KDB_SERVICE *service = nullptr;
    KDB_STATE *state = nullptr;
};

IDB_DATABASE::SLOTS &IDB_DATABASE::slots()
{
    static SLOTS s_slots;
    return s_slots;
}

void IDB_DATABASE::set_kdb_service_and_state(KDB_SERVICE *service, KDB_STATE *state)
{
    slots().service = service;
    slots().state = state;
}
KDB_SERVICE *IDB_DATABASE::get_kdb_service()
{
    return slots().service;
}
KDB_STATE *IDB_DATABASE::get_kdb_state()
{
    return slots().state;
}
