// The logical-memory table and the DSP-block summary of a synthesized design,
// and the printable names of device elements.
#include "kcu_ram_utility_sys.h"

#include <cinttypes>
#include <cstdio>

#include "atomutils/atomutils_names.h"
#include "atomutils/atomutils_report.h"
#include "cellaccess/cellaccess.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "elementnames/elementnames.h"
#include "kcu_atom_walk.h"
#include "kcu_msg.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"

namespace
{
using kcu::MODULE;


// Output terminals of RAM atoms by port type.
constexpr int PORT_BOUNDARY = 3;
// A terminal of this type supplies no depth or width; it just makes sure that a record exists
// under the current name.
constexpr int PORT_OTHER = 11;
constexpr int PORT_A_DATAOUT = 41;
constexpr int PORT_B_DATAOUT = 42;

// Devices whose memory blocks come in one kind show no type column.
constexpr int ELEMENT_SINGLE_RAM_KIND = 259;
// Indexed directly by the RAM block type, so the entries must stand in the order of the enum
// values from SMALL to LARGE, and those values must lie within 0 to 2.
constexpr int ELEMENT_RAM_BLOCK_TYPE[] = {261, 262, 263};

// LUT RAM parameter flags (word 0 of the flag set).
constexpr uint32_t LUTRAM_ROM = 2;
constexpr uint32_t LUTRAM_INITIALIZED = 4;
constexpr uint32_t LUTRAM_SIMPLE_DUAL_PORT = 8;
constexpr uint32_t LUTRAM_SINGLE_PORT = 16;

const char *const NAME_NOT_AVAILABLE = "<name not available>";

// Header and rows both ask here, which keeps their column counts equal. Without a device or its
// basic info the column is shown.
bool shows_type_column(const DEV_DEVICE *device)
{
    const DEV_BASIC_INFO *info = device != nullptr ? device->get_basic_info() : nullptr;
    return info == nullptr || info->get_element_by_enum(ELEMENT_SINGLE_RAM_KIND) == nullptr;
}

uint32_t lutram_flags(const CDB_ATOM_NODE *atom)
{
    CGA_FLAG_SET flags;
    cga_current_interface()->get_flag_set_param(atom, CGA_PARAM_LUTRAM_FLAGS, flags);
    return flags.words[0];
}

// The text brings its own leading blank, so it can be appended directly to a title: the partition
// top gives ' for Partition "top"', and no partition gives nothing.
std::string for_partition(const std::string &partition)
{
    return partition.empty() ? std::string() : std::string(" for Partition \"") + partition + "\"";
}
} // namespace

// The facade must not be null. Each step down to the chip entry is required, but the netlist
// itself may come back null, and the caller has to test for that.
CDB_ATOM_NETLIST *kcu_require_atom_netlist(CMP_FACADE *facade)
{
    HDB_NAMESPACE *cap = facade->get_action_pt_instance();
    KCU_REQUIRE(cap != NULL, "cap != NULL");
    CDB_DB_ENTRIES *db_entries = CDB_CMP_ENTRY::get_db_entries(cap);
    KCU_REQUIRE(db_entries != NULL, "db_entries != NULL");
    CDB_CHIP_DB_ENTRY *chip_entry = db_entries->get_chip_db_entry();
    KCU_REQUIRE(chip_entry != NULL, "chip_entry != NULL");
    return chip_entry->get_atom_netlist();
}

std::string kcu_int_to_string(uint32_t value)
{
    // The longest text of a 32-bit %d is -2147483648, which takes 12 bytes with its ending zero.
    char text[16];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    return text;
}

// Valid elements run from 1 up to one below the generic element's number; others raise the
// internal error.
std::string kcu_get_element_symbol_name(int element)
{
    if (element <= 0 || element >= dsym_get_generic_dev_element_enum())
        MSG_INTERNAL_ERROR::report_varg(MODULE, __FILE__, __LINE__, "Invalid element %d", element);
    return dsym_dev_element_to_string(element);
}

// Prefers the marketing name, then the plain name, then the placeholder text. Without device info
// the answer is empty, not the placeholder, so callers can meet both.
std::string kcu_get_marketing_name(int element)
{
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    const DEV_BASIC_INFO *info = device != nullptr ? device->get_basic_info() : nullptr;
    if (info == nullptr)
        return std::string();
    if (const DEV_ELEMENT_DESC *desc = info->get_element_by_enum(element))
    {
        if (desc->is_valid_string_enum(DEV_ELEMENT_DESC_STRING_MARKETING_NAME))
            return desc->get_string_data(DEV_ELEMENT_DESC_STRING_MARKETING_NAME);
        if (desc->is_valid_string_enum(DEV_ELEMENT_DESC_STRING_NAME))
            return desc->get_string_data(DEV_ELEMENT_DESC_STRING_NAME);
        return NAME_NOT_AVAILABLE;
    }
    // Reached when the device does not describe the element. The symbol lookup still demands a
    // valid element number.
    const std::string symbol = kcu_get_element_symbol_name(element);
    return symbol.empty() ? NAME_NOT_AVAILABLE : symbol;
}

