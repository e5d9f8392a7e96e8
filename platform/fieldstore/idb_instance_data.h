#pragma once
// Integer data the keyed data fields database keeps per instance name and
// field (of the database instance given).
class IDB_DATABASE;
class HDB_INSTANCE_NAME;

// Why synthesis could not turn a RAM into a LUTRAM (a reason code).
constexpr int IDB_FIELD_LUTRAM_CONVERSION_FAILURE_REASON = 1;

// False, value untouched, when none was set.
bool idb_get_int_data(const IDB_DATABASE *db, int field, const HDB_INSTANCE_NAME *name, int &value);
void idb_set_int_data(IDB_DATABASE *db, int field, const HDB_INSTANCE_NAME *name, int value);
// Forgets the data of a database instance (before it is destroyed).
void idb_clear_int_data(const IDB_DATABASE *db);
