/*
 * Gives six PLL enumerations their number-to-text tables through specialisations of
 * ktl_get_translator. Three pair lists feed them: the feedback modes serve both compensation
 * enumerations, and the IOPLL and FPLL source lists each serve clock inputs 0 and 1. A
 * specialisation builds its translator from its list on the first call and returns a reference to
 * that same object afterwards.
 */
#include "cellaccess/cellaccess_pll.h"

namespace
{
// Both compensation enumerations name the same feedback modes.
const std::vector<std::pair<int, std::string>> k_feedback_modes = {
    {0, "Direct"},
    {1, "Normal"},
    {2, "Source Synchronous"},
    {3, "Zero Delay Buffer"},
    {4, "External Feedback"},
    {5, "LVDS"},
};
const std::vector<std::pair<int, std::string>> k_iopll_sources = {
    {0, "Dedicated Clock Input"},
    {1, "Core Reference Clock"},
    {2, "Adjacent PLL Cascade"},
    {3, "Reference Clock Network"},
};
// Holds the same four texts as the IOPLL list under other numbers: 0 is Reference Clock Network
// here but Dedicated Clock Input there, so the two lists must stay separate.
const std::vector<std::pair<int, std::string>> k_fpll_sources = {
    {0, "Reference Clock Network"},
    {1, "Dedicated Clock Input"},
    {2, "Core Reference Clock"},
    {3, "Adjacent PLL Cascade"},
};
} // namespace

template <> const KTL_TRANSLATOR &ktl_get_translator<CDB_PLL_COMPENSATION_MODE_ENUM>()
{
    static const KTL_TRANSLATOR s_translator(k_feedback_modes);
    return s_translator;
}
template <> const KTL_TRANSLATOR &ktl_get_translator<CDB_IOPLL_FEEDBACK_ENUM>()
{
    static const KTL_TRANSLATOR s_translator(k_feedback_modes);
    return s_translator;
}
template <> const KTL_TRANSLATOR &ktl_get_translator<CDB_IOPLL_PLL_CLKIN_0_SRC_ENUM>()
{
    static const KTL_TRANSLATOR s_translator(k_iopll_sources);
    return s_translator;
}
template <> const KTL_TRANSLATOR &ktl_get_translator<CDB_IOPLL_PLL_CLKIN_1_SRC_ENUM>()
{
    static const KTL_TRANSLATOR s_translator(k_iopll_sources);
    return s_translator;
}
template <> const KTL_TRANSLATOR &ktl_get_translator<CDB_CMU_FPLL_PLL_CLKIN_0_SRC_ENUM>()
{
    static const KTL_TRANSLATOR s_translator(k_fpll_sources);
    return s_translator;
}
template <> const KTL_TRANSLATOR &ktl_get_translator<CDB_CMU_FPLL_PLL_CLKIN_1_SRC_ENUM>()
{
    static const KTL_TRANSLATOR s_translator(k_fpll_sources);
    return s_translator;
}
