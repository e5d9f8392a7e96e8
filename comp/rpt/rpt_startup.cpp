// Load-time set-up of the library. C++ does not order statics across files,
// so every load-time object of the library is made here, in the order the
// library needs: the memory pool, the message ids, the pin-table switch, the
// memory panels' texts and maps, the "Properties" symbols, and the I/O
// panels' row lists. Exit destroys them in the reverse order.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "interner/interner.h"
#include "korvane_msg_catalogue.h"
#include "noticeboard/noticeboard.h"
#include "poolalloc/poolalloc.h"
#include "reportstore/rdb_table.h"
#include "rpt_startup_sys.h"
#include "switchreader/switchreader.h"

namespace
{
// Statics in one file are built from top to bottom, so this has to stay the first object here;
// moved lower, the strings and interned symbols below would be made before it.
const MEM_INITIALIZER s_mem_initializer("RPT");

using kv_msg_catalogue::POST_TYPE_E;
using kv_msg_catalogue::POST_TYPE_I;
using kv_msg_catalogue::POST_TYPE_W;

// The catalogue is expanded twice, each time with a different RPT_MSG, so entry i of this array
// and entry i of the next describe the same message. The braces make an id that does not fit 32
// unsigned bits a compile error.
constexpr std::array s_msg_ids = {
#define RPT_MSG(KIND, NAME, ID, ...) uint32_t{ID},
#include "rpt_msg_catalogue.def"
};
// KIND is pasted onto POST_TYPE_, so a new kind in the catalogue also needs its using-declaration
// above.
constexpr std::array s_msg_post_types = {
#define RPT_MSG(KIND, NAME, ID, ...) POST_TYPE_##KIND,
#include "rpt_msg_catalogue.def"
};
// Adding or removing a catalogue entry stops the build until the 6 is changed too. The registrar
// below gets one count for both arrays, so their lengths must agree.
static_assert(s_msg_ids.size() == 6 && s_msg_post_types.size() == s_msg_ids.size());

const MSG_ID_REGISTRAR s_msg_id_registrar(s_msg_ids.data(), s_msg_post_types.data(),
                                          static_cast<int>(s_msg_ids.size()));

const bool s_pin_table_display_debug_location = cfg_is_on("pin_table_display_debug_location", false);

const std::string s_lutram_name_text = RDB_RAM_LUTRAM_NAME;
const std::string s_unassigned_text = RDB_UNASSIGNED;
std::map<std::string, std::string> s_memory_name_map;
std::map<std::string, std::string> s_memory_type_map;

// The property tables and their columns, interned under "Properties".
struct PROPERTY_TABLE
{
    const char *table;
    std::vector<const char *> columns;
};

// The lambda runs for its side effect; the bool gives it a fixed place in the load order, after
// the pool.
const bool s_properties_interned = [] {
    const PROPERTY_TABLE tables[] = {
        {"adc_noise_tolerant_non_user", {"non_user_pin_type", "user_pin_type"}},
        {"adc_noise_tolerant_user", {"user_pin_type"}},
        {"adc_pin_coupling_factor", {"current_strength", "io_std_internal_name", "property", "termination"}},
        {"adc_pin_type", {"pin_aux"}},
        {"lvds_ii_and_ti_rise", {"drive_strength", "io_std", "property", "slew_rate", "termination"}},
        {"lvds_max_ssn_total", {"iobank", "property"}},
        {"lvds_pkg_properties", {"property"}},
        {"lvds_rx_fvid_factor", {"property", "vid"}},
        {"lvds_rx_sw_pre", {"slew_rate"}},
        {"lvds_rx_sw_ssn_nor", {"iobank", "property"}},
        {"lvds_rx_sw_xtalk_nor", {"slew_rate"}},
        {"lvds_tx_tj_nor", {"iobank", "property"}},
    };
    const KSYM properties = KSYM::use_namespace("Properties");
    for (const PROPERTY_TABLE &t : tables)
    {
        // A table name is used twice: as a symbol in "Properties" and as the name of a namespace
        // of its own that holds its columns. So "property" is interned once for each table that
        // lists it, for example in "lvds_pkg_properties" and again in "lvds_rx_fvid_factor".
        KSYM::use(properties, t.table);
        const KSYM columns = KSYM::use_namespace(t.table);
        for (const char *c : t.columns)
            KSYM::use(columns, c);
    }
    return true;
}();

// This list holds plain pointers, so clearing or destroying it frees no row; the two lists below
// hold their rows by value.
std::vector<RPT_IO_STANDARD_ROW *> s_io_standard_row_vec;
std::vector<RPT_IO_GROUP_ROW> s_iognd_row_vec;
std::vector<RPT_IO_GROUP_ROW> s_iovcc_row_vec;
} // namespace

// The accessors build nothing on demand, so a static initialiser in another file must not rely on
// them.
bool rpt_pin_table_display_debug_location() { return s_pin_table_display_debug_location; }
const std::string &rpt_lutram_name_text() { return s_lutram_name_text; }
const std::string &rpt_unassigned_text() { return s_unassigned_text; }
std::map<std::string, std::string> &rpt_memory_name_map() { return s_memory_name_map; }
std::map<std::string, std::string> &rpt_memory_type_map() { return s_memory_type_map; }
RPT_IO_STANDARD_ROW::RPT_IO_STANDARD_ROW() : io_standard(RDB_NO_SLACK_VAL), vref(RDB_NO_SLACK_VAL) {}

std::vector<RPT_IO_STANDARD_ROW *> &rpt_io_standard_row_vec() { return s_io_standard_row_vec; }
std::vector<RPT_IO_GROUP_ROW> &rpt_iognd_row_vec() { return s_iognd_row_vec; }
std::vector<RPT_IO_GROUP_ROW> &rpt_iovcc_row_vec() { return s_iovcc_row_vec; }