std::string kcu_get_ram_block_type_name(const CDB_ATOM_NODE *atom)
{
    const CDB_RAM_BLOCK_TYPE_ENUM type = CUT_RAM_UTIL::get_block_type(atom);
    if (type >= CDB_RAM_BLOCK_TYPE_SMALL && type <= CDB_RAM_BLOCK_TYPE_LARGE)
        return kcu_get_marketing_name(ELEMENT_RAM_BLOCK_TYPE[type]);
    // AUTO stands for no particular block and so has a label instead of a device element; a type
    // outside both cases is an internal error.
    KCU_REQUIRE(type == CDB_RAM_BLOCK_TYPE_AUTO, "CUT_RAM_UTIL::get_block_type(atom) == CDB_RAM_BLOCK_TYPE_AUTO");
    return RDB_RAM_BLKTYPE_AUTO;
}

std::string kcu_get_ram_mode_name(const CDB_ATOM_NODE *atom)
{
    // The first matching entry wins, so the order matters: an atom that answers to both simple
    // dual port and ROM shows as simple dual port. The table holds the addresses of the label
    // variables and reads the text on a match.
    static const std::pair<CDB_RAM_FLAG_ENUM, const char *const *> modes[] = {
        {CDB_RAM_FLAG_SIMPLE_DUAL_PORT, &RDB_RAM_MODE_SIMPLE_DUAL_PORT},
        {CDB_RAM_FLAG_TRUE_DUAL_PORT, &RDB_RAM_MODE_TRUE_DUAL_PORT},
        {CDB_RAM_FLAG_ROM, &RDB_RAM_MODE_ROM},
        {CDB_RAM_FLAG_SINGLE_PORT, &RDB_RAM_MODE_SINGLE_PORT},
        {CDB_RAM_FLAG_QUAD_PORT, &RDB_RAM_MODE_QUAD_PORT},
    };
    for (const auto &[flag, text] : modes)
    {
        if (CUT_RAM_UTIL::ram_mode_is(atom, 0, flag))
            return *text;
    }
    return "Unknown";
}

// Several bits may be set at once, and the order of the tests decides. Flags 10 (8 + 2) give
// simple dual port, flags 18 (16 + 2) give ROM, and flags with none of the three bits fall back to
// simple dual port.
std::string kcu_get_lutram_mode_name(const CDB_ATOM_NODE *atom)
{
    const uint32_t flags = lutram_flags(atom);
    if ((flags & LUTRAM_SIMPLE_DUAL_PORT) != 0)
        return RDB_RAM_MODE_SIMPLE_DUAL_PORT;
    if ((flags & LUTRAM_ROM) != 0)
        return RDB_RAM_MODE_ROM;
    if ((flags & LUTRAM_SINGLE_PORT) != 0)
        return RDB_RAM_MODE_SINGLE_PORT;
    return RDB_RAM_MODE_SIMPLE_DUAL_PORT;
}

std::string kcu_get_lutram_mif_name(const CDB_ATOM_NODE *atom)
{
    std::string mif = "None";
    // The parameter is asked for just when the initialized bit is set; otherwise "None" stands.
    if ((lutram_flags(atom) & LUTRAM_INITIALIZED) != 0)
        cga_current_interface()->get_text_param(atom, CGA_PARAM_LUTRAM_MIF, mif);
    return mif;
}

// Replaces a record already stored under the name. The collector therefore tries
// kcu_update_logical_memory_ports first and comes here when that finds no record.
void kcu_add_logical_memory_record(KCU_LOGICAL_MEMORY_MAP &records, const std::string &name, const std::string &mif,
                                   const std::string &type, const std::string &mode, uint32_t port_a_depth,
                                   uint32_t port_a_width, uint32_t port_b_depth, uint32_t port_b_width, uint32_t size)
{
    auto record = std::make_unique<KCU_LOGICAL_MEMORY_RECORD>();
    record->name = name;
    record->mif = mif;
    record->type = type;
    record->mode = mode;
    record->port_a_depth = port_a_depth;
    record->port_a_width = port_a_width;
    record->port_b_depth = port_b_depth;
    record->port_b_width = port_b_width;
    record->size = size;
    records[name] = std::move(record);
}

