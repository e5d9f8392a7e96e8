// The SDM sub-builders of the option record: the SDM IO pin mux, power
// management, the HPS options and the SEU options.
#include <cctype>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "asm_msg.h"
#include "asm_option2.h"
#include "bitsettings/bitsettings.pb.h"
#include "chipstate/chipstate.h"
#include "chipstate/chipstate_sdm.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/partcatalog.h"
#include "partcatalog/partcatalog_sdm_traits.h"
#include "partnames/partnames.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_revision_files.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr const char *k_module = "ASM";

void require(bool condition, const char *expression, int line)
{
    if (!condition)
        MSG_INTERNAL_ERROR::report(expression, k_module, __FILE__, line);
}

// Tells whether a pin setting names a numbered pin: "SDM_IO5" does, an empty text does not.
// trailing_number cannot show this by itself, since it gives 0 both for "SDM_IO0" and for a text
// without digits.
bool ends_in_digit(const std::string &text)
{
    return !text.empty() && std::isdigit(static_cast<unsigned char>(text.back())) != 0;
}

// The number a pin text ends in: each digit extends it, any other character
// starts it again. It saturates instead of overflowing, so a long run of
// digits still reads as a number above every pin.
int trailing_number(const std::string &text)
{
    // "SDM_IO12" stays at 0 through the letters, then becomes 1 and 12. The limit is 214748363,
    // the largest n for which n * 10 + 9 still fits a 32-bit int. Once n is INT_MAX, further
    // digits keep it there, and a character that is no digit sets it back to 0.
    int n = 0;
    for (char c : text)
    {
        if (std::isdigit(static_cast<unsigned char>(c)) == 0)
            n = 0;
        else if (n > (INT_MAX - 9) / 10)
            n = INT_MAX;
        else
            n = n * 10 + (c - '0');
    }
    return n;
}

// Splits at any run of white space, so an empty or blank text gives no words and the loops over
// the result do nothing.
std::vector<std::string> words_of(const std::string &text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// The line is passed through so that the internal error points to the builder that met the
// unusable part, not to this helper.
void require_real_part(DEV_PART_ENUM part, int line)
{
    require(part != DEV_PART_INVALID && part != DEV_PART_GENERIC,
            "(dev_part_enum != DEV_PART_INVALID) && (dev_part_enum != DEV_PART_GENERIC)", line);
}

// ------------------------------------------------------------------ pin mux
struct ASSIGNED_FUNCTION
{
    // name is written into the pin's usage and shown in messages; id is the setting whose text
    // names the pin. Rows with needs_vid_part are passed over on parts without the VID trait, so
    // their settings are not even read there.
    const char *name;
    int id;
    bool needs_vid_part;
};

// In placement order: a later function wins a contested pin.
const ASSIGNED_FUNCTION k_assigned_functions[] = {
    {"PWRMGT_SCL", 728, true},
    {"PWRMGT_SDA", 729, true},
    {"PWRMGT_ALERT", 730, true},
    {"CONF_DONE", 727, false},
    {"INIT_DONE", 731, false},
    {"CVP_DONE", 732, false},
    {"SEU_ERROR", 733, false},
    {"nHPS_COLD_RESET", 734, false},
    {"nHPS_WARM_RESET", 735, false},
    {"CATTRIP", 738, false},
    {"nCATTRIP", 739, false},
    {"DATA_UNLOCK", 746, false},
    {"PCIE_CALIB_START", 743, false},
    {"LOADFACTORY", 745, false},
    {"TAMPERDETECTION", 741, false},
    {"TAMPERZEROIZATIONSTATUS", 742, false},
};

// A pin whose place is fixed by the configuration scheme. io is an index into the record's pinmux
// list and so must stay below M_SMD_PINMUX.
struct SCHEME_PIN
{
    const char *name;
    int io;
};

// The same three pins come back in the x4 list below. No io may appear twice within one list, as
// assign_sdm_pin would report the second use as a conflict.
const SCHEME_PIN k_as_x1_pins[] = {{"AS_CLK", 2}, {"AS_DATA0", 4}, {"AS_nCSO0", 5}};
const SCHEME_PIN k_as_x4_pins[] = {{"AS_nCSO2", 7}, {"AS_nCSO3", 8}, {"AS_nCSO1", 9}, {"AS_DATA1", 1},
                                   {"AS_DATA2", 3}, {"AS_DATA3", 6}, {"AS_CLK", 2},   {"AS_DATA0", 4},
                                   {"AS_nCSO0", 5}};
const SCHEME_PIN k_axst_x8_pins[] = {{"AXSTx8_DATA2", 1},  {"AXSTx8_DATA0", 2},  {"AXSTx8_DATA3", 3},
                                     {"AXSTx8_DATA1", 4},  {"AXSTx8_DATA4", 6},  {"AXSTx8_READY", 8},
                                     {"AXSTx8_DATA7", 10}, {"AXSTx8_VALID", 11}, {"AXSTx8_DATA5", 13},
                                     {"AXSTx8_CLK", 14},   {"AXSTx8_DATA6", 15}};
// IO 15 also carries AXSTx8_DATA6, so this pin may be placed with the AS lists but not with the
// AXST x8 list.
const SCHEME_PIN k_as_reset_pin = {"AS_RESET", 15};

// -------------------------------------------------------- power management
struct VID_CHECK
{
    // label goes into the message for the user, debug_line into the debug trace.
    const char *label;
    const char *debug_line;
};

const VID_CHECK k_missing_scl = {"SDM PWRMGT SCL output", "SDM_OPTION: VID disable because missing SDM PWRMGT SCL output"};
const VID_CHECK k_missing_sda = {"SDM PWRMGT SDA output", "SDM_OPTION: VID disable because missing SDM PWRMGT SDA output"};
const VID_CHECK k_missing_alert = {"SDM PWRMGT Alert output",
                                   "SDM_OPTION: VID disable because missing SDM PWRMGT Alert output"};
} // namespace

