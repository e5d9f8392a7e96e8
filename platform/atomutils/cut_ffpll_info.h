#pragma once
// Facts of a fractional-capable PLL atom read from its parameters.
class CDB_ATOM_NODE;

class CUT_FFPLL_INFO
{
public:
    // The feedback (M) division of the PLL: a CMU fractional PLL's M
    // divider, an IOPLL's M counter (1 when bypassed, else high + low).
    // False, m untouched, for another atom or one lacking the parameters.
    static bool get_fractional_pll_m_divider(const CDB_ATOM_NODE *atom, int &m);
};
