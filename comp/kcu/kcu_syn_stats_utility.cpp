// Report-table helpers the tools' report code shares: rows from strings and
// numbers, folders and tables found or made by name, debug-only panels, and
// the removal of tables and folders that stayed empty; and the synthesis
// statistics tables of the atom netlist.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <utility>

#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "kcu_atom_walk.h"
#include "kcu_framework.h"
#include "kcu_msg.h"
#include "kcu_reporting_sys.h"
#include "noticeboard/noticeboard.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/reportstore.h"
#include "switchreader/switchreader.h"

namespace
{
using kcu::MODULE;


// Asks the configuration on each call and caches nothing. kcu_add_register_statistics_panel tests
// this first and then requires the folder and table from the debug helpers, which ask again, so
// the answer has to stay the same while that panel is built.
bool debug_panels_on()
{
    return cfg_is_on("kcu_show_debug_synth_rpt_panels", false);
}

// The match is by name alone and may be an object of another kind, so callers check get_type()
// before they cast.
RDB_OBJECT *child_named(const RDB_FOLDER_OBJECT *folder, const std::string &name)
{
    return folder->find_object(name);
}
} // namespace

// A null table is accepted and the row is dropped, so the result of kcu_get_debug_table_object can
// be passed in without a check while debug panels are off.
void kcu_add_data_row_to_report_table(const KCU_REPORT_DATA_ROW &row, RDB_TABLE_OBJECT *table)
{
    if (table)
        table->add_row(rdb_create_row(row));
}

void kcu_add_elem_to_report_table_data_row(const std::string &text, KCU_REPORT_DATA_ROW &row)
{
    row.push_back(text);
}

void kcu_add_elem_to_report_table_data_row(int value, KCU_REPORT_DATA_ROW &row)
{
    row.push_back(std::to_string(value));
}

// Fixed notation with the given number of decimals: 3.14159 with precision 2 becomes "3.14".
void kcu_add_elem_to_report_table_data_row(double value, KCU_REPORT_DATA_ROW &row, int precision)
{
    // The longest finite double takes a sign, 309 digits and a point, so up to 200 decimals fit in
    // the 511 usable characters. Anything longer is cut by snprintf rather than written past the
    // end.
    char buffer[512];
    std::snprintf(buffer, sizeof buffer, "%.*f", precision, value);
    row.emplace_back(buffer);
}

void kcu_add_name_value_row(const std::string &name, int value, RDB_TABLE_OBJECT *table)
{
    if (table)
        table->add_row(rdb_create_row({name, std::to_string(value)}));
}

// Answers whatever folder is current in the tool report, so the result moves when the report's
// current folder is changed. A null framework is turned into a null facade, which lets one check
// cover both.
RDB_FOLDER_OBJECT *kcu_get_exe_folder(const KCU_FRAMEWORK *framework)
{
    CMP_FACADE *facade = framework ? framework->get_facade() : nullptr;
    KCU_REQUIRE(facade, "facade");
    RDB_REPORT *exe_report = facade->get_current_rdb_report();
    KCU_REQUIRE(exe_report, "exe_report");
    RDB_FOLDER_OBJECT *exe_folder = exe_report->get_current_folder();
    KCU_REQUIRE(exe_folder, "exe_folder");
    return exe_folder;
}

// Takes the flow report's main folder, not its current one, so the result does not depend on which
// application's folder is selected at the moment.
RDB_FOLDER_OBJECT *kcu_get_flow_folder(const KCU_FRAMEWORK *framework)
{
    CMP_FACADE *facade = framework ? framework->get_facade() : nullptr;
    KCU_REQUIRE(facade, "facade");
    RDB_REPORT *flow_report = facade->get_current_rdb_flow_report();
    KCU_REQUIRE(flow_report, "flow_report");
    RDB_FOLDER_OBJECT *flow_folder = flow_report->get_main_folder();
    KCU_REQUIRE(flow_folder, "flow_folder");
    return flow_folder;
}