// ------------------------------------------------------------------ pin mux
bool ASM_OPTION2::reset_sdm_pinmux(PB::OPTIONS_SDM &sdm) const
{
    // Leaves one "NA" entry per SDM IO, and returns true if the entries had to be created, false
    // if existing ones were cleared. "NA" is what assign_sdm_pin takes as a free pin; an entry
    // left with an empty usage would look occupied to it.
    if (sdm.pinmux_size() == 0)
    {
        for (int i = 0; i < M_SMD_PINMUX; ++i)
            sdm.add_pinmux()->set_usage("NA");
        return true;
    }
    // A list that is neither empty nor complete cannot be indexed by IO number, so it is an
    // internal error.
    require(sdm.pinmux_size() == M_SMD_PINMUX, "sdm->pinmux_size() == M_SMD_PINMUX", __LINE__);
    for (PB::OPTIONS_PINMUX &pin : *sdm.mutable_pinmux())
        pin.set_usage("NA");
    return false;
}

void ASM_OPTION2::assign_sdm_pin(int io, const std::string &function, PB::OPTIONS_SDM &sdm) const
{
    PB::OPTIONS_PINMUX *pin = sdm.mutable_pinmux(io);
    // A conflict is counted and posted, yet the new function still replaces the old one. With
    // CONF_DONE on SDM_IO5 and scheme 174, the error is posted and the entry ends as AS_nCSO0. The
    // list must have gone through reset_sdm_pinmux before, since io is used as an index directly.
    if (pin->usage() != "NA")
    {
        asm_debug_print(2, "SDM IO %d  has conflicting values of \"%s\" and \"%s\"", io, pin->usage().c_str(),
                        function.c_str());
        ++sdm_option_error_count();
        asm_post_message(asm_msg_EASM_ASM_SDM_IO_DUPLICATE_USAGE_ERROR(io, pin->usage(), function), false);
    }
    pin->set_usage(function);
}

bool ASM_OPTION2::assign_sdm_pin_from_setting(int id, const std::string &function, PB::OPTIONS_SDM &sdm) const
{
    const std::string text = get_string_option(id);
    asm_debug_print(2, "The number of sdm pins retrieved are %d", cdb_get_num_of_sdm_io(*m_chip));
    // True means that the pin was placed. False covers two cases: a setting that names no numbered
    // pin, which passes silently, and an illegal one, which is counted and posted.
    const int n = trailing_number(text);
    if (n > M_SMD_PINMUX - 1)
    {
        asm_post_message(asm_msg_EASM_ASM_SDM_IO_ILLEGAL_VALUE_ERROR(function, n), false);
        ++sdm_option_error_count();
        return false;
    }
    // A text without a final digit has read as 0 and so passed the range test above. It must stop
    // here, or an unset function would land on pin 0.
    if (!ends_in_digit(text))
        return false;
    if (text.compare(0, 6, "SDM_IO") != 0)
    {
        // A pin of another kind is the user's mistake, not ours.
        asm_debug_print(2, "SDM_OPTION: %s is assigned to \"%s\", which is no SDM IO", function.c_str(),
                        text.c_str());
        asm_post_message(asm_msg_EASM_ASM_SDM_IO_ILLEGAL_VALUE_ERROR(function, n), false);
        ++sdm_option_error_count();
        return false;
    }
    assign_sdm_pin(n, function, sdm);
    return true;
}

