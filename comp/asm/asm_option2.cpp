/*
 * Fills one record of device options from the project's assignments and keeps it as a section of
 * block-configuration chip 0. m_options is the state that the steps share: the build loads the
 * stored section into it, overwrites fields, lets the step builders add theirs, derives the
 * feature list from the result, then stores it and runs the last checks. Settings come in through
 * find_option and the typed getters on top of it. Failures are collected, as counted option errors
 * or posted error messages, and tested at the end of the build. The hash callbacks later repeat
 * load, set and store on the same section.
 */
#include "asm_option2.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "asm_msg.h"
#include "asm_option2_pr.h"
#include "asm_util.h"
#include "bitsettings/bitsettings.h"
#include "bitsettings/bitsettings.pb.h"
#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "chipstate/chipstate_sdm.h"
#include "instancetree/instancetree.h"
#include "khd_design_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/partcatalog.h"
#include "partcatalog/partcatalog_sdm_traits.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_revision_files.h"
#include "settingsbook/settingsbook_values.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

namespace
{
constexpr const char *k_module = "ASM";
constexpr const char *k_options_section = "OPTIONS";
constexpr int k_options_section_number = 10;
// The revision's settings section that assignments fall back on.
constexpr int k_settings_section_type = 21;

// Settings ids read here.
constexpr int k_configuration_scheme = 725;
constexpr int k_device_init_clock = 769;
constexpr int k_active_serial_clock = 1101;
constexpr int k_no_fxpi_initialization = 409;
constexpr int k_asic_prototyping_a = 333;
constexpr int k_asic_prototyping_b = 337;
constexpr int k_jtag_user_code = 1313;
constexpr int k_run_config_cpu_from_int_osc = 1431;

// Enumerated values.
constexpr int k_scheme_as_x1 = 174;
constexpr int k_scheme_axst_x8 = 178;
constexpr int k_init_clock_internal_oscillator = 191;
// The entry for 303 in k_as_clocks is 100 MHz.
constexpr int k_as_clock_default = 303;
constexpr int k_as_clock_166mhz = 307;
constexpr int k_as_clock_115mhz = 313;

// The line is a parameter because __LINE__ written in here would report this helper instead of the
// failing check.
void require(bool condition, const char *expression, int line)
{
    if (!condition)
        MSG_INTERNAL_ERROR::report(expression, k_module, __FILE__, line);
}

// Null when the flat state has no name space; the constructor turns that into an internal error,
// because find_option dereferences the pointer without a test.
const HDB_NAMESPACE *flat_name_space()
{
    KHD_STATE &flat = KHD_ROOT::get().get_design(std::string()).get_flat_state();
    return flat.has_hdb() ? &flat.get_hdb() : nullptr;
}

template <int KIND>
const HDB_OPTION *derived_option(const HDB_OPTION_INTERFACE &target, int id)
{
    return HDB_DERIVED_OPTION<KIND, 0>::get_single_option(target, id, true);
}

// The kind is a template argument of the lookup, so a run-time kind has to be mapped to a constant
// here. The getters below pass 1 for bool, 4 for int, 6 for enum and 2 for string; an unlisted
// kind is looked up as 2.
const HDB_OPTION *derived_option_of_kind(const HDB_OPTION_INTERFACE &target, int id, int kind)
{
    switch (kind)
    {
    case 1:
        return derived_option<1>(target, id);
    case 4:
        return derived_option<4>(target, id);
    case 6:
        return derived_option<6>(target, id);
    default:
        return derived_option<2>(target, id);
    }
}

// The scheme setting's value as the record encodes it (devices without the
// fixed AXST scheme).
int scheme_of_raw(int raw)
{
    // The default setting 174 has no case of its own and ends at 0 together with unknown codes, so
    // a result of 0 does not tell the two apart.
    switch (raw)
    {
    case 175:
        return 5;
    case 178:
        return 2;
    case 179:
        return 3;
    case 180:
        return 4;
    default:
        return 0;
    }
}

// Codes other than 194 to 196 give 0, among them 191, the internal oscillator.
// check_clock_tamper_and_dap reads 0 as "no external clock", so a new external clock code must get
// a case here or its tamper checks are skipped.
uint32_t init_clock_hz(int value)
{
    switch (value)
    {
    case 194:
        return 25000000;
    case 195:
        return 100000000;
    case 196:
        return 125000000;
    default:
        return 0;
    }
}

struct AS_CLOCK
{
    int value;
    uint32_t hz;
};

// Setting codes and their frequencies. Codes 299 and 309 both mean 25 MHz, so a frequency cannot
// be turned back into its code.
const AS_CLOCK k_as_clocks[] = {
    {299, 25000000},  {300, 50000000},  {301, 71500000},  {302, 80000000},  {303, 100000000},
    {304, 108000000}, {305, 125000000}, {306, 133000000}, {307, 166000000}, {308, 166600000},
    {309, 25000000},  {310, 38000000},  {311, 58000000},  {312, 77000000},  {313, 115000000},
};

// compare limits the length to what text holds, so a text shorter than the prefix simply compares
// unequal.
bool begins_with(const std::string &text, const std::string &prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

ASM_OPTION2::ASM_OPTION2(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, unsigned long support_mask,
                         DEV_PART_MANAGER *part_manager)
    : m_cmp(cmp), m_chip(chip), m_support_mask(support_mask), m_part_manager(part_manager),
      m_options(std::make_unique<PB::OPTIONS>()), m_dump_option_data(cfg_is_on("sdm_dump_option_data", false)),
      m_force_all_vantel_na(cfg_is_on("internal_force_all_vantel_na", false))
{
    require(m_cmp != nullptr, "m_cmp != NULL", __LINE__);
    require(m_chip != nullptr, "m_chip != NULL", __LINE__);
    require(m_part_manager != nullptr, "m_part_manager != NULL", __LINE__);
    // Fetched once and kept as a plain pointer: the builder does not own the name space, which
    // therefore has to outlive it.
    m_flat_cap = flat_name_space();
    require(m_flat_cap != nullptr, "m_flat_cap != NULL", __LINE__);
    DBCM_DB_MANAGER *dbcm_db_manager = DBCM_DB_MANAGER::get_instance();
    require(dbcm_db_manager != nullptr, "dbcm_db_manager != NULL", __LINE__);
    m_dbcm_chip = dbcm_db_manager->get_chip(0);
    require(m_dbcm_chip != nullptr, "m_dbcm_chip != NULL", __LINE__);
    // Region set 0 holds the partial-reconfiguration regions.
    if (m_dbcm_chip->get_regions(0) != nullptr)
        m_pr = std::make_unique<ASM_OPTION2_PR>();
}

// Defined here and not in the header, where PB::OPTIONS and ASM_OPTION2_PR are only forward
// declared: unique_ptr needs the complete types to delete them.
ASM_OPTION2::~ASM_OPTION2() = default;

// Returned by reference so that builders can increment it and the build can reset it. The one
// static is shared by all ASM_OPTION2 objects, so two builds must not overlap.
int &ASM_OPTION2::sdm_option_error_count()
{
    static int s_count = 0;
    return s_count;
}

// Takes ownership: the message is deleted whether or not it was posted, so the caller must not
// touch it afterwards.
bool asm_post_message(MSG_POST *message, bool report)
{
    if (!report)
        message->set_report(nullptr);
    const bool posted = message->post();
    delete message;
    return posted;
}

std::string asm_sdm_option_text(const PB::OPTIONS &options)
{
    // Without a key the record is printed directly; the copy below is needed only to replace the
    // key field while the record itself keeps its value.
    if (!options.has_device() || !options.device().has_design_kky())
        return pb_options_text(options);
    // The key material never leaves the record in the clear.
    PB::OPTIONS shown = options;
    const std::string &key = options.device().design_kky();
    shown.mutable_device()->set_design_kky("<" + std::to_string(key.size()) + " bytes, md5 " + ktl_md5_hex(key) + ">");
    return pb_options_text(shown);
}

// ---------------------------------------------------------------- assignments
const HDB_OPTION *ASM_OPTION2::find_option(int id, int kind) const
{
    // The name space wins over the settings section, and the section is searched only when the
    // first lookup finds nothing. An option found first is returned whatever its value, so an
    // explicit "off" is not overridden by the section.
    if (const HDB_OPTION *option = derived_option_of_kind(*m_flat_cap, id, kind))
        return option;
    if (const HDB_SECTION *section = m_flat_cap->find_section(k_settings_section_type, std::string()))
        return derived_option_of_kind(*section, id, kind);
    return nullptr;
}

bool ASM_OPTION2::get_bool_option(int id, bool default_value) const
{
    const HDB_OPTION *option = find_option(id, 1);
    return option != nullptr ? option->get_bool_value() : default_value;
}

uint16_t ASM_OPTION2::get_enum_option(int id, uint16_t default_value) const
{
    // Enum values are cut to 16 bits; the codes compared in this builder all fit.
    const HDB_OPTION *option = find_option(id, 6);
    return option != nullptr ? static_cast<uint16_t>(option->get_enum_value()) : default_value;
}

int ASM_OPTION2::get_int_option(int id, int default_value) const
{
    // An int option is stored as text, so a text that is no number gives 0 from to_int and not
    // default_value. The default applies only when the option is absent.
    const HDB_OPTION *option = find_option(id, 4);
    return option != nullptr ? to_int(option->get_string_value()) : default_value;
}

std::string ASM_OPTION2::get_string_option_or(int id, const std::string &default_value) const
{
    const HDB_OPTION *option = find_option(id, 2);
    return option != nullptr ? option->get_string_value() : default_value;
}

std::string ASM_OPTION2::get_string_option(int id) const { return get_string_option_or(id, std::string()); }

int ASM_OPTION2::to_int(const std::string &text)
{
    if (text.empty())
        return 0;
    const char *begin = text.c_str();
    char *end = nullptr;
    errno = 0;
    // Parsing stops at the first character that is not a digit, so "12abc" gives 12, and only a
    // text without a leading number, such as "abc", takes the branch below.
    const long value = std::strtol(begin, &end, 10);
    if (end == begin)
    {
        asm_debug_print(2, "SDM_OPTION: \"%s\" is not a decimal number; 0 is used", text.c_str());
        return 0;
    }
    // Both tests are needed: where long has 64 bits, 3000000000 parses without ERANGE and only the
    // comparison catches it; where long has 32 bits, strtol clamps the value into range and only
    // ERANGE shows the overflow.
    if (errno == ERANGE || value > INT32_MAX || value < INT32_MIN)
    {
        asm_debug_print(2, "SDM_OPTION: \"%s\" is out of range; 0 is used", text.c_str());
        return 0;
    }
    return static_cast<int>(value);
}

bool ASM_OPTION2::read_revision_assignments(const std::string &revision,
                                            std::vector<ACF_FILE_ASSIGNMENT> &assignments) const
{
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    // "rev.v2" has "rev.v2.ksf", never revision "rev"'s file; a name that
    // cannot name a file in the project folder has none.
    const std::string name = fio_revision_file_name(
        revision, FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_EXTENSION_TYPE_SETTINGS).substr(1));
    if (name.empty())
        return false;
    const FIO_PATH path(std::filesystem::path(acf_get_project_full_path(*acf)) / name);
    // Only a regular file is read: a FIFO at the name must not hold the
    // reader up. A revision without its settings file has none to scan; one
    // that is there but cannot be read is told.
    FIO_INPUT_FILE probe;
    if (!probe.open(path.fullpath(), ACF_SETTINGS_FILE_MAX_BYTES))
    {
        // Only a plain missing file (NOT_FOUND together with ENOENT) stays silent; other failures
        // leave a debug line, though the answer is false either way.
        if (probe.status() != FIO_INPUT_FILE::NOT_FOUND || probe.system_error() != ENOENT)
            asm_debug_print(2, "SDM_OPTION: settings of revision %s not read: %s", revision.c_str(),
                            probe.error_text().c_str());
        return false;
    }
    probe.close();
    // From here on the lock is held, so no return may be added before the unlock below. The read
    // result is kept in a variable so that a failed read releases the lock too.
    if (!acf_write_lock_counted(*acf))
        return false;
    assignments.clear();
    std::string why;
    const bool read = acf_read_assignment_setting_file(path.fullpath(), &assignments, true, &why);
    acf_write_unlock_counted(*acf);
    if (!read)
        asm_debug_print(2, "SDM_OPTION: settings of revision %s not read: %s", revision.c_str(), why.c_str());
    return read;
}

bool ASM_OPTION2::is_assignment_in_settings_files(const std::string &name) const
{
    bool found = false;
    // Revisions whose file gives no list are skipped and do not end the search. The loop also goes
    // on after a match, so the remaining files are still read.
    for (const std::string &revision : acf_get_list_of_revisions_for_project(*ACF_MANAGER::get_acf_manager()))
    {
        std::vector<ACF_FILE_ASSIGNMENT> assignments;
        if (!read_revision_assignments(revision, assignments))
            continue;
        for (const ACF_FILE_ASSIGNMENT &assignment : assignments)
        {
            // The variable name counts only in global, instance and entity assignments; the same
            // name in another category is no match.
            const bool category = assignment.category == ACF_FILE_CATEGORY_GLOBAL ||
                                  assignment.category == ACF_FILE_CATEGORY_INSTANCE ||
                                  assignment.category == ACF_FILE_CATEGORY_ENTITY;
            if (category && assignment.variable == name)
                found = true;
        }
    }
    return found;
}

// ---------------------------------------------------------------- the build
bool ASM_OPTION2::build_sdm_option_data()
{
    // Errors of an earlier compile in this process do not fail this one.
    sdm_option_error_count() = 0;
    // Every error the build posts fails it, counted as an option error or not.
    const MSG_ERROR_MARK errors;
    // The build starts from what an earlier stage left in the chip.
    load_vsection();
    PB::OPTIONS_DEVICE *device = m_options->mutable_device();
    int raw_scheme = k_scheme_as_x1;
    // Also fills raw_scheme, which build_sdm_pin_mux needs further down, so this call has to come
    // before it.
    device->set_configuration_scheme(get_configuration_scheme(raw_scheme));
    // An unset clock counts as 194, which gives 25 MHz. get_active_serial_clock_hz uses the same
    // default, and the two must stay equal.
    device->set_device_init_clock_hz(init_clock_hz(get_enum_option(k_device_init_clock, 194)));
    device->set_active_serial_clock_hz(get_active_serial_clock_hz());
    device->set_test_burnin_mode(false);
    device->set_test_burnin_argument0(0);
    device->set_test_burnin_argument1(0);
    device->set_enable_no_fxpi_initialization_flow(get_bool_option(k_no_fxpi_initialization, false));
    device->set_asic_prototyping(get_bool_option(k_asic_prototyping_a, false) ||
                                 get_bool_option(k_asic_prototyping_b, false));
    // The code is read as hexadecimal with or without a 0x prefix: "1F" gives 31. Text that does
    // not start with a hex number gives 0.
    device->set_jtag_user_code(
        static_cast<uint32_t>(std::strtoul(get_string_option(k_jtag_user_code).c_str(), nullptr, 16)));
    // With the switch off the field is not written, so it keeps whatever the loaded section had or
    // stays absent. When absent, the external-clock checks of check_clock_tamper_and_dap do not
    // apply.
    if (cfg_is_on("run_config_cpu_from_int_osc", true))
        device->set_run_config_cpu_from_int_osc(get_bool_option(k_run_config_cpu_from_int_osc, false));
    PB::OPTIONS_SDM *sdm = device->mutable_sdm();
    require(sdm != nullptr, "DBCM options: sdm is null", __LINE__);
    sdm->set_ed_crc_divisor(0);

    build_sdm_pin_mux(*sdm, raw_scheme);
    build_power_management(*sdm);
    build_seu(*sdm);
    build_blacklisted_sectors();
    build_sector_seu();
    build_hssi_tiles();
    build_hps();
    validate_security();
    // Has to follow the steps above, because it reads what they leave in the record: pin usages,
    // encryption, power management, attestation and anti-tamper.
    build_required_features();

    // Stored before the last checks, so chip 0 holds the new record even when the build then
    // answers false. Callers must go by the result and not by the presence of the section.
    store_record();
    bool result = false;
    // When storing the partial-reconfiguration record fails, the checks are not run and the result
    // stays false.
    if (m_pr == nullptr || m_pr->store_pr_options(*m_dbcm_chip))
        result = check_clock_tamper_and_dap();
    // Both tests are needed: a builder may count an option error, and an error message posted
    // without counting shows only in the mark.
    if (sdm_option_error_count() > 0 || errors.any())
    {
        asm_debug_print(2, "SDM option processing failed");
        result = false;
    }
    return result;
}

int ASM_OPTION2::get_configuration_scheme(int &raw) const
{
    const DEV_DEVICE_ENUM device = m_part_manager->get_base_device_of(m_chip->get_part_enum());
    // Devices without the x8-only trait take the setting as it is; for the others the rest of the
    // method reports what does not fit and answers 2, the record's code for 178.
    if (!m_part_manager->test_device_trait_of(device, DEV_DEVICE_TRAIT_AXST_X8_ONLY))
    {
        raw = get_enum_option(k_configuration_scheme, k_scheme_as_x1);
        return scheme_of_raw(raw);
    }
    raw = get_enum_option(k_configuration_scheme, k_scheme_axst_x8);
    // get_enum_option cannot tell an unset scheme from one set to 178, its default here, so the
    // settings files are searched for the variable by name.
    if (is_assignment_in_settings_files("ORVANTAV_CONFIGURATION_SCHEME"))
    {
        // The error makes the build fail through its error mark. raw keeps the unsupported value,
        // so the pin mux step still runs with it.
        if (raw != k_scheme_axst_x8)
        {
            asm_post_message(asm_msg_EASM_ASM_UNSUPPORTED_CONFIGURATION_SCHEME(
                                 acf_enum_type_to_user_string(static_cast<ACF_ENUM_VALUE_ENUM>(raw)), std::string()),
                             false);
        }
    }
    else
    {
        // A value can come from the name space with no line in a settings file. It is overwritten
        // so that the pins match the returned scheme 2.
        raw = k_scheme_axst_x8;
        asm_post_message(asm_msg_WASM_ASM_W_UNSUPPORTED_CONFIGURATION_SCHEME(
                             acf_enum_type_to_user_string(static_cast<ACF_ENUM_VALUE_ENUM>(k_scheme_axst_x8))),
                         false);
    }
    return 2;
}

uint32_t ASM_OPTION2::get_active_serial_clock_hz() const
{
    int value = get_enum_option(k_active_serial_clock, k_as_clock_default);
    // With the internal oscillator (191) the default 303 is swapped for 313, so the clock becomes
    // 115 MHz and not 100 MHz. A project that sets 303 itself gets the same swap, since the value
    // alone does not show where it came from.
    if (get_enum_option(k_device_init_clock, 194) == k_init_clock_internal_oscillator && value == k_as_clock_default)
        value = k_as_clock_115mhz;
    // The restriction covers one family only: there, 307 needs the device trait, and without it
    // the error is posted and the clock is recorded as 0.
    if (value == k_as_clock_166mhz && m_chip->get_base_family_enum() == DEV_FAMILY_SARNDEL &&
        !m_part_manager->test_device_trait_of(m_part_manager->get_base_device_of(m_chip->get_part_enum()),
                                              DEV_DEVICE_TRAIT_AS_CLOCK_166MHZ))
    {
        asm_post_message(asm_msg_EASM_ASM_UNSUPPORTED_CLOCK_SOURCE("AS_FREQ_166MHZ", std::string()), false);
        return 0;
    }
    for (const AS_CLOCK &clock : k_as_clocks)
    {
        if (clock.value == value)
            return clock.hz;
    }
    return 0;
}

// ---------------------------------------------------------------- features
void ASM_OPTION2::build_required_features()
{
    asm_debug_print(2, "SDM_OPTION: add required_features");
    PB::OPTIONS_DEVICE *device = m_options->mutable_device();
    // A feature that a loaded section already lists keeps its place.
    auto add = [this](uint32_t id, const char *name) {
        // Id and name must both match for an entry to count as present. Entries are only added,
        // never removed, so a feature from a loaded section stays even if its condition no longer
        // holds.
        for (const PB::OPTIONS_REQUIRED_FEATURE &feature : m_options->features())
        {
            if (feature.id() == id && feature.name() == name)
                return;
        }
        PB::OPTIONS_REQUIRED_FEATURE *feature = m_options->add_features();
        feature->set_id(id);
        feature->set_name(name);
    };

    std::string mailbox;
    bool user_reset = false;
    if (device->has_sdm())
    {
        for (const PB::OPTIONS_GPIO &gpio : device->sdm().gpio())
        {
            // A pin counts only when it is present, enabled and has a usage text.
            if (!gpio.has_enabled() || !gpio.enabled() || !gpio.has_usage())
                continue;
            const std::string &usage = gpio.usage();
            // The prefix "mailbox feature: " is 17 characters long; the size test demands at least
            // one more, and the rest becomes the feature text. With several such pins the last one
            // wins.
            if (usage.size() > 17 && begins_with(usage, "mailbox feature: "))
                mailbox = usage.substr(17);
            else if (begins_with(usage, "USER_RESET"))
                user_reset = true;
        }
    }
    // Written even when no pin named a feature, so that a text from a loaded section does not
    // survive.
    device->mutable_sdm()->set_mailbox_feature(mailbox);

    add(0, "SOF FEATURE TRACKING");
    const PB::OPTIONS_SDM &sdm = device->sdm();
    if (cfg_is_on("asm_force_sof_encryption_feature", false) || (sdm.has_encryption() && sdm.encryption()))
    {
        add(2, "Encryption");
        asm_debug_print(2, "   SDM_OPTION: added %s", "Encryption");
    }
    if (sdm.has_encryption_update_ratio() && sdm.encryption_update_ratio() != 0)
        add(4, "Encryption Update");
    const size_t abort_at = mailbox.find("abort;");
    // "abort;" has to be a whole item of the semicolon-separated list: "abort;" and "x;abort;"
    // match, while "xabort;" does not, because the character before it is neither the start nor a
    // semicolon.
    if (mailbox.size() >= 6 && abort_at != std::string::npos && (abort_at == 0 || mailbox[abort_at - 1] == ';'))
        add(3, "MailBox Abort");
    if (user_reset)
        add(6, "User Reset Release");
    // Reading an unset sub-message gives protobuf's default instance, so a record without power
    // management yields false here and needs no presence test. The attestation and anti-tamper
    // reads below rely on the same behaviour.
    if (sdm.power_management().page_command_enable())
        add(5, "Power Management Page Command Payload");
    if (device->has_use_alias_level_one() && device->use_alias_level_one())
        add(7, "Use Alias Level One");
    if (device->has_enable_multi_authority() && device->enable_multi_authority())
        add(9, "Enable Multi Authority");
    // One non-empty attestation text is enough to list the feature; a field that is present but
    // empty does not count.
    const PB::OPTIONS_ATTESTATION &att = device->attestation();
    const bool attestation =
        (att.has_tcb_info_vendor() && !att.tcb_info_vendor().empty()) ||
        (att.has_tcb_info_model() && !att.tcb_info_model().empty()) ||
        (att.has_crl_distribution_point() && !att.crl_distribution_point().empty()) ||
        (att.has_rim_uri_prefix() && !att.rim_uri_prefix().empty()) ||
        (att.has_rim_uri_suffix() && !att.rim_uri_suffix().empty()) ||
        (att.has_sub_alt_name_manufacturer() && !att.sub_alt_name_manufacturer().empty()) ||
        (att.has_sub_alt_name_product() && !att.sub_alt_name_product().empty());
    if (attestation)
        add(10, "Attestation table");
    // Remembers that id 12 was taken by the anti-tamper entry. The ORV10 entry has the same id
    // under another name, which the duplicate test in add would let through, so the flag keeps
    // this run from adding both.
    bool anti_tamper_12 = false;
    if (device->anti_tamper().has_response() && device->anti_tamper().response() != 0)
    {
        if (m_chip->get_base_family_enum() == DEV_FAMILY_PELLISH)
        {
            add(12, "Enable anti tamper or attestation PLH");
            anti_tamper_12 = true;
        }
        else
        {
            add(11, "Enable anti tamper");
        }
    }
    if (device->has_enable_orv10_attestation_commands() && device->enable_orv10_attestation_commands() &&
        !anti_tamper_12)
        add(12, "Enable ORV10 Attestation Commands");
}

bool ASM_OPTION2::has_mailbox_abort_feature() const
{
    // Looks at the id alone, so the id given to "MailBox Abort" in build_required_features must
    // stay 3. Before a build or a load the list is empty and the answer is false.
    return std::any_of(m_options->features().begin(), m_options->features().end(),
                       [](const PB::OPTIONS_REQUIRED_FEATURE &feature) { return feature.id() == 3; });
}

bool ASM_OPTION2::check_clock_tamper_and_dap() const
{
    const PB::OPTIONS_DEVICE &device = m_options->device();
    // A warning only: the result below is not affected. It is posted directly and not through
    // asm_post_message, so it keeps its report.
    if (device.has_hps() && device.has_design_kky() && device.hps().has_hps_dap_split_mode() &&
        device.hps().hps_dap_split_mode() != 0)
    {
        asm_debug_print(2, "Critical warning: design has KKY set and HPS_DAP is not DISABLED");
        MSG_POST *warning = asm_msg_WASM_ASM_SIGNED_WITH_HPS_DAP();
        warning->post();
        delete warning;
    }
    // The checks do not stop at the first failure, so one run posts all conflicts that apply.
    bool result = true;
    const PB::OPTIONS_ANTI_TAMPER tamper = device.anti_tamper();
    // True when a nonzero init clock is recorded and the CPU is explicitly not run from the
    // internal oscillator. For example, 25000000 with the flag present and false qualifies; an
    // absent flag or a clock of 0 does not.
    const bool clock_on_external = device.has_device_init_clock_hz() && device.has_run_config_cpu_from_int_osc() &&
                                   device.device_init_clock_hz() != 0 && !device.run_config_cpu_from_int_osc();
    if (clock_on_external && tamper.has_enable_frequency_detection() && tamper.enable_frequency_detection())
    {
        asm_debug_print(2, "Error: Clock frequency is not zero, configuration CPU is not run from the internal "
                           "oscillator and frequency tamper detection is enabled");
        asm_post_message(asm_msg_EASM_ASM_OPTION2_OSC_CLK_1_AND_FREQ_DETECT_NOT_ALLOWED(), false);
        result = false;
    }
    if (clock_on_external && tamper.has_response() && tamper.response() != 0)
    {
        asm_debug_print(2, "Error: Clock frequency is not zero, configuration CPU is not run from the internal "
                           "oscillator and anti tamper is enabled");
        asm_post_message(asm_msg_EASM_ASM_OPTION2_OSC_CLK_1_AND_ANTI_TAMPER_NOT_ALLOWED(), false);
        result = false;
    }
    // Self-kill needs the detection it reacts to. Both fields must be present for the conflict to
    // be seen, so a record that lacks one of them passes.
    if (tamper.has_enable_fpga_tamper_detection() && tamper.has_enable_self_kill_fpga_tamper() &&
        !tamper.enable_fpga_tamper_detection() && tamper.enable_self_kill_fpga_tamper())
    {
        asm_post_message(asm_msg_EASM_ASM_OPTION2_ANTI_TAMPER_SELF_KILL_IP("fpga"), false);
        result = false;
    }
    return result;
}

// ---------------------------------------------------------------- sections
bool ASM_OPTION2::load_vsection()
{
    // When the store or the section is missing, m_options is left untouched, so the caller goes on
    // with what the record already held.
    const DBCM_VSECTIONS *store = m_dbcm_chip->get_vsections();
    if (store == nullptr)
    {
        asm_debug_print(2, "OSKEL_SDM: chip 0 has no vsections to load %s from", k_options_section);
        return false;
    }
    const std::vector<DBCM_VSECTION> sections = store->list();
    bool found = false;
    for (const DBCM_VSECTION &section : sections)
    {
        if (section.name != k_options_section)
            continue;
        found = true;
        // ParseFromString clears the record before it reads, so sections are not merged: with
        // several of the same name the last one decides. A failed parse can leave half-read
        // fields, hence the Clear.
        if (!m_options->ParseFromString(section.bytes))
        {
            asm_debug_print(2, "OSKEL_SDM: section %s does not parse; starting from an empty record",
                            k_options_section);
            m_options->Clear();
        }
    }
    return found;
}

void ASM_OPTION2::store_vsection()
{
    // The result of the dump is ignored here: a dump that cannot be written does not undo or fail
    // the storing.
    store_record();
    write_dump();
}

void ASM_OPTION2::store_record()
{
    std::string bytes;
    m_options->SerializeToString(&bytes);
    // The section store is created on first use, so load_vsection on a fresh chip finds none and
    // the first build starts from an empty record.
    DBCM_VSECTIONS *store = m_dbcm_chip->get_vsections();
    if (store == nullptr)
    {
        asm_debug_print(2, "OSKEL_SDM: creating the vsections of chip 0");
        store = m_dbcm_chip->create_vsections();
        require(store != nullptr, "vsections != nullptr", __LINE__);
    }
    else
    {
        asm_debug_print(2, "OSKEL_SDM: the data of section %s will be overwritten", k_options_section);
    }
    store->add_or_overwrite(k_options_section, 1, k_options_section_number, bytes, true);
}

bool ASM_OPTION2::write_dump() const
{
    // With the switch off there is nothing to write, and that counts as success.
    if (!m_dump_option_data)
        return true;
    FIO_PATH dump(gen_make_project_output_path("asm_option_data_dump.txt"));
    // Taken against the current folder now, so that an error names the file
    // in full.
    dump.become_absolute();
    return asm_write_output_file(dump.fullpath(), asm_sdm_option_text(*m_options));
}

bool ASM_OPTION2::add_hash(const char *field, const std::string &hash)
{
    // Reloading first discards unsaved changes in m_options, so that the hash is added to the
    // stored record. Without a stored section the hash goes into the record as it stands.
    load_vsection();
    PB::OPTIONS_DEVICE *device = m_options->mutable_device();
    // Names other than "cvp" and "io" fall through to the hpio hash, so a new kind of hash needs
    // its own branch here.
    const std::string which = field;
    if (which == "cvp")
        device->set_cvp_hash(hash);
    else if (which == "io")
        device->set_io_hash(hash);
    else
        device->set_hpio_hash(hash);
    store_vsection();
    return true;
}

bool ASM_OPTION2::add_cvp_hash_into_dbcm(const std::string &hash)
{
    asm_debug_print(2, "    CVP_HASH:add_cvp_hash_into_dbcm begin ....");
    add_hash("cvp", hash);
    asm_debug_print(2, "    CVP_HASH:add_cvp_hash_into_dbcm end");
    return true;
}

bool ASM_OPTION2::add_io_hash_into_dbcm(const std::string &hash)
{
    asm_debug_print(2, "  IO_HASH:add_io_hash_into_dbcm begin ....");
    add_hash("io", hash);
    asm_debug_print(2, "  IO_HASH:add_io_hash_into_dbcm end");
    return true;
}

bool ASM_OPTION2::add_hpio_hash_into_dbcm(const std::string &hash) { return add_hash("hpio", hash); }
