#pragma once
// PLL facts that the reports read beside the atom parameters.
class CDB_ATOM_NODE;

class CUT_PLL_UTIL
{
public:
    // An older-kind PLL's nominal VCO period in picoseconds (its parameter
    // CGA_INT_NOMINAL_VCO_PERIOD); default_value for another atom, null, or
    // a PLL without the parameter.
    static int get_nominal_vco_period(const CDB_ATOM_NODE *pll, int default_value);
};
