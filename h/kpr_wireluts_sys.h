#pragma once
// Wire LUTs of the boundary ports of recompilable partitions: the LUT next to
// each non-global port through which the port's signal passes, inside the
// partition or in its parent.
#include "korvane_export.h"
#include "netlistcore/netlistcore.h"
#include "noticeboard/noticeboard.h"

namespace KPR::WIRELUTS
{
// The atom is a wire LUT fed by a boundary port.
KPR_API bool is_pr_input_wirelut(const CDB_ATOM_NODE *atom);
// The atom is a wire LUT that feeds a boundary port.
KPR_API bool is_pr_output_wirelut(const CDB_ATOM_NODE *atom);

// Where the wire LUT of one boundary port is, and which terminal and atom
// stand on the other side of it. A global input port expects no wire LUT:
// its record stays empty and the getters below refuse it.
class KPR_API WIRELUT_INFO
{
public:
    // The wire LUT is looked for in the parent partition when in_parent is
    // set, inside the port's partition otherwise. A bidirectional port, or a
    // port without the wire LUT that the netlist must hold, is an internal
    // error.
    WIRELUT_INFO(const CDB_ATOM_BOUNDARY_PORT &port, bool in_parent);
    WIRELUT_INFO(const WIRELUT_INFO &) = default;
    WIRELUT_INFO(WIRELUT_INFO &&) = default;
    WIRELUT_INFO &operator=(const WIRELUT_INFO &) = default;
    WIRELUT_INFO &operator=(WIRELUT_INFO &&) = default;

    bool is_wirelut_expected() const { return m_wirelut_expected; }
    CDB_ATOM_NODE &get_wirelut() const
    {
        if (m_wirelut == nullptr)
        {
            MSG_INTERNAL_ERROR::report("m_wirelut", "KPR", __FILE__, __LINE__);
        }
        return *m_wirelut;
    }
    const CDB_ATOM_NODE &get_annotated_atom() const
    {
        if (m_annotated_atom == nullptr)
        {
            MSG_INTERNAL_ERROR::report("m_annotated_atom", "KPR", __FILE__, __LINE__);
        }
        return *m_annotated_atom;
    }
    // The terminal on the side of the boundary opposite to the wire LUT.
    CDB_ATOM_PORT_BASE<0> get_annotated_port() const
    {
        if (!m_wirelut_expected)
        {
            MSG_INTERNAL_ERROR::report("m_wirelut_expected", "KPR", __FILE__, __LINE__);
        }
        return m_annotated_port;
    }
    bool is_annotated_port_an_iterm() const
    {
        if (!m_wirelut_expected)
        {
            MSG_INTERNAL_ERROR::report("m_wirelut_expected", "KPR", __FILE__, __LINE__);
        }
        return m_annotated_port_is_iterm;
    }

private:
    bool m_wirelut_expected = true;
    bool m_annotated_port_is_iterm = false;
    CDB_ATOM_PORT_BASE<0> m_annotated_port;
    const CDB_ATOM_NODE *m_annotated_atom = nullptr;
    CDB_ATOM_NODE *m_wirelut = nullptr;
};
} // namespace KPR::WIRELUTS
