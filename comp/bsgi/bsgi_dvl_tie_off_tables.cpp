// The built-in tie-off tables: port default tables and bit-range settings,
// chosen by a block node's type (and for some types the base family).
#include <cstdint>
#include <string>
#include <vector>

#include "blockgraph/blockgraph.h"
#include "bsgi_compiler_proxy.h"
#include "bsgi_msg.h"
#include "bsgi_tie_off.h"

namespace
{
// Row makers: a shared constant net, or a net of the port's own ("_SEP").
constexpr BSGI_TIE_OFF_PORT_DEFAULT vcc(const char *name) { return {name, BSG_PORT::VCC, 1}; }
// The third member is the shared_net flag. With 1, apply_port_defaults sets the connection type
// and puts no further mark on the port.
constexpr BSGI_TIE_OFF_PORT_DEFAULT gnd(const char *name) { return {name, BSG_PORT::GND, 1}; }
constexpr BSGI_TIE_OFF_PORT_DEFAULT unknown_x(const char *name) { return {name, BSG_PORT::UNKNOWN_X, 1}; }
// The 0 makes apply_port_defaults call mark_port_separate_net, which reports a port that already
// carries the mark. A name may therefore stand in only one _SEP row of a table, while a repeated
// shared row such as "clk0regscan" in D1 just sets the same type again.
constexpr BSGI_TIE_OFF_PORT_DEFAULT vcc_sep(const char *name) { return {name, BSG_PORT::VCC, 0}; }
constexpr BSGI_TIE_OFF_PORT_DEFAULT gnd_sep(const char *name) { return {name, BSG_PORT::GND, 0}; }

// LABs of base family 50.
const BSGI_TIE_OFF_PORT_DEFAULT k_d1[] = {
    vcc("labclka"), vcc("labclkb"), vcc("labclkc"), vcc("labclkd"), vcc("leima"), vcc("leimb"), vcc("leimdc0_"),
    vcc("leimdc1_"), vcc("leime0_"), vcc("leime1_"), vcc("leimf0_"), vcc("leimf1_"), vcc("lsima"), vcc("lsimb"),
    vcc("lsimc"), vcc("lsimd"), vcc("lsime"), vcc("lsimf"), vcc("clkmx"), vcc("lsim[0]"), vcc("lsim[1]"),
    vcc("lsim[2]"), vcc("lsim[3]"), vcc("lsim[4]"), vcc("lsim[5]"), vcc("lsim[6]"), vcc("lsim[7]"), vcc("labnccin"),
    gnd("labatscin"), gnd_sep("frzlogic"), gnd_sep("frzreg"), vcc_sep("nfrzdrv"), gnd_sep("tverify"),
    gnd_sep("tverify_opbii"), gnd_sep("tverify_opbit"), gnd("clk0regscan"), gnd("regscan"), gnd("regscanclken"),
    gnd("regscanin_l"), gnd("regscanin_r"), gnd("t_regscan"), gnd("clk0regscan"), gnd("regscanout0_h"),
    gnd("b_regscanout0"), gnd("t_dftunload"), gnd("t_regscan_ce"), vcc("vcchg_la"), vcc("vccl_la"), vcc("leimc0"),
    vcc("leimc1"), vcc("leimd0"), vcc("leimd1"), vcc("leime"), vcc("leimf")};

// LABs of the other families.
const BSGI_TIE_OFF_PORT_DEFAULT k_d2[] = {
    vcc("leima"), vcc("leimb"), vcc("leimdc0_"), vcc("leimdc1_"), vcc("leime0_"), vcc("leime1_"), vcc("leimf0_"),
    vcc("leimf1_"), vcc("lsima"), vcc("lsimb"), vcc("lsimc"), vcc("lsimd"), vcc("lsime"), vcc("lsimf"), vcc("clkmx"),
    vcc("lsim[0]"), vcc("lsim[1]"), vcc("lsim[2]"), vcc("lsim[3]"), vcc("lsim[4]"), vcc("lsim[5]"), vcc("lsim[6]"),
    vcc("lsim[7]"), vcc("labnccin"), gnd("labatscin"), gnd_sep("s_frzlogic"), gnd_sep("s_frzreg"),
    vcc_sep("s_nfrzdrv"), gnd("clk0regscan"), gnd("regscan"), gnd("regscanclken"), gnd("regscanin_l"),
    gnd("regscanin_r"), gnd("t_regscan"), gnd("clk0regscan"), gnd("regscanout0_h"), gnd("b_regscanout0"),
    gnd("t_dftunload"), gnd("t_regscan_ce"), gnd("s_dl_clear"), gnd("t_pre_config"), vcc("vcchg_la"), vcc("vccl_la"),
    vcc("leimc0"), vcc("leimc1"), vcc("leimd0"), vcc("leimd1"), vcc("leime"), vcc("leimf")};

// Memory LABs of base family 50.
const BSGI_TIE_OFF_PORT_DEFAULT k_d3[] = {
    vcc("labclka"), vcc("labclkb"), vcc("labclkc"), vcc("labclkd"), vcc("leima"), vcc("leimb"), vcc("leimdc0_"),
    vcc("leimdc1_"), vcc("leime0_"), vcc("leime1_"), vcc("leimf0_"), vcc("leimf1_"), vcc("lsima"), vcc("lsimb"),
    vcc("lsimc"), vcc("lsimd"), vcc("lsime"), vcc("lsimf"), vcc("clkmx"), vcc("lsim[0]"), vcc("lsim[1]"),
    vcc("lsim[2]"), vcc("lsim[3]"), vcc("lsim[4]"), vcc("lsim[5]"), vcc("lsim[6]"), vcc("lsim[7]"), vcc("labnccin"),
    gnd("labatscin"), gnd_sep("frzlogic"), gnd_sep("frzreg"), vcc_sep("nfrzdrv"), gnd_sep("tverify"),
    gnd_sep("tverify_opbii"), gnd_sep("tverify_opbit"), gnd("clk0regscan"), gnd("regscan"), gnd("regscanclken"),
    gnd("regscanin_l"), gnd("regscanin_r"), gnd("t_regscan"), gnd("clk0regscan"), gnd("b_regscanout0"),
    gnd("t_dftunload"), gnd("t_regscan_ce"), vcc("vcchg_la"), vcc("vccl_la"), vcc("leimc0"), vcc("leimc1"),
    vcc("leimd0"), vcc("leimd1"), vcc("leime"), vcc("leimf")};

// Memory LABs of the other families.
const BSGI_TIE_OFF_PORT_DEFAULT k_d4[] = {
    vcc("leima"), vcc("leimb"), vcc("leimc0"), vcc("leimc1"), vcc("leimd0"), vcc("leimd1"), vcc("leime"),
    vcc("leimf"), vcc("lsim"), vcc("lsima"), vcc("lsimb"), vcc("lsimc"), vcc("lsimd"), vcc("lsime"), vcc("lsimf"),
    vcc("lsimg"), vcc("lsimh"), vcc("lsim[0]"), vcc("lsim[1]"), vcc("lsim[2]"), vcc("lsim[3]"), vcc("lsim[4]"),
    vcc("lsim[5]"), vcc("lsim[6]"), vcc("lsim[7]"), vcc("rowclk_buf0"), vcc("rowclk_buf1"), vcc("rowclk_buf2"),
    vcc("rowclk_buf3"), vcc("rowclk_buf4"), vcc("rowclk_buf5"), vcc("rowclk_buf[0]"), vcc("rowclk_buf[1]"),
    vcc("rowclk_buf[2]"), vcc("rowclk_buf[3]"), vcc("rowclk_buf[4]"), vcc("rowclk_buf[5]"), vcc("labnccin"),
    gnd("labatscin"), gnd_sep("s_frzlogic"), gnd_sep("s_frzreg"), vcc_sep("s_nfrzdrv"), gnd("clk0regscan"),
    gnd("regscan"), gnd("regscanclken"), gnd("regscanin_l"), gnd("regscanin_r"), gnd("t_regscan"),
    gnd("clk0regscan"), gnd("b_regscanout0"), gnd("t_dftunload"), gnd("s_dl_clear"), gnd("t_pre_config"),
    vcc("vcchg_la"), vcc("vccl_la")};

// The one table that uses UNKNOWN_X. The cascade and chain inputs are listed both with and without
// an underscore ("cascade_in", "cascadein"), because names are compared whole; a row whose name
// fits no port of the node does nothing.
const BSGI_TIE_OFF_PORT_DEFAULT k_d5[] = {
    vcc("leim"),          vcc("leimr"),          vcc("clkmx"),
    unknown_x("cascade_in"), unknown_x("chain_in"), unknown_x("redcascade_in"), unknown_x("redchain_in"),
    vcc("labclk"),        unknown_x("cascadein"), unknown_x("chainin"), unknown_x("redcascadein"),
    unknown_x("redchainin")};

const BSGI_TIE_OFF_PORT_DEFAULT k_d6[] = {vcc("leim"), vcc("leiml"), vcc("clkmx")};

// Shared by the io_48_* types of k_type_rows. Only "csren" goes to a shared net; the three freeze
// rows ask for nets of their own.
const BSGI_TIE_OFF_PORT_DEFAULT k_d7[] = {gnd_sep("frzlogic"), gnd_sep("frzreg"), vcc_sep("nfrzdrv"), vcc("csren")};

// Used by the cc_dcm_io_* types. Each channel is spelled out because there is no pattern matching
// on port names, so a further channel needs its own rows. The last two rows are the only shared
// ones.
const BSGI_TIE_OFF_PORT_DEFAULT k_d8[] = {
    gnd_sep("ch0_pcs_chnl_hip_frzreg"),  gnd_sep("ch0_pld_chnl_hip_frzreg"),  gnd_sep("ch1_pcs_chnl_hip_frzreg"),
    gnd_sep("ch1_pld_chnl_hip_frzreg"),  gnd_sep("ch2_pcs_chnl_hip_frzreg"),  gnd_sep("ch2_pld_chnl_hip_frzreg"),
    gnd_sep("ch3_pcs_chnl_hip_frzreg"),  gnd_sep("ch3_pld_chnl_hip_frzreg"),  gnd_sep("ch4_pcs_chnl_hip_frzreg"),
    gnd_sep("ch4_pld_chnl_hip_frzreg"),  gnd_sep("ch5_pcs_chnl_hip_frzreg"),  gnd_sep("ch5_pld_chnl_hip_frzreg"),
    gnd_sep("frzlogic"),                 vcc_sep("nfrzdrv"),                  vcc_sep("nfrzdrv__tfthru"),
    vcc_sep("nfrzlogic"),                vcc_sep("nfrzlogic__tfthru"),        vcc_sep("ch0_pcs_chnl_hip_nfrzdrv"),
    vcc_sep("ch0_pld_chnl_hip_nfrzdrv"), vcc_sep("ch1_pcs_chnl_hip_nfrzdrv"), vcc_sep("ch1_pld_chnl_hip_nfrzdrv"),
    vcc_sep("ch2_pcs_chnl_hip_nfrzdrv"), vcc_sep("ch2_pld_chnl_hip_nfrzdrv"), vcc_sep("ch3_pcs_chnl_hip_nfrzdrv"),
    vcc_sep("ch3_pld_chnl_hip_nfrzdrv"), vcc_sep("ch4_pcs_chnl_hip_nfrzdrv"), vcc_sep("ch4_pld_chnl_hip_nfrzdrv"),
    vcc_sep("ch5_pcs_chnl_hip_nfrzdrv"), vcc_sep("ch5_pld_chnl_hip_nfrzdrv"), vcc("csr_en"),
    gnd("tregscanclk0_t")};

// Used by a type that contains "hssi" anywhere in its name. The three _SEP rows are those for
// "pcs_frzreg_in_bot", "pcs_nfrzdrv_in_bot" and "pcs_npor_in_bot"; the others are shared.
const BSGI_TIE_OFF_PORT_DEFAULT k_d9[] = {
    vcc("ch0_pld_partial_reconfig"), vcc("ch1_pld_partial_reconfig"), vcc("ch2_pld_partial_reconfig"),
    vcc("ch3_pld_partial_reconfig"), vcc("ch4_pld_partial_reconfig"), vcc("ch5_pld_partial_reconfig"),
    vcc("ch0_pld_pma_nrpi_freeze"),  vcc("ch1_pld_pma_nrpi_freeze"),  vcc("ch2_pld_pma_nrpi_freeze"),
    vcc("ch3_pld_pma_nrpi_freeze"),  vcc("ch4_pld_pma_nrpi_freeze"),  vcc("ch5_pld_pma_nrpi_freeze"),
    vcc("ch0_pld_scan_mode_n"),      vcc("ch1_pld_scan_mode_n"),      vcc("ch2_pld_scan_mode_n"),
    vcc("ch3_pld_scan_mode_n"),      vcc("ch4_pld_scan_mode_n"),      vcc("ch5_pld_scan_mode_n"),
    vcc("ch0_pld_scan_shift_n"),     vcc("ch1_pld_scan_shift_n"),     vcc("ch2_pld_scan_shift_n"),
    vcc("ch3_pld_scan_shift_n"),     vcc("ch4_pld_scan_shift_n"),     vcc("ch5_pld_scan_shift_n"),
    gnd_sep("pcs_frzreg_in_bot"),    vcc_sep("pcs_nfrzdrv_in_bot"),   vcc("pcs_plniotri_in_bot"),
    vcc("pcs_usermode_in_bot"),      vcc("iocsr_rdy_dly_in_bot"),     vcc("iocsr_rdy_in_bot"),
    vcc_sep("pcs_npor_in_bot"),      gnd("csrin")};

// From here to D25 each row is a _SEP row. Several tables hold equal rows (D10, D11 and D15, for
// example), but each belongs to a different node type, so an edit to one does not reach the
// others.
const BSGI_TIE_OFF_PORT_DEFAULT k_d10[] = {vcc_sep("nfrzdrv"), gnd_sep("shfrw"), gnd_sep("frzlogic")};
const BSGI_TIE_OFF_PORT_DEFAULT k_d11[] = {vcc_sep("nfrzdrv"), gnd_sep("shfrw"), gnd_sep("frzlogic")};
const BSGI_TIE_OFF_PORT_DEFAULT k_d12[] = {vcc_sep("nfrzdrv"), vcc_sep("t_nrpi_freeze"), gnd_sep("frzlogic")};
const BSGI_TIE_OFF_PORT_DEFAULT k_d13[] = {vcc_sep("nfrzdrv"), gnd_sep("mpt_hps_local_ctrl_0"),
                                           gnd_sep("mpt_hps_local_ctrl_1"), gnd_sep("frzlogic")};
const BSGI_TIE_OFF_PORT_DEFAULT k_d14[] = {vcc_sep("nfrzdrv"), gnd_sep("frzlogic")};
const BSGI_TIE_OFF_PORT_DEFAULT k_d15[] = {vcc_sep("nfrzdrv"), gnd_sep("shfrw"), gnd_sep("frzlogic")};
const BSGI_TIE_OFF_PORT_DEFAULT k_d16[] = {vcc_sep("nfrzdrv"), gnd_sep("frzlogic")};
const BSGI_TIE_OFF_PORT_DEFAULT k_d17[] = {vcc_sep("nfrzdrv"), gnd_sep("shfrw"), gnd_sep("frzlogic"),
                                           vcc_sep("t_nrpi_freeze"), vcc_sep("b_nrpi_freeze")};
const BSGI_TIE_OFF_PORT_DEFAULT k_d18[] = {vcc_sep("nfrzdrv"), gnd_sep("frzlogic")};
// D19 to D25 stand only in the table_other column of k_type_rows; on DEV_FAMILY_DROVENAL the same
// node types get no port defaults.
const BSGI_TIE_OFF_PORT_DEFAULT k_d19[] = {gnd_sep("s6__emulation_sclk"), gnd_sep("s6__rscan_sclk"),
                                           gnd_sep("s8__shfrw")};
const BSGI_TIE_OFF_PORT_DEFAULT k_d20[] = {vcc_sep("s4__nfrzdrv"), gnd_sep("s4__frzreg"), gnd_sep("s4__frzlogic"),
                                           gnd_sep("s5__rscan_rowclk"), gnd_sep("s5__emulation_rowclk")};
const BSGI_TIE_OFF_PORT_DEFAULT k_d21[] = {vcc_sep("s4__nfrzdrv"), gnd_sep("s4__frzreg"), gnd_sep("s4__frzlogic"),
                                           gnd_sep("s5__rscan_rowclk"), gnd_sep("s5__emulation_rowclk")};
const BSGI_TIE_OFF_PORT_DEFAULT k_d22[] = {vcc_sep("s2__clr_n")};
const BSGI_TIE_OFF_PORT_DEFAULT k_d23[] = {vcc_sep("s4__clr_n")};
const BSGI_TIE_OFF_PORT_DEFAULT k_d24[] = {vcc_sep("s4__clr_n")};
const BSGI_TIE_OFF_PORT_DEFAULT k_d25[] = {vcc_sep("s4__clr_n")};

// A view of one of the row arrays above, which owns nothing. The arrays have static storage, so
// the pointer stays valid for as long as the library is loaded.
struct PORT_DEFAULT_TABLE
{
    const BSGI_TIE_OFF_PORT_DEFAULT *rows;
    size_t count;
};

// Takes the array by reference so that N is deduced from it: the count follows the rows when one
// is added or removed, and k_d7 gives 4. A plain pointer would not compile here.
template <size_t N>
constexpr PORT_DEFAULT_TABLE table_of(const BSGI_TIE_OFF_PORT_DEFAULT (&rows)[N])
{
    return {rows, N};
}

// D1 to D25 by number (entry 0 unused).
const PORT_DEFAULT_TABLE k_port_default_tables[] = {
    {nullptr, 0},     table_of(k_d1),  table_of(k_d2),  table_of(k_d3),  table_of(k_d4),  table_of(k_d5),
    table_of(k_d6),   table_of(k_d7),  table_of(k_d8),  table_of(k_d9),  table_of(k_d10), table_of(k_d11),
    table_of(k_d12),  table_of(k_d13), table_of(k_d14), table_of(k_d15), table_of(k_d16), table_of(k_d17),
    table_of(k_d18),  table_of(k_d19), table_of(k_d20), table_of(k_d21), table_of(k_d22), table_of(k_d23),
    table_of(k_d24),  table_of(k_d25)};

// The bit-range settings: the 43 settings are built and filled first, then
// the two tables take copies of them (S31 the first 31, S12 the rest).
struct SETTING_TABLES
{
    // Builds the settings in a fixed order, since the split at the end goes by position. The
    // value's bit i stands for bus index i here, as these ranges start at 0. For "upndn_t" at
    // location 2 the value is (2 << 2) - 1 = 7, so indices 0 to 2 get VCC and 3 to 11 get GND; for
    // "upndn_b" it is (1 << 2) - 1 = 3, so only 0 and 1 get VCC.
    SETTING_TABLES()
    {
        std::vector<BSGI_TIE_OFF_SETTING> all;
        // The shared_net argument is fixed at 1, so none of the settings built here marks a port
        // for a separate net.
        auto add = [&all](int32_t location, int32_t initial_bit, int32_t last_bit, const char *port_name,
                          uint32_t value, bool override_connected) {
            all.emplace_back(location, initial_bit, last_bit, port_name, value, 1, override_connected);
            // The constructor only stores its arguments. Without this call the list of connection
            // types would stay empty, and the at() in apply_tie_off_setting would throw for the
            // first port that matches.
            all.back().init_connection_settings();
        };
        // "upndn_t" at location n: bus indices 0 to n to VCC.
        for (int32_t location = 0; location <= 7; ++location)
            add(location, 0, 11, "upndn_t", (2u << location) - 1u, false);
        // "upndn_b" at location n: bus indices 0 to n - 1 to VCC.
        for (int32_t location = 0; location <= 7; ++location)
            add(location, 0, 11, "upndn_b", (1u << location) - 1u, false);
        // A range of 0 to 0 with value 0 puts GND on bus index 0 alone.
        add(7, 0, 0, "enser_top", 0, false);
        add(7, 0, 0, "clkin_top", 0, false);
        // The two settings with the override flag: apply_tie_off_setting turns them into recipe
        // operations, so a node they match needs a recipe. Value 0 gives GND for all four indices
        // of the range, here 7 to 10.
        add(7, 7, 10, "other_enser", 0, true);
        add(7, 8, 11, "enser_m", 0, true);
        add(7, 8, 11, "enser_buf_top", 0, false);
        add(0, 8, 11, "enser_buf_bot", 0, false);
        add(0, 0, 0, "clkin_bottom", 0, false);
        // Location 0 gets VCC on "last_tile"; the loop below gives GND to locations 1 to 7.
        add(0, 0, 0, "last_tile", 1, false);
        for (int32_t location = 1; location <= 7; ++location)
            add(location, 0, 0, "last_tile", 0, false);
        for (int32_t location = 0; location <= 11; ++location)
            add(location, 0, 0, "s166_39_0__iooct_enser__enser", 0, false);
        // 31 is 8 "upndn_t" + 8 "upndn_b" + 8 single settings + 7 from the "last_tile" loop; the
        // 12 "s166_39_0__iooct_enser__enser" settings are left for s12. A setting inserted earlier
        // would push the last one of the first group into s12, so this number has to move with it.
        s31.assign(all.begin(), all.begin() + 31);
        s12.assign(all.begin() + 31, all.end());
    }
    // Chosen by the io_48_lvds_* and io_48_3v_tile rows; s12 is chosen by the io48tilelvds_* rows.
    std::vector<BSGI_TIE_OFF_SETTING> s31;
    std::vector<BSGI_TIE_OFF_SETTING> s12;
};

// Filled when the library loads, before any export can run; read only after.
const SETTING_TABLES s_setting_tables;
// Stays empty. get_tie_off_settings returns a reference, so the answer for a number without a
// table must be an object that outlives the call.
const std::vector<BSGI_TIE_OFF_SETTING> s_no_settings;

// What a node type gets: a port default table (by base family: 50 or
// another; 0 for none), then the CRF tie-offs, then a bit-range table.
enum TYPE_MATCH
{
    MATCH_EXACT,
    MATCH_CONTAINS,
};

// One rule for a node type. The table numbers are used by tie_off_node as direct indexes into
// k_port_default_tables with no range check, so they must lie between 0 and 25.
struct TYPE_ROW
{
    const char *type;
    TYPE_MATCH match;
    int table_on_50;
    int table_other;
    // True makes tie_off_node call tie_off_crf_ports after the port defaults.
    bool crf;
    int settings; // 31, 12 or 0
};

// Tested from top to bottom; the first row that matches acts.
const TYPE_ROW k_type_rows[] = {
    {"la_lab", MATCH_EXACT, 1, 2, false, 0},
    {"cw_la_lab", MATCH_EXACT, 1, 2, false, 0},
    {"la_rlab", MATCH_EXACT, 3, 4, false, 0},
    {"cw_ml_rlab", MATCH_EXACT, 3, 4, false, 0},
    {"ds_dsp", MATCH_EXACT, 5, 5, false, 0},
    {"mm_r20k", MATCH_EXACT, 6, 6, false, 0},
    {"io_48_ddr_tile", MATCH_EXACT, 7, 7, true, 0},
    {"io_48_lvds_tile", MATCH_EXACT, 7, 7, true, 31},
    {"io_48_lvds_tile_hps", MATCH_EXACT, 7, 7, true, 31},
    {"io_48_lvds_tile_edge", MATCH_EXACT, 7, 7, true, 31},
    {"io_48_3v_tile", MATCH_EXACT, 7, 7, true, 31},
    {"io48tilelvds_0", MATCH_EXACT, 0, 0, true, 12},
    {"io48tilelvds_1", MATCH_EXACT, 0, 0, true, 12},
    {"io48tilelvds_2", MATCH_EXACT, 0, 0, true, 12},
    {"io48tilelvds_3", MATCH_EXACT, 0, 0, true, 12},
    {"io48tilelvds_4", MATCH_EXACT, 0, 0, true, 12},
    {"io48tilelvds_5", MATCH_EXACT, 0, 0, true, 12},
    {"io48tilelvds_6", MATCH_EXACT, 0, 0, true, 12},
    {"io48tilelvds_7", MATCH_EXACT, 0, 0, true, 12},
    {"io48tilelvds_8", MATCH_EXACT, 0, 0, true, 12},
    {"io48tilelvds_9", MATCH_EXACT, 0, 0, true, 12},
    {"io48tilelvds_10", MATCH_EXACT, 0, 0, true, 12},
    {"io48tilelvds_11", MATCH_EXACT, 0, 0, true, 12},
    {"cc_dcm_io_t", MATCH_EXACT, 8, 8, true, 0},
    {"cc_dcm_io_t_lpmux", MATCH_EXACT, 8, 8, true, 0},
    {"cc_dcm_io_m", MATCH_EXACT, 8, 8, true, 0},
    {"cc_dcm_io_b_1", MATCH_EXACT, 8, 8, true, 0},
    {"cc_dcm_io_b_2", MATCH_EXACT, 8, 8, true, 0},
    {"cc_dcm_io_b_lpmux", MATCH_EXACT, 8, 8, true, 0},
    {"cc_dcm_io_t_lpmux_hip", MATCH_EXACT, 8, 8, true, 0},
    {"cc_dcm_io_t_hip", MATCH_EXACT, 8, 8, true, 0},
    {"cc_dcm_io_m_hip", MATCH_EXACT, 8, 8, true, 0},
    {"cc_dcm_io_b_hip_0", MATCH_EXACT, 8, 8, true, 0},
    {"cc_dcm_io_b", MATCH_EXACT, 8, 8, true, 0},
    {"hssi", MATCH_CONTAINS, 9, 9, true, 0},
    {"rt_lab_base", MATCH_EXACT, 10, 10, false, 0},
    {"rt_r20k_dspr_base", MATCH_EXACT, 11, 11, false, 0},
    {"rt_hior_base", MATCH_EXACT, 12, 12, false, 0},
    {"rt_mptpr_base", MATCH_EXACT, 13, 13, false, 0},
    {"rt_mptol_base", MATCH_EXACT, 14, 14, false, 0},
    {"rt_mptol_crc_base", MATCH_EXACT, 15, 15, false, 0},
    {"rt_mptor_base", MATCH_EXACT, 16, 16, false, 0},
    {"rt_hiol_base", MATCH_EXACT, 17, 17, false, 0},
    {"rt_dspl_base", MATCH_EXACT, 18, 18, false, 0},
    {"cc_tap_cs_bf", MATCH_EXACT, 0, 19, false, 0},
    {"cc_ts_base_bf", MATCH_EXACT, 0, 20, false, 0},
    {"cc_ts_base_red_bf", MATCH_EXACT, 0, 21, false, 0},
    {"cc_hseam_cs_f_bf", MATCH_EXACT, 0, 22, false, 0},
    {"cc_vseam_tap_f_bf", MATCH_EXACT, 0, 23, false, 0},
    {"cc_clksw_mux_z_bf", MATCH_EXACT, 0, 24, false, 0},
    {"cc_clksw_mux_f_bf", MATCH_EXACT, 0, 25, false, 0},
};

// Any other type.
constexpr TYPE_ROW k_other_type = {"", MATCH_EXACT, 0, 0, true, 0};

// Linear search that returns a reference to a static row. A type that is listed with nothing to do
// differs from one that is not listed: "cc_tap_cs_bf" on DEV_FAMILY_DROVENAL gets no tie-offs at
// all, whereas an unknown type falls to k_other_type and still gets the CRF step.
const TYPE_ROW &row_of_type(const std::string &type)
{
    for (const TYPE_ROW &row : k_type_rows)
    {
        // Exact rows compare the whole name with case, so "la_lab2" does not match "la_lab". The
        // "hssi" row matches by substring, so it would also catch a type listed below it whose
        // name contains "hssi"; such a row has to go above it.
        if (row.match == MATCH_EXACT ? type == row.type : type.find(row.type) != std::string::npos)
            return row;
    }
    return k_other_type;
}

// Sets the property that asks for a net of the port's own. It expects to be the first to do so: an
// existing key is reported as an internal error whatever its value. A second pass of tie_off_node
// over a node can trigger that, if a port with a _SEP row still has no net.
void mark_port_separate_net(BSG_PORT *port)
{
    if (port->get_properties().has_int_key("needs_separate_net"))
        BSGI_INTERNAL_ERROR("!ports[i]->get_properties()->has_int_key(\"needs_separate_net\")");
    port->get_properties().set_int("needs_separate_net", 1);
}
} // namespace

