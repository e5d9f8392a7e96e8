// The migration devices panel and the migration pin ids of the pin columns.
#include "atomutils/atomutils_report.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "partloader/partloader.h"
#include "reportstore/rdb_table.h"
#include "rpt_collector.h"
#include "rpt_common.h"

namespace
{
// The revision option that asks for migration pin ids, and its value that
// does; the family trait of families whose pins have them; the package pin
// item that holds a pin's id; the migration status bit of a shared frame.
constexpr int s_pin_id_option = 374;
constexpr int s_pin_id_option_on = 63;
constexpr int s_migration_family_trait = 36;
constexpr int s_pin_string_migration_id = 3;
constexpr int s_status_same_frame = 4;
} // namespace

std::set<std::string> RPT_COLLECTOR::get_targeted_migration_devices() const
{
    RPT_ASSERT(m_cdb_chip!=NULL);
    return m_cdb_chip->get_dev_mig_targeted_device();
}

RDB_OBJECT *RPT_COLLECTOR::collect_migration_devices()
{
    RPT_ASSERT(m_cdb_chip!=NULL);
    const std::set<std::string> devices = get_targeted_migration_devices();
    if (devices.empty())
        return nullptr;
    RDB_TABLE_OBJECT *table_object = rpt_new_table_object(RDB_MIGRATION_DEVICES_TABLE_NAME);
    RPT_ASSERT(table_object != NULL);
    table_object->add_row(rpt_make_string_row({RDB_TBLHDR_MIGRATION_DEVICES}));
    for (const std::string &device : devices)
        table_object->add_row(rpt_make_string_row({device}));
    return table_object;
}

// A revision without the option reports no migration pin ids (the option's
// absence is read as any value other than the one that asks for them).
bool RPT_COLLECTOR::is_migration_pin_id_reported() const
{
    if (!DEV_FAMILY_MANAGER::get().test_trait_of(m_base_device_family, s_migration_family_trait))
        return false;
    const HDB_NAMESPACE *cap_inst = m_facade->get_revision_section();
    RPT_ASSERT(cap_inst != NULL);
    const HDB_OPTION *option = HDB_DERIVED_OPTION<>::get_single_option(*cap_inst, s_pin_id_option, true);
    return option != nullptr && option->get_value() == s_pin_id_option_on && !get_targeted_migration_devices().empty();
}

bool RPT_COLLECTOR::migration_targets_share_pin_frame() const
{
    RPT_ASSERT(m_cdb_chip != NULL);
    if (!DEV_FAMILY_MANAGER::get().test_trait_of(m_base_device_family, s_migration_family_trait) ||
        !m_cdb_chip->get_dev_mig_base_pin_sameframe())
        return false;
    const DEV_PART_MANAGER &part_mgr = DEV_PART_MANAGER::get();
    const std::string device_name = m_cdb_chip->get_device_name();
    RPT_ASSERT(part_mgr.exists_part_enum_by_string(device_name));
    const DEV_PART_ENUM part = part_mgr.get_part_enum_by_string(device_name);
    const std::set<std::string> selected_migration_devices = get_targeted_migration_devices();
    RPT_ASSERT(selected_migration_devices.size() != 0);
    std::vector<DEV_PART_ENUM> migration_part_enum_list;
    for (auto iter = selected_migration_devices.begin(); iter != selected_migration_devices.end(); ++iter)
    {
        RPT_ASSERT(part_mgr.exists_part_enum_by_string(*iter));
        migration_part_enum_list.push_back(part_mgr.get_part_enum_by_string(*iter));
    }
    RPT_ASSERT(migration_part_enum_list.size() != 0);
    return (part_mgr.get_migration_status(part, migration_part_enum_list) & s_status_same_frame) != 0;
}

std::string RPT_COLLECTOR::get_migration_pin_id(const CDB_ATOM_NODE *atom) const
{
    std::string result = RDB_UNASSIGNED;
    const DEV_DEVICE *m_device = DMGR_UTILITY::get_current_device();
    RPT_ASSERT(m_device != NULL);
    const DEV_PKG_INFO *pkg_info = m_device->get_pkg_info();
    RPT_ASSERT(pkg_info != NULL);
    if (atom == nullptr || !atom->is_pin())
        return result;
    const std::string location = CUT_RPT_UTILITY::get_atom_location_name(atom, false, false);
    if (location == RDB_UNASSIGNED)
        return result;
    const int pin_id = pkg_info->get_pin_id_by_string(location);
    RPT_ASSERT(pin_id != DEV_ILLEGAL_PIN_ID);
    if (pkg_info->is_valid_pin_string_enum(pin_id, s_pin_string_migration_id))
        result = pkg_info->get_pin_string_data(pin_id, s_pin_string_migration_id);
    return result;
}
