#pragma once
// Stand-in of the block configuration library: its models in the project
// database (the block configuration, the chip extension and the device),
// kept as bytes.
#include "modelstore/kdb_bytes_model.h"

using DBCM_MODEL = KDB_BYTES_MODEL<"dbcm">;
class DBCM_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"dbcm">
{
};
using DBCM_CHIPX_MODEL = KDB_BYTES_MODEL<"dbcm_chipx">;
class DBCM_CHIPX_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"dbcm_chipx">
{
};
using DBCM_DEVICE_MODEL = KDB_BYTES_MODEL<"dbcm_device">;
class DBCM_DEVICE_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"dbcm_device">
{
};
