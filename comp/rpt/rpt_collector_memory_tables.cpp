// The memory panels: the initial content of every initialised logical RAM
// and the least used physical RAM blocks.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "atomutils/atomutils_names.h"
#include "atomutils/atomutils_report.h"
#include "cmp_facade.h"
#include "instancetree/hdb_name_marks.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore.h"
#include "netlistcore/netlistcore_ram.h"
#include "poolalloc/mem_segment.h"
#include "reportstore/rdb_table.h"
#include "reportstore/rdb_memory.h"
#include "templatekit/ktl_bool_vector.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_collector.h"
#include "rpt_common.h"

namespace
{
// Address bits of a logical RAM of that depth: 1 for one word, 0 for none.
uint32_t rpt_memory_address_width(uint32_t depth)
{
    // Handled apart because the loop below would give 0 for a single word, while the report counts
    // one address bit for it.
    if (depth <= 1)
        return depth;
    uint32_t bits = 0;
    // Finds the smallest power of two that holds the depth: 1000 words give 10, since 512 is too
    // few and 1024 is enough. A depth that is an exact power gets no spare bit, so 1024 also gives
    // 10.
    while (bits < 32 && (uint64_t{1} << bits) < depth)
        ++bits;
    return bits;
}

// A bit of the vector; a position past its end reads clear (a stored atom's
// content may be shorter than its ports say).
bool rpt_content_bit(const KTL_BOOL_VECTOR &bits, uint64_t k)
{
    // The size test comes first, in 64 bits, so get_bit is never reached with a position outside
    // the vector.
    return k < bits.size() && bits.get_bit(static_cast<size_t>(k));
}

// The content of one RAM atom row-major (bit j of word i at i * W + j) for
// its content-view port; the port-A stride reads it afterwards.
KTL_BOOL_VECTOR rpt_row_major_content(const CDB_ATOM_NODE *atom, const std::vector<bool> &content)
{
    // Any view other than port B is treated as port A, so the shape below always comes from one of
    // the two ports.
    const int port = CUT_RAM_UTIL::get_content_view(atom).port == CDB_RAM_PORT_B ? CDB_RAM_PORT_B : CDB_RAM_PORT_A;
    // Both addresses are inclusive, hence the + 1: 0 to 1023 is 1024 words. If the last address
    // lies below the first by more than one, the depth is negative and the copy loop does not run.
    const int64_t depth = int64_t{CUT_RAM_UTIL::get_last_address(atom, port)} -
                          CUT_RAM_UTIL::get_first_address(atom, port) + 1;
    const uint64_t width = CUT_RAM_UTIL::get_data_width(atom, port);
    KTL_BOOL_VECTOR copy(content.size());
    for (int64_t i = 0; i < depth; ++i)
    {
        for (uint64_t j = 0; j < width; ++j)
        {
            const uint64_t to = static_cast<uint64_t>(i) * width + j;
            // The source is column-major: all words of bit 0, then all words of bit 1. With depth
            // 4 and width 2, bit 1 of word 1 is read from 1 * 4 + 1 = 5 and goes to 1 * 2 + 1 = 3.
            const uint64_t from = j * static_cast<uint64_t>(depth) + static_cast<uint64_t>(i);
            // The content can be smaller than depth times width, so each side is checked on its
            // own: targets past the end are dropped and missing sources are written as 0.
            if (to < copy.size())
                copy.assign_bit(static_cast<size_t>(to), from < content.size() && content[from]);
        }
    }
    return copy;
}

// Physical RAM blocks: the bits the design uses in one block and the
// logical RAMs that share it, first met first.
struct RPT_PHYSICAL_RAM_USAGE
{
    std::string location;
    // Summed over the RAM atoms placed at this location.
    int bits = 0;
    // Borrowed pointers, kept unique by address and not by text; their order is the order of the
    // names in the table cell.
    std::vector<const HDB_INSTANCE_NAME *> logical_names;
};

// The usage percentage is of this many bits, whatever the block's size.
constexpr double s_physical_ram_block_bits = 20480.0;
// Used when the revision has no row limit option or holds a negative one.
constexpr int s_physical_ram_default_max_rows = 500;
constexpr int s_physical_ram_max_row_variable = 1192;
} // namespace

