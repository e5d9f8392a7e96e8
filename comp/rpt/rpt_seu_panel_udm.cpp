// The soft-error panels of devices the unified device model describes: the
// gate shared by both panels, the parameter panel and the projection panel
// with its number formats.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "partcatalog/partcatalog_die_types.h"
#include "partloader/partloader.h"
#include "reportstore/rdb_table.h"
#include "routinggraph/dygr_udm_translator.h"
#include "routinggraph/routinggraph.h"
#include "rpt_collector.h"
#include "rpt_common.h"
#include "rpt_msg.h"
#include "rpt_seu_panel_udm.h"
#include "switchreader/switchreader.h"
#include "unfoldedmodel/unfoldedmodel.h"

namespace
{
// The revision's global settings section, and its options: the report's
// switch and the neutron flux multiplier.
constexpr int s_global_section_type = 6;
constexpr int s_option_seu_report = 1171;
// Printed in the parameter panel with three decimals, so a setting of "2.5" appears as "2.500".
constexpr int s_option_flux_multiplier = 1170;
constexpr int s_die_location = 7;
// Both bounds are inclusive: die types 18 and 23 still pass the gate, while 17 and 24 are refused.
constexpr int s_first_udm_die_type = 18;
constexpr int s_last_udm_die_type = 23;

// Process-wide and shared by both panels, so asking for both on an unsupported device posts one
// warning, not two.
bool s_warning_posted = false;

// The star in the format takes the precision at run time: fixed(13.0, 2) gives "13.00" and
// fixed(0.001, 3) gives "0.001".
std::string fixed(double value, int precision)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.*f", precision, value);
    return text;
}

// The multiplier as set; 1.0 when the option is absent or not a number.
double flux_multiplier(const HDB_SECTION *section)
{
    const HDB_OPTION *option = HDB_DERIVED_OPTION<>::get_single_option(section, s_option_flux_multiplier, true);
    if (option == nullptr)
        return 1.0;
    const std::string text = option->get_string_value();
    // stod throws when the text has no leading number or the number does not fit a double; both
    // cases end in the fallback below.
    try
    {
        size_t used = 0;
        const double value = std::stod(text, &used);
        // stod stops at the first character it cannot use, so the length check rejects trailing
        // text: for "2.5x" it reads 3 of 4 characters and the result is 1.0. It also accepts "inf"
        // and "nan", which isfinite turns down.
        return used == text.size() && std::isfinite(value) ? value : 1.0;
    }
    catch (const std::exception &)
    {
        return 1.0;
    }
}

// The cells must keep the order of the headings in rpt_seu_make_table, so a new column has to be
// added in both places.
void add_value_row(RDB_TABLE_OBJECT *table, const std::string &name, const SEU_FIT_VALUES &v)
{
    table->add_row(rdb_create_row({name, rpt_seu_format_fit_value(v.raw), rpt_seu_format_fit_value(v.utilized),
                                   rpt_seu_format_fit_value(v.ecc), rpt_seu_format_fit_value(v.avf_half),
                                   rpt_seu_format_fit_value(v.avf_quarter)}));
}

// Used at two levels, rows into a component and components into the total. A field added to
// SEU_FIT_VALUES must be added here too, or it stays 0 in both sums.
void add_values(SEU_FIT_VALUES &sum, const SEU_FIT_VALUES &v)
{
    sum.raw += v.raw;
    sum.utilized += v.utilized;
    sum.ecc += v.ecc;
    sum.avf_half += v.avf_half;
    sum.avf_quarter += v.avf_quarter;
}
} // namespace

void rpt_seu_reset_warning_flag()
{
    s_warning_posted = false;
}

// The checks run from the caller's flag through the report option to the device. The first two
// refusals are silent; the warning is for a report that was asked for and cannot be given.
bool CUT_RPT_SEU_PANEL_UDM::should_generate_report(const HDB_NAMESPACE &ns, int part, bool enabled)
{
    if (!enabled)
        return false;
    const HDB_SECTION *section = ns.find_section(s_global_section_type, "");
    const HDB_OPTION *option = HDB_DERIVED_OPTION<>::get_single_option(section, s_option_seu_report, true);
    if (option == nullptr || !option->get_bool_value())
        return false;
    // The switch defaults to off, so a die type in range is not enough by itself.
    const bool switch_on = cfg_is_on("rpt_enable_udm_seu_fit_report_generation", false);
    const int die_type = dev_get_device_die_type_of(static_cast<DEV_PART_ENUM>(part), s_die_location);
    if (switch_on && die_type >= s_first_udm_die_type && die_type <= s_last_udm_die_type)
        return true;
    if (!s_warning_posted)
    {
        std::unique_ptr<MSG_W> warning(rpt_make_seu_not_available_warning());
        if (warning)
            warning->post();
        // Set even when no warning object was made, so later refusals do not try again.
        s_warning_posted = true;
    }
    return false;
}

