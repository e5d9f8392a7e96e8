/*
 * Checks the text lookups by typed value and by datum number, including the cases that yield an
 * empty or generated text.
 */
#include <gtest/gtest.h>

#include "cellaccess/cellaccess_pll.h"
#include "celltext/celltext.h"

// Covers the overloads that take the kind from the enumeration's type, so no CGA_ENUM_KIND is
// passed here.
TEST(Celltext, EnumDataTextsAndTheUnsignedDataTranslator)
{
    const KTL_ENUM_TYPE<CDB_PM_LVPECL_TERM_TRISTATE_ENUM> ext(CDB_PM_LVPECL_TERM_TRISTATE_R_EXT0);
    EXPECT_EQ(astr_get_enum_data_user_string(ext), "r_ext0");
    EXPECT_EQ(astr_get_enum_data_debug_string(ext), "LVPECL_TERM_TRISTATE_R_EXT0");
    EXPECT_EQ(astr_get_enum_data_user_string(KTL_ENUM_TYPE<CDB_PM_VR2_RX_TERM_SEL_ENUM>(CDB_PM_VR2_RX_TERM_SEL_R_R2)),
              "r_r2");
    // A default-built value matches no row of the table, so its text is empty.
    EXPECT_EQ(astr_get_enum_data_user_string(KTL_ENUM_TYPE<CDB_PM_RX_TERM_SEL_ENUM>()), "");
    EXPECT_EQ(astr_get_enum_data_user_string(KTL_ENUM_TYPE<CDB_VR3IOPADS_PECL_WRAPPER_ENABLE_TERMINATION_ENUM>(
                  CDB_VR3IOPADS_PECL_WRAPPER_ENABLE_TERMINATION_TRUE)),
              "true");
    EXPECT_EQ(KTL_ENUM_TRANSLATOR<CGA_UINT_DATA_ENUM>::to_string(static_cast<CGA_UINT_DATA_ENUM>(446)),
              "PAD_TO_CORE_DELAY_CHAIN_A");
    EXPECT_EQ(KTL_ENUM_TRANSLATOR<CGA_UINT_DATA_ENUM>::to_string(static_cast<CGA_UINT_DATA_ENUM>(7)),
              "CGA_UINT_DATA_7");
}

TEST(Celltext, PllEnumerationsByDatumAndTheirTranslators)
{
    CGA_ENUM_KIND kind;
    // Must stop the test on failure, because kind is uninitialised until this call succeeds.
    ASSERT_TRUE(astr_get_enum_kind_of_datum(CGA_ENUM_PLL_BANDWIDTH_SELECT, kind));
    EXPECT_EQ(astr_get_enum_data_user_string(kind, 5), "Optimised");
    // Value 4 exists but has no user text; the debug text on the next line proves the row is
    // there.
    EXPECT_EQ(astr_get_enum_data_user_string(kind, 4), "");
    EXPECT_EQ(astr_get_enum_data_debug_string(kind, 4), "PLL_BW_CHARACTERISATION");
    // This datum has no row in the datum table.
    EXPECT_FALSE(astr_get_enum_kind_of_datum(CGA_ENUM_IOPLL_TYPE, kind));

    EXPECT_EQ(ktl_get_translator<CDB_PLL_COMPENSATION_MODE_ENUM>().get_string(2), "Source Synchronous");
    EXPECT_EQ(ktl_get_translator<CDB_IOPLL_FEEDBACK_ENUM>().get_string(5), "LVDS");
    EXPECT_EQ(ktl_get_translator<CDB_IOPLL_PLL_CLKIN_1_SRC_ENUM>().get_string(1), "Core Reference Clock");
    EXPECT_EQ(ktl_get_translator<CDB_CMU_FPLL_PLL_CLKIN_0_SRC_ENUM>().get_string(0), "Reference Clock Network");
    EXPECT_EQ(ktl_get_translator<CDB_CMU_FPLL_PLL_CLKIN_0_SRC_ENUM>().get_string(9), "");
}