// Answers whether a record of that name exists, not whether it changed. With port B already at 512
// x 8, a later slice of 1024 x 4 leaves it alone and still gets true, which tells the caller not
// to add a second record. The boundary kind fills port B.
bool kcu_update_logical_memory_ports(KCU_LOGICAL_MEMORY_MAP &records, const std::string &name, int port_kind,
                                     uint32_t depth, uint32_t width)
{
    const auto it = records.find(name);
    if (it == records.end())
        return false;
    KCU_LOGICAL_MEMORY_RECORD &r = *it->second;
    // A port keeps the numbers of the first slice that supplied them.
    if ((port_kind == PORT_B_DATAOUT || port_kind == PORT_BOUNDARY) && r.port_b_depth == 0 && r.port_b_width == 0)
    {
        r.port_b_depth = depth;
        r.port_b_width = width;
    }
    else if (port_kind == PORT_A_DATAOUT && r.port_a_depth == 0 && r.port_a_width == 0)
    {
        r.port_a_depth = depth;
        r.port_a_width = width;
    }
    return true;
}

void kcu_collect_logical_memories_of_atom(KCU_LOGICAL_MEMORY_MAP &records, const CDB_ATOM_NODE *atom, int family)
{
    // These four live outside the loop, so a terminal can rely on what an earlier one of the same
    // atom found; a PORT_OTHER terminal takes its name that way.
    std::string name;
    std::string mif = "None";
    std::string type;
    std::string mode;
    const bool uses_cut = CUT_RAM_UTIL::family_uses_cut_ram_util(family);
    const bool block_ram = atom->is_ram_block();
    for (const CDB_ATOM_OTERM *oterm : atom->oterms())
    {
        uint32_t depth = 0;
        uint32_t width = 0;
        if (oterm->is_used_as(PORT_A_DATAOUT))
        {
            if (uses_cut)
            {
                const CDB_RAM_SLICE_INFO slice = CUT_RAM_UTIL::get_slice_info(atom, oterm);
                if (CUT_RAM_UTIL::ram_mode_is(atom, 0, CDB_RAM_FLAG_INITIALIZED))
                    mif = slice.get_mif_filename();
                name = slice.get_logical_name_str();
                depth = slice.get_logical_depth();
                width = slice.get_logical_width();
            }
            // A logical memory may be spread over many slices. The first one makes the record;
            // later ones at most fill in a port and skip the type and mode lookups.
            if (kcu_update_logical_memory_ports(records, name, PORT_A_DATAOUT, depth, width))
                continue;
            if (uses_cut)
            {
                type = kcu_get_ram_block_type_name(atom);
                mode = kcu_get_ram_mode_name(atom);
            }
            // The size comes from this slice's logical shape, such as 1024 x 8 = 8192, and is not
            // recomputed when port B is filled in later.
            kcu_add_logical_memory_record(records, name, mif, type, mode, depth, width, 0, 0, width * depth);
        }
        else if (oterm->is_used_as(PORT_B_DATAOUT) &&
                 (block_ram || (atom->is_lutram() && oterm->get_first_fanout(CDB_TRAVERSE::FLATTEN) != nullptr)))
        {
            // A block RAM's B terminal arrives here in any case, a LUT RAM's just when it drives
            // something.
            if (uses_cut)
            {
                const CDB_RAM_SLICE_INFO slice = block_ram ? CUT_RAM_UTIL::get_slice_info(atom, oterm)
                                                           : CUT_LUTRAM_UTIL::get_slice_info(atom, oterm);
                name = slice.get_logical_name_str();
                depth = slice.get_logical_depth();
                width = slice.get_logical_width();
            }
            if (kcu_update_logical_memory_ports(records, name, PORT_B_DATAOUT, depth, width))
                continue;
            // A block RAM first met through port B keeps zeros for port A, which a later A
            // terminal can fill.
            uint32_t a_depth = 0;
            uint32_t a_width = 0;
            if (uses_cut && block_ram)
            {
                type = kcu_get_ram_block_type_name(atom);
                mode = kcu_get_ram_mode_name(atom);
            }
            else if (uses_cut)
            {
                type = RDB_RAM_LUTRAM_NAME;
                mif = kcu_get_lutram_mif_name(atom);
                mode = kcu_get_lutram_mode_name(atom);
                // A LUT RAM's record is made from this one terminal, so port A takes the same
                // shape: a 32 x 20 memory shows 32 x 20 on both ports and a size of 640.
                a_depth = depth;
                a_width = width;
            }
            kcu_add_logical_memory_record(records, name, mif, type, mode, a_depth, a_width, depth, width,
                                          width * depth);
        }
        else if (oterm->is_used_as(PORT_OTHER) && !kcu_update_logical_memory_ports(records, name, PORT_OTHER, 0, 0))
        {
            // Reached when the name is still unknown. The zeros leave both ports open for a later
            // terminal of the same memory.
            kcu_add_logical_memory_record(records, name, mif, type, mode, 0, 0, 0, 0, 0);
        }
    }
}

