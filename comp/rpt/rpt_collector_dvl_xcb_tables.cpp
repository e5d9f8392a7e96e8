// The transceiver parameter panels: for every transceiver block of the
// design, the parameters of the atoms that make it up, basic ones first. An
// attribute-category table (a comma-separated file, or the device database's
// tables) says which parameters show and under which name.
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "atomutils/atomutils_report.h"
#include "atomutils/cut_hssi_cluster.h"
#include "cellaccess/cellaccess_params.h"
#include "cellparams/cellparams.h"
#include "chipcheck/chk_device_database.h"
#include "cmp_facade.h"
#include "elementnames/elementnames.h"
#include "instancetree/instancetree.h"
#include "netlistcore/netlistcore_xcvr.h"
#include "partloader/partloader.h"
#include "pathkit/fio_full_path.h"
#include "pathkit/fio_input.h"
#include "reportstore/rdb_table.h"
#include "rpt_atom_iterator_sys.h"
#include "rpt_common.h"
#include "rpt_msg.h"
#include "rpt_xcvr_tables.h"
#include "switchreader/switchreader.h"

namespace
{
// Netlist types, elements, ports and cluster types the panels select by.
enum : int
{
    // The constants fall into separate number spaces: TYPE values are compared with an atom's
    // type, ELEMENT values name what to find in a cluster or behind a driver, and PORT values name
    // the driver's output. A value from one group means nothing in a call that expects another.
    XCVR_TYPE_CDR_REFCLK = 106,
    XCVR_TYPE_ATX_PLL = 114,
    XCVR_TYPE_RX_DESERIALIZER = 117,
    XCVR_TYPE_TX_SERIALIZER = 123,
    XCVR_TYPE_ATX_PLL_ALT = 129,
    XCVR_TYPE_RX_CDR = 132,
    XCVR_TYPE_TX_BUFFER = 135,
    XCVR_TYPE_VR3 = 183,

    XCVR_ELEMENT_RX_CHANNEL = 646,
    XCVR_ELEMENT_TX_CHANNEL = 647,
    XCVR_ELEMENT_REFCLK_DRIVER = 3453,
    XCVR_ELEMENT_CDR_DRIVER = 3492,
    XCVR_PORT_CDR_OUT = 16502,
    XCVR_PORT_CDR_OUT_ALT = 16504,

