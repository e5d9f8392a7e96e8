#pragma once
// Report helpers of the atom utilities: the report mode, a counter of used
// device elements, the I/O utility, a netlist dumper, the DSP block tables,
// the SEU panels of devices without their own, and the clock-buffer and
// router-wire tests that the pin queries ask.
#include <map>
#include <string>

#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"

class CMP_FACADE;
class CDB_CHIP_DB_ENTRY;
class RDB_FOLDER_OBJECT;
class RDB_OBJECT;
class RDB_TABLE_OBJECT;

enum class CUT_RPT_REPORT_MODE : int
{
    DEFAULT = 0,
    BBIC = 1, // black-box incremental compilation partitions present
};

// Atom bits that the report helpers read.
enum : int
{
    CUT_ATOM_BIT_ROUTER_CREATED_WIRE = 56, // a wire LUT the router inserted
    CUT_ATOM_BIT_CLKBUF_USES_CLKSELECT = 57,
};

// Counts of used device elements of a netlist: one per atom of a type that
// stands for the element (LUTs for logic elements, pads for I/O, RAM atoms
// for RAM blocks); tests may set any element's count.
class CUT_ATOM_COUNTER
{
public:
    // Replaces the counts by those of the netlist (black boxes looked through).
    void count_used_resources(const CDB_ATOM_NETLIST &netlist);
    int get_count_of(DEV_ELEMENT_ENUM element) const;
    int get_count_of(int element) const { return get_count_of(static_cast<DEV_ELEMENT_ENUM>(element)); }
    void set_count_of(int element, int count) { m_counts[element] = count; }

private:
    std::map<int, int> m_counts;
};

// The I/O utility of families whose I/O the report describes in detail;
// available only for the families a test (or the suite) registered.
class CUT_ATOM_IO
{
public:
    static bool is_available(DEV_FAMILY_ENUM family);
    static void set_available(DEV_FAMILY_ENUM family, bool available);
    // The segment argument is the suite's memory segment, unused here.
    static CUT_ATOM_IO *create_util(void *segment, DEV_FAMILY_ENUM family, int flags);
    static void destroy_util(CUT_ATOM_IO *util);
    DEV_FAMILY_ENUM get_family() const { return m_family; }
    // The instance of the pin name the user gave an I/O pin atom; null when
    // none was recorded (atomutils_checks.cpp).
    static HDB_INSTANCE_NAME *get_user_pin_iname(const CDB_ATOM_NODE *atom);
    static void set_user_pin_iname(const CDB_ATOM_NODE *atom, HDB_INSTANCE_NAME *iname);
    static void clear_user_pin_inames();

private:
    explicit CUT_ATOM_IO(DEV_FAMILY_ENUM family) : m_family(family) {}
    DEV_FAMILY_ENUM m_family;
};

// Writes the atoms of a chip entry's netlist as text, one line per atom:
// "<id> <type> <name>", then one line per input terminal with its source.
class CUT_ATOM_DUMPER
{
public:
    explicit CUT_ATOM_DUMPER(const CDB_CHIP_DB_ENTRY *chip) : m_chip(chip) {}
    // Writes through a temporary file renamed into place; a path whose file
    // name holds ".." or that names no file is refused. False when nothing
    // was written (no netlist, refused path, failed write).
    bool dump_current_atom_netlist(const std::string &path, bool with_terminals) const;
    // The same for a given netlist (cut_atom_dumper_netlist.cpp).
    bool dump_atom_netlist(const std::string &path, const CDB_ATOM_NETLIST &netlist, bool with_terminals) const;
    static std::string render(const CDB_ATOM_NETLIST &netlist, bool with_terminals);

private:
    const CDB_CHIP_DB_ENTRY *m_chip;
};

// What the flow summary shows of the compilation; the caller takes it from
// its facade and chip entry.
struct CUT_RPT_SUMMARY_INFO
{
    std::string family; // user name; empty: no row
    std::string device; // empty: no row
};

// The report utility over the facade's current design, and the flow summary
// rows it keeps current (cut_rpt_summary.cpp).
class CUT_RPT_UTILITY
{
public:
    explicit CUT_RPT_UTILITY(CMP_FACADE *facade) : m_facade(facade) {}

    // Counts of the current device's element (the element's total count);
    // a count set by a test wins. 0 without a current device.
    static int get_dev_elements_available(DEV_ELEMENT_ENUM element);
    static int get_user_hssi_channels_available(DEV_ELEMENT_ENUM element);
    static void set_dev_elements_available(int element, int count);
    static void set_user_hssi_channels_available(int element, int count);
    static void clear_available_counts();

    // "<section> DSP Block Usage Summary": one row with the number of DSP
    // atoms (header only when there are none). Null without a netlist.
    RDB_OBJECT *collect_dsp_block_summary(const std::string &section, bool with_details);
    // "DSP Block Details": one row per DSP atom (name). Null without a netlist.
    RDB_OBJECT *collect_dsp_block_detail();
    // "Floating Point DSP Block Details": DSP atoms with the floating-point bit.
    RDB_OBJECT *collect_fp_dsp_block_detail();

    // The atom netlist of the facade's compile entry, or null.
    static CDB_ATOM_NETLIST *current_netlist(const CMP_FACADE *facade);

    // Sets the "Family" and "Device" rows of the folder's summary table
    // "Flow Summary" (summary type 0); nothing when the folder has none.
    // The netlist, status and report mode are accepted for the callers' form.
    static void update_summary(RDB_FOLDER_OBJECT *folder, int summary_type, const CUT_RPT_SUMMARY_INFO &info,
                               const void *atom_netlist, int status, int report_mode);

private:
    CMP_FACADE *m_facade;
};

// Atom bit of a DSP atom in floating-point mode.
enum : int
{
    CUT_ATOM_BIT_DSP_FLOATING_POINT = 58,
};

// Assignment tables of a partition: header ("Assignment", "Value", "To")
// and one row per option set on the name space's instances (the option's
// name, else its id), in instance creation order and then by option id.
class CUT_RPT_ASSIGNMENT
{
public:
    static void set_table_header(RDB_TABLE_OBJECT *table);
    static void set_table_contents(RDB_TABLE_OBJECT *table, const HDB_NAMESPACE &ns);
};

// SEU panels of devices that have no panel of their own: none here.
class CUT_RPT_SEU_PANEL
{
public:
    static RDB_OBJECT *create_panel_seu_input(CMP_FACADE *facade, bool ok);
    static RDB_OBJECT *create_panel(CMP_FACADE *facade, bool ok);
};

class CUT_CLKBUF_UTIL
{
public:
    // The clock buffer selects among its clocks (the clock-select bit).
    static bool does_clkbuf_use_clkselect(const CDB_ATOM_NODE *atom);
};
