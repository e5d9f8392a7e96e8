// The soft-error projection's computation: which bits the device offers
// per component and row, how many the design uses, and their FIT values.
#include <cstdio>
#include <functional>
#include <set>
#include <stack>

#include "atomutils/atomutils_names.h"
#include "atomutils/cut_hssi_cluster.h"
#include "blocksettings/blocksettings.h"
#include "blocksettings/dbcm_intents.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_ram.h"
#include "routenets/cdb_re_routing.h"
#include "routinggraph/dygr_route_graph.h"
#include "routinggraph/dygr_udm_translator.h"
#include "routinggraph/routinggraph.h"
#include "rpt_common.h"
#include "rpt_seu_panel_udm.h"
#include "rpt_table_utility.h"
#include "unfoldedmodel/unfoldedmodel.h"

namespace
{
// Every FIT contribution is rate x bits x 2^-20.
constexpr double s_fit_scale = 9.5367431640625e-07;
// The length of "SEU_FIT_BIT_COUNT_", in front of each bit type.
constexpr size_t s_bit_count_prefix_length = 18;
// Larger than any real index into the bit traits, so the range assertion in initialize_bit_traits
// fails if CRAM_USED turns up without CRAM.
constexpr int s_cram_index_unset = 99999;

// Place location types of LGM sites and interface blocks.
constexpr int s_lab_lgm_site = 644;
constexpr int s_rlab_lgm_site = 645;
// Compared with the type of an atom's parent block, not of the atom's own location.
constexpr int s_maib_block = 2194;
// The RAM flag of error-corrected ports.
constexpr int s_ram_flag_ecc = 82;
// LGMs per LAB or RLAB, and sub-locations per LGM.
constexpr int64_t s_lgms_per_lab = 10;
// Divides a site's z coordinate: z 0 to 5 belong to LGM 0, z 6 to 11 to LGM 1.
constexpr int s_sub_locations_per_lgm = 6;

// These names are compared as whole strings with the result of module_name, so they must match its
// separators and spelling exactly.
constexpr const char *s_lab = "cw_la_lab";
constexpr const char *s_rlab = "cw_ml_rlab";
constexpr const char *s_maib = "maib_ss_lib";
constexpr const char *s_r20k = "cw_mm_r20k";
// When the model gives exactly this R20K count for cw_mm_r20k, count_module_bits reports the count
// below instead; any other value is kept.
constexpr int32_t s_r20k_full_count = 22528;
constexpr int32_t s_r20k_reported_count = 20480;

std::string module_name(const UDM_MODULE &module)
{
    return module.get_name(UDM_NAME_STYLE{'/', ':', 0});
}

// Adds bits and their FIT value together, so the two stay in step. The flags let one pass add the
// raw side and a later pass the used side of the same row; a side that is switched off ignores its
// arguments. For a rate of 2.0 and 1048576 raw bits (2^20), the raw value grows by 2.0.
void add_fit(SEU_ROW &row, const SEU_BIT_TRAIT &trait, int64_t raw, int64_t used, int64_t ecc, bool with_raw,
             bool with_used)
{
    SEU_BIT_COUNTS &counts = row.counts[trait.type];
    const double rate = trait.rate();
    if (with_raw)
    {
        counts.raw += raw;
        row.values.raw += rate * static_cast<double>(raw) * s_fit_scale;
    }
    if (with_used)
    {
        counts.used += used;
        counts.ecc += ecc;
        row.values.utilized += rate * static_cast<double>(used) * s_fit_scale;
        row.values.ecc += rate * static_cast<double>(ecc) * s_fit_scale;
    }
}

// Keeps the integer traits of the group "SEU_FIT", in visit order.
class BIT_COUNT_TRAIT_FINDER : public UDM_SPARSE_TRAIT_VISITOR
{
public:
    // The caller owns the list. The kept pointers refer to traits of the visited model and are not
    // owned here.
    explicit BIT_COUNT_TRAIT_FINDER(std::vector<const UDM_BYTE4_TRAIT *> *kept) : m_kept(kept) {}
    using UDM_SPARSE_TRAIT_VISITOR::visit;
    // Overrides the integer overload alone; the using declaration above keeps the base class's
    // other overloads from being hidden by it.
    void visit(const UDM_BYTE4_TRAIT &trait) override
    {
        if (trait.get_group() == "SEU_FIT")
            m_kept->push_back(&trait);
    }

private:
    std::vector<const UDM_BYTE4_TRAIT *> *m_kept;
};
} // namespace

