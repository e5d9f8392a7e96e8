#pragma once
// The number of the compiler-placed region the placer put an instance in (a
// region of its partition's netlist, netlistcore_report.h); -1 for none. The
// numbers of a name space's instances go with the name space.
class HDB_INSTANCE_NAME;

int hdb_get_region_number(const HDB_INSTANCE_NAME *iname);
void hdb_set_region_number(const HDB_INSTANCE_NAME *iname, int number);
