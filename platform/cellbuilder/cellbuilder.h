#pragma once
// Stand-in of the atom factory's pool of scratch atoms, kept for the whole
// process (the factory is declared with the netlist). A design load releases
// the pool before the top partition's netlist is numbered, so no pooled atom
// carries an id of an earlier design.
#include "netlistcore/netlistcore.h"
