/*
 * Gives typed access to the models held by two kinds of design state. Each state owns one
 * KDB_BASIC_STATE, and the accessors look models up by type and return references or pointers into
 * them. The native state serves names, netlist and routing; the flat state serves names and the
 * chip database. Other accessors end in an internal error, including their has_ queries, so
 * callers must know which kind of state they hold before asking.
 */
#include "khd_state.h"

#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "khd_state_details_sys.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "routenets/routenets.h"

namespace
{
// Being noreturn lets accessors with a return type end in this call without a return statement.
// File and line come from the caller, so the report points at the accessor used.
[[noreturn]] void not_for_flat_block(const char *file, int line)
{
    MSG_INTERNAL_ERROR::report("not implemented for flat block", "KHD", file, line);
}

[[noreturn]] void not_implemented_yet(const char *file, int line)
{
    MSG_INTERNAL_ERROR::report("not implemented yet", "KHD", file, line);
}

// Yields a mutable namespace even from a const state, which lets the const and non-const accessors
// share it. The model must be present; the assertion covers only the namespace inside it.
HDB_NAMESPACE &name_space_of(const KHD_STATE &state)
{
    HDB_NAMESPACE *name_space = state.get_model<HDB_MODEL>()->get_namespace();
    MSG_ASSERT("KHD", name_space);
    return *name_space;
}
} // namespace

KHD_STATE::~KHD_STATE() = default;

template <>
std::string KHD_STATE::default_model_name<HDB_MODEL>()
{
    return "names";
}

template <>
std::string KHD_STATE::default_model_name<CDB_ATOM_KDB_MODEL>()
{
    return "netlist";
}

// ---- KHD_NATIVE_STATE

KHD_NATIVE_STATE::KHD_NATIVE_STATE() : m_kdb_state(new KDB_BASIC_STATE())
{
}

KHD_NATIVE_STATE::~KHD_NATIVE_STATE()
{
    // The state object is created in the constructor and owned here; get_kdb_state lends the
    // pointer, so its users must not delete it.
    delete m_kdb_state;
}

KDB_STATE *KHD_NATIVE_STATE::get_kdb_state() const
{
    return m_kdb_state;
}

const HDB_NAMESPACE &KHD_NATIVE_STATE::get_hdb() const
{
    return name_space_of(*this);
}

HDB_NAMESPACE &KHD_NATIVE_STATE::get_hdb()
{
    return name_space_of(*this);
}

bool KHD_NATIVE_STATE::has_hdb() const
{
    return has_model<HDB_MODEL>();
}

const CDB_ATOM_NETLIST &KHD_NATIVE_STATE::get_netlist() const
{
    // Casts away const to reuse the lookup and its assertion; the other overload changes no
    // member.
    return const_cast<KHD_NATIVE_STATE *>(this)->get_netlist();
}

CDB_ATOM_NETLIST &KHD_NATIVE_STATE::get_netlist()
{
    CDB_ATOM_NETLIST *netlist = get_model<CDB_ATOM_KDB_MODEL>()->get_netlist();
    MSG_ASSERT("KHD", netlist);
    return *netlist;
}

bool KHD_NATIVE_STATE::has_netlist() const
{
    return has_model<CDB_ATOM_KDB_MODEL>();
}

CDB_ROUTING_MODEL &KHD_NATIVE_STATE::routing() const
{
    // The model is itself the result, with no inner object to assert on, so check has_routing
    // first.
    return *get_model<CDB_ROUTING_MODEL>();
}

const CDB_ROUTING_MODEL &KHD_NATIVE_STATE::get_routing() const
{
    return routing();
}

CDB_ROUTING_MODEL &KHD_NATIVE_STATE::get_routing()
{
    return routing();
}

bool KHD_NATIVE_STATE::has_routing() const
{
    return has_model<CDB_ROUTING_MODEL>();
}

const CDB_CHIP_DB_ENTRY *KHD_NATIVE_STATE::get_chip_db() const
{
    not_implemented_yet(__FILE__, __LINE__);
}

CDB_CHIP_DB_ENTRY *KHD_NATIVE_STATE::get_chip_db()
{
    not_implemented_yet(__FILE__, __LINE__);
}

bool KHD_NATIVE_STATE::has_chip_db() const
{
    // Even asking is an error here; it does not answer false.
    not_implemented_yet(__FILE__, __LINE__);
}

// ---- KHD_FLAT_STATE

KHD_FLAT_STATE::KHD_FLAT_STATE() : m_kdb_state(new KDB_BASIC_STATE())
{
}

KHD_FLAT_STATE::~KHD_FLAT_STATE()
{
    delete m_kdb_state;
}

KDB_STATE *KHD_FLAT_STATE::get_kdb_state() const
{
    return m_kdb_state;
}

const HDB_NAMESPACE &KHD_FLAT_STATE::get_hdb() const
{
    return name_space_of(*this);
}

HDB_NAMESPACE &KHD_FLAT_STATE::get_hdb()
{
    return name_space_of(*this);
}

bool KHD_FLAT_STATE::has_hdb() const
{
    return has_model<HDB_MODEL>();
}

const CDB_ATOM_NETLIST &KHD_FLAT_STATE::get_netlist() const
{
    not_for_flat_block(__FILE__, __LINE__);
}

CDB_ATOM_NETLIST &KHD_FLAT_STATE::get_netlist()
{
    not_for_flat_block(__FILE__, __LINE__);
}

bool KHD_FLAT_STATE::has_netlist() const
{
    not_for_flat_block(__FILE__, __LINE__);
}

const CDB_ROUTING_MODEL &KHD_FLAT_STATE::get_routing() const
{
    not_for_flat_block(__FILE__, __LINE__);
}

CDB_ROUTING_MODEL &KHD_FLAT_STATE::get_routing()
{
    not_for_flat_block(__FILE__, __LINE__);
}

bool KHD_FLAT_STATE::has_routing() const
{
    not_for_flat_block(__FILE__, __LINE__);
}

const CDB_CHIP_DB_ENTRY *KHD_FLAT_STATE::get_chip_db() const
{
    const CDB_CHIP_KDB_MODEL *model = get_model<CDB_CHIP_KDB_MODEL>();
    const CDB_CHIP_DB_ENTRY *chip_db = model->get_chip_db();
    // As in the overload below, a model without a chip database stops here, so callers never
    // receive null.
    MSG_ASSERT("KHD", chip_db);
    return chip_db;
}

CDB_CHIP_DB_ENTRY *KHD_FLAT_STATE::get_chip_db()
{
    CDB_CHIP_DB_ENTRY *chip_db = get_model<CDB_CHIP_KDB_MODEL>()->get_chip_db();
    MSG_ASSERT("KHD", chip_db);
    return chip_db;
}

bool KHD_FLAT_STATE::has_chip_db() const
{
    return has_model<CDB_CHIP_KDB_MODEL>();
}