// The order must match kcu_make_logical_memory_row cell for cell: nine columns, or eight when the
// type column is left out.
std::vector<std::string> kcu_make_logical_memory_header(const DEV_DEVICE *device)
{
    std::vector<std::string> row{RDB_TBLE_HDR_NAME};
    if (shows_type_column(device))
        row.emplace_back(RDB_TBLE_HDR_TYPE);
    for (const char *header : {RDB_TBLE_HDR_MODE, RDB_TBLE_HDR_PORTA_DEPTH, RDB_TBLE_HDR_PORTA_WIDTH,
                               RDB_TBLE_HDR_PORTB_DEPTH, RDB_TBLE_HDR_PORTB_WIDTH, RDB_TBLE_HDR_SIZE, RDB_TBLE_HDR_MIF})
        row.emplace_back(header);
    return row;
}

std::vector<std::string> kcu_make_logical_memory_row(const KCU_LOGICAL_MEMORY_RECORD &record,
                                                     const DEV_DEVICE *device)
{
    std::vector<std::string> row{record.name};
    if (shows_type_column(device))
        row.push_back(record.type);
    row.push_back(record.mode);
    // The width alone decides for both cells of a port: a width of 0 shows the "none" text for the
    // depth as well, whatever the depth holds.
    for (const auto &[depth, width] : {std::pair{record.port_a_depth, record.port_a_width},
                                       std::pair{record.port_b_depth, record.port_b_width}})
    {
        row.push_back(width == 0 ? std::string(RDB_NONE) : kcu_int_to_string(depth));
        row.push_back(width == 0 ? std::string(RDB_NONE) : kcu_int_to_string(width));
    }
    row.push_back(kcu_int_to_string(record.size));
    row.push_back(record.mif);
    return row;
}

// Needs a facade and a device. The header row is added before the netlist is looked at, so a
// design without a netlist still gets a table, with no further rows.
RDB_OBJECT *kcu_collect_logical_memories(CMP_FACADE *facade, DEV_DEVICE *device, const std::string &prefix,
                                         const std::string &partition)
{
    GEN_PROFILE_BINS::open_with_tag(MODULE, "kcu_collect_logical_memories", 2147483647, "Reports");
    kcu_debug_print(2, "Begin Logical RAM info collection in synthesis");
    KCU_REQUIRE(facade != NULL, "facade != NULL");
    const int family = static_cast<int>(facade->get_internal_family());
    KCU_REQUIRE(device != NULL, "dev_device != NULL");

    RDB_TABLE_OBJECT *table = rdb_create_table(prefix + " " + RDB_MEMORY_TABLE_NAME + for_partition(partition));
    KCU_REQUIRE(table != NULL, "table_object != NULL");
    table->add_row(rdb_create_row(kcu_make_logical_memory_header(device)));

    // Rows are made after the full walk, because slices of one memory can sit in different atoms
    // and each may complete the record.
    KCU_LOGICAL_MEMORY_MAP records;
    if (const CDB_ATOM_NETLIST *netlist = kcu_require_atom_netlist(facade))
    {
        kcu_for_each_atom(*netlist, [&](const CDB_ATOM_NODE *atom) {
            if (atom->is_ram_block() || atom->is_lutram())
                kcu_collect_logical_memories_of_atom(records, atom, family);
        });
        for (const auto &[name, record] : records)
            table->add_row(rdb_create_row(kcu_make_logical_memory_row(*record, device)));
    }
    kcu_debug_print(2, "Completed Logical RAM info collection in synthesis");
    GEN_PROFILE_BINS::close("kcu_collect_logical_memories");
    return table;
}

// The library builds the summary; the partition is then appended to its name. A null summary is
// passed on as it is.
RDB_OBJECT *kcu_collect_dsp_block_summary(CMP_FACADE *facade, bool flag, const std::string &prefix,
                                          const std::string &partition)
{
    CUT_RPT_UTILITY utility(facade);
    RDB_OBJECT *summary = utility.collect_dsp_block_summary(prefix, flag);
    if (summary != nullptr && !partition.empty())
        summary->set_name(summary->get_name() + for_partition(partition));
    return summary;
}