RDB_OBJECT *CUT_RPT_SEU_PANEL_UDM::create_panel_seu_input(HDB_NAMESPACE &ns, int part, bool enabled)
{
    if (!should_generate_report(ns, part, enabled))
        return nullptr;
    CDB_DB_ENTRIES *entries = CDB_CMP_ENTRY::get_db_entries(&ns);
    if (entries == nullptr)
        return nullptr;
    const CDB_CHIP_DB_ENTRY *chip = entries->get_chip_db_entry();
    RPT_ASSERT(chip != 0);
    const HDB_SECTION *section = ns.find_section(s_global_section_type, "");

    // The device name and the multiplier are read from the project; altitude and the two fluxes
    // are constants of this panel.
    RDB_TABLE_OBJECT *table = rdb_create_table("SEU FIT Parameters");
    table->add_row(rdb_create_row({"Parameter", "value"}));
    table->add_row(rdb_create_row({"Device", chip->get_device_name()}));
    table->add_row(rdb_create_row({"Altitude", fixed(0.0, 2)}));
    table->add_row(rdb_create_row(
        {"Neutron Flux", "JESD - 89A assuming sea - level(> 10 MeV) " + fixed(13.0, 2) + " n / hr / cm2"}));
    table->add_row(rdb_create_row({"Neutron Flux Multiplier", fixed(flux_multiplier(section), 3)}));
    table->add_row(rdb_create_row({"Alpha Flux", fixed(0.001, 3) + " CPH/cm^2"}));
    return table;
}

RDB_OBJECT *CUT_RPT_SEU_PANEL_UDM::create_panel(const CDB_ATOM_NETLIST &netlist, const CDB_RE_ROUTING &routing,
                                                const HDB_NAMESPACE &ns, int part, bool enabled)
{
    if (!should_generate_report(ns, part, enabled))
        return nullptr;
    const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    RPT_ASSERT(device != nullptr);
    const std::shared_ptr<UDM_DB> db = udm_get_device_db(device);
    const std::shared_ptr<DYGR_UDM_TRANSLATOR> translator = DYGR_UDM_TRANSLATOR::obtain(device, nullptr);
    const DYGR_PLACE_INFO *place_info = device->get_die_info()->get_dygr_die_info()->get_place_info();
    const DBCM_BUNDLE *bundle = DBCM_BUNDLE_SINGLETON::get_bundle();
    const DBCM_CHIP *chip = bundle != nullptr ? bundle->get_chip() : nullptr;

    // The chip may be null here; the context then takes every instance as unused and finds no
    // intent bits. The context holds references to the database, netlist and routing, which must
    // outlive it.
    CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL<UDM_DB> context(*db, translator.get(), place_info, chip, netlist, routing);
    // This order is required: initialize_bit_traits assigns each bit type to an installed
    // component, and collect_rows multiplies by the traits that result. With no components
    // installed, a bit type would match none and raise an internal error.
    context.install_component_definitions(rpt_seu_component_definitions());
    context.initialize_bit_traits();
    // collect_rows answers a reference into the context, so the table is built while the context
    // still exists.
    return rpt_seu_make_table(context.collect_rows());
}

SEU_FIT_VALUES rpt_seu_sum_rows(const SEU_COMPONENT &component)
{
    SEU_FIT_VALUES sum;
    for (const SEU_ROW &row : component.rows)
        add_values(sum, row.values);
    add_values(sum, component.other.values);
    return sum;
}

std::string rpt_seu_format_fit_value(double value)
{
    if (value != 0 && value < 1)
        return "<1";
    // Whole numbers in 64 bits: a huge projection is written as it is.
    const double rounded = std::round(value);
    // The negated comparison also catches NaN, which fails every ordering. Converting NaN or a
    // value outside the int64_t range is undefined, and 9.2e18 lies just below that type's maximum
    // of about 9.22e18.
    if (!(std::fabs(rounded) < 9.2e18))
        return fixed(rounded, 0);
    return std::to_string(static_cast<int64_t>(rounded));
}

RDB_TABLE_OBJECT *rpt_seu_make_table(const std::vector<SEU_COMPONENT> &components)
{
    RDB_TABLE_OBJECT *table = rdb_create_table("Projected SEU FIT by Component Usage");
    table->add_row(rdb_create_row({"Component", "Raw", "Utilized", "w/ECC", "AVF 0.5", "AVF 0.25"}));
    SEU_FIT_VALUES total;
    for (const SEU_COMPONENT &component : components)
    {
        const SEU_FIT_VALUES sum = rpt_seu_sum_rows(component);
        add_value_row(table, component.name, sum);
        for (const SEU_ROW &row : component.rows)
            add_value_row(table, "   --" + row.name, row.values);
        add_value_row(table, "   --" + component.other.name, component.other.values);
        // The total takes the component sums alone, since each already covers its rows and
        // "Other"; adding the rows as well would count them twice.
        add_values(total, sum);
    }
    table->add_row(rdb_create_row({" ", " "}));
    add_value_row(table, "Total", total);
    return table;
}