// Fills m_memory_list, which create_memory_content_objects later turns into report objects, so
// this has to run first. Several atoms may each write their own bits and address range into the
// same logical RAM.
void RPT_COLLECTOR::collect_memory_contents()
{
    rpt_debug_printf(2, "Begin RAM initilization content collection");
    RPT_ASSERT(this->m_atom_netlist != NULL);
    // Kept across atoms, not reset for each one, so a run of outputs can continue from one atom to
    // the next without a new search.
    RPT_LOGICAL_MEMORY *last_entry = nullptr;
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *cur_atom = *it;
        RPT_ASSERT(cur_atom != NULL);
        if (!cdb_is_ram_atom(cur_atom))
            continue;
        const HDB_INSTANCE_NAME *ram_atom_name = cur_atom->get_instance_name();
        if (ram_atom_name == nullptr)
        {
            // A stored netlist can hold a RAM without a name: it has no
            // logical RAM to report.
            rpt_debug_printf(2, "RAM atom %s has no instance name; its content is not reported",
                             cur_atom->get_name_cstr());
            continue;
        }
        // The content of protected designs is never shown.
        if (hdb_is_from_encrypted_file(ram_atom_name) || hdb_is_from_encrypted_lumeta_ip(ram_atom_name))
            continue;
        // Either flag on port A is enough; a RAM with neither has no initial content to show.
        if (!CUT_RAM_UTIL::ram_mode_is(cur_atom, CDB_RAM_PORT_A, CDB_RAM_FLAG_INITIALIZED) &&
            !CUT_RAM_UTIL::ram_mode_is(cur_atom, CDB_RAM_PORT_A, CDB_RAM_FLAG_ROM))
            continue;
        const std::vector<bool> content = CUT_RAM_UTIL::get_content(cur_atom);
        if (content.empty())
            continue;
        const KTL_BOOL_VECTOR working = rpt_row_major_content(cur_atom, content);
        // Distance between two consecutive words of the same output in the row-major copy.
        const uint64_t stride = CUT_RAM_UTIL::get_data_width(cur_atom, CDB_RAM_PORT_A);

        for (const CDB_ATOM_OTERM *oterm : cur_atom->oterms())
        {
            if (!oterm->is_used_as(CDB_RAM_PORT_A_DATAOUT))
                continue;
            const CDB_RAM_SLICE_INFO slice = CUT_RAM_UTIL::get_slice_info(cur_atom, oterm);
            HDB_INSTANCE_NAME *logical_ram_name = slice.get_logical_name(ram_atom_name);
            if (logical_ram_name == nullptr)
            {
                rpt_debug_printf(2, "RAM atom %s has a data output without a logical RAM; it is not reported",
                                 cur_atom->get_name_cstr());
                continue;
            }
            const std::string short_path = logical_ram_name->get_short_hpath(HDB_HPATH_FORMAT_SHORT);
            const size_t dummy_at = short_path.find("FITTER_CREATED_DUMMY_SLICE");
            // Skipped before the list is touched, so such a slice creates no entry. A path that
            // starts with the marker, at position 0, is still reported.
            if (dummy_at != std::string::npos && dummy_at >= 1)
                continue;
            const uint32_t logical_width = slice.get_logical_width();
            const uint32_t logical_depth = slice.get_logical_depth();
            const int literal_index = cdb_get_literal_index(oterm);

            // Outputs of one logical RAM come in runs: the list is searched
            // only when the RAM changes.
            if (last_entry == nullptr || last_entry->get_logical_iname() != logical_ram_name)
                last_entry = find_or_create_logical_memory(logical_ram_name, true);
            RPT_LOGICAL_MEMORY *entry = last_entry;
            // Uses the shape of the whole logical RAM, not of this slice, because one output may
            // supply only one bit column and part of the addresses.
            entry->allocate_memory_content(logical_width, logical_depth);
            entry->set_address_width(rpt_memory_address_width(logical_depth));

            // Two different columns are in play: this is the bit within the logical word, while
            // the literal index is the bit within the atom's own word.
            const uint32_t bit = slice.get_bit_number();
            // The read position starts at the atom's first word even when the slice begins at a
            // higher logical address. With literal index 3 and stride 8, it visits 3, 11, 19 and
            // so on. A negative index counts as 0.
            uint64_t k = static_cast<uint64_t>(literal_index < 0 ? 0 : literal_index);
            // The last address is inclusive, and the 64-bit counter can step past it without
            // wrapping.
            for (int64_t a = slice.get_first_address(); a <= slice.get_last_address(); ++a, k += stride)
            {
                entry->set_value_at(static_cast<uint32_t>(a), bit,
                                    rpt_content_bit(working, k) ? CDB_CAM_DATA_ONE : CDB_CAM_DATA_ZERO);
            }
        }
    }
}