// Depth-first search that tests the folder itself before its children and stops at the first
// match. With duplicate names, a folder nested deep under an earlier child wins over a later
// direct child. Answers null when nothing matches.
RDB_FOLDER_OBJECT *kcu_find_folder(RDB_FOLDER_OBJECT *folder, const std::string &name)
{
    if (folder == nullptr)
        return nullptr;
    if (folder->get_name() == name)
        return folder;
    for (RDB_OBJECT *child : folder->get_objects())
    {
        // Skipping other kinds keeps the cast below valid and stops a table of the same name from
        // being taken for the folder.
        if (child->get_type() != RDB_OBJECT_TYPE_FOLDER)
            continue;
        if (RDB_FOLDER_OBJECT *found = kcu_find_folder(static_cast<RDB_FOLDER_OBJECT *>(child), name))
            return found;
    }
    return nullptr;
}

// The parent is searched for through the whole tree below the report's current folder. Only if it
// is nowhere there is it asked for by name directly under the current folder. The target is then
// looked up under that parent, so a folder of the same name elsewhere is not used.
RDB_FOLDER_OBJECT *kcu_get_folder(RDB_REPORT *report, const std::string &parent_name, const std::string &name)
{
    KCU_REQUIRE(report, "current_report != NULL");
    RDB_FOLDER_OBJECT *current = report->get_current_folder();
    RDB_FOLDER_OBJECT *parent = kcu_find_folder(current, parent_name);
    if (parent == nullptr)
    {
        parent = rdb_get_folder_by_name(current, parent_name, true);
        KCU_REQUIRE(parent, "parent_folder != NULL");
    }
    RDB_FOLDER_OBJECT *target = rdb_get_folder_by_name(parent, name, true);
    KCU_REQUIRE(target, "target_folder != NULL");
    return target;
}

// With debug panels off the answer is null and nothing is looked up, so no empty parent folder is
// left behind either.
RDB_FOLDER_OBJECT *kcu_get_debug_folder(RDB_REPORT *report, const std::string &parent_name, const std::string &name)
{
    return debug_panels_on() ? kcu_get_folder(report, parent_name, name) : nullptr;
}

// Finds the table or makes it with the header as its first row. For an existing table the header
// argument is ignored, and its rows stay as they are. If the name belongs to an object that is not
// a table, the answer is null and that object is left alone, so callers must be ready for null.
RDB_TABLE_OBJECT *kcu_get_table_object(RDB_FOLDER_OBJECT *folder, const std::string &name,
                                       const KCU_REPORT_DATA_ROW &header)
{
    KCU_REQUIRE(folder, "current_folder != NULL");
    if (RDB_OBJECT *existing = child_named(folder, name))
        return existing->get_type() == RDB_OBJECT_TYPE_TABLE ? static_cast<RDB_TABLE_OBJECT *>(existing) : nullptr;
    RDB_TABLE_OBJECT *table = rdb_create_table(name);
    KCU_REQUIRE(table, "table_object != NULL");
    table->add_row(rdb_create_row(header));
    folder->add_object_to_list(table);
    return table;
}

RDB_TABLE_OBJECT *kcu_get_debug_table_object(RDB_FOLDER_OBJECT *folder, const std::string &name,
                                             const KCU_REPORT_DATA_ROW &header)
{
    return debug_panels_on() ? kcu_get_table_object(folder, name, header) : nullptr;
}