void ASM_OPTION2::build_sdm_pin_mux(PB::OPTIONS_SDM &sdm, int raw_scheme)
{
    // The steps have to stay in this order: clear the pins, place the functions from the settings,
    // then place the pins of the scheme. As a later function wins, the scheme's pins prevail over
    // a user's choice, and the clash is posted as an error.
    reset_sdm_pinmux(sdm);
    const DEV_PART_ENUM part = m_chip->get_part_enum();
    require_real_part(part, __LINE__);
    const bool vid_part = m_part_manager->test_part_trait_of(part, DEV_PART_TRAIT_VID);
    for (const ASSIGNED_FUNCTION &function : k_assigned_functions)
    {
        if (!function.needs_vid_part || vid_part)
            assign_sdm_pin_from_setting(function.id, function.name, sdm);
    }
    const bool as_reset =
        m_part_manager->test_device_trait_of(m_part_manager->get_base_device_of(part), DEV_DEVICE_TRAIT_AS_RESET_PIN);
    // The reset pin needs both a scheme list that allows it and a base device that has the trait.
    auto place = [&](const SCHEME_PIN *pins, size_t count, bool with_reset) {
        for (size_t i = 0; i < count; ++i)
            assign_sdm_pin(pins[i].io, pins[i].name, sdm);
        if (with_reset && as_reset)
            assign_sdm_pin(k_as_reset_pin.io, k_as_reset_pin.name, sdm);
    };
    // raw_scheme is the scheme's enum value as it stands. 174 and 175 take the two AS lists, and
    // 178 takes the AXST x8 list without the reset pin.
    switch (raw_scheme)
    {
    case 174:
        place(k_as_x1_pins, std::size(k_as_x1_pins), true);
        break;
    case 175:
        place(k_as_x4_pins, std::size(k_as_x4_pins), true);
        break;
    case 178:
        place(k_axst_x8_pins, std::size(k_axst_x8_pins), false);
        break;
    case 179:
    case 180:
        // For 179 and 180 just the Pellish family reserves a pin. Other families add nothing, and
        // that is no error.
        if (m_chip->get_base_family_enum() == DEV_FAMILY_PELLISH)
            assign_sdm_pin(8, "AXSTx8_READY", sdm);
        break;
    default:
        require(false, "Unsupported CONFIGURATION_SCHEME", __LINE__);
    }
}

// ---------------------------------------------------------------- HPS
std::string ASM_OPTION2::get_generated_option_text(int id) const
{
    // Partitions are asked first and the flat state is the fallback. Where several partitions hold
    // a value, the last one found wins. The result is empty when nothing is found.
    std::string result;
    bool from_partition = false;
    for (KHD_PARTITION &partition : KHD_ROOT::get().get_design(std::string()).get_partitions())
    {
        if (!partition.has_hdb())
            continue;
        for (const HDB_OPTION *option : partition.get_hdb().get_all_generated_options(id, false))
        {
            const std::string value = option->get_string_value();
            // Texts of one character or none count as no value, so they neither replace an earlier
            // partition's text nor hold back the fallback.
            if (value.size() > 1)
            {
                result = value;
                from_partition = true;
            }
        }
    }
    // The length test does not apply here: a one-character text from the flat state is returned as
    // it is.
    if (!from_partition)
    {
        if (const HDB_OPTION *option = m_flat_cap->find_single_option(id))
            result = option->get_string_value();
    }
    asm_debug_print(2, "SDM_OPTION: %s = %s",
                    acf_get_variable_user_name(static_cast<ACF_VARIABLE_TYPE_ENUM>(id)).c_str(), result.c_str());
    return result;
}

