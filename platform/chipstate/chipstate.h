#pragma once
// Stand-in of the compiled chip database: one entry per chip with its device
// and settings, and the model that holds it in the model store.
#include <map>
#include <set>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "modelstore/modelstore.h"
#include "partcatalog/partcatalog.h"
#include "routenets/cdb_re_routing.h"

class CDB_ATOM_NETLIST;
class CDB_PWR_TILE_SETTING_INFO;
class CDB_RE_ROUTING;
class DEV_DEVICE;
class HDB_CHIP;
class HDB_NAMESPACE;

// A family held for one side of the chip: the internal (user) family or the
// external one that the part is sold as.
class CDB_CHIP_DB_ENTRY_INTERNAL_FAMILY_VIEW
{
public:
    explicit CDB_CHIP_DB_ENTRY_INTERNAL_FAMILY_VIEW(DEV_FAMILY_ENUM family = DEV_FAMILY_INVALID) : m_family(family) {}
    DEV_FAMILY_ENUM get_internal_family_enum() const { return m_family; }
    void set_internal_family_enum(DEV_FAMILY_ENUM family) { m_family = family; }

private:
    DEV_FAMILY_ENUM m_family;
};

class CDB_CHIP_DB_ENTRY_EXTERNAL_FAMILY_VIEW
{
public:
    explicit CDB_CHIP_DB_ENTRY_EXTERNAL_FAMILY_VIEW(DEV_FAMILY_ENUM family = DEV_FAMILY_INVALID) : m_family(family) {}
    DEV_FAMILY_ENUM get_external_family_enum() const { return m_family; }
    void set_external_family_enum(DEV_FAMILY_ENUM family) { m_family = family; }

private:
    DEV_FAMILY_ENUM m_family;
};

// How the device is programmed.
enum CDB_MGR_PROGRAMMING_MODE_ENUM : int
{
    CDB_MGR_PROGRAMMING_MODE_PASSIVE_SERIAL = 0,
    CDB_MGR_PROGRAMMING_MODE_ACTIVE_SERIAL = 1,
    CDB_MGR_PROGRAMMING_MODE_FAST_PASSIVE_PARALLEL = 2,
    CDB_MGR_PROGRAMMING_MODE_JTAG = 3,
    CDB_MGR_PROGRAMMING_MODE_ACTIVE_SERIAL_X4 = 4,
    CDB_MGR_PROGRAMMING_MODE_STREAMING = 5,
};

class CDB_CHIP_DB_ENTRY
{
public:
    // The family views of the chip; the internal view holds the user family.
    CDB_CHIP_DB_ENTRY_INTERNAL_FAMILY_VIEW *get_internal_family_view() { return &m_internal_view; }
    const CDB_CHIP_DB_ENTRY_INTERNAL_FAMILY_VIEW *get_internal_family_view() const { return &m_internal_view; }
    CDB_CHIP_DB_ENTRY_EXTERNAL_FAMILY_VIEW *get_external_family_view() { return &m_external_view; }
    const CDB_CHIP_DB_ENTRY_EXTERNAL_FAMILY_VIEW *get_external_family_view() const { return &m_external_view; }
    DEV_FAMILY_ENUM get_base_family_enum() const { return m_base_family; }
    void set_base_family_enum(DEV_FAMILY_ENUM family) { m_base_family = family; }
    // The compiled atom netlist of the chip (borrowed); null when none.
    CDB_ATOM_NETLIST *get_atom_netlist() const { return m_atom_netlist; }
    void set_atom_netlist(CDB_ATOM_NETLIST *netlist) { m_atom_netlist = netlist; }
    // Whether the chip has been routed: its routing holds trees or used wires.
    bool has_routing_information() const { return !m_routing.empty(); }

    // The device the chip names, as the user wrote it: a part name or "AUTO".
    const std::string &get_device_name() const { return m_device; }
    void set_device_name(const std::string &d) { m_device = d; }

