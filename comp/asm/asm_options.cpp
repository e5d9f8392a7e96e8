#include "asm_options.h"

#include "bitfieldmodel/bitfieldmodel.h"

bool ASM_OPTIONS::load_from_project(CMP_FACADE *, HDB_OPTION_INTERFACE *, CDB_CHIP_DB_ENTRY *)
{
    return false;
}

ASMCC_NETLIST_FAQ *ASM_OPTIONS::get_netlist_faq() const
{
    return new ASMCC_NETLIST_FAQ(ASMCC_SOURCE_NETLIST_FULL_PLACE_AND_ROUTE, true, true, true, false);
}
