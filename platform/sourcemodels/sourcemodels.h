#pragma once
// Stand-in of the source model library: a partition's constraint files and
// source files as models in the project database, kept as bytes.
#include "modelstore/kdb_bytes_model.h"

using KHD_SDC_DATABASE_MODEL = KDB_BYTES_MODEL<"sdc_database">;
class KHD_SDC_DATABASE_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"sdc_database">
{
};
using KHD_SOURCE_DATABASE_MODEL = KDB_BYTES_MODEL<"source_database">;
class KHD_SOURCE_DATABASE_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"source_database">
{
};
