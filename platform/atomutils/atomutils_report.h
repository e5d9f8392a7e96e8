#pragma once
// Report helpers of the atom utilities: the report mode, a counter of used
// device elements, the I/O utility, a netlist dumper, the DSP block tables,
// the SEU panels of devices without their own, and the clock-buffer and
// router-wire tests that the pin queries ask.
#include <map>
#include <string>
#include <vector>

#include "atomutils/atomutils.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "templatekit/ktl_bbox.h"

class CMP_FACADE;
class HDB_OPTION;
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
    CUT_ATOM_BIT_CLKBUF_PLL_FEEDBACK = 59,
};

// Counts of used device elements of a netlist: one per atom with an
// element code for that element, and one per atom of a type that stands
// for the element (LUTs for logic elements, pads for I/O, RAM atoms for RAM
// blocks); tests may set any element's count.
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
// available for the families a test (or the suite) registered: Drovenal E,
// Pellish and Drovenal at start.
//
// Its pin queries take a pin atom and answer from the pin's buffers
// (netlistcore_io.h) and their parameters (cellaccess.h): a pad asks its
// output buffer, else its input buffer; a pin that is its own buffer asks
// itself. Registers are the I/O registers (or registers) that feed the output
// buffer's data and output-enable inputs or that the input buffer feeds.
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

    // ---- buffers of a pad (cut_atom_io.cpp); null for none
    // The input buffer the pad drives; flagged (may be null) is set when the
    // pad is the negative leg of a differential input (it drives the
    // buffer's second pad input), whose fan-out belongs to the positive pin.
    static CDB_ATOM_NODE *get_input_buffer(const CDB_ATOM_NODE *pad, bool *flagged = nullptr);
    // The output buffer that drives the pad; flagged is always cleared.
    static CDB_ATOM_NODE *get_output_buffer(const CDB_ATOM_NODE *pad, bool *flagged = nullptr);
    // The pad of an input buffer: the atom on its first pad input (port
    // type 10), flattened; of an output buffer: the first atom its output 3
    // drives, flattened. strict: only an I/O pad there counts. Null for none.
    static CDB_ATOM_NODE *get_pad_from_buffer(const CDB_ATOM_NODE *buffer, bool strict);
    // The serial data width of an LVDS channel as its report shows it: the
    // decimal of its width parameter (cellaccess_lvds.h), "N/A" without one
    // (cut_atom_walks.cpp).
    static std::string get_lvds_data_width_as_str(const CDB_ATOM_NODE *atom, DEV_FAMILY_ENUM family);
    // The I/O register (or register) the input buffer's output feeds.
    static CDB_ATOM_NODE *get_in_reg_from_ibuf(const CDB_ATOM_NODE *ibuf);
    // The pseudo-differential output atom that drives the buffer's data input.
    static CDB_ATOM_NODE *get_pseudo_diff_output_from_obuf(const CDB_ATOM_NODE *obuf);
    // The open-drain setting of the atom (of a pad: of its output buffer).
    static bool get_open_drain(const CDB_ATOM_NODE *atom);
    // Series (2 to 19) and parallel (20 to 29) on-chip terminations.
    static bool is_series_oct(int termination);
    static bool is_parallel_oct(int termination);
    // The most pad-to-core delay chains a pin of the family has: 2 for
    // Drovenal E, Pellish and Drovenal, 1 for the others, unless set.
    static int get_max_pad_to_core_delay_chains(DEV_FAMILY_ENUM family);
    static void set_max_pad_to_core_delay_chains(DEV_FAMILY_ENUM family, int count);
    // The instance names the pin's I/O assignments are read from: the pin's,
    // its preferred output terminal's, its output buffer's and input
    // buffer's, in that order (null ones left out).
    static std::vector<HDB_INSTANCE_NAME *> collect_all_inames_for_io_assignments_reading(const CDB_ATOM_NODE *pin);

    // The distinct registers of the pin: on its output, its output enable
    // and its input side.
    static int get_number_of_io_registers(const CDB_ATOM_NODE *pin);

    // ---- pin queries
    // The pin tables leave the pin out (parameter "report excluded").
    bool is_excluded_from_report(const CDB_ATOM_NODE *pin) const;
    // The pin's kind parameter is the kind.
    bool is_pin_kind(const CDB_ATOM_NODE *pin, int kind) const;
    bool is_bus_hold_enabled(const CDB_ATOM_NODE *pin) const;
    bool is_weak_pull_up_enabled(const CDB_ATOM_NODE *pin) const;
    int get_current_strength(const CDB_ATOM_NODE *pin) const;        // DEV_CURRENT_STRENGTH_ENUM
    int get_on_chip_termination(const CDB_ATOM_NODE *pin) const;     // DEV_OCT_IMPEDANCE_MATCHING_ENUM
    int get_output_duty_cycle(const CDB_ATOM_NODE *pin) const;       // DEV_OUTPUT_DUTY_CYCLE_ENUM
    int get_output_duty_cycle_delay(const CDB_ATOM_NODE *pin) const; // 0 when unset
    bool is_output_register_used(const CDB_ATOM_NODE *pin) const;
    bool is_oe_register_used(const CDB_ATOM_NODE *pin) const;
    bool is_input_register_used(const CDB_ATOM_NODE *pin) const;
    bool is_output_register_power_up_high(const CDB_ATOM_NODE *pin) const;
    bool is_input_register_power_up_high(const CDB_ATOM_NODE *pin) const;
    // The other pad of a differential input pin: the pad on the second pad
    // input of its input buffer; null for none.
    const CDB_ATOM_NODE *get_partner_pin(const CDB_ATOM_NODE *pin) const;
    // Delay chains of the pin: its legacy settings by chain type (netlistcore
    // delay-chain settings), its data settings by unsigned data id, and how
    // many chains of a type it uses (its settings at index 0, 1, ...).
    bool has_legacy_delay_chain_setting(const CDB_ATOM_NODE *pin, int chain_type) const;
    bool has_delay_chain_data_setting(const CDB_ATOM_NODE *pin, int data_id) const;
    std::string get_delay_chain_setting_text(const CDB_ATOM_NODE *pin, int data_id) const;
    int get_number_of_delay_chains_in_use(const CDB_ATOM_NODE *pin, int chain_type) const;

    // ---- banks of the current device (false and 0 without one)
    // bonded[b] for b below num_banks: a bonded package pin (pin boolean 0)
    // has a bonded user I/O pad (pad booleans 0 and 7) in bank b; resized to
    // num_banks.
    void find_io_banks_bonded(std::vector<bool> &bonded, int num_banks) const;
    // A bank whose pads include a transceiver pad (pad boolean 41).
    bool is_transceiver_bank(int bank) const;
    // The bank's VCCIO voltage in the package (a DEV_VOLTAGE_ENUM value; 0
    // when unknown or without a package).
    int get_vccio_voltage_at_io_bank(int bank, const DEV_PKG_INFO *pkg) const;
    // The I/O atom carries level-shifter data (its parameter), and its I/O
    // standard as the atom parameters give it (0 when unset).
    bool is_levelshifter_data(const CDB_ATOM_NODE *atom) const;
    int get_atom_io_std_using_cga(const CDB_ATOM_NODE *atom) const;

    // ---- pin-out file queries (parameters of the pin atom)
    // The pin is reserved in the way the kind names.
    bool is_reserved_pin(const CDB_ATOM_NODE *pin, int kind) const;
    // The pin's name gets a prefix mark in the pin-out file.
    bool has_pin_name_prefix(const CDB_ATOM_NODE *pin) const;
    // The pin's I/O standard is withheld from the pin-out file.
    static bool is_io_standard_withheld(const CDB_ATOM_NODE *pin);
    // ---- pins of the block import
    // An I/O pad atom that serves device programming (its parameter).
    bool is_programming_io_atom(const CDB_ATOM_NODE *atom) const;
    // An I/O pad atom the user sees as a pin: one the pin tables do not
    // leave out.
    bool is_user_io_pin(const CDB_ATOM_NODE *atom) const;
    // The pin name the user gave: the short path of the recorded user pin
    // instance, else of the atom's instance name, else the atom's name; ""
    // for no atom.
    std::string get_user_pin_name(const CDB_ATOM_NODE *atom) const;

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
    // Writes through the replacing writer (the old file stays until the new
    // one is whole); a path with a ".." component or that names no file is
    // refused. False when nothing was written (no netlist, refused path,
    // failed write).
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

