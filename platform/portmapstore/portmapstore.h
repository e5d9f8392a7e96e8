#pragma once
// Stand-in of the port-map database: its mapping model in the project
// database, kept as bytes.
#include "modelstore/kdb_bytes_model.h"

using U2B2_MAPPING_MODEL = KDB_BYTES_MODEL<"u2b2_mapping">;
class U2B2_MAPPING_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"u2b2_mapping">
{
};