// Turns the key and value pairs of setting 181 into a mode and a data rate. "MODE x32 ECC on RATE
// 1" gives {8, 1}; an empty text gives {0, 0}.
std::pair<int, int> ASM_OPTION2::get_hps_emif_mode() const
{
    const std::vector<std::string> words = words_of(get_generated_option_text(181));
    bool ecc = false;
    int width = 0;
    int rate = 0;
    // Words are taken in pairs, and a key left without a value at the end is ignored. Unknown keys
    // and values are traced and leave the earlier result unchanged, as the text is design data.
    for (size_t i = 0; i + 1 < words.size(); i += 2)
    {
        const std::string &key = words[i];
        const std::string &value = words[i + 1];
        if (key == "ECC")
        {
            if (value == "on" || value == "off")
                ecc = value == "on";
            else
                asm_debug_print(2, "HPS_OPTION: Warning - Unexpected ECC mode found from EMIF: %s", value.c_str());
        }
        else if (key == "MODE")
        {
            // The accepted words are fixed, so skipping the leading "x" always leaves a plain
            // number for atoi.
            if (value == "x16" || value == "x32" || value == "x64")
                width = std::atoi(value.c_str() + 1);
            else
                asm_debug_print(2, "HPS_OPTION: Warning - Unexpected DDR width found from EMIF: %s", value.c_str());
        }
        else if (key == "RATE")
        {
            if (value == "0" || value == "1")
                rate = value == "1" ? 1 : 0;
            else
                asm_debug_print(2, "HPS_OPTION: Warning - Unexpected DDR operating data rate found from EMIF: %s",
                                value.c_str());
        }
        else
        {
            asm_debug_print(2, "HPS_OPTION: Warning - Unexpected flag found from EMIF: %s", key.c_str());
        }
    }
    // Width and ECC are combined after the loop, so the order of the pairs does not matter. Each
    // supported combination has its own bit: 1 and 2 for x16, 4 and 8 for x32, 16 and 32 for x64,
    // the higher of the two with ECC. Without a known width the mode is 0, even with ECC on.
    int mode = 0;
    if (width == 16)
        mode = ecc ? 2 : 1;
    else if (width == 32)
        mode = ecc ? 8 : 4;
    else if (width == 64)
        mode = ecc ? 32 : 16;
    return {mode, rate};
}

void ASM_OPTION2::build_hps()
{
    PB::OPTIONS_HPS *hps = m_options->mutable_device()->mutable_hps();
    // Without an assignment the value is 471, which is stored as 1; 470 is stored as 0.
    hps->set_config_order(get_enum_option(1401, 471) == 470 ? 0 : 1);
    const int dap = get_enum_option(1402, 472);
    // 473 becomes 1 and 474 becomes 2; the default 472 and any other value become 0.
    hps->set_hps_dap_split_mode(dap == 473 ? 1 : dap == 474 ? 2 : 0);
    hps->set_allow_hps_debug_wo_certificate(get_bool_option(1408, false));
    const std::string handoff = get_generated_option_text(180);
    // Any hand-off text at all marks the HPS as present, whatever its words say. The switch can
    // set the flag without one.
    hps->set_hps_present(!handoff.empty() || cfg_is_on("force_hps_option_on", false));
    const std::pair<int, int> emif = get_hps_emif_mode();
    hps->set_hps_ddr_mode(emif.first);
    hps->set_hps_ddr_data_rate(emif.second);
    bool ddr = false;
    // Starts at the same value as COLD, so a hand-off without a WACH entry reads as a cold reset.
    int watchdog = 1;
    const std::vector<std::string> words = words_of(handoff);
    // The hand-off text is read in groups of three words: owner, option, value. "SDM DDR 1 SDM
    // WACH C_RSU" sets ddr to true and watchdog to 2. An incomplete last group is dropped, and a
    // repeated option takes the last accepted value. Writing the bound as i + 3 <= size avoids the
    // wrap that size - 3 would have on a short list.
    for (size_t i = 0; i + 3 <= words.size(); i += 3)
    {
        if (words[i] != "SDM")
            continue;
        if (words[i + 1] == "DDR")
        {
            ddr = gen_atoi(words[i + 2]) == 1;
        }
        else if (words[i + 1] == "WACH")
        {
            const std::string &w = words[i + 2];
            if (w == "WARM")
                watchdog = 0;
            else if (w == "COLD")
                watchdog = 1;
            else if (w == "C_RSU")
                watchdog = 2;
            else
                // The hand-off text comes with the design: a word we do not
                // know leaves the watchdog as it was.
                asm_debug_print(2, "OSKEL_HPS: Illegal HPS value for Option WACH: %s", w.c_str());
        }
    }
    hps->set_hps_ddr_present(ddr || cfg_is_on("force_hps_ddr_option_on", false));
    // The switch overrides whatever the hand-off text has chosen.
    hps->set_hps_wachdog_expiration(cfg_is_on("force_hps_wachdog_cold_with_rsu_reset", false) ? 2 : watchdog);
    // 183 serves both as the default and as the value compared with, so an unset pin mode gives 0
    // and any other choice gives 1. The cold reset line below works the same way.
    hps->set_hps_warm_reset_pin_mode(get_enum_option(736, 183) != 183 ? 1 : 0);
    hps->set_hps_cold_reset_pin_mode(get_enum_option(737, 183) != 183 ? 1 : 0);
}

