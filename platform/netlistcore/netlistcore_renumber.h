#pragma once
// Renumbering a netlist's atoms from the process's next free id, with or
// without the list of the ids that changed (CDB_ATOM_NETLIST::reindex_ids
// asks for it; a load does not).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "netlistcore/netlistcore.h"

// Gives the atoms the ids from CDB_ATOM_NODE::s_next_id on, in the order the
// netlist owns them, and moves the counter past them: the ids, the netlist's
// look-ups and the counter end as after reindex_ids. Given changes, it is
// made the (old, new) ids of the atoms renumbered, in atom order.
void cdb_atom_netlist_renumber(CDB_ATOM_NETLIST &netlist, std::vector<std::pair<int32_t, int32_t>> *changes = nullptr);

// The same numbering from first on, the counter left alone: a netlist
// numbered ahead of its turn, from the id its turn is expected to start at
// (a design load numbers a partition's netlist where it was read). Safe
// beside another netlist's numbering; the turn, finding the counter at
// first, only moves it past the atoms.
void cdb_atom_netlist_number_from(CDB_ATOM_NETLIST &netlist, int32_t first);

class CDB_ATOM_READ_NUMBERING;
// Reads the stored (binary) form into the netlist, numbered as numbering
// asks when given; false, the netlist as it was, for damaged bytes.
bool cdb_atom_netlist_read_binary(CDB_ATOM_NETLIST &netlist, std::string_view in,
                                  CDB_ATOM_READ_NUMBERING *numbering = nullptr);

// Numbering a netlist while it is read: a design load knows the id a
// partition's atoms start at once the atom counts of the netlists before it
// are known, which is mostly before the partition's own atoms are read.
// Handed to a stored read of an atom netlist (as the model store's read
// context, or to cdb_atom_netlist_read_binary), the read asks
// first_for(count) with its atom count, before any atom is made, and
// numbers its atoms from the answer (as cdb_atom_netlist_number_from would
// after the read), or keeps the stored ids when the answer is negative or
// leaves no room for the atoms. Asked by the first read it is handed to
// only; the owned child netlists of the stored form keep their ids. One
// made without a question numbers no read.
class CDB_ATOM_READ_NUMBERING : public KDB_READ_CONTEXT
{
public:
    explicit CDB_ATOM_READ_NUMBERING(std::function<int64_t(size_t)> first_for) : m_first_for(std::move(first_for)) {}
    CDB_ATOM_READ_NUMBERING(const CDB_ATOM_READ_NUMBERING &) = delete;
    CDB_ATOM_READ_NUMBERING &operator=(const CDB_ATOM_READ_NUMBERING &) = delete;
    // The netlist numbered (the read's target) and its stored first id;
    // null when no read was numbered.
    const CDB_ATOM_NETLIST *numbered() const { return m_numbered; }
    int32_t stored_first() const { return m_stored_first; }

private:
    friend struct CDB_ATOM_STORED_FORM;
    std::function<int64_t(size_t)> m_first_for;
    bool m_asked = false;
    const CDB_ATOM_NETLIST *m_numbered = nullptr;
    int32_t m_stored_first = 0;
};