// ---- settings

BSGI_TIE_OFF_SETTING::BSGI_TIE_OFF_SETTING(int32_t location, int32_t initial_bit, int32_t last_bit,
                                           const char *port_name, uint32_t value, int32_t shared_net,
                                           bool override_connected)
    : m_location(location), m_initial_bit(initial_bit), m_last_bit(last_bit), m_port_name(port_name),
      m_value(value), m_shared_net(shared_net), m_override(override_connected)
{
}

BSGI_TIE_OFF_SETTING::~BSGI_TIE_OFF_SETTING() = default;

// Expands m_value into one connection type per bus index and returns their number. The list is
// cleared first, so a repeated call rebuilds it instead of appending. Entry i belongs to bus index
// m_initial_bit + i; apply_tie_off_setting relies on that offset.
int BSGI_TIE_OFF_SETTING::init_connection_settings()
{
    m_bsg_connection_settings.clear();
    // The count is taken in 64 bits so that the subtraction cannot overflow for extreme bounds.
    // The remainder keeps the shift below 32, as a shift by the full width is undefined, and makes
    // the value repeat: in a range of 40 indices, entry 32 takes bit 0 again. Bounds in reverse
    // order give no entries.
    for (int64_t i = 0; i < static_cast<int64_t>(m_last_bit) - m_initial_bit + 1; ++i)
        m_bsg_connection_settings.push_back(((m_value >> (i % 32)) & 1u) != 0 ? BSG_PORT::VCC : BSG_PORT::GND);
    BSGI_ASSERT((int)m_bsg_connection_settings.size() == (m_last_bit-m_initial_bit +1));
    return static_cast<int>(m_bsg_connection_settings.size());
}