// Finds or creates the counters of a module. The reference is good only until the next new module
// is added, because the vector may then move its entries.
SEU_MODULE_COUNTS &SEU_MODULE_TABLE::operator[](const UDM_MODULE *module)
{
    // The next free position is offered as the index. If the module is known, emplace changes
    // nothing and yields the old index. Indexes are stored rather than pointers because they
    // survive growth of the vector.
    const auto [it, added] = m_index.emplace(module, m_entries.size());
    if (added)
        m_entries.emplace_back(module, SEU_MODULE_COUNTS{});
    return m_entries[it->second].second;
}

// Unlike the subscript operator this adds nothing, so asking for an unseen module leaves no empty
// entry for the later passes.
SEU_MODULE_COUNTS *SEU_MODULE_TABLE::find(const UDM_MODULE *module)
{
    const auto it = m_index.find(module);
    return it == m_index.end() ? nullptr : &m_entries[it->second].second;
}

// The positions matter: collect_rows reaches "Routing" through component 0 and "Fxpi FF" through
// component 2. A cell may stand in several components, since the bit type picks the component
// first and the cell name then picks the row.
std::vector<SEU_COMPONENT> rpt_seu_component_definitions()
{
    auto row = [](const char *name, std::set<std::string> cells) { return SEU_ROW{name, std::move(cells), {}, {}}; };
    std::vector<SEU_COMPONENT> c(3);
    c[0].name = "Configuration (CRAM)";
    c[0].bit_types = {"CRAM"};
    // "Routing" lists no cells, so a lookup by cell cannot reach it; collect_rows fetches it by
    // name. The same holds for "Fxpi FF" below.
    c[0].rows = {row("Logic", {"cw_la_lab", "cw_ml_rlab", "cw_ds", "cw_mm_r20k"}), row("Routing", {})};
    c[1].name = "RAM";
    // Bit types are the trait names without their prefix. A new one in the model must be added to
    // some component, or initialize_bit_traits raises an internal error.
    c[1].bit_types = {"LUTRAM", "R20K", "SRAM_WITHOUT_ECC", "SRAM_WITH_ECC"};
    c[1].rows = {row("Embedded RAM", {"cw_mm_r20k"}), row("RLAB (LUTRAM)", {"cw_ml_rlab"}),
                 row("HPS", {"soc_hps_wrapper"})};
    c[2].name = "Registers";
    c[2].bit_types = {"FXPI_FF", "STD_FF", "STD_LATCH", "TBFF", "IOCSR_BEADBUS"};
    c[2].rows = {row("Fxpi FF", {}), row("DSP/R20K FF", {"cw_ds", "cw_mm_r20k"}),
                 row("LAB FF", {"cw_la_lab", "cw_ml_rlab"}), row("HPS FF", {"soc_hps_wrapper"})};
    return c;
}

// Keeps references to the database, netlist and routing, and takes the legacy interface and
// routing graph from the database, so all three arguments must outlive the context.
template <class DB>
CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL(
    const DB &db, const DYGR_UDM_TRANSLATOR *translator, const DYGR_PLACE_INFO *place_info, const DBCM_CHIP *chip,
    const CDB_ATOM_NETLIST &netlist, const CDB_RE_ROUTING &routing)
    : m_db(db), m_translator(translator), m_place_info(place_info), m_chip(chip), m_netlist(netlist),
      m_routing(routing), m_cache(std::make_unique<UDM_DB_ROUTING_PRIMITIVE_CACHE>(db)),
      m_legacy(db.get_legacy_api()), m_graph(db.get_routing_template_graph())
{
}

// Defined here and not in the header, where the routing cache is only declared: unique_ptr needs
// the complete type to delete it.
template <class DB> CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::~CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL() = default;

