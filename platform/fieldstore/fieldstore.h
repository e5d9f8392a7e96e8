#pragma once
// Stand-in of the keyed data fields database: its model in the project
// database, kept as bytes, and the service and state it reads and writes.
#include "modelstore/kdb_bytes_model.h"

using IDB_MODEL = KDB_BYTES_MODEL<"idb">;
class IDB_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"idb">
{
};

// The database's slots: the service and the flat block's state that its
// fields live in. Both are borrowed.
class IDB_DATABASE
{
public:
    static void set_kdb_service_and_state(KDB_SERVICE *service, KDB_STATE *state);
    static KDB_SERVICE *get_kdb_service();
    static KDB_STATE *get_kdb_state();

private:
    struct SLOTS;
    static SLOTS &slots();
};
