/*
 * Keeps one process-wide table of the parameters that atoms of each type carry, looked up first by
 * atom type and then by parameter name. The table starts from initial_definitions(), and reset()
 * builds it again from the same function. A mutex guards the map itself; get_definition() releases
 * it before the caller reads through the returned pointer, so that pointer must not be kept across
 * a redefinition, removal or reset of its type.
 */
#include "cellparams/cellparams.h"

#include <algorithm>
#include <memory>

#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_io.h"
#include "netlistcore/netlistcore_xcvr.h"

CDB_ATOM_DEFINITION_PARAM::CDB_ATOM_DEFINITION_PARAM(std::string name, TYPE type, std::vector<std::string> legal_values)
    : m_name(std::move(name)), m_type(type), m_legal(std::move(legal_values))
{
    // Built from m_name, since the name argument has already been moved from in the initialiser
    // list.
    m_symbol = KSYM::use(KSYM::use_namespace(CDB_PARAM_NAMESPACE::name), m_name);
}

bool CDB_ATOM_DEFINITION_PARAM::is_valid_value(const std::string &value) const
{
    // Matching is exact and ignores the value type: rx_term_sel takes "r_r1" but not "R_R1", while
    // rx_word_width, with no list, takes any text.
    return m_legal.empty() || std::find(m_legal.begin(), m_legal.end(), value) != m_legal.end();
}

const CDB_ATOM_DEFINITION_PARAM *CDB_ATOM_DEFINITION::find_param(const std::string &name) const
{
    for (const CDB_ATOM_DEFINITION_PARAM &p : m_params)
    {
        // If two parameters share a name, the earlier one is returned.
        if (p.get_name() == name)
            return &p;
    }
    return nullptr;
}

namespace
{
using P = CDB_ATOM_DEFINITION_PARAM;

// The transceiver types defined from the start: the channel PMAs and PCSs
// and the transmitter PLLs.
std::map<int, std::unique_ptr<CDB_ATOM_DEFINITION>> initial_definitions()
{
    std::map<int, std::unique_ptr<CDB_ATOM_DEFINITION>> d;
    auto define = [&](int type, std::vector<P> params) {
        d[type] = std::make_unique<CDB_ATOM_DEFINITION>(std::move(params));
    };
    define(CDB_ATOM_TYPE_HSSI_RX_PMA, {P("rx_data_rate", P::TYPE_STRING), P("rx_term_sel", P::TYPE_STRING, {"r_r1", "r_r2"}),
                                       P("rx_eq_bits", P::TYPE_BITS), P("rx_debug_probe", P::TYPE_STRING)});
    define(CDB_ATOM_TYPE_HSSI_TX_PMA, {P("tx_data_rate", P::TYPE_STRING), P("tx_vod_bits", P::TYPE_BITS),
                                       P("tx_pre_emphasis", P::TYPE_INT)});
    define(CDB_ATOM_TYPE_HSSI_RX_PCS, {P("rx_pcs_mode", P::TYPE_STRING), P("rx_word_width", P::TYPE_INT)});
    define(CDB_ATOM_TYPE_HSSI_TX_PCS, {P("tx_pcs_mode", P::TYPE_STRING), P("tx_word_width", P::TYPE_INT)});
    define(CDB_ATOM_TYPE_HSSI_ATX_PLL, {P("pll_output_frequency", P::TYPE_STRING), P("pll_bw_bits", P::TYPE_BITS)});
    define(CDB_ATOM_TYPE_HSSI_CDR_PLL, {P("cdr_reference_frequency", P::TYPE_STRING), P("cdr_mode", P::TYPE_STRING)});
    // A transceiver of the VR3 generation (atom type 183).
    define(183, {P("vr3_protocol", P::TYPE_STRING), P("vr3_lanes", P::TYPE_INT)});
    return d;
}
} // namespace

CDB_ATOM_DEFINITIONS::CDB_ATOM_DEFINITIONS() : m_definitions(initial_definitions()) {}

CDB_ATOM_DEFINITIONS &CDB_ATOM_DEFINITIONS::get_instance()
{
    static CDB_ATOM_DEFINITIONS s_instance;
    return s_instance;
}

const CDB_ATOM_DEFINITION *CDB_ATOM_DEFINITIONS::get_definition(int atom_type) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_definitions.find(atom_type);
    return it == m_definitions.end() ? nullptr : it->second.get();
}

void CDB_ATOM_DEFINITIONS::set_definition(int atom_type, CDB_ATOM_DEFINITION definition)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The old definition is destroyed by this assignment, so pointers to it and to its parameters
    // dangle; those of other types stay good.
    m_definitions[atom_type] = std::make_unique<CDB_ATOM_DEFINITION>(std::move(definition));
}

void CDB_ATOM_DEFINITIONS::remove_definition(int atom_type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_definitions.erase(atom_type);
}

void CDB_ATOM_DEFINITIONS::reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Replaces the whole map, so even pointers to the starting types go stale.
    m_definitions = initial_definitions();
}