// Builds one entry per bit type, joining its count trait, its two rates and its component. Entries
// are appended, so a second call on the same context would make each pass count every type twice.
template <class DB> void CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::initialize_bit_traits()
{
    std::vector<const UDM_BYTE4_TRAIT *> kept;
    BIT_COUNT_TRAIT_FINDER finder(&kept);
    UDM_MODULE::visit_sparse_traits(m_db, finder, false);

    size_t cram_index = s_cram_index_unset;
    const UDM_BYTE4_TRAIT *cram_used = nullptr;
    for (const UDM_BYTE4_TRAIT *trait : kept)
    {
        const std::string &name = trait->get_name();
        // For example, "SEU_FIT_BIT_COUNT_CRAM" gives "CRAM". Only the length is tested, not the
        // prefix text itself.
        const std::string type = name.size() > s_bit_count_prefix_length ? name.substr(s_bit_count_prefix_length) : "";
        // CRAM_USED is no bit type of its own: it has no rates and no entry. It is held back until
        // the loop ends because CRAM may be visited before or after it.
        if (type == "CRAM_USED")
        {
            RPT_CHECK(cram_used == nullptr, "Duplicate CRAM_USED trait");
            cram_used = trait;
            continue;
        }
        // The size before the push is the index the entry will get. An index stays valid when
        // later pushes move the vector's elements.
        if (type == "CRAM")
            cram_index = m_bit_traits.size();
        const double alpha = get_fit_rate("SEU_FIT_RATE_ALPHA_", type);
        const double neutron = get_fit_rate("SEU_FIT_RATE_NEUTRON_", type);
        int component = -1;
        // The first component that lists the type wins, so a type should stand in one component
        // only.
        for (size_t c = 0; c < m_components.size() && component < 0; ++c)
        {
            if (m_components[c].bit_types.count(type) != 0)
                component = static_cast<int>(c);
        }
        if (component < 0)
            MSG_INTERNAL_ERROR::report_varg("RPT", __FILE__, __LINE__, "Unable to categorize %s bit type", type.c_str());
        rpt_debug_printf(2, "SEU: bit_type:%s fit_alpha:%.2f fit_neutron:%.2f", type.c_str(), alpha, neutron);
        m_bit_traits.push_back({component, type, trait, alpha, neutron});
    }
    if (cram_used != nullptr)
    {
        // Fails when the model has a used-CRAM count but no CRAM type to attach it to.
        RPT_ASSERT(cram_index < m_bit_traits.size());
        // CRAM bits are counted with the used-CRAM count; the rates stay
        // those of CRAM.
        m_bit_traits[cram_index].count = cram_used;
    }
}

// Joins the two parts into one trait name, such as "SEU_FIT_RATE_ALPHA_CRAM", and reads its value
// from the database as a whole, not from a module. A missing rate is an internal error, since a
// rate of 0 would silently drop those bits from the projection.
template <class DB>
double CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::get_fit_rate(const std::string &prefix, const std::string &type) const
{
    const std::string name = prefix + type;
    const UDM_FLOAT_TRAIT *trait = m_db.find_float_trait(name);
    if (trait == nullptr)
        MSG_INTERNAL_ERROR::report_varg("RPT", __FILE__, __LINE__, "Missing %s trait for %s", name.c_str(),
                                        type.c_str());
    return static_cast<double>(m_db.get_value(*trait));
}

// Picks the row by cell name within one component: cw_mm_r20k gives "Logic" in component 0,
// "Embedded RAM" in 1 and "DSP/R20K FF" in 2. A cell that no row lists falls to "Other", so no
// bits are lost. A component index out of range makes at() throw.
template <class DB>
SEU_ROW &CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::find_row_for_cell(int component, const std::string &module_name)
{
    SEU_COMPONENT &c = m_components.at(static_cast<size_t>(component));
    for (SEU_ROW &row : c.rows)
    {
        if (row.cell_names.count(module_name) != 0)
            return row;
    }
    return c.other;
}

