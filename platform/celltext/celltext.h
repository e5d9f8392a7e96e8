#pragma once
// Stand-in of the atom-parameter text library: the user and debug texts of
// the enumerated atom parameters, and the translator that names the
// unsigned data ids of the parameter interface.
#include <string>

#include "cellaccess/cellaccess.h"

// Termination settings of the receiver and LVPECL termination atoms.
enum CDB_PM_LVPECL_TERM_TRISTATE_ENUM : int
{
    CDB_PM_LVPECL_TERM_TRISTATE_INVALID = 0,
    CDB_PM_LVPECL_TERM_TRISTATE_R_EXT0 = 1,
    CDB_PM_LVPECL_TERM_TRISTATE_R_R1 = 2,
    CDB_PM_LVPECL_TERM_TRISTATE_R_R2 = 3,
};
enum CDB_PM_VR_LVPECL_TERM_TRISTATE_ENUM : int
{
    CDB_PM_VR_LVPECL_TERM_TRISTATE_INVALID = 0,
    CDB_PM_VR_LVPECL_TERM_TRISTATE_R_EXT0 = 1,
    CDB_PM_VR_LVPECL_TERM_TRISTATE_R_R1 = 2,
    CDB_PM_VR_LVPECL_TERM_TRISTATE_R_R2 = 3,
};
enum CDB_PM_VR2_LVPECL_TERM_TRISTATE_ENUM : int
{
    CDB_PM_VR2_LVPECL_TERM_TRISTATE_INVALID = 0,
    CDB_PM_VR2_LVPECL_TERM_TRISTATE_R_EXT0 = 1,
    CDB_PM_VR2_LVPECL_TERM_TRISTATE_R_R1 = 2,
    CDB_PM_VR2_LVPECL_TERM_TRISTATE_R_R2 = 3,
};
enum CDB_PM_RX_TERM_SEL_ENUM : int
{
    CDB_PM_RX_TERM_SEL_INVALID = 0,
    CDB_PM_RX_TERM_SEL_R_EXT0 = 1,
    CDB_PM_RX_TERM_SEL_R_R1 = 2,
    CDB_PM_RX_TERM_SEL_R_R2 = 3,
};
enum CDB_PM_VR_RX_TERM_SEL_ENUM : int
{
    CDB_PM_VR_RX_TERM_SEL_INVALID = 0,
    CDB_PM_VR_RX_TERM_SEL_R_EXT0 = 1,
    CDB_PM_VR_RX_TERM_SEL_R_R1 = 2,
    CDB_PM_VR_RX_TERM_SEL_R_R2 = 3,
};
enum CDB_PM_VR2_RX_TERM_SEL_ENUM : int
{
    CDB_PM_VR2_RX_TERM_SEL_INVALID = 0,
    CDB_PM_VR2_RX_TERM_SEL_R_EXT0 = 1,
    CDB_PM_VR2_RX_TERM_SEL_R_R1 = 2,
    CDB_PM_VR2_RX_TERM_SEL_R_R2 = 3,
};
enum CDB_VR3IOPADS_PECL_WRAPPER_ENABLE_TERMINATION_ENUM : int
{
    CDB_VR3IOPADS_PECL_WRAPPER_ENABLE_TERMINATION_FALSE = 0,
    CDB_VR3IOPADS_PECL_WRAPPER_ENABLE_TERMINATION_TRUE = 1,
};

// Which enumeration a value belongs to.
enum class CGA_ENUM_KIND : int
{
    LVPECL_TERM_TRISTATE,
    VR_LVPECL_TERM_TRISTATE,
    VR2_LVPECL_TERM_TRISTATE,
    RX_TERM_SEL,
    VR_RX_TERM_SEL,
    VR2_RX_TERM_SEL,
    PECL_WRAPPER_ENABLE_TERMINATION,
    PLL_BANDWIDTH_SELECT,
    PLL_COMPENSATION_MODE,
    CMU_FPLL_DSM_MODE,
};
template <class E> struct CGA_ENUM_KIND_OF;
#define CELLTEXT_KIND(E, K)                                                                                            \
    template <> struct CGA_ENUM_KIND_OF<E>                                                                             \
    {                                                                                                                  \
        static constexpr CGA_ENUM_KIND kind = CGA_ENUM_KIND::K;                                                        \
    };
CELLTEXT_KIND(CDB_PM_LVPECL_TERM_TRISTATE_ENUM, LVPECL_TERM_TRISTATE)
CELLTEXT_KIND(CDB_PM_VR_LVPECL_TERM_TRISTATE_ENUM, VR_LVPECL_TERM_TRISTATE)
CELLTEXT_KIND(CDB_PM_VR2_LVPECL_TERM_TRISTATE_ENUM, VR2_LVPECL_TERM_TRISTATE)
CELLTEXT_KIND(CDB_PM_RX_TERM_SEL_ENUM, RX_TERM_SEL)
CELLTEXT_KIND(CDB_PM_VR_RX_TERM_SEL_ENUM, VR_RX_TERM_SEL)
CELLTEXT_KIND(CDB_PM_VR2_RX_TERM_SEL_ENUM, VR2_RX_TERM_SEL)
CELLTEXT_KIND(CDB_VR3IOPADS_PECL_WRAPPER_ENABLE_TERMINATION_ENUM, PECL_WRAPPER_ENABLE_TERMINATION)
#undef CELLTEXT_KIND

// The enumeration of an enumerated datum of the parameter interface; false
// for a datum without texts here.
bool astr_get_enum_kind_of_datum(int datum, CGA_ENUM_KIND &kind);

// The texts of one value: "" for a value the enumeration does not have.
std::string astr_get_enum_data_user_string(CGA_ENUM_KIND kind, int value);
std::string astr_get_enum_data_debug_string(CGA_ENUM_KIND kind, int value);
template <class E> std::string astr_get_enum_data_user_string(const KTL_ENUM_TYPE<E> &value)
{
    return astr_get_enum_data_user_string(CGA_ENUM_KIND_OF<E>::kind, static_cast<int>(value.get()));
}
template <class E> std::string astr_get_enum_data_debug_string(const KTL_ENUM_TYPE<E> &value)
{
    return astr_get_enum_data_debug_string(CGA_ENUM_KIND_OF<E>::kind, static_cast<int>(value.get()));
}

// Names the values of an enumeration of the parameter interface.
template <class E> class KTL_ENUM_TRANSLATOR;

template <> class KTL_ENUM_TRANSLATOR<CGA_UINT_DATA_ENUM>
{
public:
    // The id's name ("PAD_TO_CORE_DELAY_CHAIN_0"); "CGA_UINT_DATA_<id>" for an
    // id without one.
    static std::string to_string(CGA_UINT_DATA_ENUM id);
};