    // A device family code, not an atom code: on this family, parameters of the "<NONE>" category
    // are shown even outside debug mode.
    XCVR_FAMILY_SHOWS_NONE = 48,
};

constexpr const char *s_attribute_file_switch = "bcm_attr_table_fpath";
constexpr const char *s_debug_switch = "dvl_xcb_rpt_debug";
constexpr const char *s_attribute_table_group = "attr_cat_tables";
// These three words are reserved in the category field. Other non-empty text there is taken as the
// display name of the parameter itself.
constexpr const char *s_basic_category = "<BASIC_PARAM>";
constexpr const char *s_param_category = "<PARAM>";
constexpr const char *s_none_category = "<NONE>";
constexpr const char *s_parameter_prefix = "            -- ";

// The fields of a category line.
constexpr size_t s_element_field = 2;
// Field indexes count from zero, so the parameter name is the fourth field of the line.
constexpr size_t s_parameter_field = 3;
// The highest index in use: once a line is known to reach this field, the element and parameter
// fields exist too.
constexpr size_t s_category_field = 11;

// Counts control characters as blank along with the space. The cast matters where char is signed:
// without it bytes above 127 would be negative and be trimmed as blanks.
bool is_blank(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

// Changes ASCII letters only, whatever the locale. It is applied to the element name of a lookup
// key but not to what the parser stores, so a table's element names match only when written in
// lower case.
std::string lower(std::string text)
{
    for (char &c : text)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// The path of the instance when the atom has one, otherwise the atom's own name, so a row still
// gets a label.
std::string short_path(const CDB_ATOM_NODE *atom)
{
    const HDB_INSTANCE_NAME *iname = atom->get_instance_name();
    return iname != nullptr ? iname->get_short_hpath(HDB_HPATH_FORMAT_SHORT) : std::string(atom->get_name());
}

std::string location_name(const CDB_ATOM_NODE *atom)
{
    return CUT_RPT_UTILITY::get_atom_location_name(atom, false, false);
}

// Off unless the setting turns it on. Debug mode adds bracketed markers to cells and lets through
// parameters that are otherwise hidden.
bool debug_mode()
{
    return cfg_is_on(s_debug_switch, false);
}

// Owns a cluster utility made by CUT_HSSI_NETLIST_UTIL::create.
struct HSSI_UTIL_DELETER
{
    void operator()(CUT_HSSI_NETLIST_UTIL *util) const { CUT_HSSI_NETLIST_UTIL::destroy(util); }
};
using HSSI_UTIL = std::unique_ptr<CUT_HSSI_NETLIST_UTIL, HSSI_UTIL_DELETER>;

// The returned pointer owns the utility and destroys it on leaving scope. Callers test it before
// use and treat an empty one as having no clusters.
HSSI_UTIL make_hssi_util(const CMP_FACADE *facade, const CDB_ATOM_NETLIST *netlist)
{
    return HSSI_UTIL(
        CUT_HSSI_NETLIST_UTIL::create(netlist, facade->get_base_family_enum(), facade->get_internal_family()));
}

// The panels: table name and atom selection.
enum class XCVR_PANEL
{
    RX,
    TX,
    VR3,
    TX_PLL,
};
} // namespace

// ---- attribute categories -------------------------------------------------------

void rpt_parse_attribute_categories(std::istream &in, RPT_XCVR_ATTRIBUTE_CATEGORIES &categories)
{
    std::string line;
    // Entries are added to what the map already holds, which lets a caller feed several streams
    // into one map.
    while (in.good() && std::getline(in, line))
    {
        // Trimming the ends also removes the carriage return of a file with CRLF line ends. Left
        // in place, it would stick to a category in the last field and none of the reserved words
        // would match.
        size_t first = 0;
        size_t last = line.size();
        while (first < last && is_blank(line[first]))
            ++first;
        while (last > first && is_blank(line[last - 1]))
            --last;
        if (first == last)
            continue;
        std::vector<std::string> fields;
        size_t start = first;
        // The loop runs one step past the last character so that the final field is closed as
        // well. "a,b,,d" gives four fields with the third empty. Fields are not trimmed one by
        // one, and quotes have no special meaning.
        for (size_t i = first; i <= last; ++i)
        {
            if (i == last || line[i] == ',')
            {
                fields.emplace_back(line, start, i - start);
                start = i + 1;
            }
        }
        // A line without a category field gives no entry.
        if (fields.size() <= s_category_field)
            continue;
        // The key is element and parameter together, since one parameter name may occur under
        // several elements. emplace does not overwrite: a repeated pair leaves the earlier entry
        // as it was.
        categories.emplace(std::make_pair(fields[s_element_field], fields[s_parameter_field]),
                           fields[s_category_field]);
    }
}

// A configured file takes the place of the device database; the two are not merged. An empty
// result is valid: no parameter then finds its category, and the panels keep just their headings,
// names and locations.
RPT_XCVR_ATTRIBUTE_CATEGORIES RPT_COLLECTOR::load_attribute_categories()
{
    RPT_XCVR_ATTRIBUTE_CATEGORIES categories;
    const std::string path = cfg_get_value(s_attribute_file_switch, "");
    if (!path.empty())
    {
        // A file the setting names is read through the one opener: a regular
        // file within the bound, else a warning that names it.
        std::string text;
        std::string error;
        if (!fio_read_input_file(fio_get_unc_full_path(path), RPT_ATTRIBUTE_FILE_LIMIT, text, &error))
        {
            // The warning is posted and the empty map returned. The database is not tried as a
            // substitute, so an unreadable file does not silently give the panels another table.
            std::unique_ptr<MSG_W> warning(new_WRPT_CANT_READ_ATTRIBUTE_FILE(error));
            warning->post();
            return categories;
        }
        std::istringstream stream(text);
        rpt_parse_attribute_categories(stream, categories);
        return categories;
    }
    // A failure in the database does not stop the report. It is printed, and the entries parsed
    // before it stay in the map: if the second table fails, those of the first are still used.
    try
    {
        const std::shared_ptr<CHK_DEVICE_DATABASE> database = load_device_database_for_current_device();
        const CHK_PROJECT_STORAGE &storage = database->get_project_storage();
        for (const std::string &entry : storage.get_table_group_entries(s_attribute_table_group))
        {
            std::unique_ptr<std::istream> stream = storage.open_entry(s_attribute_table_group, entry);
            // A read error now throws and reaches the handler below instead of passing for the end
            // of the table. failbit is left out on purpose of the loop: getline sets it at a
            // normal end of input, which would then throw too.
            stream->exceptions(std::ios_base::badbit);
            rpt_parse_attribute_categories(*stream, categories);
        }
    }
    catch (const std::exception &e)
    {
        std::cout << e.what() << std::endl;
    }
    return categories;
}

// ---- parameter rows ---------------------------------------------------------------

KSYM_SCOPED_SYMBOL<CDB_PARAM_NAMESPACE> rpt_scoped_param_symbol(const KSYM &symbol)
{
    // The check comes before the conversion so that a symbol from a foreign namespace is reported
    // with its full name.
    if (!KSYM_SCOPED_SYMBOL<CDB_PARAM_NAMESPACE>::belongs(symbol))
    {
        MSG_INTERNAL_ERROR::report_varg("RPT", __FILE__, __LINE__, "Symbol %s does not belong to namespace %s",
                                        symbol.full_name().c_str(), CDB_PARAM_NAMESPACE::name);
    }
    return KSYM_SCOPED_SYMBOL<CDB_PARAM_NAMESPACE>(symbol);
}

// Reads the text as a binary number, highest bit first: "1010" goes through 1, 2, 5 and 10 and
// gives "10", while "0011" gives "3". Empty text, text with any other character and text over 64
// digits, which would not fit the 64-bit value, come back unchanged.
std::string rpt_binary_text_to_decimal(const std::string &text)
{
    if (text.empty() || text.size() > 64)
        return text;
    uint64_t value = 0;
    for (char c : text)
    {
        if (c != '0' && c != '1')
            return text;
        // The shift binds tighter than the bitwise or, so the old value moves up one place before
        // the new digit fills the lowest bit.
        value = value << 1 | static_cast<uint64_t>(c - '0');
    }
    return std::to_string(value);
}

// Gives an empty string when the atom, the parameter or the interface is null, so a caller can
// still build a row without a value.
std::string rpt_xcvr_parameter_value(const CDB_ATOM_NODE *atom, const CDB_ATOM_DEFINITION_PARAM *param,
                                     const CGA_INTERFACE *cga)
{
    if (param == nullptr || atom == nullptr || cga == nullptr)
        return std::string();
    const CDB_ATOM_DEFINITION_PARAM::TYPE type = param->get_type();
    const KSYM_SCOPED_SYMBOL<CDB_PARAM_NAMESPACE> symbol = rpt_scoped_param_symbol(param->get_symbol());
    std::string value;
    const bool got = cga_get_param_value(cga, atom, type, symbol, value);
    // Only bit-typed parameters are converted. A value of another type that happens to read "10"
    // must stay as it is and not turn into "2".
    if (got && type == CDB_ATOM_DEFINITION_PARAM::TYPE_BITS)
        value = rpt_binary_text_to_decimal(value);
    if (debug_mode())
    {
        if (got && !param->is_valid_value(value))
            value += " [INVALID VALUE]";
        else if (!got)
            value += " [UNABLE TO GET VALUE FROM CGA_IF]";
    }
    return value;
}

// Decides whether a parameter gets a row in the current pass and fills its two cells. The cells
// may be written even when the result is false, so use them only on true. Both atom and param must
// be non-null, as they are read here directly.
bool rpt_xcvr_parameter_row(const CDB_ATOM_NODE *atom, const CGA_INTERFACE *cga, const CDB_ATOM_DEFINITION_PARAM *param,
                            const RPT_XCVR_ATTRIBUTE_CATEGORIES &categories, std::string &value_cell,
                            std::string &name_cell, bool basic)
{
    const int element = atom->get_element_code();
    // The element comes with the netlist (a stored atom may lack it): an atom
    // without a device element has no parameters to show.
    if (element <= 0 || element >= dsym_get_generic_dev_element_enum())
    {
        rpt_debug_printf(2, "Invalid element %d", element);
        return false;
    }
    // Only the element half is lowered; the parameter name has to match the table's spelling
    // exactly.
    const std::pair<std::string, std::string> key(lower(dsym_dev_element_to_string(element)), param->get_name());
    name_cell = s_parameter_prefix;
    value_cell = rpt_xcvr_parameter_value(atom, param, cga);
    const bool debug = debug_mode();

    const auto it = categories.find(key);
    if (it == categories.end())
    {
        if (debug)
            value_cell += " [PAIR NOT IN TABLE]";
        return false;
    }
    const std::string &category = it->second;
    // The basic pass accepts the basic category alone and the other pass rejects it, so a
    // parameter cannot appear under both headings.
    if (basic)
    {
        if (category != s_basic_category)
            return false;
        name_cell += key.second;
        return true;
    }
    if (category == s_basic_category)
        return false;
    if (category == s_param_category)
    {
        name_cell += key.second;
        return true;
    }
    // These parameters are normally hidden. Without a current device the family counts as 0, which
    // is not the family that shows them, so only debug mode can bring them out.
    if (category == s_none_category)
    {
        const DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
        const int family = device != nullptr ? static_cast<int>(device->get_basic_info()->get_family_enum()) : 0;
        const bool shown_by_family = family == XCVR_FAMILY_SHOWS_NONE;
        if (!debug && !shown_by_family)
            return false;
        name_cell += key.second;
        // The marker depends on debug mode alone: on the family that shows these parameters the
        // row otherwise looks like any other.
        if (debug)
            value_cell += " [NOT REPORTED]";
        return true;
    }
    // An entry exists but its category text is empty, so there is no name to show. Debug mode
    // lists the parameter under its own name with a marker.
    if (category.empty())
    {
        if (!debug)
            return false;
        name_cell += key.second + " (" + ")" + " [EMPTY NAME]";
        return true;
    }
    // The category is itself the display name: "Data Rate" gives a cell ending in "-- Data Rate".
    // Debug mode puts the parameter's own name first and the display name in parentheses, which
    // lets the two be matched up.
    if (debug)
        name_cell += key.second + " (" + category + ")" + " [CUSTOM NAME]";
    else
        name_cell += category;
    return true;
}

// Finds the cluster's channel atom for a block title, on the receiver or transmitter side that
// fits the given atom. Atoms that are not channels give null, and the caller then titles the block
// with the atom's own path.
const CDB_ATOM_NODE *rpt_xcvr_channel_atom(const CDB_ATOM_NODE *atom, const CUT_HSSI_CLUSTER *cluster)
{
    if (atom == nullptr || cluster == nullptr)
        return nullptr;
    if (cdb_is_xcvr_rx_channel(atom))
        return cluster->find_atom(XCVR_ELEMENT_RX_CHANNEL);
    if (cdb_is_xcvr_tx_channel(atom))
        return cluster->find_atom(XCVR_ELEMENT_TX_CHANNEL);
    return nullptr;
}

const CDB_ATOM_NODE *rpt_xcvr_driver_atom(const CDB_ATOM_NODE *atom)
{
    if (atom == nullptr)
        return nullptr;
    // Tries the first output port and turns to the alternative one only when no driver is found
    // there. Null means that neither port leads to such an element.
    auto driven_by = [atom](int element) {
        const CDB_ATOM_NODE *driver =
            cut_get_atom_via_driver_atom_oterm(atom, element, XCVR_PORT_CDR_OUT, CDB_TRAVERSE::FLATTEN);
        if (driver == nullptr)
            driver = cut_get_atom_via_driver_atom_oterm(atom, element, XCVR_PORT_CDR_OUT_ALT,
                                                                   CDB_TRAVERSE::FLATTEN);
        return driver;
    };
    const CDB_ATOM_NODE *driver = nullptr;
    // Receiver channels and receiver CDRs look for the CDR driver, deserializers for the reference
    // clock driver. Transmitter and PLL atoms that meet neither test have no driver rows.
    if (cdb_is_xcvr_rx_channel(atom) || atom->get_atom_type() == XCVR_TYPE_RX_CDR)
        driver = driven_by(XCVR_ELEMENT_CDR_DRIVER);
    if (atom->get_atom_type() == XCVR_TYPE_RX_DESERIALIZER)
        driver = driven_by(XCVR_ELEMENT_REFCLK_DRIVER);
    return driver;
}

void RPT_COLLECTOR::add_xcvr_atom_parameter_rows(const CDB_ATOM_NODE *atom, RDB_TABLE_OBJECT *table,
                                                 const RPT_XCVR_ATTRIBUTE_CATEGORIES &categories)
{
    table->add_row(rpt_make_name_value_row(
        "    -- " + rpt_get_device_element_name(static_cast<DEV_ELEMENT_ENUM>(atom->get_element_code())), ""));
    table->add_row(rpt_make_name_value_row("        -- Basic Parameters", ""));
    table->add_row(rpt_make_name_value_row("            -- Name", short_path(atom)));
    table->add_row(rpt_make_name_value_row("            -- Location", location_name(atom)));

    // An atom type without a definition or without parameters ends here, with its heading, name
    // and location already in the table.
    const CDB_ATOM_DEFINITION *definition = CDB_ATOM_DEFINITIONS::get_instance().get_definition(atom->get_atom_type());
    if (definition == nullptr || definition->get_params().empty())
        return;
    const CGA_INTERFACE *cga = cga_current_interface();
    // The parameter list is walked twice, so basic rows come before advanced ones while each group
    // keeps the definition's order. The advanced heading is added even when no row follows it.
    for (const bool basic : {true, false})
    {
        if (!basic)
            table->add_row(rpt_make_name_value_row("        -- Advanced Parameters", ""));
        for (const CDB_ATOM_DEFINITION_PARAM &param : definition->get_params())
        {
            std::string value_cell;
            std::string name_cell;
            if (rpt_xcvr_parameter_row(atom, cga, &param, categories, value_cell, name_cell, basic))
                table->add_row(rpt_make_name_value_row(name_cell, value_cell));
        }
    }
}

// Writes one block: title, driver, then the cluster's members. When no cluster is found for the
// atom, the only row added is the empty one at the end.
void RPT_COLLECTOR::add_xcvr_block_rows(RDB_TABLE_OBJECT *table, const CDB_ATOM_NODE *atom, int cluster_type,
                                        const RPT_XCVR_ATTRIBUTE_CATEGORIES &categories)
{
    // Built anew for each block and kept in a local, so that it outlives the cluster pointer it
    // hands out, which is used until the end of the function.
    HSSI_UTIL util = make_hssi_util(m_facade, m_atom_netlist);
    const CUT_HSSI_CLUSTER *cluster =
        util ? util->find_cluster(static_cast<HINF_CLUSTER_TYPE_ENUM>(cluster_type), atom) : nullptr;
    if (util && debug_mode())
        util->debug("dvl_ling_rx");
    if (cluster != nullptr)
    {
        const CDB_ATOM_NODE *channel = rpt_xcvr_channel_atom(atom, cluster);
        const CDB_ATOM_NODE *driver = rpt_xcvr_driver_atom(atom);
        if (channel != nullptr)
        {
            table->add_row(rpt_make_name_value_row(short_path(channel), ""));
            table->add_row(rpt_make_name_value_row("    -- Channel Location", location_name(channel)));
        }
        else
        {
            table->add_row(rpt_make_name_value_row(short_path(atom), ""));
        }
        // The driver is found through the netlist rather than in the cluster's atom list, so it is
        // added separately and ahead of the members.
        if (driver != nullptr)
            add_xcvr_atom_parameter_rows(driver, table, categories);
        for (const CDB_ATOM_NODE *member : cluster->get_atoms())
            add_xcvr_atom_parameter_rows(member, table, categories);
    }
    // An empty row separates this block from the next.
    table->add_row(rpt_make_name_value_row("", ""));
}

// ---- the four panels -----------------------------------------------------------------

namespace
{
const char *xcvr_table_name(XCVR_PANEL panel)
{
    // The switch has no default, and the PLL panel leaves it by break, so the final return serves
    // that panel and every path returns a name.
    switch (panel)
    {
    case XCVR_PANEL::RX: return RDB_OVX_CDR_RX_TABLE_NAME;
    case XCVR_PANEL::TX: return RDB_OVX_CDR_TX_TABLE_NAME;
    case XCVR_PANEL::VR3: return RDB_VR3_XCVR_NAME;
    case XCVR_PANEL::TX_PLL: break;
    }
    return RDB_OVX_XCB_CMU_PLL_TABLE_NAME;
}
} // namespace

// The cluster type of the atom's block on the panel, or 0 when the panel
// does not list the atom.
static int xcvr_cluster_type_of(XCVR_PANEL panel, const CDB_ATOM_NODE *atom, const HSSI_UTIL &util)
{
    const int type = atom->get_atom_type();
    switch (panel)
    {
    case XCVR_PANEL::RX:
        return cdb_is_xcvr_rx_channel(atom) || type == XCVR_TYPE_RX_CDR || type == XCVR_TYPE_RX_DESERIALIZER
                   ? HINF_CLUSTER_TYPE_RX_CHANNEL
                   : 0;
    case XCVR_PANEL::TX:
        return type == XCVR_TYPE_TX_SERIALIZER || type == XCVR_TYPE_TX_BUFFER || cdb_is_xcvr_tx_channel(atom)
                   ? HINF_CLUSTER_TYPE_TX_CHANNEL
                   : 0;
    case XCVR_PANEL::VR3: return type == XCVR_TYPE_VR3 ? HINF_CLUSTER_TYPE_VR3_XCVR : 0;
    case XCVR_PANEL::TX_PLL: break;
    }
    // The order of tests decides the cluster type: ATX PLLs first, then clock-recovery PLLs, then
    // fractional PLLs and reference clocks. An atom that meets an earlier test does not reach the
    // later ones.
    if (type == XCVR_TYPE_ATX_PLL || type == XCVR_TYPE_ATX_PLL_ALT || cdb_is_xcvr_tx_pll(atom))
        return HINF_CLUSTER_TYPE_ATX_PLL;
    if (cdb_is_xcvr_cdr_pll(atom))
    {
        // A clock-recovery PLL serves as a transmitter PLL unless its
        // receiver channel belongs to a bonded group.
        const CUT_HSSI_CLUSTER *rx = util ? util->find_cluster(HINF_CLUSTER_TYPE_RX_CHANNEL, atom) : nullptr;
        // A missing utility or receiver cluster counts as not bonded, so the PLL is listed. Only a
        // bonded-group ancestor that is actually found removes it from the panel.
        if (rx == nullptr || rx->find_ancestor(HINF_CLUSTER_TYPE_BONDED_GROUP) == nullptr)
            return HINF_CLUSTER_TYPE_CMU_PLL;
        return 0;
    }
    if (cdb_is_xcvr_fpll(atom) || type == XCVR_TYPE_CDR_REFCLK)
        return HINF_CLUSTER_TYPE_FPLL;
    return 0;
}

static RDB_OBJECT *collect_xcvr_table(RPT_COLLECTOR *collector, XCVR_PANEL panel)
{
    // The smart pointer holds the table while rows are collected, so an exception on the way frees
    // it.
    std::unique_ptr<RDB_TABLE_OBJECT> table_object(rpt_new_table_object(xcvr_table_name(panel)));
    RPT_ASSERT(table_object != nullptr);
    table_object->add_row(rpt_make_name_value_row("Block Name", "Value"));
    // Loaded once for the whole table and passed down, which avoids reading the file or database
    // again for every block.
    const RPT_XCVR_ATTRIBUTE_CATEGORIES categories = collector->load_attribute_categories();
    const CDB_ATOM_NETLIST *netlist = collector->get_atom_netlist();
    RPT_ASSERT(netlist != NULL);
    // The clusters of the netlist, for the bonded-group test of panel 41.
    HSSI_UTIL util;
    // Only the PLL panel's selection looks at clusters; the other panels are decided from the atom
    // alone and pass an empty pointer.
    if (panel == XCVR_PANEL::TX_PLL)
        util = make_hssi_util(collector->get_facade(), netlist);
    for (auto it = netlist->begin_node_list(CDB_TRAVERSE::FLATTEN), end = netlist->end_node_list(CDB_TRAVERSE::FLATTEN);
         it != end; rpt_atom_iterator_post_increment(it))
    {
        const CDB_ATOM_NODE *atom = *it;
        if (atom == nullptr)
            continue;
        const int cluster_type = xcvr_cluster_type_of(panel, atom, util);
        // Zero means "not on this panel", so the cluster types returned for listed atoms have to
        // be nonzero.
        if (cluster_type != 0)
            collector->add_xcvr_block_rows(table_object.get(), atom, cluster_type, categories);
    }
    // Ownership passes to the caller here.
    return table_object.release();
}

// The four members differ only in the panel they pass; selection and table name both follow from
// it.
RDB_OBJECT *RPT_COLLECTOR::collect_xcvr_rx_table() { return collect_xcvr_table(this, XCVR_PANEL::RX); }
RDB_OBJECT *RPT_COLLECTOR::collect_xcvr_tx_table() { return collect_xcvr_table(this, XCVR_PANEL::TX); }
RDB_OBJECT *RPT_COLLECTOR::collect_vr3_xcvr_table() { return collect_xcvr_table(this, XCVR_PANEL::VR3); }
RDB_OBJECT *RPT_COLLECTOR::collect_xcvr_tx_pll_table() { return collect_xcvr_table(this, XCVR_PANEL::TX_PLL); }