std::vector<std::pair<int32_t, int32_t>> ASM_OPTION2::get_hps_emif_settings() const
{
    std::vector<std::pair<int32_t, int32_t>> pairs;
    const DEV_FAMILY_ENUM family = m_chip->get_base_family_enum();
    // Other families have no settings of this kind and get an empty list, before the device lookup
    // that would be an internal error for them.
    if (family != DEV_FAMILY_SARNDEL && family != DEV_FAMILY_PELLISH)
        return pairs;
    // Every device of the catalogue is its own base device.
    const DEV_DEVICE_ENUM base = m_part_manager->get_base_device_of(m_chip->get_part_enum());
    std::string name = dstr_get_user_string(base);
    // The table names are in lower case and are compared byte by byte, so the device name has to
    // be brought to the same case.
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The supported base devices of each family, with the memory-interface
    // index of each on family 28.
    struct BASE_DEVICE
    {
        const char *name;
        int index;
    };
    static const BASE_DEVICE k_sarndel[] = {{"srn110", 3}, {"srn270", 5}, {"srn400", 2}};
    static const BASE_DEVICE k_pellish[] = {{"plh040", 0}, {"plh100", 0}, {"plh160", 0},
                                           {"plh220", 0}, {"plh310", 0}, {"plh400", 0}};
    const BASE_DEVICE *found = nullptr;
    auto find_in = [&](const auto &list) {
        for (const BASE_DEVICE &device : list)
        {
            // Compares just the leading part of the name, so a device name with further characters
            // after a table entry still matches it.
            if (name.compare(0, std::string(device.name).size(), device.name) == 0)
                found = &device;
        }
    };
    if (family == DEV_FAMILY_SARNDEL)
        find_in(k_sarndel);
    else
        find_in(k_pellish);
    // An unlisted base device is an internal error even if the design uses no HPS memory, because
    // the hand-off text is read after this check. A device new to either family needs a table
    // entry first.
    require(found != nullptr, "supported_base_device(base_device_name)", __LINE__);

    const std::vector<std::string> words = words_of(get_generated_option_text(180));
    for (size_t i = 0; i + 3 <= words.size(); i += 3)
    {
        // Looks for the group "SDM DDR 1". The first one found yields the pairs and ends the loop,
        // so a repeated group adds nothing; without one the list stays empty.
        if (words[i] != "SDM" || words[i + 1] != "DDR" || gen_atoi(words[i + 2]) != 1)
            continue;
        const int mode = get_hps_emif_mode().first;
        if (family == DEV_FAMILY_PELLISH)
        {
            // The modes for x16 and x32 give 2, those for x64 give 3, and an unknown mode gives 0.
            // The table index is not used for this family.
            const int value = mode == 1 || mode == 2 || mode == 4 || mode == 8 ? 2 : mode == 16 || mode == 32 ? 3 : 0;
            pairs.emplace_back(0, value);
        }
        else
        {
            // The table index is added to 65536, and the x64 modes also take the index just below.
            // For srn270 with x32 this gives 65541; with x64 it gives 65541 and 65540.
            pairs.emplace_back(65536 + found->index, -1);
            if (mode == 16 || mode == 32)
                pairs.emplace_back(65536 + found->index - 1, -1);
        }
        break;
    }
    return pairs;
}

