/*
 * Counts device elements used by a netlist's atoms, looks up how many the device offers, dumps
 * atoms as text and builds the DSP and assignment tables. The DSP tables start from the facade,
 * find its netlist through the compile entry, filter the atoms and turn each into a row or a
 * total. I/O family registrations and preset availability counts are process-wide and sit behind
 * one mutex, so a setting made by one caller is seen by all later ones. Table builders answer null
 * without a netlist, which differs from a table that holds just its header.
 */
#include "atomutils/atomutils_report.h"

#include <filesystem>
#include <mutex>
#include <set>

#include "atomutils/atomutils.h"
#include "netlistcore/netlistcore_io.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "partloader/partloader.h"
#include "reportstore/rdb_table.h"

namespace
{
struct ELEMENT_OF_TYPE
{
    int atom_type;
    DEV_ELEMENT_ENUM element;
};

// The counting loop does not stop at a match, so a type listed in two rows here would be counted
// for both. Two types may share an element, as the pad and the pin do.
constexpr ELEMENT_OF_TYPE s_elements_of_types[] = {
    {CDB_ATOM_TYPE_LUT, DEV_ELEMENT_LE},
    {CDB_ATOM_TYPE_IO_PAD, DEV_ELEMENT_IO},
    {CDB_ATOM_TYPE_PIN, DEV_ELEMENT_IO},
    {CDB_ATOM_TYPE_RAM, DEV_ELEMENT_RAM_BLOCK},
};

// The mutex guards all the containers; hold it for every read or write of them.
struct REPORT_STATE
{
    std::mutex mutex;
    std::set<int> io_families{DEV_FAMILY_DROVENAL_E, DEV_FAMILY_PELLISH, DEV_FAMILY_DROVENAL};
    std::map<int, int> available;
    std::map<int, int> hssi_available;
};

// The state is built on the first call, so it is ready even when another static initialiser asks
// for it.
REPORT_STATE &state()
{
    static REPORT_STATE s;
    return s;
}
} // namespace

void CUT_ATOM_COUNTER::count_used_resources(const CDB_ATOM_NETLIST &netlist)
{
    m_counts.clear();
    for (const CDB_ATOM_NODE *atom : netlist.cnodes(CDB_TRAVERSE::FLATTEN))
    {
        // An atom counts once for its element code and once for the element
        // its type stands for (once when they are the same).
        const int code = atom->get_element_code();
        // Code 0 means the atom has no element of its own, so nothing is counted under key 0.
        if (code != 0)
            ++m_counts[code];
        for (const ELEMENT_OF_TYPE &e : s_elements_of_types)
        {
            // A LUT with code 0 adds one logic element here. A LUT whose code is already
            // DEV_ELEMENT_LE was counted above and is skipped, so it adds one, not two. With some
            // other code it adds one under each key, so the counts can sum to more than the number
            // of atoms.
            if (atom->get_atom_type() == e.atom_type && e.element != code)
            {
                ++m_counts[e.element];
            }
        }
    }
}

int CUT_ATOM_COUNTER::get_count_of(DEV_ELEMENT_ENUM element) const
{
    auto it = m_counts.find(element);
    // Looking up with find keeps this const and adds no zero entry for an unused element.
    return it == m_counts.end() ? 0 : it->second;
}

bool CUT_ATOM_IO::is_available(DEV_FAMILY_ENUM family)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    return state().io_families.count(family) != 0;
}

void CUT_ATOM_IO::set_available(DEV_FAMILY_ENUM family, bool available)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    if (available)
        state().io_families.insert(family);
    else
        state().io_families.erase(family);
}

// The caller owns the returned object and gives it back through destroy_util.
CUT_ATOM_IO *CUT_ATOM_IO::create_util(void *, DEV_FAMILY_ENUM family, int) { return new CUT_ATOM_IO(family); }

void CUT_ATOM_IO::destroy_util(CUT_ATOM_IO *util) { delete util; }

