// The collector object: construction and destruction, the feature flags, the
// report mode, die data and usage records.
#include "rpt_collector.h"

#include <filesystem>
#include <memory>

#include "chipstate/chipstate.h"
#include "ramestimator/ramestimator.h"
#include "cmp_facade.h"
#include "partloader/partloader.h"
#include "pathkit/pathkit.h"
#include "rpt_common.h"
#include "rpt_msg.h"
#include "switchreader/switchreader.h"

namespace
{
// Compares by plain integer value, so callers can list family numbers without enum names. An empty
// set gives false.
bool in(DEV_FAMILY_ENUM family, std::initializer_list<int> set)
{
    for (int f : set)
    {
        if (family == f)
            return true;
    }
    return false;
}

// Basic-info flag of devices whose routing data stays loaded.
constexpr int s_routing_always_loaded_flag = 25;

// "<revision>.rpt_dump" in the current folder: the compiled netlist's atoms,
// made whole before the file is replaced. A revision that names no file
// writes none; a file that cannot be written is named in an error.
void dump_initial_netlist(const std::string &revision, const CDB_CHIP_DB_ENTRY *chip)
{
    // The name is settled before the netlist is looked at, because the message about a missing
    // netlist prints it.
    const std::string name = fio_revision_file_name(revision, "rpt_dump");
    if (name.empty())
    {
        rpt_debug_printf(2, "Atom netlist dump refused for revision name '%s'", revision.c_str());
        return;
    }
    // The chip entry is null when the facade has no action point instance. That costs only a debug
    // line, so turning the dump on never stops construction.
    if (chip == nullptr || chip->get_atom_netlist() == nullptr)
    {
        rpt_debug_printf(2, "No atom netlist to dump to %s", name.c_str());
        return;
    }
    const std::string text = CUT_ATOM_DUMPER::render(*chip->get_atom_netlist(), true);
    FIO_WRITE_FAILURE why;
    if (!fio_write_file_replacing(FIO_PATH(name), text, &why))
    {
        // The error_code overload reports a failed lookup through ec instead of throwing. The
        // message then carries the relative name rather than the full path.
        std::error_code ec;
        const std::filesystem::path path = std::filesystem::absolute(name, ec);
        std::unique_ptr<MSG_E> failure(
            new_ERPT_CANT_WRITE_FILE(ec ? name : path.string(), why.reason));
        failure->post();
    }
}
} // namespace

// The local names spell out the test: u or b for the user or base family, then the accepted family
// numbers. User family 28, for example, is in u_15_28_48_50 but not in u_15_48_50, so it gets
// transceiver panels and the extra pin column but no package skew or DPA LVDS.
void RPT_DEVICE_INFO::fill(DEV_FAMILY_ENUM u, DEV_FAMILY_ENUM b)
{
    const bool u_15_48_50 = in(u, {15, 48, 50});
    const bool u_15_28_48_50 = in(u, {15, 28, 48, 50});
    const bool b_15_28_48_50 = in(b, {15, 28, 48, 50});
    // The family test comes first, so the configuration switch is consulted only for families that
    // can show the panel.
    show_memory_content = u_15_48_50 && cfg_is_on("enable_display_memory_content_report_for_DVL_PLH", false);
    show_transceiver_panels = u_15_28_48_50;
    show_package_skew = u_15_48_50 && cfg_is_on("enable_display_package_skew_compensation_reporting", true);
    pin_extra_column = !u_15_48_50;
    hram_rows = b_15_28_48_50;
    show_pll_counter_summary = u_15_28_48_50;
    lvds_supported = b_15_28_48_50;
    dpa_lvds_supported = u_15_48_50;
    input_pin_partner_name = true;
    pinout_column_switches.vccpgm_low_voltage_legend = in(u, {15, 50});
    pinout_column_switches.vccint_supply_legend = !u_15_48_50;
    pinout_column_switches.rref_legend = u_15_48_50;
    pinout_column_switches.xcb_legend = u_15_28_48_50;
    pinout_column_switches.xcb_gnd_usage = u_15_28_48_50;
    pinout_column_switches.rref_usage = u_15_48_50;
    transceiver_side_count = 3;
    is_6ble = b_15_28_48_50;
}