// -------------------------------------------------------- power management
int ASM_OPTION2::get_slave_device_type() const
{
    // The stored code is not in enum order, hence the explicit table. An unsupported value is
    // traced and stored as 0, the same as the default 448.
    const int value = get_enum_option(1329, 448);
    switch (value)
    {
    case 445:
        return 3;
    case 446:
        return 6;
    case 447:
        return 7;
    case 448:
        return 0;
    case 449:
        return 1;
    case 450:
        return 255;
    default:
        asm_debug_print(2, "DM_OPTION: Error: Unsupported PWRMGT_SLAVE_DEVICE_TYPE enum: %d", value);
        return 0;
    }
}

void ASM_OPTION2::set_pmbus_slave_address(int id, PB::OPTIONS_POWER_MANAGEMENT &power) const
{
    const std::string name = acf_variable_type_to_string(static_cast<ACF_VARIABLE_TYPE_ENUM>(id));
    // The slot number is taken from the digits in the setting's name, all joined into one number;
    // setting 1330 always goes to slot 0. The limit of 100000 stops the number at six digits, well
    // before an int could overflow.
    int index = 0;
    if (id != 1330)
    {
        for (char c : name)
        {
            if (std::isdigit(static_cast<unsigned char>(c)) != 0 && index < 100000)
                index = index * 10 + (c - '0');
        }
    }
    // An existing slot is rewritten, otherwise an entry is appended at the end, wherever index
    // points. On a new list the position thus comes from the order of the calls, so they must run
    // in ascending slot order without gaps.
    PB::OPTIONS_SLAVE_ADDRESS *entry =
        power.slave_address_size() > index ? power.mutable_slave_address(index) : power.add_slave_address();
    const std::string text = get_string_option(id);
    // The text is read as hexadecimal with or without "0x", so "3F" gives 63. A text that does not
    // start with a number gives 0, which build_power_management treats as an invalid address for
    // slot 0.
    const long value = std::strtol(text.c_str(), nullptr, 16);
    entry->set_slave_address(static_cast<uint32_t>(value));
    asm_debug_print(2, "PWRMGT_SLAVE_ADDRESS %s = %s l= %d slave_index = %d", name.c_str(), text.c_str(),
                    static_cast<int>(value), index);
}