// Differs from kcu_get_table_object in two ways: a name held by another kind of object breaks a
// requirement instead of giving null, and a new summary gets no header row.
RDB_SUMMARY_TABLE_OBJECT *kcu_get_summary_table_object(RDB_FOLDER_OBJECT *folder, const std::string &name)
{
    KCU_REQUIRE(folder, "current_folder != NULL");
    if (RDB_OBJECT *existing = child_named(folder, name))
    {
        KCU_REQUIRE(existing->get_type() == RDB_OBJECT_TYPE_SUMMARY, "table_object != NULL");
        return static_cast<RDB_SUMMARY_TABLE_OBJECT *>(existing);
    }
    RDB_SUMMARY_TABLE_OBJECT *summary = rdb_create_summary_object(name);
    KCU_REQUIRE(summary, "table_object != NULL");
    folder->add_object_to_list(summary);
    return summary;
}

// The header counts as a row, so a table with only its header (1 row) is empty and one with a
// header and one data row (2 rows) is not. Null and objects of other kinds answer false, which
// keeps summaries and folders from being removed as empty tables.
bool kcu_is_empty_table(const RDB_OBJECT *object)
{
    if (object == nullptr || object->get_type() != RDB_OBJECT_TYPE_TABLE)
        return false;
    const auto *table = dynamic_cast<const RDB_TABLE_OBJECT *>(object);
    KCU_REQUIRE(table, "table_object != NULL");
    return table->get_number_of_rows() < 2;
}

// Takes the address of the caller's pointer so that it can be cleared once the table is gone. When
// the table is kept, the pointer is unchanged.
void kcu_check_and_remove_empty_table(RDB_OBJECT **object)
{
    if (object == nullptr || *object == nullptr || (*object)->get_type() != RDB_OBJECT_TYPE_TABLE)
        return;
    if (!kcu_is_empty_table(*object))
        return;
    // A table that sits in a folder must go through that folder, or the folder's list would keep a
    // pointer to a deleted object. Only a table without a parent is deleted directly.
    if (RDB_FOLDER_OBJECT *parent = (*object)->get_parent())
        parent->remove_object_from_list(*object);
    else
        delete *object;
    *object = nullptr;
}

// Detaches all children first, then deletes those the predicate picks and puts the others back in
// their former order. The predicate therefore runs while the children are out of the folder and
// should judge the child by itself, not by its siblings.
void kcu_remove_folder_children_if(RDB_FOLDER_OBJECT *folder,
                                   const std::function<bool(const RDB_OBJECT *)> &predicate)
{
    if (folder == nullptr)
        return;
    // A copy is needed because releasing and adding children changes the folder's own list during
    // the loops.
    const std::vector<RDB_OBJECT *> children = folder->get_objects();
    for (RDB_OBJECT *child : children)
        folder->release_object(child);
    for (RDB_OBJECT *child : children)
    {
        if (predicate(child))
            delete child;
        else
            folder->add_object_to_list(child);
    }
}

// Works from the bottom up: empty tables go first, then subfolders are handled the same way, and
// only then is this folder tested. If A holds only B, and B holds only a table with just a header,
// the table goes, then B, then A, provided A has a parent. A summary object is never counted as
// empty, so it keeps its folder.
void kcu_check_and_remove_empty_folder(RDB_FOLDER_OBJECT **folder)
{
    if (folder == nullptr || *folder == nullptr)
        return;
    kcu_remove_folder_children_if(*folder, kcu_is_empty_table);
    // Copied because the recursive call takes an emptied subfolder out of this folder's list while
    // the loop is running.
    const std::vector<RDB_OBJECT *> children = (*folder)->get_objects();
    for (RDB_OBJECT *child : children)
    {
        if (child->get_type() != RDB_OBJECT_TYPE_FOLDER)
            continue;
        // The call clears this local pointer when it removes the subfolder, so it must not be used
        // afterwards.
        auto *sub = static_cast<RDB_FOLDER_OBJECT *>(child);
        kcu_check_and_remove_empty_folder(&sub);
    }
    // A folder without a parent is a report's main folder: it stays, since
    // the report that holds it would be left without one.
    if ((*folder)->get_objects().empty() && (*folder)->get_parent() != nullptr)
    {
        (*folder)->get_parent()->remove_object_from_list(*folder);
        *folder = nullptr;
    }
}

