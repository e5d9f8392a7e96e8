#pragma once
// The soft-error projection of devices the unified device model describes:
// the components (configuration memory, RAM, registers), their rows and
// the bit counts behind them (rpt_seu_panel_udm_details.cpp), and the
// tables built from them (rpt_seu_panel_udm.cpp).
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "korvane_export.h"

class CDB_ATOM_NETLIST;
class CDB_RE_ROUTING;
class DBCM_CHIP;
class DBCM_INTENT;
class DEV_DEVICE;
class DYGR_PLACE_INFO;
class DYGR_UDM_TRANSLATOR;
class RDB_TABLE_OBJECT;
class UDM_BYTE4_TRAIT;
class UDM_DB;
class UDM_DB_ROUTING_PRIMITIVE_CACHE;
class UDM_LEGACY_API;
class UDM_MODULE;
namespace UDM_ROUTING
{
class GRAPH;
}

// Bit counts are 64-bit: products of instance counts and per-module bits
// overflow 32 bits on large devices.
struct SEU_BIT_COUNTS
{
    int64_t raw = 0;
    int64_t used = 0;
    int64_t ecc = 0;
};

// FIT values: raw, utilized, w/ECC, AVF 0.5, AVF 0.25.
struct SEU_FIT_VALUES
{
    double raw = 0;
    double utilized = 0;
    double ecc = 0;
    double avf_half = 0;
    double avf_quarter = 0;
};

struct SEU_ROW
{
    std::string name;
    std::set<std::string> cell_names;
    std::map<std::string, SEU_BIT_COUNTS> counts;
    SEU_FIT_VALUES values;
};

struct SEU_COMPONENT
{
    std::string name;
    std::set<std::string> bit_types;
    std::vector<SEU_ROW> rows;
    SEU_ROW other{"Other", {}, {}, {}};
};

struct SEU_BIT_TRAIT
{
    int component = 0;
    std::string type;
    const UDM_BYTE4_TRAIT *count = nullptr;
    double alpha = 0;
    double neutron = 0;
    double rate() const { return alpha + neutron; }
};

struct SEU_MODULE_COUNTS
{
    int64_t instances = 0;
    int64_t used = 0;
    int64_t ecc_used = 0;
};

// Module counters in the order modules were first seen (the passes read
// them in that order, so the debug output is the same from run to run).
class RPT_API SEU_MODULE_TABLE
{
public:
    SEU_MODULE_COUNTS &operator[](const UDM_MODULE *module);
    const std::vector<std::pair<const UDM_MODULE *, SEU_MODULE_COUNTS>> &entries() const { return m_entries; }
    SEU_MODULE_COUNTS *find(const UDM_MODULE *module);

private:
    std::unordered_map<const UDM_MODULE *, size_t> m_index;
    std::vector<std::pair<const UDM_MODULE *, SEU_MODULE_COUNTS>> m_entries;
};

// The fixed components: "Configuration (CRAM)", "RAM", "Registers".
RPT_API std::vector<SEU_COMPONENT> rpt_seu_component_definitions();

// The computation context of one projection.
template <class DB> class RPT_API CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL
{
public:
    CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL(const DB &db, const DYGR_UDM_TRANSLATOR *translator,
                                       const DYGR_PLACE_INFO *place_info, const DBCM_CHIP *chip,
                                       const CDB_ATOM_NETLIST &netlist, const CDB_RE_ROUTING &routing);
    ~CUT_RPT_SEU_PANEL_UDM_FACTORY_IMPL();

    void install_component_definitions(std::vector<SEU_COMPONENT> components) { m_components = std::move(components); }
    void initialize_bit_traits();
    // Runs the passes; answers the components with their values.
    const std::vector<SEU_COMPONENT> &collect_rows();

    void count_module_instances(SEU_MODULE_TABLE &logic, SEU_MODULE_TABLE &routing);
    std::vector<std::pair<int64_t, const UDM_MODULE *>> collect_ecc_ram_masters() const;
    void count_module_bits(SEU_MODULE_TABLE &table, SEU_ROW &fxpi_row, SEU_ROW *routing_row);
    void count_register_bits(SEU_ROW &fxpi_row);
    void count_lgm_bits(SEU_MODULE_TABLE &logic);
    void count_maib_bits(SEU_MODULE_TABLE &logic);

    bool is_instance_used(const std::string &uid) const;
    int64_t get_block_config_bits(const UDM_MODULE &module) const;
    int64_t get_lcb_bits(const UDM_MODULE &module) const;
    int64_t sum_intent_bits(const DBCM_INTENT *intent) const;
    int64_t get_lgm_key(int64_t location) const;
    double get_fit_rate(const std::string &prefix, const std::string &type) const;
    SEU_ROW &find_row_for_cell(int component, const std::string &module_name);
    SEU_ROW &find_row(int component, const std::string &row_name);

    const std::vector<SEU_BIT_TRAIT> &get_bit_traits() const { return m_bit_traits; }
    const std::vector<SEU_COMPONENT> &get_components() const { return m_components; }

private:
    // The place location's element type; -1 for an id no location has.
    int location_type(int64_t location) const;
    // The block that holds the location; -1 for none.
    int64_t block_of(int64_t location) const;

    const DB &m_db;
    const DYGR_UDM_TRANSLATOR *m_translator;
    const DYGR_PLACE_INFO *m_place_info;
    const DBCM_CHIP *m_chip;
    const CDB_ATOM_NETLIST &m_netlist;
    const CDB_RE_ROUTING &m_routing;
    std::unique_ptr<UDM_DB_ROUTING_PRIMITIVE_CACHE> m_cache;
    const UDM_LEGACY_API &m_legacy;
    const UDM_ROUTING::GRAPH &m_graph;
    std::vector<SEU_BIT_TRAIT> m_bit_traits;
    std::vector<SEU_COMPONENT> m_components;
};

// Sums the component's rows ("Other" included), column by column.
RPT_API SEU_FIT_VALUES rpt_seu_sum_rows(const SEU_COMPONENT &component);
// "<1" for a value below 1 that is not 0; otherwise rounded half away from
// zero, in plain decimal (64-bit, so no value wraps).
RPT_API std::string rpt_seu_format_fit_value(double value);
// The projection table of the components.
RPT_API RDB_TABLE_OBJECT *rpt_seu_make_table(const std::vector<SEU_COMPONENT> &components);
// Clears the process-wide mark that the not-available warning was posted, so
// that the next refusal posts it again (tests).
RPT_API void rpt_seu_reset_warning_flag();