bool ASM_OPTION2::build_power_management(PB::OPTIONS_SDM &sdm)
{
    PB::OPTIONS_POWER_MANAGEMENT *power = sdm.mutable_power_management();
    // Another table version brings a warning, but the record is written as version 1 regardless.
    if (get_int_option(1324, 1) != 1)
        asm_post_message(asm_msg_WASM_ASM_OPTION2_RESTRICTED_KSF("PWRMGT_TABLE_VERSION"), false);
    power->set_version(1);
    const bool slave_mode = get_enum_option(726, 181) == 182;
    power->set_mode(slave_mode ? 1 : 0);
    power->set_voltage_stable_delay_millis(static_cast<uint32_t>(get_int_option(1325, 10)));
    power->set_fpga_release_delay_millis(static_cast<uint32_t>(get_int_option(1326, 10)));
    power->set_initial_delay_millis(static_cast<uint32_t>(get_int_option(1327, 0)));
    power->set_bus_speed_mode_khz(get_enum_option(1328, 443) == 444 ? 1 : 0);
    power->set_slave_device_type(get_slave_device_type());
    // This call has to come before the loop: on an empty list it creates entry 0, the one that the
    // voltage identification checks below look at. The mode decides which setting supplies it.
    set_pmbus_slave_address(slave_mode ? 1330 : 1331, *power);
    for (int id = 1332; id <= 1338; ++id)
        set_pmbus_slave_address(id, *power);
    PB::OPTIONS_DIRECT_FORMAT *direct = power->mutable_direct_format();
    direct->set_m(to_int(get_string_option(1340)));
    direct->set_b(to_int(get_string_option(1341)));
    direct->set_r(to_int(get_string_option(1342)));
    const int vout = get_enum_option(1339, 451);
    // The checks further down rely on these codes: 1 is the direct format, which needs coefficient
    // m, and 2 is the linear format, which needs n.
    power->set_vout_format(vout == 452 ? 1 : vout == 453 ? 2 : 0);
    power->set_linear_format_n(to_int(get_string_option(1343)));
    power->set_voltage_unit(get_enum_option(1344, 455) == 454 ? 1 : 0);

    // The cast lets one comparison cover both ends of the range: -1 becomes 4294967295, is above
    // 255 and is replaced by 255. The message casts the value back and so shows the -1 that was
    // entered.
    uint32_t payload = static_cast<uint32_t>(get_int_option(1434, 255));
    if (payload > 255)
    {
        asm_debug_print(2, "SDM_OPTION: Warning: page_command_payload:%d is out of the range 0 - 255",
                        static_cast<int>(payload));
        asm_post_message(asm_msg_WASM_ASM_OPTION2_INVALID_PAGE_COMMAND_PAYLOAD_VALUE(static_cast<int32_t>(payload)),
                         false);
        payload = 255;
    }
    power->set_page_command_payload(payload);
    power->set_page_command_enable(get_bool_option(1349, false));
    // The payload stays in the record even when the command is disabled; this is a trace line, not
    // a message to the user.
    if (!power->page_command_enable())
        asm_debug_print(2, "SDM_OPTION: Warning: page_command_payload:%d will be ignored when page_command_enable is "
                           "false",
                        static_cast<int>(payload));
    const int margin = get_int_option(1350, 8);
    power->set_vout_reading_err_margin(static_cast<uint32_t>(margin));
    // Compared as unsigned, so a negative margin also counts as out of range.
    if (static_cast<uint32_t>(margin) > 8)
    {
        asm_debug_print(2, "SDM_OPTION: Warning: vout_reading_err_margin:%d out of range. The valid range is 0-8",
                        margin);
        asm_post_message(asm_msg_WASM_ASM_OPTION2_INVALID_VOUT_READING_ERR_MARGIN(margin), false);
    }

    // Voltage identification.
    const DEV_PART_ENUM part = m_chip->get_part_enum();
    require_real_part(part, __LINE__);
    // The two values move together: mode 0 is a part without voltage identification, 1 is on, and
    // 2 is a part that has it but cannot use it with the present settings.
    bool vid = false;
    int vid_mode = 0;
    if (m_part_manager->test_part_trait_of(part, DEV_PART_TRAIT_VID))
    {
        vid = true;
        vid_mode = 1;
        MSG_POST *incomplete = nullptr;
        // Each gap turns identification off and adds its line to one shared message, created at
        // the first gap that has a label. All checks run, so the user sees the whole list at once.
        // A null label leaves a trace line and nothing for the user.
        auto missing = [&](const char *label, const char *debug_line) {
            vid = false;
            vid_mode = 2;
            asm_debug_print(2, "%s", debug_line);
            if (label == nullptr)
                return;
            if (incomplete == nullptr)
                incomplete = asm_msg_WASM_ASM_VID_INCOMPLETE_PWMGT_SETTING();
            incomplete->add_msg(asm_msg_WASM_ASM_VID_MISSING_PWMGT_SETTING(label));
        };
        if (!ends_in_digit(get_string_option(728)))
            missing(k_missing_scl.label, k_missing_scl.debug_line);
        if (!ends_in_digit(get_string_option(729)))
            missing(k_missing_sda.label, k_missing_sda.debug_line);
        // The alert pin matters in slave mode alone, and the switch can waive it.
        if (slave_mode && !cfg_is_on("force_pwrmgt_alert_pin_off", false) && !ends_in_digit(get_string_option(730)))
            missing(k_missing_alert.label, k_missing_alert.debug_line);
        if (power->slave_address_size() == 0)
            missing(nullptr, "SDM_OPTION: VID disable because PWRMGT slave address list empty");
        else if (power->slave_address(0).slave_address() == 0)
            missing(slave_mode ? "Device address in PMBus slave mode" : "PMBus device 0 slave address",
                    "SDM_OPTION: VID disable because slave address 0 is set with invalid value - 0");
        // In master mode the coefficient of the chosen format must not be zero. The direct format
        // is checked for m here, the linear one for n below; format 0 needs neither.
        if (!slave_mode && power->vout_format() == 1 && to_int(get_string_option(1340)) == 0)
            missing("Direct format coefficient m", "SDM_OPTION: VID disable because coefficient M is set with "
                                                   "invalid value - 0 in PMBus Master and direct vout format");
        if (!slave_mode && power->vout_format() == 2 && to_int(get_string_option(1343)) == 0)
            missing("Linear format n", "SDM_OPTION: VID disable because linear format N is set with invalid value - "
                                       "0 in PMBus Master and LINEAR format");
        if (incomplete != nullptr)
            asm_post_message(incomplete, false);
    }
    // True when, in master mode, the first seven addresses are all 0x3F. The size test comes first
    // so that the loop cannot index past the end, and the loop stops at the first address that
    // differs.
    bool all_3f = !slave_mode && power->slave_address_size() >= 7;
    for (int i = 0; all_3f && i < 7; ++i)
        all_3f = power->slave_address(i).slave_address() == 0x3F;
    const bool bypass = cfg_is_on("bypass_vid_when_pmbus_mode_master_all_slave_address_3f", false);
    // With the switch on, this pattern enables identification whatever the checks above decided,
    // even on a part without the VID trait.
    if (all_3f && bypass)
    {
        vid = true;
        vid_mode = 1;
        asm_debug_print(2, "SDM_OPTION: vid_enable is set on ON because of "
                           "INI:bypass_vid_when_pmbus_mode_master_all_slave_address_3f and all requirements met");
    }
    else if (all_3f)
    {
        // The addresses come from the project: without the switch they are
        // an unusable regulator set-up, not a broken program.
        vid = false;
        vid_mode = 2;
        asm_debug_print(2, "SDM_OPTION: VID disable because all seven slave addresses are 0x3F in PMBus Master mode");
    }
    else
    {
        // The switch is meant for the all-0x3F set-up alone; having it on with any other addresses
        // is an internal error.
        require(!bypass,
                "SDM_OPTION: INI:bypass_vid_when_pmbus_mode_master_all_slave_address_3f is used in incorrect scenario",
                __LINE__);
    }
    // The two force switches come last so that they override all decisions above. If both are on,
    // off wins because it is applied second. Messages already posted are not taken back.
    if (cfg_is_on("force_vid_on", false))
    {
        vid = true;
        vid_mode = 1;
    }
    if (cfg_is_on("force_vid_off", false))
    {
        vid = false;
        vid_mode = 0;
    }
    power->set_vid_enable(vid);
    power->set_vid_mode(vid_mode);
    return true;
}