// ---- the built-in manager

BSGI_DVL_TIE_OFF_MANAGER::~BSGI_DVL_TIE_OFF_MANAGER() = default;

// Looks up a table by its number, 1 to 25. Any other number returns null and a count of 0, and a
// caller that needs no count may pass null for rows.
const BSGI_TIE_OFF_PORT_DEFAULT *BSGI_DVL_TIE_OFF_MANAGER::get_port_default_table(int n, size_t *rows)
{
    // The lower bound also shuts out entry 0, the placeholder that lets the table numbers serve as
    // indexes. The upper bound follows the array, which has 26 entries.
    const bool known = n >= 1 && n < static_cast<int>(std::size(k_port_default_tables));
    if (rows != nullptr)
        *rows = known ? k_port_default_tables[n].count : 0;
    return known ? k_port_default_tables[n].rows : nullptr;
}

// The numbers 31 and 12 are keys that happen to equal the table sizes, and are the values in the
// settings column of k_type_rows. If a table changes its size, the key can stay as long as both
// places agree.
const std::vector<BSGI_TIE_OFF_SETTING> &BSGI_DVL_TIE_OFF_MANAGER::get_tie_off_settings(int n)
{
    if (n == 31)
        return s_setting_tables.s31;
    if (n == 12)
        return s_setting_tables.s12;
    return s_no_settings;
}

