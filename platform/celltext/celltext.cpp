/*
 * Turns enumerated parameter values and unsigned data ids into text by searching constant tables.
 * A caller holding only a datum number first asks astr_get_enum_kind_of_datum() for the
 * enumeration, then passes that kind with the value to the user or debug text function. Both text
 * functions go through find(), so they agree on which values exist. There is no shared mutable
 * state, and a missing entry gives an empty text, a generated text or false, not an error.
 */
#include "celltext/celltext.h"

#include "cellaccess/cellaccess_pll.h"

namespace
{
// One value of one enumeration. The number alone is not unique, as the enumerations reuse the same
// small values, so kind and value together form the key.
struct ENUM_TEXT
{
    CGA_ENUM_KIND kind;
    int value;
    const char *user;
    const char *debug;
};

// The receiver and LVPECL termination atoms share their settings' texts.
#define TERMINATION_TEXTS(K)                                                                                           \
    {CGA_ENUM_KIND::K, 1, "r_ext0", #K "_R_EXT0"}, {CGA_ENUM_KIND::K, 2, "r_r1", #K "_R_R1"},                            \
        {CGA_ENUM_KIND::K, 3, "r_r2", #K "_R_R2"}

// TERMINATION_TEXTS(RX_TERM_SEL) yields three rows; value 2 gets user text "r_r1" and debug text
// "RX_TERM_SEL_R_R1". Value 0, the INVALID setting of those enumerations, has no row and so reads
// as empty text.
constexpr ENUM_TEXT s_texts[] = {
    TERMINATION_TEXTS(LVPECL_TERM_TRISTATE),
    TERMINATION_TEXTS(VR_LVPECL_TERM_TRISTATE),
    TERMINATION_TEXTS(VR2_LVPECL_TERM_TRISTATE),
    TERMINATION_TEXTS(RX_TERM_SEL),
    TERMINATION_TEXTS(VR_RX_TERM_SEL),
    TERMINATION_TEXTS(VR2_RX_TERM_SEL),
    {CGA_ENUM_KIND::PECL_WRAPPER_ENABLE_TERMINATION, 0, "false", "ENABLE_TERMINATION_FALSE"},
    {CGA_ENUM_KIND::PECL_WRAPPER_ENABLE_TERMINATION, 1, "true", "ENABLE_TERMINATION_TRUE"},
    // A PLL's loop bandwidth; the characterisation setting has no user text.
    {CGA_ENUM_KIND::PLL_BANDWIDTH_SELECT, 0, "Low", "PLL_BW_LOW"},
    {CGA_ENUM_KIND::PLL_BANDWIDTH_SELECT, 1, "Medium", "PLL_BW_MEDIUM"},
    {CGA_ENUM_KIND::PLL_BANDWIDTH_SELECT, 2, "High", "PLL_BW_HIGH"},
    {CGA_ENUM_KIND::PLL_BANDWIDTH_SELECT, 3, "Auto", "PLL_BW_AUTO"},
    {CGA_ENUM_KIND::PLL_BANDWIDTH_SELECT, 4, "", "PLL_BW_CHARACTERISATION"},
    {CGA_ENUM_KIND::PLL_BANDWIDTH_SELECT, 5, "Optimised", "PLL_BW_OPTIMISED"},
    {CGA_ENUM_KIND::PLL_COMPENSATION_MODE, 0, "Direct", "PLL_COMP_DIRECT"},
    {CGA_ENUM_KIND::PLL_COMPENSATION_MODE, 1, "Normal", "PLL_COMP_NORMAL"},
    {CGA_ENUM_KIND::PLL_COMPENSATION_MODE, 2, "Source Synchronous", "PLL_COMP_SOURCE_SYNCHRONOUS"},
    {CGA_ENUM_KIND::PLL_COMPENSATION_MODE, 3, "Zero Delay Buffer", "PLL_COMP_ZDB"},
    {CGA_ENUM_KIND::PLL_COMPENSATION_MODE, 4, "External Feedback", "PLL_COMP_EXTERNAL_FEEDBACK"},
    {CGA_ENUM_KIND::PLL_COMPENSATION_MODE, 5, "LVDS", "PLL_COMP_LVDS"},
    {CGA_ENUM_KIND::CMU_FPLL_DSM_MODE, 0, "Integer", "DSM_INTEGER"},
    {CGA_ENUM_KIND::CMU_FPLL_DSM_MODE, 1, "Fractional", "DSM_FRACTIONAL"},
};

struct DATUM_KIND
{
    int datum;
    CGA_ENUM_KIND kind;
};

// Each kind has one row here; a new kind that is to be reached by datum number needs a row in this
// table as well as its texts above.
constexpr DATUM_KIND s_datum_kinds[] = {
    {CGA_ENUM_PLL_BANDWIDTH_SELECT, CGA_ENUM_KIND::PLL_BANDWIDTH_SELECT},
    {CGA_ENUM_PLL_COMPENSATION_MODE, CGA_ENUM_KIND::PLL_COMPENSATION_MODE},
    {CGA_ENUM_CMU_FPLL_DSM_MODE, CGA_ENUM_KIND::CMU_FPLL_DSM_MODE},
    {CGA_ENUM_DATUM_VR2_LVPECL_TERM_TRISTATE, CGA_ENUM_KIND::VR2_LVPECL_TERM_TRISTATE},
    {CGA_ENUM_DATUM_VR3_PECL_ENABLE_TERMINATION, CGA_ENUM_KIND::PECL_WRAPPER_ENABLE_TERMINATION},
    {CGA_ENUM_DATUM_VR2_RX_TERM_SEL, CGA_ENUM_KIND::VR2_RX_TERM_SEL},
    {CGA_ENUM_DATUM_VR_RX_TERM_SEL, CGA_ENUM_KIND::VR_RX_TERM_SEL},
    {CGA_ENUM_DATUM_VR_LVPECL_TERM_TRISTATE, CGA_ENUM_KIND::VR_LVPECL_TERM_TRISTATE},
    {CGA_ENUM_DATUM_RX_TERM_SEL, CGA_ENUM_KIND::RX_TERM_SEL},
    {CGA_ENUM_DATUM_LVPECL_TERM_TRISTATE, CGA_ENUM_KIND::LVPECL_TERM_TRISTATE},
};
#undef TERMINATION_TEXTS

// Returns the first matching row, which lives as long as the program, or null when the pair is
// absent.
const ENUM_TEXT *find(CGA_ENUM_KIND kind, int value)
{
    for (const ENUM_TEXT &t : s_texts)
    {
        if (t.kind == kind && t.value == value)
            return &t;
    }
    return nullptr;
}

struct UINT_NAME
{
    int id;
    const char *name;
};

// Delay-chain ids and the buffer values of the interface.
constexpr UINT_NAME s_uint_names[] = {
    {12, "PAD_TO_CORE_DELAY_CHAIN_0"}, {13, "PAD_TO_CORE_DELAY_CHAIN_1"}, {14, "TCO_DELAY_CHAIN"},
    {15, "PAD_TO_INPUT_REG_DELAY_CHAIN"}, {16, "TCOE_DELAY_CHAIN"}, {17, "DQS_LOCAL_CLOCK_DELAY_CHAIN"},
    {18, "NDQS_LOCAL_CLOCK_DELAY_CHAIN"}, {19, "DQSOUT_DELAY_CHAIN"}, {98, "OUTPUT_BUFFER_PRE_EMPHASIS"},
    {99, "OUTPUT_BUFFER_DIFFERENTIAL_VOLTAGE"}, {284, "BUFFER_SLEW_RATE"},
    {294, "PAD_TO_INPUT_REG_DELAY_CHAIN_0"}, {296, "PAD_TO_INPUT_REG_DELAY_CHAIN_1"}, {300, "T1_OE_DELAY_CHAIN"},
    {301, "T10_DQS_DELAY_CHAIN"}, {302, "T11_OE_DELAY_CHAIN"}, {303, "T9_DQS_DELAY_CHAIN"},
    {304, "T7_OE_DELAY_CHAIN"}, {305, "T9_OE_DELAY_CHAIN"}, {430, "INPUT_DELAY_CHAIN_0"},
    {431, "INPUT_DELAY_CHAIN_1"}, {446, "PAD_TO_CORE_DELAY_CHAIN_A"}, {447, "PAD_TO_CORE_DELAY_CHAIN_B"},
    {448, "OUTPUT_DELAY_CHAIN_0"}, {449, "OUTPUT_DELAY_CHAIN_1"},
};
} // namespace

// On false, kind is left as the caller had it, so it must not be relied on without checking the
// result.
bool astr_get_enum_kind_of_datum(int datum, CGA_ENUM_KIND &kind)
{
    for (const DATUM_KIND &d : s_datum_kinds)
    {
        if (d.datum == datum)
        {
            kind = d.kind;
            return true;
        }
    }
    return false;
}

// An empty result has two causes: no such value, or a value without user text, such as bandwidth
// setting 4. The debug text tells them apart.
std::string astr_get_enum_data_user_string(CGA_ENUM_KIND kind, int value)
{
    const ENUM_TEXT *t = find(kind, value);
    return t != nullptr ? t->user : "";
}

std::string astr_get_enum_data_debug_string(CGA_ENUM_KIND kind, int value)
{
    const ENUM_TEXT *t = find(kind, value);
    return t != nullptr ? t->debug : "";
}

std::string KTL_ENUM_TRANSLATOR<CGA_UINT_DATA_ENUM>::to_string(CGA_UINT_DATA_ENUM id)
{
    for (const UINT_NAME &n : s_uint_names)
    {
        if (n.id == id)
            return n.name;
    }
    // Ids in the gaps of the table end here; 20, for example, gives "CGA_UINT_DATA_20".
    return "CGA_UINT_DATA_" + std::to_string(static_cast<int>(id));
}