// Linear search by the address of the name object, so two distinct objects with equal text are
// different RAMs. Without create, a miss returns null and leaves the list unchanged.
RPT_LOGICAL_MEMORY *RPT_COLLECTOR::find_or_create_logical_memory(HDB_INSTANCE_NAME *logical_name, bool create)
{
    for (RPT_LOGICAL_MEMORY *memory : m_memory_list)
    {
        if (memory != nullptr && memory->get_logical_iname() == logical_name)
            return memory;
    }
    if (!create)
        return nullptr;
    RPT_LOGICAL_MEMORY *logical_memory = new RPT_LOGICAL_MEMORY(logical_name);
    RPT_ASSERT(logical_memory != 0);
    // The list holds pointers, so an entry returned earlier, such as the caller's last_entry,
    // stays valid when the list grows.
    m_memory_list.push_back(logical_memory);
    return logical_memory;
}

// Makes one new object for each non-null entry, in list order, and hands the raw pointers to the
// caller. An empty list gives an empty vector.
std::vector<RDB_MEMORY_OBJECT *> RPT_COLLECTOR::create_memory_content_objects()
{
    std::vector<RDB_MEMORY_OBJECT *> objects;
    if (m_memory_list.empty())
    {
        rpt_debug_printf(2, "No!! m_memory_list is empty.");
        return objects;
    }
    for (RPT_LOGICAL_MEMORY *memory : m_memory_list)
    {
        if (memory == nullptr)
            continue;
        const std::string name = memory->get_logical_name();
        const uint32_t depth = memory->get_depth();
        const uint32_t width = memory->get_width();
        auto *logical_memory_object = new RDB_MEMORY_OBJECT(name, name, depth, width, memory->get_address_width(),
                                                            mem_get_default_segment());
        RPT_ASSERT(logical_memory_object != 0);
        // The object was built with this same depth and width, so each cell copied lies inside
        // both shapes.
        copy_memory_content(memory, logical_memory_object, depth, width);
        objects.push_back(logical_memory_object);
    }
    return objects;
}

void RPT_COLLECTOR::copy_memory_content(RPT_LOGICAL_MEMORY *logical_memory, RDB_MEMORY_OBJECT *logical_memory_object,
                                        uint32_t depth, uint32_t width)
{
    RPT_ASSERT(logical_memory != 0);
    RPT_ASSERT(logical_memory_object != 0);
    // Visits every cell, including those no atom wrote; these carry over whatever value the
    // logical memory reports for them.
    for (uint32_t address = 0; address < depth; ++address)
    {
        for (uint32_t bit = 0; bit < width; ++bit)
            logical_memory_object->set_value_at(address, bit, logical_memory->get_value_at(address, bit));
    }
}

