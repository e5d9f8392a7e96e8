/*
 * Stores a truth table as an input count and a mask trimmed to that width, which the constant,
 * wire and equality tests rely on.
 */
#include "lutmaskkit/lutmaskkit.h"

uint64_t CDB_LUTMASK::full() const
{
    // Six inputs need all 64 bits, and shifting by 64 is undefined; two inputs give (1 << 4) - 1 =
    // 0xF.
    return m_inputs >= 6 ? ~uint64_t{0} : (uint64_t{1} << (uint64_t{1} << m_inputs)) - 1;
}

void CDB_LUTMASK::set_value(int inputs, uint64_t mask)
{
    m_inputs = inputs < 0 || inputs > 6 ? 6 : inputs;
    m_mask = mask & full();
}

bool CDB_LUTMASK::is_wire_of(int input) const
{
    if (input < 0 || input >= m_inputs)
    {
        return false;
    }
    const uint64_t rows = uint64_t{1} << m_inputs;
    for (uint64_t v = 0; v < rows; ++v)
    {
        if (((m_mask >> v) & 1) != ((v >> input) & 1))
        {
            return false;
        }
    }
    return true;
}

CDB_LUTMASK CDB_LUTMASK::imask(int input)
{
    CDB_LUTMASK mask;
    uint64_t bits = 0;
    if (input >= 0 && input < max_num_inputs)
    {
        for (uint64_t v = 0; v < (uint64_t{1} << max_num_inputs); ++v)
            bits |= ((v >> input) & 1) << v;
    }
    mask.set_value(max_num_inputs, bits);
    return mask;
}

CDB_LUTMASK CDB_LUTMASK::operator~() const
{
    CDB_LUTMASK inverted;
    // Inverting also sets bits above the width, which set_value drops.
    inverted.set_value(m_inputs, ~m_mask);
    return inverted;
}