// Looks a row up by its exact title. An unknown title is an internal error here, not a case for
// "Other", because the callers pass fixed names.
template <class DB>
SEU_ROW &CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::find_row(int component, const std::string &row_name)
{
    SEU_COMPONENT &c = m_components.at(static_cast<size_t>(component));
    for (SEU_ROW &row : c.rows)
    {
        if (row.name == row_name)
            return row;
    }
    if (c.other.name == row_name)
        return c.other;
    RPT_INTERNAL_ERROR("Unable to find row");
}

template <class DB> int CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::location_type(int64_t location) const
{
    // The range test comes before the narrowing cast; without it 4294967296 would wrap to location
    // 0.
    if (m_place_info == nullptr || location < 0 || location > UINT32_MAX)
        return -1;
    const DYGR_PLACE_BLOCK *block = m_place_info->get_place_block(static_cast<uint32_t>(location));
    // Passing through uint16_t keeps a real type from being negative, so -1 can only mean that
    // there is none.
    return block == nullptr ? -1 : static_cast<int>(static_cast<uint16_t>(block->get_element_enum()));
}

// Answers the parent of the place location, by which atoms in the same block can be grouped. An
// illegal parent id becomes -1, so callers need to test for negative values only.
template <class DB> int64_t CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::block_of(int64_t location) const
{
    if (m_place_info == nullptr || location < 0 || location > UINT32_MAX)
        return -1;
    const DYGR_PLACE_BLOCK *block = m_place_info->get_place_block(static_cast<uint32_t>(location));
    if (block == nullptr || block->get_parent_gid() == DEV_ILLEGAL_GLOBAL_ID)
        return -1;
    return block->get_parent_gid();
}

// An instance counts as used only if the chip holds it with powerdown_mode set to "FALSE". A
// missing chip, instance or setting means unused.
template <class DB> bool CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::is_instance_used(const std::string &uid) const
{
    // Static, so the symbol is interned on the first call and not again for each instance.
    static const KSYM s_powerdown_mode = KSYM::use(1u, "powerdown_mode");
    if (m_chip == nullptr)
        return false;
    // A uid the chip names is interned already: looking it up interns
    // nothing for the many instances the chip does not configure.
    const KSYM name = KSYM::find(KSYM(1u), uid);
    const DBCM_INSTANCE *instance = name.is_null() ? nullptr : m_chip->get_instance(name);
    if (instance == nullptr)
        return false;
    const KSYM value = instance->get_symbol(s_powerdown_mode);
    return !value.is_null() && value.name() == "FALSE";
}

// Adds the bits of an intent and everything below it. An intent reached through two parents counts
// once: a root of 10 bits whose two children, 3 bits each, share a leaf of 4 bits gives 20.
template <class DB> int64_t CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::sum_intent_bits(const DBCM_INTENT *intent) const
{
    // An explicit stack, and each intent once: a cyclic model neither loops
    // nor overflows.
    int64_t bits = 0;
    std::stack<const DBCM_INTENT *> pending;
    std::set<const DBCM_INTENT *> seen;
    if (intent != nullptr)
        pending.push(intent);
    while (!pending.empty())
    {
        const DBCM_INTENT *current = pending.top();
        pending.pop();
        // An intent can be pushed more than once before it is taken off; the test here, not at the
        // push, makes its bits count once.
        if (!seen.insert(current).second)
            continue;
        for (const DBCM_ATTRIBUTE &a : current->get_attributes())
        {
            if (a.get_category() == DBCM_ATTRIBUTE::CAT_NORMAL || a.get_category() == DBCM_ATTRIBUTE::CAT_LENT)
                bits += a.get_bit_count();
        }
        for (const DBCM_INTENT *sub : current->get_sub_intents())
            pending.push(sub);
    }
    return bits;
}

// Adds the intent's own attributes with the same category filter as sum_intent_bits, but does not
// go down into sub-intents. No chip, or no intent under the module's name, gives 0.
template <class DB>
int64_t CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::get_block_config_bits(const UDM_MODULE &module) const
{
    if (m_chip == nullptr)
        return 0;
    const DBCM_INTENT *intent = DBCM_INTENT_MODEL::of(*m_chip).find_intent(KSYM::use(1u, module_name(module)));
    if (intent == nullptr)
        return 0;
    int64_t bits = 0;
    for (const DBCM_ATTRIBUTE &a : intent->get_attributes())
    {
        if (a.get_category() == DBCM_ATTRIBUTE::CAT_NORMAL || a.get_category() == DBCM_ATTRIBUTE::CAT_LENT)
            bits += a.get_bit_count();
    }
    return bits;
}