std::string CUT_ATOM_DUMPER::render(const CDB_ATOM_NETLIST &netlist, bool with_terminals)
{
    std::string out;
    // Only the netlist's own level is listed, unlike the resource counter, which looks through
    // black boxes.
    for (const CDB_ATOM_NODE *atom : netlist.cnodes(CDB_TRAVERSE::LOCAL))
    {
        out += std::to_string(atom->get_id()) + " " + std::to_string(atom->get_atom_type()) + " " + std::string(atom->get_name()) +
               "\n";
        if (!with_terminals)
            continue;
        for (const CDB_ATOM_ITERM *iterm : atom->iterms())
        {
            const CDB_ATOM_OTERM *source = iterm->get_raw_source();
            // The source is shown by its atom's id alone, without the output terminal; "  in 0 <-
            // 7" means input 0 is fed by atom 7, and "-" marks an unconnected input.
            out += "  in " + std::to_string(iterm->get_index()) + " <- " +
                   (source ? std::to_string(source->get_atom()->get_id()) : std::string("-")) + "\n";
        }
    }
    return out;
}

bool CUT_ATOM_DUMPER::dump_current_atom_netlist(const std::string &path, bool with_terminals) const
{
    if (m_chip == nullptr || m_chip->get_atom_netlist() == nullptr)
        return false;
    return dump_atom_netlist(path, *m_chip->get_atom_netlist(), with_terminals);
}

int CUT_RPT_UTILITY::get_dev_elements_available(DEV_ELEMENT_ENUM element)
{
    {
        // The inner block frees the mutex before the device is queried. A preset count of 0 also
        // wins, because presence in the map is tested and not the value.
        std::lock_guard<std::mutex> lock(state().mutex);
        auto it = state().available.find(element);
        if (it != state().available.end())
            return it->second;
    }
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        return 0;
    const DEV_ELEMENT_DESC *desc = device->get_basic_info()->get_element_by_enum(element);
    // The description is asked whether it carries a total count before that value is read; an
    // element without one reports 0.
    if (desc == nullptr || !desc->is_valid_int_enum(DEV_ELEMENT_DESC_INT_TOTAL_COUNT))
        return 0;
    return desc->get_int_data(DEV_ELEMENT_DESC_INT_TOTAL_COUNT);
}

// Unlike the element counts, this never falls back to the device: without a preset the answer is
// 0.
int CUT_RPT_UTILITY::get_user_hssi_channels_available(DEV_ELEMENT_ENUM element)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    auto it = state().hssi_available.find(element);
    return it == state().hssi_available.end() ? 0 : it->second;
}

void CUT_RPT_UTILITY::set_dev_elements_available(int element, int count)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().available[element] = count;
}

void CUT_RPT_UTILITY::set_user_hssi_channels_available(int element, int count)
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().hssi_available[element] = count;
}

// The I/O family registrations stay as they are; only the two count maps are emptied.
void CUT_RPT_UTILITY::clear_available_counts()
{
    std::lock_guard<std::mutex> lock(state().mutex);
    state().available.clear();
    state().hssi_available.clear();
}

CDB_ATOM_NETLIST *CUT_RPT_UTILITY::current_netlist(const CMP_FACADE *facade)
{
    // Each link from facade to chip entry may be absent, so each is tested before it is followed.
    if (facade == nullptr || facade->get_action_pt_instance() == nullptr)
        return nullptr;
    const CDB_DB_ENTRIES *entries = CDB_CMP_ENTRY::get_db_entries(facade->get_action_pt_instance());
    if (entries == nullptr || entries->get_chip_db_entry() == nullptr)
        return nullptr;
    return entries->get_chip_db_entry()->get_atom_netlist();
}