    // The part, base family and user family chosen for the chip (by the tool
    // facade); all invalid until a device is chosen.
    DEV_PART_ENUM get_part_enum() const { return m_part; }
    void set_part_enum(DEV_PART_ENUM part) { m_part = part; }
    DEV_FAMILY_ENUM get_base_family() const { return m_base_family; }
    void set_base_family(DEV_FAMILY_ENUM family) { m_base_family = family; }
    DEV_FAMILY_ENUM get_user_family() const { return m_internal_view.get_internal_family_enum(); }
    void set_user_family(DEV_FAMILY_ENUM family) { m_internal_view.set_internal_family_enum(family); }
    // The part whose timing data the chip is analysed with.
    DEV_PART_ENUM get_part_enum_for_timing() const { return m_timing_part; }
    void set_part_enum_for_timing(DEV_PART_ENUM part) { m_timing_part = part; }
    // Named settings, ordered by name; an absent setting reads as "".
    std::string get_setting(const std::string &name) const;
    void set_setting(const std::string &name, const std::string &value) { m_settings[name] = value; }
    const std::map<std::string, std::string> &get_settings() const { return m_settings; }

    // The migration devices the design targets besides its own (part names
    // as the settings give them; ascending, each once), and whether their
    // pins share the fitted part's pin frame (the compile decides it).
    const std::set<std::string> &get_dev_mig_targeted_device() const { return m_migration_devices; }
    void set_dev_mig_targeted_device(std::set<std::string> devices) { m_migration_devices = std::move(devices); }
    bool get_dev_mig_base_pin_sameframe() const { return m_migration_same_frame; }
    void set_dev_mig_base_pin_sameframe(bool on) { m_migration_same_frame = on; }

    bool write_bytes(std::string &out) const;
    bool read_bytes(const std::string &in);

    // The compiled design's routing data that route-mask generation reads;
    // the networks and the routing are the entry's own and are not written
    // with it.
    CDB_RE_ROUTING *get_routing() { return &m_routing; }
    const CDB_RE_ROUTING *get_routing() const { return &m_routing; }
    CDB_RE_NETWORK *get_crf_re_network() { return &m_crf; }
    CDB_RE_NETWORK *get_blc_re_network() { return &m_blc; }
    // The networks of the three top-level graphs: BLC (1), CRF (2) and FCD
    // (3). Each is a forest of route-element node ids; a deleted node is a
    // free slot (size() counts node ids, is_live tells a valid one).
    CDB_RE_NETWORK *get_fcd_re_network() { return &m_fcd; }
    const CDB_RE_NETWORK *get_crf_re_network() const { return &m_crf; }
    const CDB_RE_NETWORK *get_blc_re_network() const { return &m_blc; }
    const CDB_RE_NETWORK *get_fcd_re_network() const { return &m_fcd; }

    // Route-element ids of routing-constraint nodes that the router must
    // keep as they are (preserved routing marked hard). Kept in memory only.
    std::set<int32_t> &get_crf_routing_constraint_nodes_explicitly_marked_as_hard() { return m_hard_crf_nodes; }
    const std::set<int32_t> &get_crf_routing_constraint_nodes_explicitly_marked_as_hard() const
    {
        return m_hard_crf_nodes;
    }

    // Per-tile power settings: made once, for the device's tiles, by the
    // first init (chipstate_tiles.cpp); null before. Kept in memory only.
    void init_pwr_tile_setting_info_if_needed(const DEV_DEVICE *device);
    CDB_PWR_TILE_SETTING_INFO *get_pwr_tile_setting_info() { return m_pwr_tiles.get(); }
    const CDB_PWR_TILE_SETTING_INFO *get_pwr_tile_setting_info() const { return m_pwr_tiles.get(); }
    // Preserved router slacks of the flat routing and the power-supply
    // voltages; in memory only.
    CDB_RE_PRESSLACK_CONTAINER &get_preserved_router_slacks() { return m_preserved_slacks; }
    const CDB_RE_PRESSLACK_CONTAINER &get_preserved_router_slacks() const { return m_preserved_slacks; }
    CDB_POWER_SUPPLY_VOLTAGES &get_power_supply_voltages() { return m_power_supply_voltages; }
    const CDB_POWER_SUPPLY_VOLTAGES &get_power_supply_voltages() const { return m_power_supply_voltages; }