template <class DB> int64_t CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::get_lcb_bits(const UDM_MODULE &module) const
{
    // Any module other than cw_la_lab is taken for an RLAB, so callers must pass one of the two;
    // count_lgm_bits filters for that.
    const std::string lcb = module_name(module) == s_lab ? "cw_la_lcb" : "cw_ml_lcb";
    const DBCM_INTENT *intent =
        m_chip == nullptr ? nullptr : DBCM_INTENT_MODEL::of(*m_chip).find_intent(KSYM::use(1u, lcb));
    if (intent == nullptr)
    {
        // Without the local-control intent the LAB has no separate bits.
        rpt_debug_printf(2, "SEU: no %s intent, 0 local control bits", lcb.c_str());
        return 0;
    }
    return sum_intent_bits(intent);
}

template <class DB> int64_t CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::get_lgm_key(int64_t location) const
{
    const int type = location_type(location);
    // Passing this check also proves that the place information and the block exist, since
    // location_type gives -1 without them. The pointers below are therefore used without a test.
    RPT_CHECK(type == s_lab_lgm_site || type == s_rlab_lgm_site, "is_lab_lgm(gid) || is_rlab_lgm(gid)");
    const DYGR_PLACE_BLOCK *block = m_place_info->get_place_block(static_cast<uint32_t>(location));
    const int64_t x = block->get_x();
    const int64_t y = block->get_y();
    const int64_t z = block->get_z();
    // Packs x, y and the LGM number into one key. For x 3, y 5, z 13 this is ((3 << 12) | 5) << 8
    // | 2, or 3147010. Keys stay distinct as long as y is below 4096 and z / 6 below 256.
    return ((x << 12) | y) << 8 | (z / s_sub_locations_per_lgm);
}

// Fills both tables per master. Instances give the raw side; use comes from the power-down setting
// for logic and from the routed elements for routing. It must run before the bit passes, which
// read these counters.
template <class DB>
void CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::count_module_instances(SEU_MODULE_TABLE &logic, SEU_MODULE_TABLE &routing)
{
    for (const UDM_UNFOLDED_INSTANCE *instance : m_db.iter_ip_root_instances(false))
    {
        const UDM_MODULE *master = instance->get_master(UDM_VIEW_PHYSICAL);
        if (master == nullptr)
            continue;
        const UDM_INSTANCE_ATTRIBUTES attributes = m_legacy.get_attributes(*instance);
        // Spare rows count neither as offered nor as used bits.
        if (attributes.is_spare_row)
            continue;
        if (m_cache->is_routing_root(*master))
        {
            // Use is not decided here for routing masters; the loop over routed elements below
            // adds it.
            ++routing[master].instances;
            continue;
        }
        SEU_MODULE_COUNTS &counts = logic[master];
        ++counts.instances;
        if (is_instance_used(attributes.get_uid()))
        {
            ++counts.used;
            // Starts equal to the plain use; the error-corrected RAM masters are taken off
            // afterwards.
            ++counts.ecc_used;
        }
    }

    // Each master of an error-corrected RAM block lowers its ecc-counted use
    // once, never below 0.
    std::set<const UDM_MODULE *> ecc_masters;
    for (const auto &[block, master] : collect_ecc_ram_masters())
        ecc_masters.insert(master);
    for (const UDM_MODULE *master : ecc_masters)
    {
        // find is used so that a master without logic instances does not gain an entry.
        if (SEU_MODULE_COUNTS *counts = logic.find(master))
            counts->ecc_used = counts->ecc_used > 0 ? counts->ecc_used - 1 : 0;
    }

    for (int element = 0; element < m_routing.get_element_count(); ++element)
    {
        if (m_routing.is_free_element(element))
            continue;
        const uint32_t id = m_routing.get_id(element);
        // Only ids with the top bit set name a graph node, and all ones is excluded. So 0x80000005
        // leads to node 5, while 0x00000005 and 0xFFFFFFFF are skipped.
        if ((id & 0x80000000u) == 0 || id == 0xFFFFFFFFu)
            continue;
        const UDM_ROUTING::NODE node(m_graph, id & 0x7FFFFFFFu);
        const UDM_UNFOLDED_INSTANCE *instance = m_graph.get_unfolded_instance_port(node).get_instance();
        if (instance == nullptr || !instance->is_inside_ip())
            continue;
        const UDM_MODULE *master = instance->get_master(UDM_VIEW_PHYSICAL);
        if (master == nullptr)
            continue;
        // This may add a master that the instance loop put in the logic table. Its instance count
        // here is 0, so it brings used bits but no raw bits to the routing rows.
        SEU_MODULE_COUNTS &counts = routing[master];
        ++counts.used;
        ++counts.ecc_used;
    }
}

