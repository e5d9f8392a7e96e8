// Security options of the option record: the authentication key file,
// bitstream encryption and where its key is kept, the fuses, anti-tamper and
// attestation, and the rules that tie them together.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "asm_msg.h"
#include "asm_option2.h"
#include "bitsettings/bitsettings.pb.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "asm_option2_internal.h"
#include "cmp_facade.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/partcatalog.h"
#include "partcatalog/partcatalog_sdm_traits.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_revision_files.h"

namespace
{
// Translates the security settings of a project into the device part of the option record and
// checks that they do not contradict each other. validate_security leads: it reads the key file
// first, since the result decides whether encryption, anti-tamper and attestation are allowed,
// then fills the other fields and compares them at the end. A violated rule posts a message and
// raises the counter behind sdm_option_error_count, but the work goes on, so one run can report
// several problems. The clock and HPS fields of the record are only read here, so they must be
// filled beforehand.
constexpr const char *k_module = "ASM";

// Settings ids.
constexpr int k_key_file = 1399;
constexpr int k_enable_pr_pof_id = 1400;
constexpr int k_encryption = 1404;
constexpr int k_key_select = 1405;
constexpr int k_update_ratio = 1406;
constexpr int k_cnoc_scrambling = 1407;
constexpr int k_rsu_max_retry_count = 1409;
// First of nine consecutive ids; validate_security adds the table index to it, so the ids 1410 to
// 1418 must stay without gaps.
constexpr int k_first_fuse = 1410;
constexpr int k_response = 1422;
constexpr int k_frequency_detection = 1419;
constexpr int k_frequency_range = 1423;
constexpr int k_temperature_detection = 1420;
constexpr int k_temperature_upper = 1424;
constexpr int k_temperature_lower = 1425;
constexpr int k_vccl_detection = 1426;
constexpr int k_vccl_sdm_detection = 1427;
constexpr int k_voltage_trigger = 1428;
// Unlike its neighbours this one is collected from all generated options, not read as a single
// value.
constexpr int k_fpga_tamper = 645;
constexpr int k_self_kill_frequency = 1446;
constexpr int k_self_kill_temperature = 1447;
constexpr int k_self_kill_voltage = 1448;
constexpr int k_self_kill_fpga = 1449;
constexpr int k_alias_level_one = 1436;
constexpr int k_orv10_attestation = 1437;

void require(bool condition, const char *expression, int line)
{
    if (!condition)
        MSG_INTERNAL_ERROR::report(expression, k_module, __FILE__, line);
}

void post(MSG_POST *message)
{
    asm_post_message(message, false);
}

// Settings value to the fuse enumeration.
int fuse_value(int value)
{
    // 2 gives 1, 478 gives 2 and 479 gives 3. Everything else gives 0, including the default 3
    // that validate_security passes, and the later checks take 0 as a fuse that is not requested.
    switch (value)
    {
    case 2:
        return 1;
    case 478:
        return 2;
    case 479:
        return 3;
    default:
        return 0;
    }
}

int key_select_of(int value)
{
    // 476 selects 1 (eFuses) and 477 selects 2 (PUF). Any other value, including the default 475,
    // selects 0 (BBRAM).
    return value == 476 ? 1 : value == 477 ? 2 : 0;
}

int response_of(int value)
{
    // Maps 480 to 483 onto 1 to 4, for example 482 to 3. The default 52 falls outside and gives 0,
    // which turns anti-tamper off.
    return value >= 480 && value <= 483 ? value - 479 : 0;
}

// Plain function pointers: some bounds instrumentation misreads arrays of
// member pointers.
using FUSE_SETTER = void (*)(PB::OPTIONS_FUSE *, int32_t);
// In the order of the settings 1410 to 1418.
const FUSE_SETTER k_fuse_setters[] = {
    [](PB::OPTIONS_FUSE *f, int32_t v) { f->set_disable_jtag(v); },
    [](PB::OPTIONS_FUSE *f, int32_t v) { f->set_force_sdm_clock_to_int_osc(v); },
    [](PB::OPTIONS_FUSE *f, int32_t v) { f->set_force_encryption_key_update(v); },
    [](PB::OPTIONS_FUSE *f, int32_t v) { f->set_disable_virtual_efuses(v); },
    [](PB::OPTIONS_FUSE *f, int32_t v) { f->set_lock_security_efuses(v); },
    [](PB::OPTIONS_FUSE *f, int32_t v) { f->set_disable_hps_debug(v); },
    [](PB::OPTIONS_FUSE *f, int32_t v) { f->set_disable_encryption_key_in_efuses(v); },
    [](PB::OPTIONS_FUSE *f, int32_t v) { f->set_disable_encryption_key_in_bbram(v); },
    [](PB::OPTIONS_FUSE *f, int32_t v) { f->set_disable_puf_wrapped_encryption_key(v); },
};
} // namespace

