#pragma once
// Stand-in of the LUT-mask library: a truth table over up to six inputs.
#include <cstdint>

class CDB_LUTMASK
{
public:
    CDB_LUTMASK() = default;
    // Takes the low 2^inputs bits of mask (bit i: the output for input
    // value i). Inputs outside 0..6 are taken as 6.
    void set_value(int inputs, uint64_t mask);
    int get_num_inputs() const { return m_inputs; }
    uint64_t get_value() const { return m_mask; }
    // The output is 1 (VCC) or 0 (GND) for every input value.
    bool is_vcc() const { return m_mask == full(); }
    bool is_gnd() const { return m_mask == 0; }
    // The output equals input i for every input value (a wire of input i).
    bool is_wire_of(int input) const;

private:
    uint64_t full() const;
    int m_inputs = 0;
    uint64_t m_mask = 0;
};