// Pairs each error-corrected RAM block with its master, in ascending block order. Several blocks
// can share a master, so a master may appear more than once; count_module_instances removes the
// repeats.
template <class DB>
std::vector<std::pair<int64_t, const UDM_MODULE *>> CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::collect_ecc_ram_masters() const
{
    std::set<int64_t> blocks;
    for (const CDB_ATOM_NODE *atom : m_netlist.cnodes(CDB_TRAVERSE::FLATTEN))
    {
        if (!atom->is_ram_block())
            continue;
        const auto ecc = static_cast<CDB_RAM_FLAG_ENUM>(s_ram_flag_ecc);
        // Error correction on either port is enough.
        if (!CUT_RAM_UTIL::ram_mode_is(atom, CDB_RAM_PORT_A, ecc) && !CUT_RAM_UTIL::ram_mode_is(atom, CDB_RAM_PORT_B, ecc))
            continue;
        const uint32_t gid = static_cast<uint32_t>(atom->get_location_index());
        RPT_ASSERT(gid != DEV_ILLEGAL_GLOBAL_ID);
        // The set merges atoms that share a block. A location without a block adds -1, which the
        // loop below filters out before the translator is asked.
        blocks.insert(block_of(gid));
    }
    std::vector<std::pair<int64_t, const UDM_MODULE *>> masters;
    for (const int64_t block : blocks)
    {
        const UDM_UNFOLDED_INSTANCE *instance =
            m_translator != nullptr && block >= 0 ? m_translator->get_unfolded_instance(static_cast<uint32_t>(block))
                                                  : nullptr;
        const UDM_MODULE *master = instance != nullptr ? instance->get_master(UDM_VIEW_PHYSICAL) : nullptr;
        if (master != nullptr)
            masters.emplace_back(block, master);
    }
    return masters;
}

// Multiplies the instance counters by the bits per module. With 100 instances, 30 of them used,
// and 50 bits each, a row gains 5000 raw and 1500 used bits. A routing row is passed only for the
// routing table and takes all of that table's CRAM.
template <class DB>
void CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::count_module_bits(SEU_MODULE_TABLE &table, SEU_ROW &fxpi_row,
                                                               SEU_ROW *routing_row)
{
    for (const auto &[module, counts] : table.entries())
    {
        const std::string name = module_name(*module);
        // Only the raw side of these three is added here. count_lgm_bits and count_maib_bits add
        // their use from placed atoms, and adding it here too would count it twice.
        const bool skip_used = name == s_lab || name == s_rlab || name == s_maib;
        for (const SEU_BIT_TRAIT &t : m_bit_traits)
        {
            int64_t v = module->get_value(*t.count);
            if (t.type == "R20K" && name == s_r20k && v == s_r20k_full_count)
                v = s_r20k_reported_count;
            // Bits per used instance. They equal the offered bits except for CRAM in the routing
            // table, where a master that is no routing root uses just its own configuration bits.
            int64_t d = v;
            SEU_ROW *row = nullptr;
            if (routing_row != nullptr && t.type == "CRAM")
            {
                row = routing_row;
                d = m_cache->is_routing_root(*module) ? v : get_block_config_bits(*module);
            }
            else if (t.type == "FXPI_FF")
                row = &fxpi_row;
            else
                row = &find_row_for_cell(t.component, name);
            const int64_t raw_bits = counts.instances * v;
            const int64_t used_bits = counts.used * d;
            // SRAM_WITH_ECC still counts as raw and utilized, but adds nothing to the w/ECC column
            // nor to the two AVF columns derived from it.
            const int64_t ecc_bits = t.type == "SRAM_WITH_ECC" ? 0 : counts.ecc_used * d;
            add_fit(*row, t, raw_bits, used_bits, ecc_bits, true, !skip_used);
        }
    }
}