// With the project directory /proj, "keys/a.bin" becomes /proj/keys/a.bin, while an absolute path
// is kept. With no project directory a relative path stays relative.
std::string asm_key_file_path(const std::string &value, const std::string &project_directory)
{
    std::filesystem::path path(value);
    if (path.is_relative() && !project_directory.empty())
        path = std::filesystem::path(project_directory) / path;
    return fio_simplified_path(path).string();
}

// On READ, bytes holds the whole file and reason is empty; on every other result bytes is empty
// and reason says why. MISSING is kept apart from REFUSED so that the caller can post a different
// message. trace_format must take a string and then an int, in that order.
ASM_KEY_FILE_READ asm_read_key_file(const std::string &path, const char *trace_format, std::string &bytes,
                                    std::string &reason)
{
    bytes.clear();
    reason.clear();
    FIO_INPUT_FILE input;
    // The size limit is given to open, and read_all is not tried when open fails. The status of
    // the input then tells which kind of failure it was.
    if (!input.open(path, k_asm_max_key_file_bytes) || !input.read_all(bytes))
    {
        // Drops what a read that failed halfway may have left, so that part of a key is not handed
        // on.
        bytes.clear();
        const int error = input.system_error();
        switch (input.status())
        {
        case FIO_INPUT_FILE::NOT_FOUND:
            reason = std::strerror(error != 0 ? error : ENOENT);
            // The status alone does not settle it: only no error code, ENOENT or ENOTDIR count as
            // a missing file. Another code, such as a denied permission, gives REFUSED with its
            // own text.
            return error == 0 || error == ENOENT || error == ENOTDIR ? ASM_KEY_FILE_READ::MISSING
                                                                     : ASM_KEY_FILE_READ::REFUSED;
        case FIO_INPUT_FILE::NOT_REGULAR:
            reason = "not a regular file";
            break;
        case FIO_INPUT_FILE::TOO_LARGE:
            reason = "larger than " + std::to_string(k_asm_max_key_file_bytes) + " bytes";
            break;
        default:
            // Without an error code the reason falls back to a general input error, so that it is
            // never the text for success.
            reason = std::strerror(error != 0 ? error : EIO);
            break;
        }
        return ASM_KEY_FILE_READ::REFUSED;
    }
    const uint64_t size = input.stated_size();
    // The trace names the file and its size, never its bytes.
    asm_debug_print(2, trace_format, path.c_str(), static_cast<int>(std::min<uint64_t>(size, INT32_MAX)));
    // Catches a file whose length did not match its stated size, for instance because it changed
    // while being read. This is tested before the minimum, so a truncated read is reported as a
    // mismatch and not as a short file.
    if (bytes.size() != size)
        reason = "read " + std::to_string(bytes.size()) + " bytes where its size is " + std::to_string(size);
    else if (size < k_asm_min_key_file_bytes)
        reason = "shorter than " + std::to_string(k_asm_min_key_file_bytes) + " bytes";
    // An empty reason is the sign of success here, so a new check only has to fill reason to
    // refuse the file.
    if (reason.empty())
        return ASM_KEY_FILE_READ::READ;
    bytes.clear();
    return ASM_KEY_FILE_READ::REFUSED;
}

