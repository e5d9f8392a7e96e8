#pragma once
// Stand-in of the LUT-mask library: a truth table over up to six inputs.
#include <cstdint>

class CDB_LUTMASK
{
public:
    // The widest LUT a mask describes.
    static constexpr int max_num_inputs = 6;

    CDB_LUTMASK() = default;
    // The mask of a wire of input i over max_num_inputs inputs (the output
    // equals input i); an input outside the width gives the empty mask.
    static CDB_LUTMASK imask(int input);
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
    // The inverted function over the same inputs.
    CDB_LUTMASK operator~() const;
    bool operator==(const CDB_LUTMASK &other) const = default;

private:
    uint64_t full() const;
    int m_inputs = 0;
    uint64_t m_mask = 0;
};
