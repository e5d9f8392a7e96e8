#pragma once
// Stand-in of the suite's report database: where the report database keeps
// its reports in the project database, and its model there (kept as bytes).
#include <string>

#include "modelstore/kdb_bytes_model.h"
#include "modelstore/modelstore.h"

class RDB_REPORT
{
public:
    // The project database place of the revision's reports; empty until set.
    static void set_kdb_path(const KDB_PATH &path);
    static KDB_PATH get_kdb_path();
};

using RDB_MODEL = KDB_BYTES_MODEL<"rdb">;
class RDB_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"rdb">
{
};