// Returns true only when the key bytes have been stored in the record, and validate_security takes
// that as authentication being on. A failure adds exactly one error and leaves design_kky
// untouched.
bool ASM_OPTION2::read_key_file_status(const std::string &path)
{
    std::string bytes;
    std::string reason;
    const ASM_KEY_FILE_READ read = asm_read_key_file(path, "OPTION_KKY: read %s with bytesize : %d\n", bytes, reason);
    if (read != ASM_KEY_FILE_READ::READ)
    {
        asm_debug_print(2, "OPTION_KKY: %s: %s", path.c_str(), reason.c_str());
        // The reason is passed on only for a file that could not be used; a missing file needs
        // just its path.
        if (read == ASM_KEY_FILE_READ::MISSING)
        {
            asm_debug_print(2, "Failed to find Global KKY file %s", path.c_str());
            post(asm_msg_EASM_ASM_OPTION2_MISSING_KKY_FILE(path));
        }
        else
        {
            post(asm_msg_EASM_ASM_OPTION2_CANNOT_READ_KKY_FILE(path, reason));
        }
        ++sdm_option_error_count();
        return false;
    }
    m_options->mutable_device()->set_design_kky(bytes);
    return true;
}

// The steps depend on their order: authentication is settled first, the fields are filled next,
// and the comparisons come last because they read those fields. Several comparisons also reset the
// fuse in question to 0, so the record does not keep the contradiction after it has been reported.
void ASM_OPTION2::validate_security()
{
    // A reference and not a copy: read_key_file_status and validate_anti_tamper raise the same
    // counter during this call.
    int &errors = sdm_option_error_count();
    PB::OPTIONS_DEVICE *device = m_options->mutable_device();
    PB::OPTIONS_SDM *sdm = device->mutable_sdm();

    // 1. The authentication key file.
    bool authenticated = false;
    // A project without a key file is not an error in itself; authenticated just stays false, and
    // the checks at the end object if another option needs it.
    if (const HDB_OPTION *key_file = HDB_DERIVED_OPTION<2, 0>::get_single_option(*m_flat_cap, k_key_file, true))
    {
        const std::string value = key_file->get_string_value();
        const std::string path = asm_key_file_path(value, m_cmp->get_project_directory().fullpath());
        // An empty value names no file (its path is the project folder).
        if (value.empty())
        {
            asm_debug_print(2, "Failed to find Global KKY file %s", path.c_str());
            post(asm_msg_EASM_ASM_OPTION2_MISSING_KKY_FILE(path));
            ++errors;
        }
        else
        {
            authenticated = read_key_file_status(path);
        }
    }

    // 2. Ids and update retries.
    const HDB_OPTION *pr_pof_id = HDB_DERIVED_OPTION<1, 0>::get_single_option(*m_flat_cap, k_enable_pr_pof_id, true);
    // Absent means enabled, so the next check can fail only when the setting is explicitly off. It
    // must be stored before that check, which reads it back from the record.
    device->set_enable_pr_pof_id(pr_pof_id != nullptr ? pr_pof_id->get_bool_value() : true);
    sdm->set_rsu_max_retry_count(static_cast<uint32_t>(get_int_option(k_rsu_max_retry_count, 1)));

    // 3. Authentication of PR regions needs their ids.
    if (m_pr != nullptr && authenticated && !device->enable_pr_pof_id())
    {
        // Applies only when m_pr is set and the key file was read; other designs may turn the ids
        // off.
        ++errors;
        asm_debug_print(2, "Error: SOF_OPTION: PR POF ID must be enabled to allow authentication feature");
        post(asm_msg_EASM_ASM_ENABLE_PR_POF_ID_IS_REQUIRED_FOR_AUTHENTICATION());
    }

    // 4. Encryption.
    const HDB_OPTION *encryption = HDB_DERIVED_OPTION<1, 0>::get_single_option(*m_flat_cap, k_encryption, true);
    const bool encryption_requested = encryption != nullptr && encryption->get_bool_value();
    const DEV_PART_ENUM part = m_chip->get_part_enum();
    // Tested even when encryption is not requested, so an unusable part is an internal error in
    // both cases.
    require(part != DEV_PART_INVALID && part != DEV_PART_GENERIC,
            "(dev_part_enum != DEV_PART_INVALID) && (dev_part_enum != DEV_PART_GENERIC)", __LINE__);
    if (encryption_requested)
    {
        // Support is asked of the part in use, and a part without the trait adds an error only if
        // encryption was requested.
        if (m_part_manager->test_part_trait_of(part, DEV_PART_TRAIT_ENCRYPTION))
        {
            asm_debug_print(2, "SDM_OPTION: encryption capable because of AS device");
        }
        else
        {
            ++errors;
            post(asm_msg_EASM_ASM_ENCRYPTION_NOT_SUPPORTED());
        }
    }
    // Stores what was requested, even when the part does not support it; the error counted above
    // is what marks the conflict.
    sdm->set_encryption(encryption_requested);

    // 5. Every revision keeps its key in the same place.
    std::string current = "default";
    // The first readable revision replaces the starting "default" and becomes the reference for
    // those after it. The comparison is on the text: if the first revision reads empty and the
    // second names a key location, they differ, even if that location is what an empty setting
    // would lead to.
    for (const std::string &revision : acf_get_list_of_revisions_for_project(*ACF_MANAGER::get_acf_manager()))
    {
        std::vector<ACF_FILE_ASSIGNMENT> assignments;
        // A revision whose assignments cannot be read is left out of the comparison and adds no
        // error.
        if (!read_revision_assignments(revision, assignments))
            continue;
        // A revision without the assignment reads empty, whatever the
        // revision before it held.
        std::string value;
        for (const ACF_FILE_ASSIGNMENT &assignment : assignments)
        {
            if (assignment.category == ACF_FILE_CATEGORY_ENTITY &&
                assignment.variable == "PROGRAMMING_BITSTREAM_ENCRYPTION_KEY_SELECT")
            {
                // The first matching entity assignment of a revision counts; later ones with the
                // same name are not looked at.
                value = assignment.value;
                break;
            }
        }
        if (current == "default")
        {
            current = value;
        }
        else if (value != current)
        {
            // One mismatch is enough, so the loop stops and the problem is reported once, however
            // many revisions differ.
            post(asm_msg_EASM_ASM_OPTION2_ENCRYPTION_KEY_SEL());
            ++errors;
            break;
        }
    }

    // 6. Key storage, update ratio and scrambling.
    const int key_select = key_select_of(get_enum_option(k_key_select, 475));
    // The mapped value is kept in a local as well, because the fuse checks below compare against
    // the same numbering.
    sdm->set_encryption_key_select(key_select);
    sdm->set_encryption_update_ratio(static_cast<uint32_t>(get_int_option(k_update_ratio, 0)));
    sdm->set_cnoc_scrambling(get_bool_option(k_cnoc_scrambling, false));

    // 7. The fuses.
    PB::OPTIONS_FUSE *fuse = device->mutable_fuse();
    // The index picks both the setting and the setter: i = 5 reads 1415 and stores
    // disable_hps_debug. The bound 9, the length of the table and the range of ids must change
    // together.
    for (int i = 0; i < 9; ++i)
        k_fuse_setters[i](fuse, fuse_value(get_enum_option(k_first_fuse + i, 3)));

    // 8.
    validate_anti_tamper();
    // This call and the one before it fill the response and the attestation flag, which the last
    // two checks read, so neither can move below them.
    build_attestation();

    // 9 to 15: what the settings must not contradict.
    if (encryption_requested && !authenticated)
    {
        // The encryption request stays in the record; unlike the fuse conflicts below, nothing is
        // reset here.
        ++errors;
        asm_debug_print(2, "Error: SOF_OPTION: authentication must be enabled to do encryption");
        post(asm_msg_EASM_ASM_OPTION2_ENCRYPTION_WITHOUT_AUTHENTICATION());
    }
    // A nonzero init clock means that the configuration clock does not come from the internal
    // oscillator, so a fuse that forces that oscillator contradicts it. After the report the fuse
    // gives way and the clock setting stays.
    if (device->device_init_clock_hz() != 0 && fuse->force_sdm_clock_to_int_osc() != 0)
    {
        ++errors;
        asm_debug_print(2, "Error: SOF_OPTION: FORCE_SDM_CLOCK_TO_INT_OSC is set but config clock source is not Int Osc");
        post(asm_msg_EASM_ASM_OPTION2_INVALID_FORCE_SDM_CLOCK_TO_INT_OSC());
        fuse->set_force_sdm_clock_to_int_osc(0);
    }
    // has_hps comes first so that a device without HPS settings is not judged by default values.
    if (device->has_hps() && device->hps().hps_dap_split_mode() != 0 && fuse->disable_hps_debug() != 0)
    {
        ++errors;
        asm_debug_print(2, "Error: SOF_OPTION: DISABLE_HPS_DEBUG secu option is HPS DAP is enabled");
        post(asm_msg_EASM_ASM_OPTION2_INVALID_DISABLE_HPS_DEBUG());
        fuse->set_disable_hps_debug(0);
    }
    // Only the fuse that disables the selected key storage is a conflict; disabling the other two
    // is allowed. For example, setting 477 gives key_select 2, and if setting 1418 is 2 its fuse
    // value is 1, so the last branch reports the conflict and sets that fuse to 0.
    if (key_select == 1 && fuse->disable_encryption_key_in_efuses() != 0)
    {
        ++errors;
        asm_debug_print(2, "Error: SOF_OPTION: key_select is eFuses and security option has disabled it");
        post(asm_msg_EASM_ASM_OPTION2_INVALID_DISABLE_ENCRYPTION_KEY_IN_EFUSES());
        fuse->set_disable_encryption_key_in_efuses(0);
    }
    else if (key_select == 0 && fuse->disable_encryption_key_in_bbram() != 0)
    {
        ++errors;
        asm_debug_print(2, "Error: SOF_OPTION: key_select is BBRAM and security option has disabled it");
        post(asm_msg_EASM_ASM_OPTION2_INVALID_DISABLE_ENCRYPTION_KEY_IN_BBRAM());
        fuse->set_disable_encryption_key_in_bbram(0);
    }
    else if (key_select == 2 && fuse->disable_puf_wrapped_encryption_key() != 0)
    {
        ++errors;
        asm_debug_print(2, "Error: SOF_OPTION: key_select is PUF and security option has disabled it");
        post(asm_msg_EASM_ASM_OPTION2_INVALID_DISABLE_PUF_WRAPPED_ENCRYPTION_KEY());
        fuse->set_disable_puf_wrapped_encryption_key(0);
    }
    // The ratio defaults to 0, so forcing key updates without also setting a ratio ends up here.
    if (sdm->encryption_update_ratio() == 0 && fuse->force_encryption_key_update() != 0)
    {
        ++errors;
        asm_debug_print(2, "Error: SOF_OPTION: key_update ratio is 0 and security option has forced it");
        post(asm_msg_EASM_ASM_OPTION2_INVALID_FORCE_ENCRYPTION_KEY_UPDATE());
        fuse->set_force_encryption_key_update(0);
    }
    // A response of 0 means that anti-tamper is off and needs no authentication. The individual
    // detection flags need no test, since validate_anti_tamper clears them in that case.
    const PB::OPTIONS_ANTI_TAMPER &tamper = device->anti_tamper();
    if (tamper.has_response() && tamper.response() != 0 && !authenticated)
    {
        ++errors;
        asm_debug_print(2, "Error: SOF_OPTION: authentication must be enabled to do anti tamper");
        post(asm_msg_EASM_ASM_OPTION2_ANTI_TAMPER_WITHOUT_AUTHENTICATION());
    }
    // Depends on the flag that build_attestation has stored; the descriptive strings alone do not
    // require authentication.
    if (device->has_enable_orv10_attestation_commands() && device->enable_orv10_attestation_commands() &&
        !authenticated)
    {
        ++errors;
        asm_debug_print(2, "Error: SOF_OPTION: authentication must be enabled to do attestation");
        post(asm_msg_EASM_ASM_OPTION2_ATTESTATION_WITHOUT_AUTHENTICATION());
    }
}