// Gathers the shared state in dependency order: chip entry, netlist, routing state and atom
// counts, then device, families and part, and last the I/O utility, which needs the base family.
// The facade and device_info must not be null.
RPT_COLLECTOR::RPT_COLLECTOR(CMP_FACADE *facade, RPT_DEVICE_INFO *device_info, CUT_RPT_REPORT_MODE mode)
    : m_facade(facade), m_report_mode(mode)
{
    RPT_ASSERT(m_facade != NULL);
    HDB_NAMESPACE *section = m_facade->get_action_pt_instance();
    // Without an action point instance the chip entry, netlist and part keep their in-class
    // defaults (null, null, 0) and both families stay DEV_FAMILY_INVALID. With one, a missing
    // database entry, chip entry or family is an assertion failure.
    if (section != nullptr)
    {
        CDB_DB_ENTRIES *db_entries = CDB_CMP_ENTRY::get_db_entries(section);
        RPT_ASSERT(db_entries != NULL);
        m_compile_entries = db_entries;
        m_cdb_chip = db_entries->get_chip_db_entry();
        RPT_ASSERT(m_cdb_chip != NULL);
        m_atom_netlist = m_cdb_chip->get_atom_netlist();
    }
    m_no_routing = m_cdb_chip != nullptr && !m_cdb_chip->has_routing_information();
    // In a prefit flow absent routing is not flagged, so has_no_routing() answers false there. It
    // also answers false when there is no chip entry at all.
    if (m_no_routing && m_facade->is_prefit_flow())
        m_no_routing = false;
    // The usage records read their used counts from this counter, so it has to be filled before a
    // panel runs.
    if (m_atom_netlist != nullptr)
        m_atom_counter.count_used_resources(*m_atom_netlist);
    m_dev_device = DMGR_UTILITY::get_current_device();
    if (section != nullptr)
    {
        m_base_device_family = m_facade->get_base_family_enum();
        RPT_ASSERT(m_base_device_family != DEV_FAMILY_INVALID);
        m_user_device_family = m_facade->get_internal_family();
        RPT_ASSERT(m_user_device_family != DEV_FAMILY_INVALID);
        m_part = m_facade->get_part();
    }
    // The utility stays null for a base family without one, so users of get_io_utility() must
    // allow for null.
    if (CUT_ATOM_IO::is_available(m_base_device_family))
        m_io_utility = CUT_ATOM_IO::create_util(nullptr, m_base_device_family, 0);
    // Borrowed, not owned: the destructor only clears the pointer, so the caller's object must
    // outlive the collector.
    m_device_info = device_info;
    RPT_ASSERT(m_device_info != 0);
    if (cfg_is_on("rpt_dump_initial_netlist", false))
        dump_initial_netlist(m_facade->get_revision_name(), m_cdb_chip);
    m_new_pin_delays = cfg_is_on("rpt_lvds_use_new_pin_delays", true);
}

RPT_COLLECTOR::~RPT_COLLECTOR()
{
    // The RAM estimator is made by the first panel that estimates RAM blocks
    // and kept for the later ones.
    delete m_ram_estimator;
    m_ram_estimator = nullptr;
    m_device_info = nullptr;
    // The list holds raw owning pointers. They are deleted here and the list is emptied at the
    // end.
    for (RPT_LOGICAL_MEMORY *memory : m_memory_list)
        delete memory;
    // Must run while m_dev_device is still usable, since the unload may query its basic-info
    // flags.
    unload_die_data();
    if (m_io_utility != nullptr)
        CUT_ATOM_IO::destroy_util(m_io_utility);
    m_io_utility = nullptr;
    m_memory_list.clear();
}

CUT_RPT_REPORT_MODE RPT_COLLECTOR::get_report_mode() const
{
    // The switch is looked up at the first call, whichever collector makes it, and that answer
    // then serves all collectors.
    static const bool s_bbic_mode_on = cfg_is_on("rpt_bbic_report_mode", true);
    return s_bbic_mode_on ? m_report_mode : CUT_RPT_REPORT_MODE::DEFAULT;
}

bool RPT_COLLECTOR::device_has_basic_info_flag(int flag) const
{
    RPT_ASSERT(m_dev_device != NULL);
    const DEV_BASIC_INFO *info = m_dev_device->get_basic_info();
    // Validity is tested before the value is read, so a flag the device does not define counts as
    // false.
    return info->is_valid_bool_enum(flag) && info->get_bool_data(flag);
}