    // The chip record of the revision's names that the entry compiles
    // (borrowed); null when none is linked. In memory only.
    HDB_CHIP *get_chip() const { return m_hdb_chip; }
    void set_chip(HDB_CHIP *chip) { m_hdb_chip = chip; }
    // The configuration VCCIO level: a voltage value of the device library,
    // 0 (the invalid voltage) until set. In memory only.
    int get_configuration_vccio_level() const { return m_config_vccio_level; }
    void set_configuration_vccio_level(int level) { m_config_vccio_level = level; }
    // How far the compile of the entry got; all false until set. In memory
    // only.
    bool netlist_initialized_by_mpp() const { return m_netlist_initialized_by_mpp; }
    void set_netlist_initialized_by_mpp(bool on) { m_netlist_initialized_by_mpp = on; }
    bool is_netlist_good() const { return m_netlist_good; }
    void set_netlist_good(bool on) { m_netlist_good = on; }
    bool is_fit_successful() const { return m_fit_successful; }
    void set_fit_successful(bool on) { m_fit_successful = on; }
    bool is_fit_finished() const { return m_fit_finished; }
    void set_fit_finished(bool on) { m_fit_finished = on; }

    // ---- device-wide configuration of the compiled chip. Each option is kept
    // under the settings variable that sets it (an ACF_VARIABLE_TYPE_ENUM
    // value): a boolean as 0 or 1, a mode or clock as its value below. An
    // option never set reads its default: -1 for the CRC clock divisor (801,
    // the device's default), 5 (unreserved) for the nCEO pin (719), else 0.
    enum RESERVED_MODE : int
    {
        RESERVED_AS_INPUT_TRI_STATED = 0,
        RESERVED_AS_OUTPUT_DRIVING_GROUND = 1,
        RESERVED_AS_OUTPUT_UNSPECIFIED = 2,
        RESERVED_AS_INPUT_BUS_HOLD = 3,
        RESERVED_AS_INPUT_WEAK_PULL_UP = 4,
        RESERVED_UNRESERVED = 5,
        RESERVED_COMPILER_CONFIGURED = 6,
        RESERVED_AS_OUTPUT_DRIVING_HIGH = 7,
    };
    // Clock and mode values: 0 to 18, 0 to 5 and 0 to 5.
    using ACTIVE_SERIAL_CLOCK = int;
    using INITIALIZATION_CLOCK = int;
    using CVP_MODE = int;
    int get_device_option(int variable) const;
    void set_device_option(int variable, int value) { m_device_options[variable] = value; }
    const std::map<int, int> &get_device_options() const { return m_device_options; }