// Each value is read, checked only if its detection is on, and stored. Most values out of range
// are replaced by the limit or default after the error is counted. The response decides at the end
// whether the switches stay, so even with anti-tamper off the errors found on the way still count.
void ASM_OPTION2::validate_anti_tamper()
{
    int &errors = sdm_option_error_count();
    PB::OPTIONS_ANTI_TAMPER *tamper = m_options->mutable_device()->mutable_anti_tamper();
    tamper->set_response(response_of(get_enum_option(k_response, 52)));

    const bool frequency = get_bool_option(k_frequency_detection, false);
    int percentage = get_int_option(k_frequency_range, 35);
    // Zero is taken as not set and becomes the default without a message.
    if (percentage == 0)
        percentage = 35;
    // With detection on, 42 is reported and 35 is stored; with detection off, 42 is stored as it
    // is and nothing is reported.
    if (frequency && percentage != 35 && percentage != 40 && percentage != 45 && percentage != 50)
    {
        asm_debug_print(2,
                        "SDM_OPTION: ANTI_TAMPER - frequency range detection is set to an illegal percentage:%d. "
                        "The valid range is 35,40,45 and 50%%",
                        percentage);
        post(asm_msg_EASM_ASM_OPTION2_INVALID_TAMPER_VALUE(percentage, "frequency"));
        ++errors;
        percentage = 35;
    }
    tamper->set_enable_frequency_detection(frequency);
    tamper->set_frequency_range_detection_in_percentage(static_cast<uint32_t>(percentage));

    const bool temperature = get_bool_option(k_temperature_detection, false);
    tamper->set_enable_temperature_detection(temperature);
    int upper = get_int_option(k_temperature_upper, 127);
    // With detection on, 130 is reported and stored as 127. The message is posted before the value
    // is replaced so that it shows what the user entered.
    if (temperature && upper > 127)
    {
        asm_debug_print(2, "SDM_OPTION: ANTI_TAMPER - temperature tamper upper_bound %d exceeds the limit 127", upper);
        post(asm_msg_EASM_ASM_OPTION2_INVALID_TAMPER_VALUE(upper, "temperature upper bound"));
        ++errors;
        upper = 127;
    }
    tamper->set_temperature_detection_upper_value(upper);
    int lower = get_int_option(k_temperature_lower, -128);
    if (temperature && lower < -128)
    {
        asm_debug_print(2, "SDM_OPTION: ANTI_TAMPER - temperature tamper lower_bound %d exceeds the limit -128", lower);
        post(asm_msg_EASM_ASM_OPTION2_INVALID_TAMPER_VALUE(lower, "temperature lower bound"));
        ++errors;
        lower = -128;
    }
    tamper->set_temperature_detection_lower_value(lower);
    // Compares the bounds after they have been limited: an upper bound of 130 and a lower bound of
    // 128 become 127 and 128 and fail here too. Equal bounds pass. Both values stay as stored,
    // since neither is known to be the wrong one.
    if (temperature && upper < lower)
    {
        asm_debug_print(2, "SDM_OPTION: ANTI_TAMPER - temperature tamper upper_bound %d lower than lower_bound %d",
                        upper, lower);
        post(asm_msg_EASM_ASM_OPTION2_INVALID_TAMPER_BOUND_VALUE(upper, lower));
        ++errors;
    }

    const bool vccl = get_bool_option(k_vccl_detection, false);
    const bool vccl_sdm = get_bool_option(k_vccl_sdm_detection, false);
    tamper->set_enable_vccl_voltage_detection(vccl);
    tamper->set_enable_vccl_sdm_voltage_detection(vccl_sdm);
    int trigger = get_int_option(k_voltage_trigger, 15);
    // The trigger is shared by the two voltage detections, so either of them makes the range of 15
    // to 100 apply; both ends are allowed.
    if ((vccl || vccl_sdm) && (trigger < 15 || trigger > 100))
    {
        asm_debug_print(2, "SDM_OPTION: ANTI_TAMPER - voltage tamper lower_bound %d exceeds the allowed range 15-100",
                        trigger);
        // A value from the settings files is the user's own, so it is reported and kept. A value
        // from elsewhere is replaced by 15 without adding an error.
        if (is_assignment_in_settings_files("VOLTAGE_TAMPER_DETECTION_TRIGGER"))
        {
            post(asm_msg_EASM_ASM_OPTION_SECU_VOLTAGE_TAMPER_TRIGGER_RANGE());
            ++errors;
        }
        else
        {
            trigger = 15;
        }
    }
    tamper->set_voltage_range_detection_in_percentage(static_cast<uint32_t>(trigger));

    // One option that is on is enough to turn detection on for the whole device; an empty list
    // leaves it off.
    bool fpga = false;
    for (const HDB_OPTION *option : m_flat_cap->get_all_generated_options(k_fpga_tamper, false))
        fpga = fpga || option->get_bool_value();
    tamper->set_enable_fpga_tamper_detection(fpga);

    // Self-kill acts on a detection, so asking for it while the matching detection is off is an
    // error. The flags are stored either way.
    const bool kill_frequency = get_bool_option(k_self_kill_frequency, false);
    const bool kill_temperature = get_bool_option(k_self_kill_temperature, false);
    const bool kill_voltage = get_bool_option(k_self_kill_voltage, false);
    const bool kill_fpga = get_bool_option(k_self_kill_fpga, false);
    if (kill_frequency && !frequency)
    {
        post(asm_msg_EASM_ASM_OPTION_SECU_ANTI_TAMPER_SELF_KILL("frequency", "frequency"));
        ++errors;
    }
    if (kill_temperature && !temperature)
    {
        post(asm_msg_EASM_ASM_OPTION_SECU_ANTI_TAMPER_SELF_KILL("temperature", "temperature"));
        ++errors;
    }
    // Either of the two voltage detections is enough for voltage self-kill.
    if (kill_voltage && !vccl && !vccl_sdm)
    {
        post(asm_msg_EASM_ASM_OPTION_SECU_ANTI_TAMPER_SELF_KILL("voltage", "voltage"));
        ++errors;
    }
    tamper->set_enable_self_kill_frequency_tamper(kill_frequency);
    tamper->set_enable_self_kill_temperature_tamper(kill_temperature);
    tamper->set_enable_self_kill_voltage_tamper(kill_voltage);
    tamper->set_enable_self_kill_fpga_tamper(kill_fpga);

    // Has to stay last, since it overrides the switches stored above. With the default response
    // 52, mapped to 0, and frequency detection on, one message is posted and all nine switches are
    // stored as false. The message does not raise the error counter, and the percentages and
    // temperature bounds keep their values.
    if (tamper->response() == 0)
    {
        if (frequency || temperature || vccl || vccl_sdm || fpga || kill_frequency || kill_temperature ||
            kill_voltage || kill_fpga)
            post(asm_msg_WASM_ASM_OPTION_SECU_ANTI_TAMPER_SETTINGS_OVERRIDE());
        tamper->set_enable_frequency_detection(false);
        tamper->set_enable_temperature_detection(false);
        tamper->set_enable_vccl_voltage_detection(false);
        tamper->set_enable_vccl_sdm_voltage_detection(false);
        tamper->set_enable_fpga_tamper_detection(false);
        tamper->set_enable_self_kill_frequency_tamper(false);
        tamper->set_enable_self_kill_temperature_tamper(false);
        tamper->set_enable_self_kill_voltage_tamper(false);
        tamper->set_enable_self_kill_fpga_tamper(false);
    }
}

// Copies settings without judging them; whether attestation is allowed is decided by
// validate_security afterwards, from the flag stored here.
void ASM_OPTION2::build_attestation()
{
    PB::OPTIONS_DEVICE *device = m_options->mutable_device();
    device->set_use_alias_level_one(get_bool_option(k_alias_level_one, false));
    device->set_enable_orv10_attestation_commands(get_bool_option(k_orv10_attestation, false));
    PB::OPTIONS_ATTESTATION *attestation = device->mutable_attestation();
    // The ids 1439 to 1445 follow the order of these calls. A setting that is absent is stored as
    // an empty string, so each field is set in every case.
    attestation->set_tcb_info_vendor(get_string_option_or(1439, std::string()));
    attestation->set_tcb_info_model(get_string_option_or(1440, std::string()));
    attestation->set_crl_distribution_point(get_string_option_or(1441, std::string()));
    attestation->set_rim_uri_prefix(get_string_option_or(1442, std::string()));
    attestation->set_rim_uri_suffix(get_string_option_or(1443, std::string()));
    attestation->set_sub_alt_name_manufacturer(get_string_option_or(1444, std::string()));
    attestation->set_sub_alt_name_product(get_string_option_or(1445, std::string()));
}
