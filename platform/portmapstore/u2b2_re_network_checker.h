#pragma once
// Whether the routing of a chip database entry is complete: every net starts
// at an output port of an atom and, for a routing that claims to be final,
// ends only in input ports of atoms.
class CDB_CHIP_DB_ENTRY;

class U2B2_RE_NETWORK_CHECKER
{
public:
    explicit U2B2_RE_NETWORK_CHECKER(const CDB_CHIP_DB_ENTRY &chip) : m_chip(chip) {}
    // routed: a wire ending in no atom port (an unfinished branch) counts as
    // incomplete; without it such branches are allowed. A routing without
    // nets is incomplete. Nothing is changed.
    bool work(bool routed) const;
    // What the last work call found, for debug lines.
    int get_incomplete_nets() const { return m_incomplete; }

private:
    const CDB_CHIP_DB_ENTRY &m_chip;
    mutable int m_incomplete = 0;
};
