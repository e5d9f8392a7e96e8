#pragma once
// The text form of a partition's atom mappings, as backward-compatible
// snapshots keep it in "a2c.cdbx" (gzip):
//
//   a2c 1
//   map <old atom id> <i|o> <terminal index> <name>
//   meta <old atom id> <i|o> <terminal index> <key> <value>
//
// Atom ids are those the partition had when the file was written; the
// reader takes them to the loaded netlist's ids through the remap table.
#include <cstdint>
#include <istream>

#include "templatekit/ktl_id_remap.h"

class CDB_ATOM_NETLIST;

// Reads into the process's reader (installed when none is). False, with
// nothing added, for malformed text, an id the table lacks, or an atom or
// terminal the netlist lacks.
bool a2c_read_ascii_for_partition(CDB_ATOM_NETLIST &netlist, const KTL_ID_REMAP &remap,
                                  std::istream &in);