// Applies the rule of the node's type in three steps: port defaults, CRF tie-offs, bit-range
// settings. The settings come last, so when a default row and a setting name the same port, the
// setting's call is the later one.
void BSGI_DVL_TIE_OFF_MANAGER::tie_off_node(BSG_NODE *node, BSG_RECIPE *recipe)
{
    BSGI_ASSERT(node);
    const DEV_FAMILY_ENUM base_family = BSGI_COMPILER_PROXY::get_instance()->get_base_family();
    const TYPE_ROW &row = row_of_type(node->get_node_type());
    // Only DEV_FAMILY_DROVENAL takes the first column. A "la_lab" node gets D1 there and D2 on any
    // other family, while types with equal columns do not depend on the family.
    const int table = base_family == DEV_FAMILY_DROVENAL ? row.table_on_50 : row.table_other;
    if (table != 0)
        apply_port_defaults(node, k_port_default_tables[table].rows, k_port_default_tables[table].count);
    if (row.crf)
        tie_off_crf_ports(node, recipe);
    // With 0 in the settings column the lookup returns the empty list and the loop does nothing.
    for (const BSGI_TIE_OFF_SETTING &setting : get_tie_off_settings(row.settings))
        apply_tie_off_setting(node, setting, recipe);
}

// Gives each port without a net the connection type of the row that has its name. Bus indices are
// not looked at, so all unconnected ports called "leim" are set by the one "leim" row. Rows are
// applied in table order, each one against the full list of ports.
void BSGI_DVL_TIE_OFF_MANAGER::apply_port_defaults(BSG_NODE *node, const BSGI_TIE_OFF_PORT_DEFAULT *tie_offs,
                                                   size_t count)
{
    const std::vector<BSG_PORT *> ports = node->get_ports();
    for (size_t row = 0; row < count; ++row)
    {
        const BSGI_TIE_OFF_PORT_DEFAULT &tie_off = tie_offs[row];
        // The setting is cast to the port's enum below without another check, so a row may hold
        // only these four values.
        BSGI_ASSERT(tie_off.setting == BSG_PORT::VCC || tie_off.setting == BSG_PORT::GND || tie_off.setting == BSG_PORT::UNKNOWN_X || tie_off.setting == BSG_PORT::HI_Z);
        for (BSG_PORT *port : ports)
        {
            // A port that already has a net keeps its connection; the defaults are for open ports
            // only.
            if (port->get_net() != nullptr || port->get_name() != tie_off.port_name)
                continue;
            port->set_connection_type(static_cast<BSG_PORT::CONNECTION_TYPE>(tie_off.setting));
            if (tie_off.shared_net == 0)
                mark_port_separate_net(port);
        }
    }
}