// Loads only what is absent and notes each load in a member flag, so unload_die_data() later
// releases just what this collector brought in. Repeated calls are harmless: data already present
// is skipped and the earlier notes stay set. Without a device or die info it returns quietly with
// nothing loaded.
void RPT_COLLECTOR::ensure_die_data_loaded()
{
    if (m_dev_device == nullptr)
        return;
    DEV_DIE_INFO *die_info = m_dev_device->get_die_info();
    if (die_info == nullptr)
        return;
    if (!device_has_basic_info_flag(s_routing_always_loaded_flag) && !die_info->is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE))
    {
        rpt_debug_printf(2, "Routing info is not loaded... Loading routing data...");
        die_info->load_data(DEV_DIE_INFO_TYPE_ROUTE, std::string());
        RPT_ASSERT(die_info->is_data_loaded( DEV_DIE_INFO_TYPE_ROUTE ));
        m_routing_loaded_here = true;
    }
    if (!die_info->is_data_loaded(DEV_DIE_INFO_TYPE_PLACE))
    {
        rpt_debug_printf(2, "Placement info is not loaded... Loading placement data...");
        die_info->load_data(DEV_DIE_INFO_TYPE_PLACE, std::string());
        RPT_ASSERT(die_info->is_data_loaded( DEV_DIE_INFO_TYPE_PLACE ));
        m_placement_loaded_here = true;
    }
}

// Undoes ensure_die_data_loaded(). It can be called early and again from the destructor, because
// the notes are cleared at the end and a second call finds nothing to unload.
void RPT_COLLECTOR::unload_die_data()
{
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        return;
    DEV_DIE_INFO *die_info = device->get_die_info();
    RPT_ASSERT(die_info != NULL);
    // The note is tested first because the flag query asserts a non-null m_dev_device. The note
    // can be set only if that device existed at load time.
    if (m_routing_loaded_here && !device_has_basic_info_flag(s_routing_always_loaded_flag))
    {
        rpt_debug_printf(2, "Routing info had to be loaded, so unload it since it's no longer needed...");
        die_info->unload_data(DEV_DIE_INFO_TYPE_ROUTE);
        RPT_ASSERT(!die_info->is_data_loaded(DEV_DIE_INFO_TYPE_ROUTE));
    }
    if (m_placement_loaded_here)
    {
        rpt_debug_printf(2, "Placement info had to be loaded, so unload it since it's no longer needed...");
        die_info->unload_data(DEV_DIE_INFO_TYPE_PLACE);
        RPT_ASSERT(!die_info->is_data_loaded(DEV_DIE_INFO_TYPE_PLACE));
    }
    m_routing_loaded_here = false;
    m_placement_loaded_here = false;
}

void RPT_COLLECTOR::fill_usage_record_with_count(RPT_USAGE_RECORD &record, const std::string &name, int used,
                                                 DEV_ELEMENT_ENUM element, bool allow_over) const
{
    record.name = name;
    record.available = CUT_RPT_UTILITY::get_dev_elements_available(element);
    // Unless overuse is allowed, the count is capped at what the device has: 120 used of 100
    // available is recorded as 100, or as 120 with allow_over.
    record.used = (!allow_over && record.available < used) ? record.available : used;
}

// Takes the used count from the atom counter and does not cap it, so used may exceed available.
void RPT_COLLECTOR::fill_usage_record(RPT_USAGE_RECORD &record, const std::string &name, DEV_ELEMENT_ENUM element) const
{
    record.name = name;
    record.used = m_atom_counter.get_count_of(element);
    record.available = CUT_RPT_UTILITY::get_dev_elements_available(element);
}

void RPT_COLLECTOR::fill_element_usage_record_with_count(RPT_USAGE_RECORD &record, int used,
                                                         DEV_ELEMENT_ENUM element) const
{
    // The row label is the element's device name with a plain "s" added.
    record.name = rpt_get_device_element_name(element) + "s";
    record.used = used;
    record.available = CUT_RPT_UTILITY::get_dev_elements_available(element);
}

void RPT_COLLECTOR::fill_element_usage_record(RPT_USAGE_RECORD &record, DEV_ELEMENT_ENUM element) const
{
    fill_element_usage_record_with_count(record, m_atom_counter.get_count_of(element), element);
}

void RPT_COLLECTOR::fill_element_channel_usage_record(RPT_USAGE_RECORD &record, DEV_ELEMENT_ENUM element,
                                                      bool channels) const
{
    fill_element_usage_record(record, element);
    // Replaces the availability just filled in, so it has to follow the call above. The name and
    // used count stay as they are.
    if (channels)
        record.available = CUT_RPT_UTILITY::get_user_hssi_channels_available(element);
}
