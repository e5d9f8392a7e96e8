#pragma once
// Stand-in of the synthesis gate netlist library: the gate netlist model and
// the two models of its reconstruction database, kept as bytes.
#include "modelstore/kdb_bytes_model.h"

using CDB_SGATE_KDB_MODEL = KDB_BYTES_MODEL<"sgate_netlist">;
class CDB_SGATE_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"sgate_netlist">
{
};
using CDB_SGATE_RECONSTRUCT_ENTRY_KDB_MODEL = KDB_BYTES_MODEL<"sgate_reconstruct_entry">;
class CDB_SGATE_RECONSTRUCT_ENTRY_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"sgate_reconstruct_entry">
{
};
using CDB_SGATE_RECONSTRUCT_HDB_INFO_KDB_MODEL = KDB_BYTES_MODEL<"sgate_reconstruct_hdb_info">;
class CDB_SGATE_RECONSTRUCT_HDB_INFO_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"sgate_reconstruct_hdb_info">
{
};