// ---------------------------------------------------------------- synthesis statistics
namespace
{
// Atoms carrying this bit are not counted as registers.
constexpr int ATOM_BIT_NOT_A_REGISTER = 41;
constexpr int SYNTHESIS_SECTION_TYPE = 12;
constexpr int INVERTED_REGISTER_LIMIT_OPTION = 569;

// The text in kind appears both in the row label "Number of registers using ..." and in the signal
// type column of the debug table, so a change shows in both.
struct CONTROL_SIGNAL
{
    const char *kind;
    int port_type;
};
// The position in this array is the index shared by kind_counts and fanouts in the register panel,
// and it sets the order of the rows. Both arrays take their size from it, so an added entry gets
// its own row without further changes.
constexpr CONTROL_SIGNAL k_control_signals[] = {
    {"Synchronous Clear", 30}, {"Synchronous Load", 33}, {"Asynchronous Clear", 6},
    {"Asynchronous Load", 1},  {"Clock Enable", 8},      {"Preset", 27},
};
constexpr size_t CONTROL_SIGNAL_COUNT = std::size(k_control_signals);

CMP_FACADE *required_facade(const KCU_FRAMEWORK *framework)
{
    CMP_FACADE *facade = framework != nullptr ? framework->get_facade() : nullptr;
    KCU_REQUIRE(facade != NULL, "facade != NULL");
    return facade;
}

// The legality test must come before test_bit; an atom for which the bit is not legal is not
// excluded by it.
bool counts_as_register(const CDB_ATOM_NODE *atom)
{
    const bool excluded = atom->bit_is_legal(ATOM_BIT_NOT_A_REGISTER) && atom->test_bit(ATOM_BIT_NOT_A_REGISTER);
    return !excluded && atom->is_register();
}

// Callers run required_facade first, since the framework is used here without a null check. A null
// answer means no table could be made, and callers then leave the panel out.
RDB_TABLE_OBJECT *new_statistics_table(RDB_FOLDER_OBJECT *folder, const std::string &name,
                                       const KCU_FRAMEWORK *framework, const KCU_REPORT_DATA_ROW &header)
{
    RDB_TABLE_OBJECT *table = rdb_create_unique_table(folder, name);
    if (table == nullptr)
        return nullptr;
    table->set_creator_module(framework->get_dbg_name());
    table->add_row(rdb_create_row(header));
    return table;
}

// The option's value as a count; a negative or unreadable value lists none.
int inverted_register_limit(const CMP_FACADE *facade)
{
    const HDB_NAMESPACE *revision = facade->get_revision_section();
    const HDB_SECTION *section = revision != nullptr ? revision->find_section(SYNTHESIS_SECTION_TYPE, "") : nullptr;
    const HDB_OPTION *table_size_opt =
        HDB_DERIVED_OPTION<>::get_single_option(section, INVERTED_REGISTER_LIMIT_OPTION, true);
    KCU_REQUIRE(table_size_opt != NULL, "table_size_opt != NULL");
    const std::string text = table_size_opt->get_string_value();
    // Leading digits are enough, so "25 items" gives 25. Text without a leading number leaves end
    // at the start and gives 0, and a value above INT32_MAX is clamped before the narrowing cast.
    char *end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || value < 0)
        return 0;
    return value > INT32_MAX ? INT32_MAX : static_cast<int>(value);
}
} // namespace

// Orders by atom id and then by terminal index, so the order does not depend on memory addresses:
// (7, 0) comes before (7, 2), which comes before (9, 0).
bool KCU_OTERM_ORDER::operator()(const CDB_ATOM_OTERM *a, const CDB_ATOM_OTERM *b) const
{
    const auto key = [](const CDB_ATOM_OTERM *t) { return std::pair(t->get_atom()->get_id(), t->get_index()); };
    return key(a) < key(b);
}