// Counts one bit per register atom of the design, split by the fxpi mark, and adds it to the used
// side alone. The raw side comes from the modules in count_module_bits.
template <class DB> void CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::count_register_bits(SEU_ROW &fxpi_row)
{
    int64_t fxpi_registers = 0;
    int64_t standard_registers = 0;
    for (const CDB_ATOM_NODE *atom : m_netlist.cnodes(CDB_TRAVERSE::FLATTEN))
    {
        if (!atom->is_reg_cell())
            continue;
        if (cut_is_fxpi_marked_reg(atom))
            ++fxpi_registers;
        else
            ++standard_registers;
    }
    for (const SEU_BIT_TRAIT &t : m_bit_traits)
    {
        if (t.type == "TBFF")
            add_fit(find_row_for_cell(t.component, s_lab), t, 0, standard_registers, standard_registers, false, true);
        else if (t.type == "FXPI_FF")
            add_fit(fxpi_row, t, 0, fxpi_registers, fxpi_registers, false, true);
    }
}

// Charges LABs and RLABs by the LGMs that placed atoms occupy, plus the local control bits of each
// used LAB, so a partly filled LAB does not count as full.
template <class DB> void CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::count_lgm_bits(SEU_MODULE_TABLE &logic)
{
    std::set<int64_t> keys;
    int64_t lab_lgms = 0;
    int64_t rlab_lgms = 0;
    for (const CDB_ATOM_NODE *atom : m_netlist.cnodes(CDB_TRAVERSE::FLATTEN))
    {
        const int64_t location = atom->get_location_index();
        // Atoms without a location occupy no LGM.
        if (location < 0)
            continue;
        const int type = location_type(location);
        if (type != s_lab_lgm_site && type != s_rlab_lgm_site)
            continue;
        // The insert succeeds for the first atom in an LGM only, so atoms at z 0 and z 5 of the
        // same x and y count as one.
        if (keys.insert(get_lgm_key(location)).second)
            ++(type == s_lab_lgm_site ? lab_lgms : rlab_lgms);
    }
    rpt_debug_printf(2, "SEU: used %lld LAB LGMs", static_cast<long long>(lab_lgms));
    rpt_debug_printf(2, "SEU: used %lld RLAB LGMs", static_cast<long long>(rlab_lgms));

    for (const auto &[module, counts] : logic.entries())
    {
        const std::string name = module_name(*module);
        if (name != s_lab && name != s_rlab)
            continue;
        rpt_debug_printf(2, "SEU: %s per LGM bits", name.c_str());
        for (const SEU_BIT_TRAIT &t : m_bit_traits)
        {
            // Local control bits are CRAM, so for other types the whole count is spread over the
            // LGMs.
            const int64_t lcb = t.type == "CRAM" ? get_lcb_bits(*module) : 0;
            const int64_t v = module->get_value(*t.count);
            // Integer division drops a remainder. With v 1000 and lcb 100, each LGM gets 90 bits.
            const int64_t per_lgm = (v - lcb) / s_lgms_per_lab;
            // Continuing with 90 bits per LGM, 25 used LGMs and 3 used LABs give 25 * 90 + 3 * 100
            // = 2550 bits.
            const int64_t used = (name == s_lab ? lab_lgms : rlab_lgms) * per_lgm + counts.used * lcb;
            add_fit(find_row_for_cell(t.component, name), t, 0, used, used, false, true);
            rpt_debug_printf(2, "    bit_type:%s per_lgm:%lld lcb:%lld used:%lld", t.type.c_str(),
                             static_cast<long long>(per_lgm), static_cast<long long>(lcb),
                             static_cast<long long>(used));
        }
    }
}

