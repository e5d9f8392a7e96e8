#pragma once
// Atom types and ports of the clocking atoms: the PLLs (the suite's type
// numbers), the clock delay control (the stand-in's own number beside the
// periphery's) and the ports the clock reports read.
enum : int
{
    CDB_ATOM_TYPE_IOPLL_LEGACY = 95,   // an IOPLL with its own type parameter
    CDB_ATOM_TYPE_IOPLL_ENABLED = 248, // an IOPLL with an enable and a compensated clock
    CDB_ATOM_TYPE_CMU_FPLL = 289,
    CDB_ATOM_TYPE_IOPLL = 372,
    CDB_ATOM_TYPE_CLK_DELAY_CTRL = 740,
};

enum : int
{
    CDB_PORT_CLK_DELAY_CTRL_IN = 7, // the signal a clock delay control delays
    CDB_PORT_DQSN = 77,
    CDB_PORT_DQS_DLL = 271,
    CDB_PORT_PLL_CLKIN = 3156,
    CDB_PORT_PLL_CORE_REFCLK = 9284,
    CDB_PORT_PLL_CASCADE_IN = 9295,
    CDB_PORT_PLL_OUTCLK = 4541, // output counter k is index k
};