// Applies one setting to one node: the node's name must end in the character for the setting's
// location, and then each port with the setting's name and a bus index within the range is tied.
// tie_off_node calls this for every setting of the table, and most calls end at the location test.
void BSGI_DVL_TIE_OFF_MANAGER::apply_tie_off_setting(BSG_NODE *node, const BSGI_TIE_OFF_SETTING &setting,
                                                     BSG_RECIPE *recipe)
{
    const std::string &name = node->get_name();
    // Only the last character counts: '7' has code 55, so a name that ends in 7 has location 55 -
    // 48 = 7. The test for an empty name must come first, as back() on an empty string is
    // undefined. The cast to unsigned char keeps characters above 127 from turning negative.
    if (name.empty() || static_cast<int32_t>(static_cast<unsigned char>(name.back())) - 48 != setting.m_location)
        return;
    for (BSG_PORT *port : node->get_ports())
    {
        // A port without bus index cannot lie in a bit range.
        const std::vector<int> &bus_index = port->get_bus_index();
        if (bus_index.empty())
            continue;
        // Only the first bus index decides, even when the port has more.
        const int index = bus_index.front();
        if (port->get_name() != setting.m_port_name || index < setting.m_initial_bit || index > setting.m_last_bit)
            continue;
        // The range test above keeps the offset inside the list. For "other_enser" (7 to 10), bus
        // index 9 reads entry 9 - 7 = 2. at() throws std::out_of_range for a setting whose
        // init_connection_settings was never run.
        const auto connection = static_cast<BSG_PORT::CONNECTION_TYPE>(
            setting.m_bsg_connection_settings.at(static_cast<size_t>(index - setting.m_initial_bit)));
        // An override does not touch the port here but hands an operation to the recipe, so this
        // is the one branch of this method that needs a recipe.
        if (setting.m_override)
        {
            BSGI_ASSERT(recipe);
            recipe->add_operation(BSG_TIE_OFF_CONNECTED_PORT_OP(port, connection));
        }
        else
            port->set_connection_type(connection);
        // Applies to both branches above. The settings in the built-in tables all have shared_net
        // 1 and skip it.
        if (setting.m_shared_net == 0)
            mark_port_separate_net(port);
    }
}