// ------------------------------------------------------------------ SEU
void ASM_OPTION2::build_seu(PB::OPTIONS_SDM &sdm)
{
    // The settings go into the record as given. The checks below report combinations that do not
    // work without error detection, but change no field.
    sdm.set_seu_enable(get_bool_option(1091, false));
    sdm.set_seu_auto_correction_enable(get_bool_option(803, false));
    sdm.set_seu_min_interval(static_cast<uint32_t>(get_int_option(802, 10000)));
    sdm.set_seu_fault_injection(get_bool_option(1092, false));
    const std::string seu_pin = get_string_option(733);
    // Setting 733 is also the one that build_sdm_pin_mux uses to place SEU_ERROR. A pin assigned
    // to it while detection is off would have nothing to report, so this is an error, whereas the
    // two cases below are warnings.
    if (ends_in_digit(seu_pin) && !sdm.seu_enable())
    {
        asm_debug_print(2, "Error: SEU_ERROR output is assgined to SDM_IO%d but SEU error detection is not enabled",
                        trailing_number(seu_pin));
        // The message is posted directly and deleted here, so it must not be used after this
        // block; the two warnings below are handled the same way.
        MSG_POST *error = asm_msg_EASM_ASM_SEU_MISSING_ERROR_DETECTION_ENABLE_FOR_STATUS();
        error->post();
        delete error;
    }
    if (sdm.seu_auto_correction_enable() && !sdm.seu_enable())
    {
        asm_debug_print(2, "Warning: Error correction is enabled but SEU error detection is not enabled");
        MSG_POST *warning = asm_msg_WASM_ASM_SEU_MISSING_ERROR_DETECTION_ENABLE_FOR_SCRUBBING();
        warning->post();
        delete warning;
    }
    if (sdm.seu_fault_injection() && !sdm.seu_enable())
    {
        asm_debug_print(2, "Warning: fault injection is allowed but SEU error detection is not enabled");
        MSG_POST *warning = asm_msg_WASM_ASM_SEU_MISSING_ERROR_DETECTION_ENABLE_FOR_FAULT_INJECTION();
        warning->post();
        delete warning;
    }
}