// Charges an interface block in full as soon as one placed atom lies in it. Use is taken from
// placement, and the raw side was added by count_module_bits.
template <class DB> void CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::count_maib_bits(SEU_MODULE_TABLE &logic)
{
    std::set<int64_t> blocks;
    for (const CDB_ATOM_NODE *atom : m_netlist.cnodes(CDB_TRAVERSE::FLATTEN))
    {
        const int64_t location = atom->get_location_index();
        if (location == -1)
            continue;
        const int64_t block = block_of(location);
        // The negative test drops atoms without a parent block; the type test keeps interface
        // blocks alone.
        if (block < 0 || location_type(block) != s_maib_block)
            continue;
        // A set, so a block holding many atoms counts once.
        blocks.insert(block);
    }
    const int64_t used_blocks = static_cast<int64_t>(blocks.size());
    rpt_debug_printf(2, "SEU: %lld used maib_ss_lib", static_cast<long long>(used_blocks));
    for (const auto &[module, counts] : logic.entries())
    {
        if (module_name(*module) != s_maib)
            continue;
        for (const SEU_BIT_TRAIT &t : m_bit_traits)
        {
            const int64_t bits = static_cast<int64_t>(module->get_value(*t.count)) * used_blocks;
            // No row lists maib_ss_lib, so the lookup gives the component's "Other" row.
            add_fit(find_row_for_cell(t.component, s_maib), t, 0, bits, bits, false, true);
        }
    }
}

// Runs the passes in order and then derives the AVF columns. The passes add to the rows, so it may
// run once per context; a second call would add everything again.
template <class DB> const std::vector<SEU_COMPONENT> &CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<DB>::collect_rows()
{
    SEU_MODULE_TABLE logic;
    SEU_MODULE_TABLE routing;
    count_module_instances(logic, routing);
    // These references stay valid through all passes because no pass adds or removes rows.
    SEU_ROW &routing_row = find_row(0, "Routing");
    SEU_ROW &fxpi_row = find_row(2, "Fxpi FF");
    // Without a routing row, the CRAM of logic modules goes to the row of their cell.
    count_module_bits(logic, fxpi_row, nullptr);
    count_module_bits(routing, fxpi_row, &routing_row);
    count_register_bits(fxpi_row);
    count_lgm_bits(logic);
    count_maib_bits(logic);

    for (SEU_COMPONENT &c : m_components)
    {
        rpt_debug_printf(2, "%s", c.name.c_str());
        // Gathers the listed rows and "Other" into one list of pointers, so the body treats them
        // alike and writes to the real rows.
        for (SEU_ROW *row : [&c] {
                 std::vector<SEU_ROW *> rows;
                 for (SEU_ROW &r : c.rows)
                     rows.push_back(&r);
                 rows.push_back(&c.other);
                 return rows;
             }())
        {
            // Must follow all passes, since it scales the finished w/ECC value: 8.0 gives 4.0 and
            // 2.0.
            row->values.avf_half = row->values.ecc * 0.5;
            row->values.avf_quarter = row->values.ecc * 0.25;
            rpt_debug_printf(2, "  +- %s (raw:%.2f used:%.2f ecc:%.2f)", row->name.c_str(), row->values.raw,
                             row->values.utilized, row->values.ecc);
            for (const auto &[type, counts] : row->counts)
            {
                // A type without raw bits is left out of the debug output only; its used bits
                // remain in the values.
                if (counts.raw != 0)
                    rpt_debug_printf(2, "     +- (%s) raw:%lld used:%lld ecc:%lld", type.c_str(),
                                     static_cast<long long>(counts.raw), static_cast<long long>(counts.used),
                                     static_cast<long long>(counts.ecc));
            }
        }
    }
    return m_components;
}

// The member definitions live in this source file, so other units link against this instantiation.
// Another database type would need a line of its own here.
template class CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<UDM_DB>;