    bool is_dev_clr() const { return get_device_option(774) != 0; }
    bool is_dev_oe() const { return get_device_option(775) != 0; }
    bool is_init_done() const { return get_device_option(777) != 0; }
    CDB_MGR_PROGRAMMING_MODE_ENUM get_programming_mode() const
    {
        return static_cast<CDB_MGR_PROGRAMMING_MODE_ENUM>(get_device_option(757));
    }
    bool is_crc_error() const { return get_device_option(800) != 0; }
    int get_crc_clock_divisor() const { return get_device_option(801); }
    bool is_cvp_confdone() const { return get_device_option(806) != 0; }
    bool is_crc_error_open_drain() const { return get_device_option(1090) != 0; }
    bool is_cvp_confdone_open_drain() const { return get_device_option(807) != 0; }
    bool is_init_done_open_drain() const { return get_device_option(778) != 0; }
    bool is_major_configuration_pins() const { return get_device_option(792) != 0; }
    bool is_jtag_pin_sharing() const { return get_device_option(793) != 0; }
    bool is_nce() const { return get_device_option(794) != 0; }
    bool is_boot_sel() const { return get_device_option(795) != 0; }
    bool is_pr_pins_open_drain() const { return get_device_option(1121) != 0; }
    bool is_nceo_open_drain() const { return get_device_option(1116) != 0; }
    bool is_pr_pins() const { return get_device_option(1118) != 0; }
    bool is_tri_state_spi_pins() const { return get_device_option(1124) != 0; }
    bool is_internal_scrubbing() const { return get_device_option(803) != 0; }
    ACTIVE_SERIAL_CLOCK get_active_serial_clock() const { return get_device_option(1101); }
    INITIALIZATION_CLOCK get_initialization_clock() const { return get_device_option(769); }
    CVP_MODE get_cvp_mode() const { return get_device_option(724); }
    bool get_enforce_configuration_vccio() const { return get_device_option(1083) != 0; }
    RESERVED_MODE get_nceo_reserved_mode() const { return reserved(719); }
    RESERVED_MODE get_nws_reserved_mode() const { return reserved(779); }
    RESERVED_MODE get_rdynbusy_reserved_mode() const { return reserved(780); }
    RESERVED_MODE get_data7to1_reserved_mode() const { return reserved(783); }
    RESERVED_MODE get_data0_reserved_mode() const { return reserved(784); }
    RESERVED_MODE get_data31to16_reserved_mode() const { return reserved(781); }
    RESERVED_MODE get_sdo_reserved_mode() const { return reserved(785); }
    RESERVED_MODE get_data1_reserved_mode() const { return reserved(786); }
    RESERVED_MODE get_data7to2_reserved_mode() const { return reserved(787); }
    RESERVED_MODE get_flash_nce_reserved_mode() const { return reserved(789); }
    RESERVED_MODE get_other_apf_reserved_mode() const { return reserved(790); }
    RESERVED_MODE get_dclk_reserved_mode() const { return reserved(791); }
    RESERVED_MODE get_unused_pins_reserved_mode() const { return reserved(776); }
    RESERVED_MODE get_data15to8_reserved_mode() const { return reserved(782); }
    RESERVED_MODE get_data7to5_reserved_mode() const { return reserved(788); }
    bool is_enable_vref_a() const { return get_device_option(770) != 0; }
    bool is_enable_vref_b() const { return get_device_option(771) != 0; }

    // ---- operating conditions and supplies: the nominal core voltage in mV,
    // the junction-temperature range in degrees, the voltage (a
    // DEV_VOLTAGE_ENUM value, 0 the invalid one) at a package pin and at an
    // I/O bank.
    int get_nominal_core_voltage() const { return m_core_mv; }
    int get_min_junction_temperature() const { return m_min_tj; }
    int get_max_junction_temperature() const { return m_max_tj; }
    void set_operating_conditions(int core_mv, int min_tj, int max_tj)
    {
        m_core_mv = core_mv;
        m_min_tj = min_tj;
        m_max_tj = max_tj;
    }
    int get_voltage_at_pin(int pin_id) const;
    void set_voltage_at_pin(int pin_id, int voltage)
    {
        m_pin_voltages[pin_id] = voltage;
        index_pin_voltage(pin_id, voltage);
    }
    int get_dev_voltage_at_iobank(int bank) const;
    void set_dev_voltage_at_iobank(int bank, int voltage) { m_bank_voltages[bank] = voltage; }
    // The voltage in mV of a supply type in a power region (at an index of
    // the region); -1 when none was set. In memory only.
    int get_power_region_voltage(int supply, int region, int index) const
    {
        const auto it = m_region_voltages.find({supply, region, index});
        return it == m_region_voltages.end() ? -1 : it->second;
    }
    void set_power_region_voltage(int supply, int region, int index, int millivolts)
    {
        m_region_voltages[{supply, region, index}] = millivolts;
    }

private:
    RESERVED_MODE reserved(int variable) const { return static_cast<RESERVED_MODE>(get_device_option(variable)); }
    bool has_configuration() const;
    // Pin ids below this are also kept by index: reports ask the voltage of
    // every package pin.
    static constexpr int k_indexed_pins = 1 << 20;
    void index_pin_voltage(int pin_id, int voltage)
    {
        if (pin_id < 0 || pin_id >= k_indexed_pins)
            return;
        if (static_cast<size_t>(pin_id) >= m_pin_voltage_by_id.size())
            m_pin_voltage_by_id.resize(static_cast<size_t>(pin_id) + 1, 0);
        m_pin_voltage_by_id[static_cast<size_t>(pin_id)] = voltage;
    }
    std::map<int, int> m_device_options;
    std::map<int, int> m_pin_voltages;
    std::vector<int> m_pin_voltage_by_id; // 0 where none was set, as the map answers
    std::map<int, int> m_bank_voltages;
    std::map<std::tuple<int, int, int>, int> m_region_voltages;
    int m_core_mv = 0;
    int m_min_tj = 0;
    int m_max_tj = 0;

