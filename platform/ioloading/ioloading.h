#pragma once
// Stand-in of the I/O loading library: whether advanced I/O timing analysis
// (board-level loads instead of a lumped output load) is on.
class CDB_ATOM_NODE;

class SIN_VALUE_UTILS
{
public:
    // The four arguments select the analysis context (the suite passes 0 for
    // the current one); answers the setting, off until a test turns it on.
    static bool is_advanced_io_analysis_enabled(int a, int b, int c, int d);
    static void set_advanced_io_analysis_enabled(bool on);
    // The output load of a pin in pF from the board analysis: the pin's
    // unsigned datum CGA_UINT_DATA_OUTPUT_LOAD (cellaccess.h); -1 when the
    // pin has none.
    static int get_io_output_load(const CDB_ATOM_NODE *pin);
};
