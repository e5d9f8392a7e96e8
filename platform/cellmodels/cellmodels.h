#pragma once
// Stand-in of the cell model library: the handlers of the atom model and of
// the atom-traits model. The atom model is the netlist model of netlistcore;
// its handler here is that one under this library's name.
#include "modelstore/kdb_bytes_model.h"
#include "netlistcore/netlistcore.h"

class ATMX_ATOM_MODEL_HANDLER : public CDB_ATOM_MODEL_HANDLER
{
public:
    static constexpr const char *s_model_type_string = CDB_ATOM_KDB_MODEL::s_model_type_string;
};

using ATMX_ATOM_TRAITS_MODEL = KDB_BYTES_MODEL<"atom_traits">;
class ATMX_ATOM_TRAITS_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"atom_traits">
{
};