// Builds the table in three steps: add up usage for each location, sort the locations by bits,
// then print the first rows up to the limit. Unlike the content panel, it counts RAMs whether or
// not they are initialised.
RDB_OBJECT *RPT_COLLECTOR::collect_physical_memories()
{
    rpt_debug_printf(2, "Begin physical RAM info collection");
    RDB_TABLE_OBJECT *table_object = rpt_new_table_object("Fitter Physical RAM Information");
    RPT_ASSERT(table_object != nullptr);
    table_object->add_row(rpt_make_string_row({"Physical RAM Location", "Physical RAM Usage Bits",
                                               "Physical RAM Usage Percentage", "Logical RAM Name"}));
    RPT_ASSERT(this->m_atom_netlist != NULL);

    // Keyed by location name, so atoms that share a block add to one record.
    std::map<std::string, RPT_PHYSICAL_RAM_USAGE> usage;
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        if (atom == nullptr || !cdb_is_ram_atom(atom))
            continue;
        const std::string location = CUT_RPT_UTILITY::get_atom_location_name(atom, false, true);
        const HDB_INSTANCE_NAME *logical_name = CUT_RAM_UTIL::get_logical_name(atom);
        if (logical_name == nullptr)
            continue;
        // The last connected data output of each port gives its depth.
        int64_t depth_a = 0;
        // Stays 0 when the port has no connected data output, which lets the other port decide.
        int64_t depth_b = 0;
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
        {
            const bool port_a = oterm->is_used_as(CDB_RAM_PORT_A_DATAOUT);
            if ((!port_a && !oterm->is_used_as(CDB_RAM_PORT_B_DATAOUT)) || !cdb_is_connected(oterm, CDB_TRAVERSE::FLATTEN))
                continue;
            const CDB_RAM_SLICE_INFO slice = CUT_RAM_UTIL::get_slice_info(atom, oterm);
            const int64_t depth = int64_t{slice.get_last_address()} - slice.get_first_address() + 1;
            (port_a ? depth_a : depth_b) = depth;
        }
        // The deeper port counts alone, not the sum: 256 on port A and 512 on port B add 512.
        const int64_t bits = depth_a >= depth_b ? depth_a : depth_b;
        // Tested before the map lookup, because operator[] would otherwise create a record, and so
        // a row, for a RAM with no connected output.
        if (bits <= 0)
            continue;
        RPT_PHYSICAL_RAM_USAGE &record = usage[location];
        record.location = location;
        record.bits += static_cast<int>(bits);
        if (std::find(record.logical_names.begin(), record.logical_names.end(), logical_name) ==
            record.logical_names.end())
            record.logical_names.push_back(logical_name);
    }

    // Least used first; equal bits keep the map's order of location names.
    std::vector<const RPT_PHYSICAL_RAM_USAGE *> sorted;
    // Only pointers into the map are sorted, so usage must stay alive and keep its records until
    // the rows are written.
    for (const auto &[location, record] : usage)
        sorted.push_back(&record);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const RPT_PHYSICAL_RAM_USAGE *a, const RPT_PHYSICAL_RAM_USAGE *b) { return a->bits < b->bits; });

    int max_rows = s_physical_ram_default_max_rows;
    if (const HDB_OPTION *option =
            HDB_OPTION::get_option(m_facade->get_revision_section(), s_physical_ram_max_row_variable, true, 4))
    {
        // A negative value keeps the default; 0 is accepted and leaves just the header row and the
        // footer.
        if (option->get_value() >= 0)
            max_rows = option->get_value();
    }

    char percentage[32];
    // The cast is sound because max_rows cannot be negative here; a negative value would turn into
    // a huge limit.
    for (size_t i = 0; i < sorted.size() && i < static_cast<size_t>(max_rows); ++i)
    {
        const RPT_PHYSICAL_RAM_USAGE &record = *sorted[i];
        // The divisor is a double, so no integer division takes place: 5120 bits print as 25.0.
        std::snprintf(percentage, sizeof percentage, "%0.1f", record.bits / s_physical_ram_block_bits * 100);
        std::string names;
        for (const HDB_INSTANCE_NAME *name : record.logical_names)
        {
            if (!names.empty())
                names += RDB_RAM_COMMA_SPACE;
            names += name->get_short_hpath(HDB_HPATH_FORMAT_SHORT);
        }
        // The cells must follow the order of the header row added at the top.
        table_object->add_row(rpt_make_string_row({record.location, std::to_string(record.bits), percentage, names}));
    }
    // Quotes the limit in force, not the number of rows printed, which may be smaller.
    table_object->set_footer("Note: This table shows up to " + std::to_string(max_rows) +
                             " physical rams that are least utilized. You can change this number by setting "
                             "PHYSICAL_RAM_RPT_MAX_ROW in ksf file.");
    rpt_debug_printf(2, "End physical RAM info collection");
    return table_object;
}
