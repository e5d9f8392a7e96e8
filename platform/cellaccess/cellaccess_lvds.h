#pragma once
// Parameters of the LVDS channels and of the clocks that drive them, by the
// suite's numbers (the 9xxxx ones are this interface's own names), and the
// DPA modes a channel's mode parameter holds.
enum CGA_LVDS_PARAM_ENUM : int
{
    // Enumerations: the channel's DPA mode, of family 28 and of the others.
    CGA_ENUM_IO_SERDES_DPA_TOP_MODE = 1587,
    CGA_ENUM_IO_SERDES_DPA_MODE = 53427,
    // Times: an IOPLL's VCO frequency (family 28; the others use 78) and
    // the output-clock frequency of counter k (family 28: 34 + k; the
    // others: 74 to 77, then 118 to 122).
    CGA_TIME_SARNDEL_VCO_FREQUENCY = 32,
    CGA_TIME_SARNDEL_OUTCLK_0_FREQUENCY = 34,
    CGA_TIME_OUTCLK_0_FREQUENCY = 74,
    CGA_TIME_OUTCLK_4_FREQUENCY = 118,
    // Integers: a channel's serial data width, an older PLL's nominal VCO
    // period in picoseconds.
    CGA_INT_LVDS_DATA_WIDTH = 90051,
    CGA_INT_NOMINAL_VCO_PERIOD = 90052,
};

enum CDB_IO_SERDES_DPA_MODE_ENUM : int
{
    CDB_IO_SERDES_DPA_MODE_TX = 0,
    CDB_IO_SERDES_DPA_MODE_DPA_RX = 1,
    CDB_IO_SERDES_DPA_MODE_SOFT_CDR_RX = 2,
    CDB_IO_SERDES_DPA_MODE_DPA_RX_IOPLL = 3,
    CDB_IO_SERDES_DPA_MODE_NON_DPA_RX = 4,
};
enum CDB_IO_SERDES_DPA_TOP_MODE_ENUM : int
{
    CDB_IO_SERDES_DPA_TOP_MODE_TX = 0,
    CDB_IO_SERDES_DPA_TOP_MODE_DPA_RX = 1,
    CDB_IO_SERDES_DPA_TOP_MODE_SOFT_CDR_RX = 2,
    CDB_IO_SERDES_DPA_TOP_MODE_DPA_RX_IOPLL = 3,
    CDB_IO_SERDES_DPA_TOP_MODE_NON_DPA_RX = 4,
};