// One region, partition or hierarchy whose use of the device a utilization
// table shows (cut_rpt_region_utilization.cpp).
struct REGION_UTILIZATION_ARGS
{
    std::string name;
    bool count = false;   // a partition counted in the totals
    bool exclude = false; // a partition left out of the totals
    std::vector<std::string> hpaths;
    std::vector<const HDB_INSTANCE_NAME *> inames;
    std::vector<KTL::BBOX> rectangles;
    const CDB_ATOM_NETLIST *atom_netlist = nullptr;
    // Takes the instances (null ones left out) and their short paths.
    void populate_from_hdb_instance_names(const std::vector<const HDB_INSTANCE_NAME *> &names);
    bool operator==(const REGION_UTILIZATION_ARGS &) const = default;
};

// One call of a region-table operation as the utility saw it.
struct CUT_RPT_REGION_TABLE_CALL
{
    std::string table_name;
    std::vector<REGION_UTILIZATION_ARGS> args;
    bool routing = false;
    bool second_flag = false;
    CUT_RPT_REPORT_MODE mode = CUT_RPT_REPORT_MODE::DEFAULT;
    bool pr = false; // the partial-reconfiguration form
};
// The calls since the last clear, oldest first.
const std::vector<CUT_RPT_REGION_TABLE_CALL> &cut_rpt_region_table_calls();
void cut_rpt_clear_region_table_calls();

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

    // ---- utilization by region, partition and entity
    // (cut_rpt_region_utilization.cpp). A table of the name with the header
    // RDB_NAME, "Atoms", "LUTs", "Registers", "Pins", "Area" and one row per
    // argument in order: the atoms of its netlist when it has one (its own
    // level: black boxes and ports left out), else the atoms of the facade's
    // netlist at or below its hierarchy paths; the area lists its rectangles
    // ("--" for none). A partition counted or excluded is marked after its
    // name (" (counted)", " (excluded)"). Every call is recorded.
    RDB_OBJECT *collect_region_utilization_table_fractional(const std::string &table_name,
                                                            const std::vector<REGION_UTILIZATION_ARGS> &args,
                                                            bool routing, bool second_flag, CUT_RPT_REPORT_MODE mode);
    RDB_OBJECT *collect_partial_reconfiguration_utilization_table_fractional(
        const std::string &table_name, const std::vector<REGION_UTILIZATION_ARGS> &args, bool routing,
        bool second_flag, CUT_RPT_REPORT_MODE mode);
    // "Resource Utilization by Entity": per hierarchy of the netlist (child
    // partitions looked through), RDB_COMPILATION_HIERARCHY_NODE, "LUTs",
    // "Registers", "Pins", sorted by hierarchy. Null without a netlist.
    static RDB_OBJECT *collect_entity_utilization_table_fractional(const CDB_ATOM_NETLIST *netlist,
                                                                   const HDB_NAMESPACE *section,
                                                                   DEV_FAMILY_ENUM family, bool routing,
                                                                   CUT_RPT_REPORT_MODE mode);

    // Synthesis entity utilization (cut_rpt_entity_utilization.cpp): the
    // table "<folder name> " RDB_ENTITY_RESOURCE_UTILIZATION, added at the
    // folder's end, with one row per hierarchy that holds atoms of the
    // facade's netlist ("|" for atoms at the top), sorted by hierarchy:
    // RDB_COMPILATION_HIERARCHY_NODE, "LUTs", "Registers", "Pins". The
    // preserved form names the table "... for Partition \"<name>\"". The
    // partition, the flag and the option are
    // the suite's and select nothing further here. Null (nothing added)
    // without a folder or netlist, when no atom is counted, or when the
    // folder holds an object of that name already.
    RDB_TABLE_OBJECT *create_synthesis_entity_utilization_table(RDB_FOLDER_OBJECT *folder, const char *partition,
                                                                bool flag, bool option);
    RDB_TABLE_OBJECT *create_preserved_synthesis_entity_utilization_table(RDB_FOLDER_OBJECT *folder,
                                                                          const std::string &partition, bool option);

    // ---- resource counts of a netlist, black boxes looked through
    // (cut_rpt_resources.cpp). A RAM or LUTRAM atom keeps its bits in the
    // trait "bits" (CUT_RPT_TRAIT_BITS); elements are the atoms' element codes.
    // Pins that are not virtual; for synthesis also the top netlist's ports.
    static int get_user_pins_used(const CDB_ATOM_NETLIST &netlist);
    static int get_user_pins_used_synth(const CDB_ATOM_NETLIST &netlist);
    // Bits of the RAM blocks and of the LUTRAM cells. The device, the flag
    // and the text are the callers' form; the text is left empty here.
    static int get_ram_bits_used(const CDB_ATOM_NETLIST &netlist, const DEV_DEVICE *device, bool used_only,
                                 std::string *text);
    static int get_lutram_bits_used(const CDB_ATOM_NETLIST &netlist, const DEV_DEVICE *device, bool used_only,
                                    std::string *text);
    static int get_dlls_used(const CDB_ATOM_NETLIST &netlist);          // element 441
    static int get_ufm_blocks_used(const CDB_ATOM_NETLIST &netlist);    // element 566
    static int get_dsp_mac_elements_used(const CDB_ATOM_NETLIST &netlist); // DSP atoms
    static int get_serdes_tx_fifos_used(const CDB_ATOM_NETLIST &netlist);  // element 66
    static int get_serdes_rx_fifos_used(const CDB_ATOM_NETLIST &netlist);  // element 65
    static int get_ovx_rx_pma_used(const CDB_ATOM_NETLIST &netlist);       // receiver PMA atoms
    static int get_ovx_tx_pma_used(const CDB_ATOM_NETLIST &netlist);       // transmitter PMA atoms

    // The atom's report name: its instance name's short path, else its name.
    static std::string get_atom_name(const CDB_ATOM_NODE *atom);
    // The name of the atom's location on the current device; RDB_UNASSIGNED
    // for an unplaced atom or a location the device does not name. The two
    // flags are the suite's and change nothing here.
    static std::string get_atom_location_name(const CDB_ATOM_NODE *atom, bool flag1, bool flag2);

    // Sets the "Family" and "Device" rows of the folder's summary table
    // "Flow Summary" (summary type 0); nothing when the folder has none.
    // The netlist, status and report mode are accepted for the callers' form.
    static void update_summary(RDB_FOLDER_OBJECT *folder, int summary_type, const CUT_RPT_SUMMARY_INFO &info,
                               const void *atom_netlist, int status, int report_mode);

    // ---- the fitter's resource usage summary (cut_rpt_usage_summary.cpp);
    // counts of the netlist with black boxes looked through, availabilities
    // of the current device (a count set with set_dev_elements_available
    // wins, as above).
    // Logic elements used: LUTs and logic cells that are not LUTRAM.
    static int get_logic_elements_used(const CDB_ATOM_NETLIST &netlist);
    static int get_logic_elements_available();         // avail(7)
    static int get_user_pins_available();               // avail(162)
    // Bits the device's RAM blocks hold: avail(E) times the element's int
    // data 6 (its bits), over the block kinds 261, 262, 263 and 259.
    static int get_ram_bits_available();
    // Placed RAM atoms by their location element: 261, 262 and 263.
    static void get_memory_block_counts(const CDB_ATOM_NETLIST &netlist, const DEV_DEVICE *device, int &a, int &b,
                                        int &c);
    // DSP atoms (element 264) that dense merging folds into a neighbour:
    // those whose trait "dense_merge" is "1".
    static int get_recoverable_dsp_count_by_dense_merging(const CDB_ATOM_NETLIST &netlist);
    // IOPLL atoms; fabric-feeding ones have the trait "fabric_feeding" "1",
    // the others are I/O bank IOPLLs.
    static bool atom_is_iopll(const CDB_ATOM_NODE *atom);
    static bool atom_is_fabric_iopll(const CDB_ATOM_NODE *atom);
    static bool atom_is_io_bank_iopll(const CDB_ATOM_NODE *atom);
    // Distinct I/O banks of the current device with a bonded user I/O pad on
    // a bonded package pin.
    static int count_num_bonded_banks();
    // Registers of the FXPI (pipeline) sites: register-capable cells whose
    // trait "fxpi" is "1".
    static int get_fxpi_registers_used(const CDB_ATOM_NETLIST &netlist);

