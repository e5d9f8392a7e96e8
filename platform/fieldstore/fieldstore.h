#pragma once
// Stand-in of the keyed data fields database: its model in the project
// database, kept as bytes.
#include "modelstore/kdb_bytes_model.h"

using IDB_MODEL = KDB_BYTES_MODEL<"idb">;
class IDB_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"idb">
{
};