// The port must exist on the atom, its terminal must be connected, and the terminal must be in use
// as this port type. A true answer also means that get_input_term_by_type gave a terminal, which
// the register panel relies on.
bool kcu_is_input_port_used(const CDB_ATOM_NODE *atom, int port_type)
{
    if (!atom->has_input_port(port_type))
        return false;
    const CDB_ATOM_ITERM *iterm = atom->get_input_term_by_type(port_type);
    return iterm != nullptr && iterm->test_flag(CDB_ATOM_ITERM::FLAG_CONNECTED) && iterm->is_used_as(port_type);
}

// Mirrors the input test, but connection is decided by a flattened traversal instead of a flag on
// the terminal.
bool kcu_is_output_port_used(const CDB_ATOM_NODE *atom, int port_type)
{
    if (!atom->has_output_port(port_type))
        return false;
    const CDB_ATOM_OTERM *oterm = atom->get_output_term_by_type(port_type);
    return oterm != nullptr && cdb_is_connected(oterm, CDB_TRAVERSE::FLATTEN) && oterm->is_used_as(port_type);
}

bool kcu_input_port_is_used(const CDB_ATOM_NODE *atom, int port_type)
{
    return kcu_is_input_port_used(atom, port_type);
}

bool kcu_output_port_is_used(const CDB_ATOM_NODE *atom, int port_type)
{
    return kcu_is_output_port_used(atom, port_type);
}

// Counts LUTs and registers in one walk and derives the remaining figures by subtraction. The
// table is made only after a netlist was found, so without one the folder is untouched.
void kcu_add_wysiwyg_cells_panel(const KCU_FRAMEWORK *framework, RDB_FOLDER_OBJECT *folder)
{
    CMP_FACADE *facade = required_facade(framework);
    const CDB_ATOM_NETLIST *netlist = kcu_require_atom_netlist(facade);
    if (netlist == nullptr)
        return;
    int luts = 0;
    int registers = 0;
    int wysiwyg_luts = 0;
    int wysiwyg_registers = 0;
    kcu_for_each_atom(*netlist, [&](const CDB_ATOM_NODE *atom) {
        // The combinational test comes first, so an atom that passes both tests is counted as a
        // LUT only. The totals and the fixed 0 in the last row depend on the two groups not
        // overlapping.
        if (atom->is_comb_cell())
        {
            ++luts;
            wysiwyg_luts += atom->is_wysiwyg() ? 1 : 0;
        }
        else if (counts_as_register(atom))
        {
            ++registers;
            wysiwyg_registers += atom->is_wysiwyg() ? 1 : 0;
        }
    });
    RDB_TABLE_OBJECT *table =
        new_statistics_table(folder, RDB_SYNTH_WYSIWYG_CELLS, framework, {RDB_TBLE_HDR_STAT_NAME, RDB_VALUE});
    if (table == nullptr)
        return;
    const int wysiwyg = wysiwyg_luts + wysiwyg_registers;
    // With 100 LUTs, 10 of them WYSIWYG, and 40 registers, 5 of them WYSIWYG, the first rows read
    // 15 and 125, then 10 and 90 for LUTs, and 5 and 35 for registers.
    const std::pair<const char *, int> rows[] = {
        {"Number of WYSIWYG cells", wysiwyg},
        {"Number of synthesis-generated cells", luts + registers - wysiwyg},
        {"Number of WYSIWYG LUTs", wysiwyg_luts},
        {"Number of synthesis-generated LUTs", luts - wysiwyg_luts},
        {"Number of WYSIWYG registers", wysiwyg_registers},
        {"Number of synthesis-generated registers", registers - wysiwyg_registers},
        {"Number of cells with combinational logic only", luts},
        {"Number of cells with registers only", registers},
        // A cell counts either as a LUT or as a register.
        {"Number of cells with combinational logic and registers", 0},
    };
    for (const auto &[name, value] : rows)
        kcu_add_name_value_row(name, value, table);
}

