// The pin-out panels: the All Package Pins table (which writes the pin-out
// file), the object that points the report at the file, and the non-socket
// pin mapping of migration devices.
#include <memory>

#include "atomutils/atomutils_report.h"
#include "cmp_facade.h"
#include "netlistcore/netlistcore.h"
#include "reportstore/rdb_table.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_pinout_writer.h"
#include "rpt_table_utility.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr int s_pinfile_embedded_type = 7;

// Whether the part and every part of its migration chain may have a pin-out
// file; otherwise only the switch that forces one gives it.
bool pin_file_wanted(int part, const DEV_MIGRATION_INFO *migration)
{
    const DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    const bool allowed = !parts.test_part_trait_of(static_cast<DEV_PART_ENUM>(part), DEV_PART_TRAIT_NO_PIN_OUT) &&
                         (migration == nullptr ||
                          parts.trait_matches_test_value_for_all_parts_in_list(
                              migration->get_part_enum_list_in_migration_chain(), DEV_PART_TRAIT_NO_PIN_OUT, false));
    return allowed || cfg_is_on("rpt_dump_pin_file", false);
}
} // namespace

RDB_OBJECT *RPT_COLLECTOR::collect_all_package_pins()
{
    if (m_dev_device == nullptr || m_dev_device->get_pad_info() == nullptr || m_dev_device->get_pkg_info() == nullptr)
        return nullptr;
    // A device without migration information has no pin-out file (for base
    // families other than 15 and 50 a debug line says so): the part's data
    // lack it, which is no fault of the compile.
    const DEV_MIGRATION_INFO *migr_info = m_dev_device->get_migration_info();
    if (migr_info == nullptr)
    {
        if (m_base_device_family != 50 && m_base_device_family != 15)
            rpt_debug_printf(2, "No pin-out file: the device has no migration information");
        return nullptr;
    }
    if (!pin_file_wanted(m_facade->get_part(), migr_info))
        return nullptr;
    std::unique_ptr<RPT_PINOUT_WRITER> writer = std::make_unique<RPT_PINOUT_WRITER>(this, m_device_info, m_facade);
    RDB_TABLE_OBJECT *table = writer->write();
    table->set_footer(std::string("Note: ") + RDB_PIN_DIRECTIONS_IN_USER_MODE_NOTICE);
    return table;
}

RDB_OBJECT *RPT_COLLECTOR::collect_pinout_file_object()
{
    if (m_dev_device == nullptr || m_no_routing)
        return nullptr;
    if (!pin_file_wanted(m_facade->get_part(), m_dev_device->get_migration_info()))
        return nullptr;
    RDB_EMBEDDED_OBJECT *object = new RDB_EMBEDDED_OBJECT(RDB_PINFILE, s_pinfile_embedded_type);
    object->set_info_str(RPT_PINOUT_WRITER::pinout_file_path(m_facade));
    return object;
}

RDB_OBJECT *RPT_COLLECTOR::collect_nonsocket_pin_mapping()
{
    RDB_TABLE_OBJECT *table_object = rpt_new_table_object(RDB_NONSOCKET_PIN_MAPPING_TABLE_NAME);
    RPT_ASSERT(table_object != NULL);
    const DEV_MIGRATION_INFO *migration = m_dev_device != nullptr ? m_dev_device->get_migration_info() : nullptr;
    if (migration == nullptr || migration->get_number_of_migratable_parts() < 1 ||
        !migration->has_nonsocket_migration())
        return table_object;
    table_object->add_row(rpt_make_string_row({RDB_TBLHDR_PIN_NAME, RDB_TBLHDR_PIN_ID, RDB_TBLHDR_MIGRATION_PIN_ID}));

    // Only its unused-pad texts are used: the writer writes nothing here.
    RPT_PINOUT_WRITER writer(this, m_device_info, m_facade);
    const DEV_PAD_INFO *pad_info = m_dev_device->get_pad_info();
    const DEV_PKG_INFO *pkg_info = m_dev_device->get_pkg_info();
    std::map<int, const CDB_ATOM_NODE *> atom_by_pad;
    for (auto it = m_atom_netlist->begin_node_list(CDB_TRAVERSE::FLATTEN),
              end = m_atom_netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; ++it)
    {
        const CDB_ATOM_NODE *atom = *it;
        RPT_ASSERT(atom != NULL);
        if (atom->is_pin())
            atom_by_pad.emplace(pad_info->get_pad_id_by_global_id(atom->get_location_index()), atom);
    }
    const int current_part = m_dev_device->get_basic_info()->get_part_enum();
    for (int pin = 0; pin < pkg_info->get_number_of_pins(); ++pin)
    {
        for (int j = 0; j < migration->get_number_of_migratable_parts(); ++j)
        {
            const int mapped = migration->get_pin_mapping(j, pin);
            if (mapped == -1 || migration->get_part_enum_of(j) == current_part)
                continue;
            const DEV_PKG_INFO *other = migration->get_pkg_info_of(j);
            const std::string pin_id = pkg_info->get_pin_string_data(pin, 0);
            const std::string migration_pin_id = other != nullptr ? other->get_pin_string_data(mapped, 0) : "";
            const std::vector<int> &pads = pkg_info->get_list_of_pad_ids(pin);
            const int first_pad = pads.empty() ? -1 : pads.front();
            const auto found = first_pad == -1 ? atom_by_pad.end() : atom_by_pad.find(first_pad);
            std::string name;
            if (found != atom_by_pad.end())
                name = CUT_RPT_UTILITY::get_atom_name(found->second);
            else if (pads.empty())
                name = pkg_info->is_valid_pin_string_enum(pin, 1) ? pkg_info->get_pin_string_data(pin, 1) : "";
            else
                name = writer.get_unused_pad_usage(pin, pad_info->get_pad(first_pad));
            table_object->add_row(rpt_make_string_row({name, pin_id, migration_pin_id}));
        }
    }
    return table_object;
}
