/*
 * Works out a PLL's feedback division from its stored parameters, which are chosen by the kind of
 * PLL atom.
 */
#include "atomutils/cut_ffpll_info.h"

#include "cellaccess/cellaccess.h"
#include "cellaccess/cellaccess_pll.h"
#include "netlistcore/netlistcore.h"

bool CUT_FFPLL_INFO::get_fractional_pll_m_divider(const CDB_ATOM_NODE *atom, int &m)
{
    if (atom == nullptr)
        return false;
    const CGA_INTERFACE *cga = cga_current_interface();
    if (atom->is_cmu_fpll())
        return cga->get_int_data(atom, CGA_INT_CMU_FPLL_M_CNT_DIV, m);
    if (!atom->is_iopll())
        return false;
    bool bypass = false;
    int high = 0;
    int low = 0;
    // All three reads must succeed even when the counter is bypassed; locals keep m untouched on
    // failure.
    if (!cga->get_bool_data(atom, CGA_BOOL_IOPLL_M_CNT_BYPASS_EN, bypass) ||
        !cga->get_int_data(atom, CGA_INT_IOPLL_M_CNT_HI_DIV, high) ||
        !cga->get_int_data(atom, CGA_INT_IOPLL_M_CNT_LO_DIV, low))
        return false;
    // Added in 64 bits so large counts cannot overflow, then clamped: 5 and 4 give 9, 2147483647
    // and 1 give 2147483647.
    const long long sum = static_cast<long long>(high) + low;
    m = bypass ? 1 : static_cast<int>(sum > 2147483647LL ? 2147483647LL : sum < -2147483647LL ? -2147483647LL : sum);
    return true;
}