// The debug output is printed even when the table is null; only the rows depend on it.
void kcu_add_debug_fanout_rows(const KCU_FANOUT_MAP &fanouts, const std::string &kind, RDB_TABLE_OBJECT *table)
{
    kcu_debug_print(2, "Now dumping number of registers fed by each %s signal", kind.c_str());
    for (const auto &[oterm, count] : fanouts)
    {
        const HDB_INSTANCE_NAME *iname = oterm->get_instance_name();
        const std::string name = iname != nullptr ? iname->get_short_hpath() : std::string("Unknown oterm name");
        kcu_debug_print(2, "Oterm name = %s, Atom ID: %d, Num fanouts = %d", name.c_str(),
                        static_cast<int>(oterm->get_atom()->get_id()), count);
        if (table != nullptr)
            table->add_row(rdb_create_row({name, kind, std::to_string(count)}));
    }
}

void kcu_add_register_statistics_panel(const KCU_FRAMEWORK *framework, RDB_FOLDER_OBJECT *folder)
{
    CMP_FACADE *facade = required_facade(framework);
    if (const CDB_ATOM_NETLIST *netlist = kcu_require_atom_netlist(facade))
    {
        int registers = 0;
        // kind_counts holds registers per signal kind, fanouts holds registers per driving
        // terminal. If three registers share one clear source and a fourth has its own, the count
        // is 4 and the map holds 3 and 1.
        std::array<int, CONTROL_SIGNAL_COUNT> kind_counts{};
        std::array<KCU_FANOUT_MAP, CONTROL_SIGNAL_COUNT> fanouts;
        kcu_for_each_atom(*netlist, [&](const CDB_ATOM_NODE *cur_atom) {
            KCU_REQUIRE(cur_atom != NULL, "cur_atom != NULL");
            if (!counts_as_register(cur_atom) || !cur_atom->has_registered_oterm())
                return;
            ++registers;
            for (size_t k = 0; k < CONTROL_SIGNAL_COUNT; ++k)
            {
                const int port_type = k_control_signals[k].port_type;
                if (!kcu_is_input_port_used(cur_atom, port_type))
                    continue;
                const CDB_ATOM_ITERM *iterm = cur_atom->get_input_term_by_type(port_type);
                if (!iterm->is_connected())
                    continue;
                // A register whose source cannot be found still counts for the kind, so the
                // fanouts of a kind can add up to less than its count.
                if (const CDB_ATOM_OTERM *source = iterm->get_source(CDB_TRAVERSE::FLATTEN))
                    ++fanouts[k][source];
                ++kind_counts[k];
            }
        });

        // The space is part of the name even when no partition follows, so a lookup by name must
        // include it.
        std::string name = std::string(RDB_SYNTH_GENERAL_REGISTER_STATS) + " ";
        const std::string partition = facade->get_kis_current_partition();
        if (!partition.empty())
            name += "for Partition \"" + partition + "\"";
        if (RDB_TABLE_OBJECT *table =
                new_statistics_table(folder, name, framework, {RDB_TBLE_HDR_STAT_NAME, RDB_VALUE}))
        {
            kcu_add_name_value_row(RDB_TOTAL_REGISTERS, registers, table);
            for (size_t k = 0; k < CONTROL_SIGNAL_COUNT; ++k)
                kcu_add_name_value_row(std::string("Number of registers using ") + k_control_signals[k].kind,
                                       kind_counts[k], table);
        }

        if (debug_panels_on())
        {
            const std::string parent =
                kcu_get_exe_folder(framework)->get_name() + " " + RDB_SYNTH_OPTIMIZATION_RESULTS;
            RDB_FOLDER_OBJECT *my_dbg_folder =
                kcu_get_debug_folder(facade->get_current_rdb_report(), parent, RDB_SYNTH_REGISTER_STATS);
            KCU_REQUIRE(my_dbg_folder != NULL, "my_dbg_folder != NULL");
            RDB_TABLE_OBJECT *dbg_table_object =
                kcu_get_debug_table_object(my_dbg_folder, "Debug Register Statistics",
                                           {"Full Oterm Name", "Register Control Signal Type", "Number of Registers Fed"});
            KCU_REQUIRE(dbg_table_object != NULL, "dbg_table_object != NULL");
            for (size_t k = 0; k < CONTROL_SIGNAL_COUNT; ++k)
            {
                if (kind_counts[k] > 0)
                    kcu_add_debug_fanout_rows(fanouts[k], k_control_signals[k].kind, dbg_table_object);
            }
        }
    }
    // Stands outside the netlist block, so it runs in either case; the called method deals with a
    // missing netlist itself.
    kcu_add_inverted_registers_panel(framework, folder);
}

