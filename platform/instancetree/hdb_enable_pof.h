#pragma once
// Whether a compile may write programming files: a benchmarking synthesis
// turns it off by the name space's named option "ENABLE_POF" (variable 0,
// the option's name standing for it).
class HDB_NAMESPACE;

// True unless the name space holds the option "ENABLE_POF" and it is off.
bool hdb_get_enable_pof(const HDB_NAMESPACE &ns);
void hdb_set_enable_pof(HDB_NAMESPACE &ns, bool on);