namespace
{
std::vector<const CDB_ATOM_NODE *> dsp_atoms(const CDB_ATOM_NETLIST &netlist, bool floating_point_only)
{
    std::vector<const CDB_ATOM_NODE *> atoms;
    for (const CDB_ATOM_NODE *atom : netlist.cnodes(CDB_TRAVERSE::FLATTEN))
    {
        // The floating-point bit is looked at only on DSP atoms and only when asked for; otherwise
        // every DSP atom passes.
        if (atom->get_atom_type() == CDB_ATOM_TYPE_DSP &&
            (!floating_point_only || atom->test_bit(CUT_ATOM_BIT_DSP_FLOATING_POINT)))
            atoms.push_back(atom);
    }
    return atoms;
}

RDB_OBJECT *dsp_name_table(const CDB_ATOM_NETLIST *netlist, const std::string &name, bool floating_point_only)
{
    if (netlist == nullptr)
        return nullptr;
    RDB_TABLE_OBJECT *table = rdb_create_table(name);
    // The header goes in first because rows are appended in order.
    table->add_row(rdb_create_row({"Name"}));
    for (const CDB_ATOM_NODE *atom : dsp_atoms(*netlist, floating_point_only))
        table->add_row(rdb_create_row({atom->get_hpath()}));
    return table;
}
} // namespace

RDB_OBJECT *CUT_RPT_UTILITY::collect_dsp_block_summary(const std::string &section, bool)
{
    const CDB_ATOM_NETLIST *netlist = current_netlist(m_facade);
    if (netlist == nullptr)
        return nullptr;
    RDB_TABLE_OBJECT *table = rdb_create_table(section + " DSP Block Usage Summary");
    table->add_row(rdb_create_row({"Statistic", "Number Used"}));
    const size_t count = dsp_atoms(*netlist, false).size();
    // Zero DSP atoms leave the header alone rather than a row showing 0.
    if (count > 0)
        table->add_row(rdb_create_row({"DSP Blocks", std::to_string(count)}));
    return table;
}

RDB_OBJECT *CUT_RPT_UTILITY::collect_dsp_block_detail()
{
    return dsp_name_table(current_netlist(m_facade), "DSP Block Details", false);
}

RDB_OBJECT *CUT_RPT_UTILITY::collect_fp_dsp_block_detail()
{
    return dsp_name_table(current_netlist(m_facade), "Floating Point DSP Block Details", true);
}

void CUT_RPT_ASSIGNMENT::set_table_header(RDB_TABLE_OBJECT *table)
{
    if (table != nullptr)
        table->add_row(rdb_create_row({"Assignment", "Value", "To"}));
}

// Rows are appended to what the table already holds, so call set_table_header first.
void CUT_RPT_ASSIGNMENT::set_table_contents(RDB_TABLE_OBJECT *table, const HDB_NAMESPACE &ns)
{
    if (table == nullptr)
        return;
    for (const HDB_INSTANCE_NAME *iname : ns.get_instances())
    {
        for (const HDB_OPTION *option : iname->get_all_options())
        {
            const std::string name = option->get_name().empty() ? std::to_string(option->get_id()) : option->get_name();
            const std::string target = iname->get_short_hpath();
            // An instance with an empty path is shown as "|", so the "To" column is never blank.
            table->add_row(rdb_create_row({name, option->get_string_value(), target.empty() ? "|" : target}));
        }
    }
}

RDB_OBJECT *CUT_RPT_SEU_PANEL::create_panel_seu_input(CMP_FACADE *, bool) { return nullptr; }

RDB_OBJECT *CUT_RPT_SEU_PANEL::create_panel(CMP_FACADE *, bool) { return nullptr; }

bool CUT_CLKBUF_UTIL::does_clkbuf_use_clkselect(const CDB_ATOM_NODE *atom)
{
    return atom != nullptr && atom->test_bit(CUT_ATOM_BIT_CLKBUF_USES_CLKSELECT);
}

bool CUT_LCELL_UTIL::atom_is_router_created_wire(const CDB_ATOM_NODE *atom)
{
    // The bit counts only on a wire LUT; any other atom that has it set answers false.
    return CUT_LCELL_UTIL::atom_is_wire_lut(atom) && atom->test_bit(CUT_ATOM_BIT_ROUTER_CREATED_WIRE);
}