// Lists inverted, connected, registered outputs up to the limit, followed by a total. The table is
// made before the netlist is fetched and before anything is counted, so the paths that end with
// nothing to show have to take it out of the folder again.
void kcu_add_inverted_registers_panel(const KCU_FRAMEWORK *framework, RDB_FOLDER_OBJECT *folder)
{
    CMP_FACADE *facade = required_facade(framework);
    const int limit = inverted_register_limit(facade);
    RDB_TABLE_OBJECT *table = rdb_create_unique_table(folder, RDB_SYNTH_INV_REGISTER_STATS);
    const CDB_ATOM_NETLIST *netlist = kcu_require_atom_netlist(facade);
    if (table == nullptr || netlist == nullptr)
    {
        if (table != nullptr)
            folder->remove_object_from_list(table);
        return;
    }
    table->set_creator_module(framework->get_dbg_name());
    table->add_row(rdb_create_row({"Inverted Register", "Fan out"}));
    int inverted = 0;
    kcu_for_each_atom(*netlist, [&](const CDB_ATOM_NODE *atom) {
        if (!atom->is_register())
            return;
        for (const CDB_ATOM_OTERM *oterm : atom->oterms())
        {
            if (!oterm->is_registered() || !oterm->test_flag(CDB_ATOM_OTERM::FLAG_INVERTED) ||
                !cdb_is_connected(oterm, CDB_TRAVERSE::FLATTEN))
                continue;
            // Counting goes on past the limit so that the total is exact. With a limit of 2 and
            // five such outputs, two rows are written and the total row ends in "= 5*", the star
            // pointing to the footer.
            if (++inverted <= limit)
                table->add_row(rdb_create_row(
                    {oterm->get_string_hpath(), std::to_string(static_cast<int>(oterm->count_flatten_fanouts()))}));
        }
    });
    const char *const total = "Total number of inverted registers";
    if (inverted > limit)
    {
        table->add_row(rdb_create_row({std::string(total) + " = " + std::to_string(inverted) + "*"}));
        table->set_footer("* Table truncated at " + std::to_string(limit) +
                          " items. To change the number of inverted registers reported, set the \"Number of "
                          "Inverted Registers Reported\" option under Assignments->Settings->Compiler "
                          "Settings->Advanced Settings (Synthesis)");
    }
    else
    {
        table->add_row(rdb_create_row({std::string(total) + " = " + std::to_string(inverted)}));
    }
    // A limit of 0 hides the panel even when inverted registers were found; the total row and
    // footer written above go with it.
    if (inverted == 0 || limit == 0)
        folder->remove_object_from_list(table);
}

void kcu_add_syn_general_info_tables(const KCU_FRAMEWORK *framework, RDB_FOLDER_OBJECT *folder)
{
    kcu_add_wysiwyg_cells_panel(framework, folder);
}

// The inverted registers table comes along too, as the called method ends by adding it.
void kcu_add_syn_register_stats_tables(const KCU_FRAMEWORK *framework, RDB_FOLDER_OBJECT *folder)
{
    kcu_add_register_statistics_panel(framework, folder);
}