private:
    CMP_FACADE *m_facade;
};

constexpr const char *CUT_RPT_TRAIT_BITS = "bits";
// A LUTRAM cell's address width (its depth is 2 to that power).
constexpr const char *CUT_RPT_TRAIT_ADDRESS_WIDTH = "address_width";

// Whether a family's DSP blocks count in 18-bit elements (the default) or
// in 9-bit ones; tests may set it per family.
class CUT_MAC_UTIL
{
public:
    static bool mac_block_uses_18_bit_elements(DEV_FAMILY_ENUM family);
    static void set_mac_block_uses_18_bit_elements(DEV_FAMILY_ENUM family, bool on);
    static void clear_settings();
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
    // A clock buffer that only passes its clock on (no clock select).
    static bool is_pure_clkbuf(const CDB_ATOM_NODE *atom);
    // A clock buffer in a PLL's feedback path (its atom bit, set by whoever
    // makes it).
    static bool is_pll_clock_feedback_clkbuf(const CDB_ATOM_NODE *atom);
};

// CUT_ATOM_UTIL (lookups along an atom's connections) is in atomutils.h.

// Settings-file assignments read on instances: the option of the variable on
// the instance (derived), and its value type: 2 a text, 1 on/off.
class CUT_ACF_ASSIGNMENT_UTIL
{
public:
    static const HDB_OPTION *get_option_from_acf(const HDB_INSTANCE_NAME *iname, int variable);
    static int get_option_value_type(const HDB_OPTION *option);
};