    HDB_CHIP *m_hdb_chip = nullptr;
    int m_config_vccio_level = 0;
    bool m_netlist_initialized_by_mpp = false;
    bool m_netlist_good = false;
    bool m_fit_successful = false;
    bool m_fit_finished = false;
    std::shared_ptr<CDB_PWR_TILE_SETTING_INFO> m_pwr_tiles;
    CDB_RE_ROUTING m_routing;
    CDB_RE_PRESSLACK_CONTAINER m_preserved_slacks;
    CDB_POWER_SUPPLY_VOLTAGES m_power_supply_voltages;
    CDB_RE_NETWORK m_crf;
    CDB_RE_NETWORK m_blc;
    CDB_RE_NETWORK m_fcd;
    std::set<int32_t> m_hard_crf_nodes;
    std::string m_device;
    std::set<std::string> m_migration_devices;
    bool m_migration_same_frame = false;
    std::map<std::string, std::string> m_settings;
    DEV_PART_ENUM m_part = DEV_PART_INVALID;
    DEV_PART_ENUM m_timing_part = DEV_PART_INVALID;
    DEV_FAMILY_ENUM m_base_family = DEV_FAMILY_INVALID;
    CDB_CHIP_DB_ENTRY_INTERNAL_FAMILY_VIEW m_internal_view;
    CDB_CHIP_DB_ENTRY_EXTERNAL_FAMILY_VIEW m_external_view;
    CDB_ATOM_NETLIST *m_atom_netlist = nullptr;
};

// The compiled entries of a revision section: its chip entry (borrowed).
class CDB_DB_ENTRIES
{
public:
    CDB_CHIP_DB_ENTRY *get_chip_db_entry() const { return m_chip; }
    void set_chip_db_entry(CDB_CHIP_DB_ENTRY *chip) { m_chip = chip; }

private:
    CDB_CHIP_DB_ENTRY *m_chip = nullptr;
};

// Entries per section: a section gets its entries when the compiler (or a
// test) attaches them; null otherwise.
class CDB_CMP_ENTRY
{
public:
    static CDB_DB_ENTRIES *get_db_entries(const HDB_NAMESPACE *section);
    // The same without bringing the entries up to date first (the entries
    // here never lag behind their section).
    static CDB_DB_ENTRIES *get_db_entries_no_update(const HDB_NAMESPACE *section) { return get_db_entries(section); }
    // Attaches new entries to the section (replacing any) and answers them.
    static CDB_DB_ENTRIES *attach_db_entries(const HDB_NAMESPACE *section);
    static void detach_db_entries(const HDB_NAMESPACE *section);
    // Detaches the entries of every section (a tool's end of run).
    static void free_all_db_entries();
};

// The chip model; owns its entry.
class CDB_CHIP_KDB_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "chip";
    CDB_CHIP_KDB_MODEL() = default;
    explicit CDB_CHIP_KDB_MODEL(std::unique_ptr<CDB_CHIP_DB_ENTRY> entry) : m_entry(std::move(entry)) {}

    std::string get_type() const override { return s_model_type_string; }
    bool write_bytes(std::string &out) const override;
    bool read_bytes(const std::string &in) override;

    // Null when the model holds no entry.
    CDB_CHIP_DB_ENTRY *get_chip_db() { return m_entry.get(); }
    const CDB_CHIP_DB_ENTRY *get_chip_db() const { return m_entry.get(); }
    void set_chip_db(std::unique_ptr<CDB_CHIP_DB_ENTRY> entry) { m_entry = std::move(entry); }

private:
    std::unique_ptr<CDB_CHIP_DB_ENTRY> m_entry;
};

class CDB_CHIP_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<CDB_CHIP_KDB_MODEL>
{
};
