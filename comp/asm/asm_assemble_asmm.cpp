// The assembler's driver and the project object the bitstream engine reads.
#include "asm_assemble_asmm.h"

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <optional>

#include "asm_dbh_utilities.h"
#include "asm_msg.h"
#include "asm_option2.h"
#include "asm_option2_pr.h"
#include "asm_root.h"
#include "asm_util.h"
#include "blocksettings/blocksettings.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "designdigest/flow_design_hash.h"
#include "imagewriter/imagewriter.h"
#include "instancetree/hdb_enable_pof.h"
#include "instancetree/instancetree.h"
#include "interner/interner.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kpr_utils.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "partcatalog/partcatalog.h"
#include "partcatalog/partcatalog_jtag.h"
#include "partloader/partloader.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"
#include "programshell/programshell_eval.h"
#include "runtimeinfo/gen_tcl_path.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_values.h"
#include "switchreader/switchreader.h"
#include "trialharness/trialharness.h"

namespace
{
constexpr const char *k_drv_module = "ASM";
constexpr int k_trait_advance_info = 4;
// A part with the advance-information trait is refused by default. This second trait lets an INI
// variable or regression test mode switch it back on.
constexpr int k_trait_ready = 5;
constexpr int k_family_always_flow_hash = 50;
// Settings ids.
constexpr int k_restart_after_error = 1304;
// Setting 1367 asks for the raw binaries of the PR files; setting 1435, or an existing file named
// by 1399, withdraws the request again in asm_collect_programming_file_options.
constexpr int k_pr_rbf_files = 1367;
constexpr int k_pr_encryption = 1435;
constexpr int k_key_file = 1399;
constexpr int k_setting_1319 = 1319;
constexpr int k_setting_1432 = 1432;
constexpr int k_device_tcl = 621;
// The device's own Tcl file is read whole; none is near this size.
constexpr uint64_t k_max_device_tcl_bytes = uint64_t{16} << 20;
// The ignored legacy settings, in the order they are named.
constexpr int k_ignored_first[] = {1365, 1366};
// Kept apart from the two lists because its name goes between them. With every ignored setting on,
// the warning names 1365, 1366, 1368, 1321, 1535, 1536, 1534, 1533, in that order.
constexpr int k_ignored_text = 1368;
constexpr int k_ignored_after_text[] = {1321, 1535, 1536, 1534, 1533};

// The code after a call uses the tested value straight away, often through a pointer, so the test
// has to come before the first use.
void drv_require(bool condition, const char *expression, int line)
{
    if (!condition)
        MSG_INTERNAL_ERROR::report(expression, k_drv_module, __FILE__, line);
}

std::string lower(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char above 127 can have.
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// A setting of the revision section.
const HDB_OPTION *revision_option(CMP_FACADE *cmp, int id, int kind)
{
    // Null stands both for a missing revision section and for a setting that is not found. Callers
    // pass kind 1 before reading a bool and kind 2 before reading a string.
    const HDB_NAMESPACE *section = cmp->get_revision_section();
    return section != nullptr ? hdb_derived_option(*section, id, kind) : nullptr;
}

// The default counts only when no option is found; an option that is present and off gives false
// even if the default is true.
bool revision_bool(CMP_FACADE *cmp, int id, bool default_value = false)
{
    const HDB_OPTION *option = revision_option(cmp, id, 1);
    return option != nullptr ? option->get_bool_value() : default_value;
}

std::string variable_name(int id) { return acf_get_variable_user_name(static_cast<ACF_VARIABLE_TYPE_ENUM>(id)); }

const char *part_user_name(DEV_PART_ENUM part)
{
    const DEV_PART_INFO *info = DEV_PART_MANAGER::get().get_info(part);
    return info != nullptr ? info->name : "";
}

bool ends_with_ignoring_case(const std::string &text, const std::string &tail)
{
    // The length is compared first, since for a text shorter than the tail the unsigned
    // subtraction would wrap and substr would throw.
    return text.size() >= tail.size() && lower(text.substr(text.size() - tail.size())) == lower(tail);
}

// A name of the block-configuration name space.
KSYM bcm_name(const std::string &name) { return KSYM::use(KSYM::use_namespace(BCM_NAMESPACE::name), name); }

// The value of a device-tree block's attribute; empty when it has none.
std::optional<std::string> attribute_of(const DBCM_INSTANCE *instance, const char *name)
{
    // A null block gives an empty answer, as an absent attribute does. Lookups can therefore be
    // chained through child_of and compared at the end, without a test at each level.
    if (instance == nullptr)
        return std::nullopt;
    const KSYM value = instance->get_symbol(bcm_name(name));
    if (value.is_null())
        return std::nullopt;
    return value.name();
}

const DBCM_INSTANCE *child_of(const DBCM_INSTANCE *instance, const std::string &name)
{
    return instance != nullptr ? instance->get_child_instance(bcm_name(name)) : nullptr;
}

// A block's type; a block added by name stands for the type of its name.
std::string type_of(const DBCM_INSTANCE &instance)
{
    return instance.get_type().is_null() ? instance.get_name().name() : instance.get_type().name();
}

// The format must hold exactly one int conversion, and results longer than 63 characters are cut.
// For example "gpio_wrapper_%d" with 1 gives "gpio_wrapper_1".
std::string numbered(const char *format, int n)
{
    char text[64];
    std::snprintf(text, sizeof text, format, n);
    return text;
}
} // namespace

// ------------------------------------------------------------------ helpers

std::string asm_sof_receipt_line(uint32_t jtag_user_code, uint32_t checksum, const std::string &design_hash,
                                 const std::string &sof_path)
{
    // Built whole: a path of any length fits.
    char words[64];
    // The fixed part is 49 characters, as both numbers are padded to eight hex digits, so 64 bytes
    // are enough. Code 0xFF and checksum 0x1234 give "JTAG usercode = 0x000000FF,Checksum =
    // 0x00001234,".
    std::snprintf(words, sizeof words, "JTAG usercode = 0x%08X,Checksum = 0x%08X,", jtag_user_code, checksum);
    return std::string(words) + "Design hash = " + asm_hex_upper(design_hash) + " ; " + sof_path;
}

// Takes the path back out of receipt lines laid out as asm_sof_receipt_line builds them, with " ;
// " before the path. Lines without a semicolon, or whose path does not end in lower-case ".pmsf",
// are passed over; the order is kept and duplicates stay.
std::vector<std::string> asm_pmsf_files_of_receipts(const std::vector<std::string> &lines)
{
    std::vector<std::string> files;
    for (const std::string &line : lines)
    {
        const size_t semicolon = line.rfind(';');
        if (semicolon == std::string::npos)
            continue;
        // The path starts two characters after the semicolon, past the blank. A line that ends
        // right at the semicolon gives an empty name, where substr would otherwise throw for a
        // start beyond the end.
        const std::string name = semicolon + 2 <= line.size() ? line.substr(semicolon + 2) : std::string();
        const size_t at = name.rfind(".pmsf");
        // The last ".pmsf" must also be the end of the name. "out/a.pmsf" has 10 characters and
        // the match at 5, and 5 + 5 = 10, so it is kept; "a.pmsf.bak" has the match at 1, and 1 +
        // 5 is not 10.
        if (at != std::string::npos && at + 5 == name.size())
            files.push_back(name);
    }
    return files;
}

// True only when the part may be assembled and the POF setting allows it. A false answer does not
// by itself stop the driver, which goes on when write_empty_sof is set. The support mask is only
// logged and has no part in the decision.
bool asm_check_asm_support(CMP_FACADE *cmp, DEV_PART_MANAGER *part_manager, int part, unsigned long support_mask)
{
    asm_debug_print(2, "Checking for ASM support");
    asm_debug_print(2, "Initial ASM support_mask is 0x%lX", support_mask);
    const DEV_PART_ENUM part_enum = static_cast<DEV_PART_ENUM>(part);
    bool result = true;
    // An advance part starts as refused. Having the ready trait is not enough: the INI variable or
    // regression test mode must agree as well. Parts without the advance trait skip all this and
    // stay supported.
    if (part_manager->test_part_trait_of(part_enum, k_trait_advance_info))
    {
        result = false;
        if (part_manager->test_part_trait_of(part_enum, k_trait_ready))
        {
            if (cfg_is_on("asm_enable_advanced_devices", false))
            {
                asm_debug_print(2, "INI variable forces ASM. Where did you get this?");
                result = true;
            }
            else if (tst_is_regtest_mode())
            {
                asm_debug_print(2, "Regtest mode enables ASM because this part is ready");
                result = true;
            }
        }
    }
    HDB_OPTION_INTERFACE *cap = cmp->get_revision_option_interface();
    drv_require(cap != nullptr, "cap_inst", __LINE__);
    if (result)
    {
        // The enable-POF setting can be read only from a namespace. When the option interface is
        // not one, the cast gives null and the POF counts as enabled.
        const HDB_NAMESPACE *ns = dynamic_cast<const HDB_NAMESPACE *>(cap);
        if (ns == nullptr || hdb_get_enable_pof(*ns))
        {
            asm_debug_print(2, "ASM will generate SOF file");
            return true;
        }
        asm_debug_print(2, "POF is disabled because LUMETA_ENABLE_POF is set to OFF");
        asm_post_message(asm_msg_EASM_ASM_BENCHMARK_COMPILE(), true);
        result = false;
    }
    // The result is false by now, whether the part or the POF setting refused it. With
    // write_empty_sof on, only the warning is left out; the driver tests the same variable itself
    // to carry on.
    if (cfg_is_on("write_empty_sof", false))
    {
        asm_debug_print(2, "ASM will generate empty SOF file");
        return result;
    }
    asm_debug_print(2, "ASM will NOT generate a sof file");
    asm_post_message(asm_msg_WASM_ASM_ADVANCE_INFO(part_user_name(part_enum)), true);
    return result;
}

// Sets bit 0 of the flags for restart after error and bit 1 for raw binaries of the PR files, and
// appends the user names of ignored settings that are on. Settings 1304 and 1367 on give 3; with
// encryption also on, bit 1 is dropped and 1 remains. Bit 1 is not cleared when 1367 is off, so
// the caller starts from 0.
void asm_collect_programming_file_options(CDB_CHIP_DB_ENTRY *chip, CMP_FACADE *cmp, unsigned &flags,
                                          std::vector<std::string> &names)
{
    if (revision_bool(cmp, k_restart_after_error))
        flags |= 1u;
    else
        flags &= ~1u;
    for (const int id : k_ignored_first)
    {
        if (revision_bool(cmp, id))
            names.push_back(variable_name(id));
    }
    if (revision_bool(cmp, k_pr_rbf_files))
    {
        flags |= 2u;
        if (revision_bool(cmp, k_pr_encryption))
        {
            asm_post_message(asm_msg_WASM_ASM_PR_RBF_NOT_GENERATED_WITH_ENCRYPTION(), true);
            flags &= ~2u;
        }
        // The key file is looked up in the flat state of the root design, not in the revision
        // section as the other settings are. It withdraws the raw binaries only when the path is
        // not empty and the file exists. With encryption on too, both warnings are posted.
        const HDB_NAMESPACE &flat = KHD_ROOT::get().get_design(std::string()).get_flat_state().get_hdb();
        if (const HDB_OPTION *key = hdb_derived_option(flat, k_key_file, 2))
        {
            const std::string path = key->get_string_value();
            if (!path.empty() && FIO_FILE_SYSTEM::exists(FIO_PATH(path)))
            {
                asm_post_message(asm_msg_WASM_ASM_PR_RBF_NOT_GENERATED_WITH_KKY(), true);
                flags &= ~2u;
            }
        }
    }
    if (revision_bool(cmp, k_ignored_text))
        names.push_back(variable_name(k_ignored_text));
    for (const int id : k_ignored_after_text)
    {
        if (revision_bool(cmp, id))
            names.push_back(variable_name(id));
    }
    const int mode = static_cast<int>(chip->get_programming_mode());
    // The accepted modes have gaps: 7, 13, 14, negative values and values above 17 end in an
    // internal error. A mode new to the chip database must be added here before such a compile can
    // pass.
    const bool known = (mode >= 0 && mode <= 6) || (mode >= 8 && mode <= 12) || mode == 15 || mode == 16 || mode == 17;
    drv_require(known, "Unrecognized Programming mode", __LINE__);
}

// Looks for an LVDS output buffer that is on, is fed from the I/O register and has a register set
// to GPIO. Each matching tile has 4 wrappers with 6 buffers and 2 registers per buffer, so up to
// 48 registers are tested, and the first hit ends the search. The driver uses the answer to pick
// the POF id; a null chip gives false.
bool asm_has_lvds_gpio_output(const DBCM_CHIP *chip)
{
    if (chip == nullptr)
        return false;
    for (const std::unique_ptr<DBCM_INSTANCE> &tile_owner : chip->get_device()->get_bcm_instances())
    {
        const DBCM_INSTANCE *tile = tile_owner.get();
        const std::string type = type_of(*tile);
        if (type != "io_48_lvds_tile" && type != "io_48_lvds_tile_hps" && type != "io_48_lvds_tile_edge")
            continue;
        for (int h = 0; h <= 3; ++h)
        {
            const DBCM_INSTANCE *wrapper = child_of(tile, numbered("xio_lane_lvds_wrapper_%d", h));
            const DBCM_INSTANCE *lane = child_of(wrapper, "xio_12_lane");
            for (int i = 0; i <= 5; ++i)
            {
                // The register block and the buffer are paired by the same index i, though one
                // lies under the lane and the other directly under the wrapper. Changing one name
                // without the other would test a buffer against another buffer's registers.
                const DBCM_INSTANCE *ioereg = child_of(lane, numbered("ioereg_top_%d_", i));
                const DBCM_INSTANCE *buf = child_of(child_of(wrapper, numbered("xio_lvdsio_buf_x2_%d", i)),
                                                    "xio_lvds_buf");
                const DBCM_INSTANCE *out = child_of(buf, "xlvdsout");
                // A missing block or attribute gives an empty optional, which is unequal to any
                // text, so an incomplete buffer is skipped just like one that is switched off.
                if (attribute_of(out, "a_iob_lvdsout") != "A_IOB_LVDSOUT_ON" ||
                    attribute_of(buf, "a_iob_lvdsout_source") != "A_IOB_LVDSOUT_SOURCE_IOREG")
                    continue;
                for (int j = 0; j <= 1; ++j)
                {
                    const DBCM_INSTANCE *reg = child_of(child_of(ioereg, numbered("gpio_wrapper_%d", j)), "gpio_reg");
                    const DBCM_INSTANCE *jtag = child_of(reg, "xio_jtag");
                    bool answer = false;
                    // The attribute on the JTAG block decides whenever it is present; the
                    // register's own is read only when the JTAG block has none. A JTAG value other
                    // than GPIO_SEL therefore gives no hit even if the register says GPIO_SEL.
                    if (const std::optional<std::string> value = attribute_of(jtag, "a_rb_gpio_or_ddr_sel"))
                    {
                        asm_debug_print(2, "JTAG\n");
                        answer = *value == "GPIO_SEL";
                    }
                    else if (const std::optional<std::string> reg_value = attribute_of(reg, "a_rb_gpio_or_ddr_sel"))
                    {
                        asm_debug_print(2, "GPIO_REG\n");
                        answer = *reg_value == "GPIO_SEL";
                    }
                    if (answer)
                        return true;
                }
            }
        }
    }
    return false;
}

// ------------------------------------------------------------------ project

class ASM_MY_PROJECT::MY_DBH final : public ASM_IDBH
{
public:
    explicit MY_DBH(ASM_MY_PROJECT &project) : m_project(project) {}
    void set_tag_data(size_t length, const char *bytes) override
    {
        // Copied with its length, so zero bytes inside the tag survive. The tag record then points
        // at the project's own string, which must stay where it is for as long as the record is
        // used.
        m_project.m_tag_data.assign(bytes, length);
        m_project.m_dbh_tag_data.tag_data = &m_project.m_tag_data;
    }

private:
    ASM_MY_PROJECT &m_project;
};

// Gathers what the engine will ask for: device tree, names, routing information, user code, paths,
// region sets and design hash. No output file is written here. When a region set is refused it
// returns early with the design hash unset, so has_refused_file_names must be asked before the
// project is used.
ASM_MY_PROJECT::ASM_MY_PROJECT(CMP_FACADE *cmp, const DEV_DEVICE *device, DEV_PART_MANAGER *part_manager,
                               CDB_CHIP_DB_ENTRY *chip, int construction_code, ASM_OPTION2 *option2)
    : m_cmp(cmp), m_option2(option2), m_construction_code(construction_code)
{
    drv_require(device != nullptr, "dev_device != NULL", __LINE__);
    drv_require(cmp != nullptr, "cmp != NULL", __LINE__);
    drv_require(chip != nullptr, "chip != NULL", __LINE__);
    DBCM_DB_MANAGER *manager = DBCM_DB_MANAGER::get_or_create_instance();
    drv_require(manager != nullptr, "dbcm_db_manager != NULL", __LINE__);
    m_dbcm_chip = manager->get_chip(0);
    drv_require(m_dbcm_chip != nullptr, "m_dbcm_chip != NULL", __LINE__);
    m_dbcm_device = m_dbcm_chip->get_device();
    drv_require(m_dbcm_device != nullptr, "m_dbcm_device != NULL", __LINE__);
    // The bundle is a process-wide singleton, so one that is already there is kept and a new one
    // is made only when none exists.
    if (DBCM_BUNDLE_SINGLETON::get_bundle() == nullptr)
        DBCM_BUNDLE_SINGLETON::create_instance(new DBCM_BUNDLE(m_dbcm_chip, nullptr, nullptr));
    manager->load_asm_data();
    asm_debug_print(2, "Copying borrowed bits to lent bits");
    m_dbcm_chip->copy_borrowed_bits_to_lent_bits(2147483647);

    const DEV_BASIC_INFO *basic = device->get_basic_info();
    drv_require(basic != nullptr, "basic_info != NULL", __LINE__);
    DEV_DEVICE_ENUM device_enum = basic->get_device_enum();
    const DEV_PART_ENUM part = basic->get_part_enum();
    // A device derived from a base device is replaced by its base here. The device name, the
    // family, the accessor's device and the device's Tcl file name then follow the base, while the
    // part keeps its own identity.
    if (const DEV_DEVICE_ENUM base = part_manager->get_base_device_of(device_enum); base != 0)
        device_enum = base;
    const DEV_DEVICE_INFO *device_info = part_manager->get_device_info(device_enum);
    m_device_name = lower(device_info != nullptr ? device_info->name : "");
    m_part_name = lower(part_user_name(part));
    const DEV_FAMILY_ENUM family = part_manager->get_family_of_device(device_enum);
    const DEV_FAMILY_INFO *family_info = DEV_FAMILY_MANAGER::get().get_info(family);
    const std::string family_name = lower(family_info != nullptr ? family_info->debug_string : "");

    KASM_ACCESSOR_PROXY *proxy = set_and_get_asm_kasm_accessor(nullptr, false);
    // The assembler tool registers its accessor first; without one the
    // device cannot be selected.
    drv_require(proxy != nullptr, "kasm_accessor_proxy != NULL", __LINE__);
    proxy->select_device(device_enum, part);

    // Owned by the project through a raw pointer and deleted in the destructor.
    m_route_info = bitgenerator_create_iroute_info(device->get_die_info()->get_dygr_die_info(), family_name, device);

    if (const int variable = static_cast<int>(cmp->get_user_jtag_code_variable()); variable != 0)
    {
        if (const HDB_OPTION *option = revision_option(cmp, variable, 2))
        {
            unsigned value = 0;
            // Read as hexadecimal with or without a 0x prefix, up to the first other character:
            // "1F" and "0x1F" both give 31. A text with no hex digits leaves the user code at its
            // initial value.
            if (std::sscanf(option->get_string_value().c_str(), "%x", &value) == 1)
                m_jtag_user_code = value;
        }
    }
    if (acf_variable_includes_family(static_cast<ACF_VARIABLE_TYPE_ENUM>(k_setting_1319), family))
        m_setting_1319 = revision_bool(cmp, k_setting_1319);
    // Unlike 1319, this setting counts as on when the revision does not mention it, so for a
    // family that has the setting only an explicit off keeps the member at its initial value.
    if (acf_variable_includes_family(static_cast<ACF_VARIABLE_TYPE_ENUM>(k_setting_1432), family) &&
        revision_bool(cmp, k_setting_1432, true))
        m_setting_1432 = true;

    // The revision name names the output files; the driver has refused a
    // name that would not stay a file name in the output folder. The folder
    // is named here and made by the writer of each file, once nothing can
    // refuse the run any more.
    const std::string sof_name = fio_revision_file_name(cmp->get_revision_name(), "sof");
    if (sof_name.empty())
        MSG_INTERNAL_ERROR::report_varg(k_drv_module, __FILE__, __LINE__,
                                        "Revision name \"%s\" cannot name the SOF", cmp->get_revision_name().c_str());
    const std::string output_folder = gen_get_project_output_directory();
    m_sof_path = (FIO_PATH(output_folder) / sof_name).fullpath();
    m_crf_network = chip->get_crf_re_network();

    FIO_PATH base(output_folder);
    base.append(cmp->get_revision_name());
    m_dbh = std::make_unique<MY_DBH>(*this);
    m_dbh_processor = std::make_unique<ASM_DBH_PROCESSOR>(m_dbh.get(), cmp, chip, m_part_name, base.fullpath(), true);

    // What the region sets' files need, their settings' errors (an illegal
    // PR POF id, a missing base file) posted here; the files are written
    // later, by the driver's writer.
    const bool advance = part_manager->test_part_trait_of(part, k_trait_advance_info);
    // For an advance part the PR files need one of two INI variables, otherwise a warning takes
    // their place and the set stays empty without being a refusal. Only an empty result from
    // collect_region_set marks the names as refused.
    if (const DBCM_REGIONS *regions = m_dbcm_chip->get_regions(0))
    {
        if (!advance || cfg_is_on("asm_enable_advanced_devices", false) ||
            cfg_is_on("asm_enable_advanced_devices_partial_reconfiguration", false))
        {
            m_pr_set = collect_region_set(cmp, regions, 0);
            m_file_names_refused = !m_pr_set;
        }
        else
        {
            asm_debug_print(2, "ASM will NOT generate pmsf files");
            asm_post_message(asm_msg_WASM_ASM_PR_ADVANCE_INFO(m_part_name), true);
        }
    }
    if (m_file_names_refused)
        return;
    if (const DBCM_REGIONS *regions = m_dbcm_chip->get_regions(1))
    {
        // The general advanced-devices variable does not open this set; an advance part needs the
        // error-detection variable. Skipping it posts no message.
        if (!advance || cfg_is_on("asm_enable_advanced_devices_error_detection", false))
        {
            m_error_detection_set = collect_region_set(cmp, regions, 1);
            m_file_names_refused = !m_error_detection_set;
        }
    }
    if (m_file_names_refused)
        return;

    KHD_PARTITION &top = KHD_ROOT::get().get_design(std::string()).get_top_partition();
    const std::string hash = KPR::UTILS::get_design_hash(top.get_hdb());
    // The top partition's hash is preferred. The hash computed from the revision section is used
    // when the partition has none, and for family 50 even when it has one.
    if (static_cast<int>(family) != k_family_always_flow_hash && !hash.empty())
        m_design_hash = hash;
    else
    {
        const std::pair<uint64_t, uint64_t> values = flow_get_design_hash(cmp->get_revision_section());
        m_design_hash.clear();
        // Lays the pair out as 16 raw bytes, the second value first and each value from its lowest
        // byte up. A second value of 0x0102 starts the hash with the bytes 02 01, followed by six
        // zero bytes. The zeros count, so the hash must be handled by its length.
        for (const uint64_t value : {values.second, values.first})
        {
            for (int b = 0; b < 8; ++b)
                m_design_hash.push_back(static_cast<char>((value >> (8 * b)) & 0xFFu));
        }
    }
}

// The partition sets may still be null here, for which delete does nothing. The empty set that the
// getters hand out in their place is not stored in these members, so it is not deleted.
ASM_MY_PROJECT::~ASM_MY_PROJECT()
{
    delete m_error_detection_partitions;
    delete m_pr_partitions;
    delete m_route_info;
}

bool ASM_MY_PROJECT::write_debug_node_file()
{
    // The output folder is made before the processor writes into it.
    gen_make_project_output_directory();
    m_dbh_processor->process();
    return !m_dbh_processor->has_failed();
}

// Hands out an empty set while the project has none, so that callers can go straight to size()
// without a null test.
ASM2_IPARTITIONS *ASM_MY_PROJECT::get_pr_partitions() const
{
    return m_pr_partitions != nullptr ? m_pr_partitions : bitgenerator_get_empty_partitions();
}

ASM2_IPARTITIONS *ASM_MY_PROJECT::get_error_detection_partitions() const
{
    return m_error_detection_partitions != nullptr ? m_error_detection_partitions
                                                   : bitgenerator_get_empty_partitions();
}

int ASM_MY_PROJECT::get_route_info_item_a() const { return m_route_info->get_route_info_item_a(); }

int ASM_MY_PROJECT::get_route_info_item_b() const { return m_route_info->get_route_info_item_b(); }

// Evaluates a device's own Tcl script when setting 621 is on. Nothing here can fail the run: a
// missing, unreadable or empty file and a script error are only logged.
void ASM_MY_PROJECT::device_specific_tcl()
{
    const HDB_OPTION_INTERFACE *cap = m_cmp->get_revision_option_interface();
    const HDB_OPTION *option = cap != nullptr ? hdb_derived_option(*cap, k_device_tcl, 1) : nullptr;
    if (option == nullptr || !option->get_bool_value())
        return;
    FIO_PATH path(gen_get_tcl_internal_fullpath());
    // The extension goes after the whole device name.
    path.append("kasm").append(m_device_name + ".tcl");
    const std::string file = path.fullpath();
    FIO_INPUT_FILE in;
    std::string text;
    if (!in.open(file, k_max_device_tcl_bytes))
    {
        asm_debug_print(2, "device_specific_tcl: Not found %s", file.c_str());
        return;
    }
    asm_debug_print(2, "device_specific_tcl: Found %s", file.c_str());
    if (!in.read_all(text))
    {
        asm_debug_print(2, "device_specific_tcl: %s", in.error_text().c_str());
        return;
    }
    if (text.empty())
    {
        asm_debug_print(2, "device_specific_tcl: Empty tcl_value");
        return;
    }
    asm_debug_print(2, kexe_evaluate_tcl_command(text) ? "device_specific_tcl: TCL_OK " : "device_specific_tcl: TCL_FAIL ");
}

// Passes the hash on to the options object and reports it to the user. A null hash becomes empty
// text, and a project built without options only logs the call.
void ASM_MY_PROJECT::set_cvp_hash(const char *hash)
{
    asm_debug_print(2, "CVP_HASH:ASM_MY_PROJECT::set_cvp_hash begin...");
    if (m_option2 != nullptr)
    {
        asm_debug_print(2, "  CVP_HASH:ASM_MY_PROJECT::set_cvp_hash to call asm_option2 object");
        const std::string text = hash != nullptr ? hash : "";
        asm_post_message(asm_msg_IASM_ASM_REPORT_HASH("CVP", text), true);
        m_option2->add_cvp_hash_into_dbcm(text);
    }
    asm_debug_print(2, "CVP_HASH:ASM_MY_PROJECT::set_cvp_hash end...");
}

// Works as set_cvp_hash does, but posts no message to the user.
void ASM_MY_PROJECT::set_io_hash(const char *hash)
{
    asm_debug_print(2, "IO_HASH:ASM_MY_PROJECT::set_io_hash begin...");
    if (m_option2 != nullptr)
    {
        asm_debug_print(2, "  IO_HASH:ASM_MY_PROJECT::set_io_hash to call asm_option2 object");
        m_option2->add_io_hash_into_dbcm(hash != nullptr ? hash : "");
    }
    asm_debug_print(2, "IO_HASH:ASM_MY_PROJECT::set_io_hash end...");
}

// Returns a fresh list that the caller may change freely; it is empty when the project has no
// options object.
std::vector<std::pair<int, int>> ASM_MY_PROJECT::get_hps_emif_settings()
{
    std::vector<std::pair<int, int>> pairs;
    if (m_option2 != nullptr)
    {
        for (const auto &[first, second] : m_option2->get_hps_emif_settings())
            pairs.emplace_back(first, second);
    }
    return pairs;
}

void ASM_MY_PROJECT::set_hpio_hash(const char *hash)
{
    if (m_option2 != nullptr)
        m_option2->add_hpio_hash_into_dbcm(hash != nullptr ? hash : "");
}

bool ASM_MY_PROJECT::has_mailbox_abort_feature()
{
    return m_option2 != nullptr && m_option2->has_mailbox_abort_feature();
}

// ------------------------------------------------------------------ driver

namespace
{
// The legacy programming-file settings: the flags of the PR raw binaries,
// and the warning naming the settings that are ignored.
unsigned check_legacy_settings(CDB_CHIP_DB_ENTRY *chip, CMP_FACADE *cmp)
{
    // Must start at 0, because the collecting function leaves the raw-binary bit untouched when
    // its setting is off.
    unsigned flags = 0;
    std::vector<std::string> names;
    asm_collect_programming_file_options(chip, cmp, flags, names);
    if (!names.empty())
    {
        std::string joined;
        for (const std::string &name : names)
            joined += (joined.empty() ? "" : ", ") + name;
        asm_post_message(asm_msg_WASM_ASM_PGM_FILE_GEN_NOT_SUPPORTED(joined), true);
    }
    return flags;
}

// Missing options, or options without a PR part, count as no PR security.
bool has_pr_security(const ASM_OPTION2 *option2)
{
    const ASM_OPTION2_PR *pr_options = option2 != nullptr ? option2->get_pr_options() : nullptr;
    return pr_options != nullptr && pr_options->get_pr_security();
}

// The raw binaries (and texts) of the PR regions' .pmsf files the engine
// wrote; false when one could not be read or written (posted), and nothing
// is written after it.
bool write_pr_raw_binaries(const std::vector<std::string> &region_receipts, unsigned flags)
{
    for (const std::string &pmsf : asm_pmsf_files_of_receipts(region_receipts))
    {
        drv_require(pmsf.size() > 5 && ends_with_ignoring_case(pmsf, ".pmsf"), "pmsf_name ends in .pmsf", __LINE__);
        // Drops the four letters "pmsf" and keeps the dot: "out/a.pmsf" has 10 characters, the
        // first 6 are "out/a.", and the result is "out/a.rbf".
        const std::string rbf = pmsf.substr(0, pmsf.size() - 4) + "rbf";
        PGMIO_FILE_OPTIONS options;
        options.set_create_rbf_file(true);
        if (lower(cfg_get_value("pgmio_write_pr_text_file", std::string())) == "ttf")
            options.set_create_ttf_file(true);
        PGMIO_FILE_ERROR error;
        // Bit 0 of the flags, restart after error, is handed to the file writer here; bit 1 was
        // already tested by the caller to decide whether to come here at all.
        if (!PGMIO_ASSEMBLER_SCRIBE::write_pmsf_secondary_file(pmsf, rbf, options, (flags & 1u) != 0,
                                                               cfg_is_on("enhanced_bitstream_compression", false),
                                                               &error))
        {
            // The failure may lie in the .pmsf being read or in the file being written, and each
            // kind carries its reason in a different field of the error.
            if (error.reading)
                asm_post_read_error(error.path, error.error);
            else
                asm_post_write_error(error.path, error.write.reason);
            return false;
        }
    }
    return true;
}
} // namespace

int asm_bcm_device(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, ASM_OPTION2 *option2, unsigned long support_mask,
                   DEV_PART_MANAGER *part_manager)
{
    // For callers with no files of their own to land in the same set. The mark is declared before
    // the writer that is given it, so it also outlives it.
    const MSG_ERROR_MARK run;
    ASM_OUTPUT_WRITER outputs(run);
    return asm_bcm_device(cmp, chip, option2, support_mask, part_manager, outputs);
}

// Runs the stage in three parts: checks that may still refuse, output steps queued in the writer
// and run together by write(), then the report tables. Returns the engine's index for the SOF, or
// -1 when a check refuses, a file cannot be written or an error was posted on the way.
int asm_bcm_device(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, ASM_OPTION2 *option2, unsigned long support_mask,
                   DEV_PART_MANAGER *part_manager, ASM_OUTPUT_WRITER &outputs)
{
    drv_require(cmp != nullptr, "cmp != NULL", __LINE__);
    // An error posted on the way (a missing base file of a PR region, a
    // setting refused by the support check) fails the stage.
    const MSG_ERROR_MARK errors;
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    ASM_RPT_DATA_CACHE cache(chip);
    asm_memory_report("beginning asm_bcm_device");

    // ---- The checks: every one runs before the first file is written.
    const DEV_PART_ENUM chip_part = chip != nullptr ? chip->get_part_enum() : DEV_PART_INVALID;
    drv_require(chip_part != DEV_PART_INVALID && chip_part != DEV_PART_GENERIC,
                "(dev_part_enum != DEV_PART_INVALID) && (dev_part_enum != DEV_PART_GENERIC)", __LINE__);
    const DEV_BASIC_INFO *basic = device != nullptr ? device->get_basic_info() : nullptr;
    drv_require(basic != nullptr, "basic_info != nullptr", __LINE__);
    const DEV_PART_ENUM part = basic->get_part_enum();

    const bool empty = cfg_is_on("write_empty_sof", false);
    const bool supported = asm_check_asm_support(cmp, part_manager, part, support_mask);
    // With write_empty_sof on, an unsupported part goes on. The value of supported is kept,
    // because it later holds back the raw binaries and leaves the receipt list empty.
    if (!empty && !supported)
        return -1;
    // The revision names every output file: a name that cannot name a file
    // in the output folder stops the stage before anything is written.
    if (asm_revision_file_name(cmp->get_revision_name(), "sof").empty())
        return -1;

    DEV_DIE_INFO *die = device->get_die_info();
    drv_require(die != nullptr, "die_info != nullptr", __LINE__);
    for (const int kind : {4, 2, 1})
        drv_require(die->load_data(static_cast<DEV_DIE_INFO_TYPE_ENUM>(kind), std::string()),
                    "Unable to load device data", __LINE__);

    // The project reads the PR POF ids and the regions' base files.
    auto project = std::make_unique<ASM_MY_PROJECT>(cmp, device, part_manager, chip, -1, option2);
    if (project->has_refused_file_names())
    {
        asm_memory_report("before assemble_dev_device clean up");
        return -1;
    }
    int pof_id = dev_part_get_pof_id_of(*part_manager, part);
    // Only id 4 has this second form: a chip with an LVDS output driven as GPIO gets 8, and other
    // ids stay as they are. The id has to be set before the engine is given the project.
    if (asm_has_lvds_gpio_output(project->get_dbcm_chip()) && pof_id == 4)
        pof_id = 8;
    project->set_pof_id(pof_id);
    // A compile whose revision section has its chip gets the report tables
    // and, where its settings ask, the raw binaries of the PR files.
    const HDB_NAMESPACE *section = cmp->get_revision_section();
    const bool listed = section != nullptr && section->get_chip() != nullptr;
    // A compile that is not listed keeps flags at 0, so it gets neither the legacy-settings
    // warning nor the raw binaries.
    const unsigned flags = listed ? check_legacy_settings(chip, cmp) : 0;

    // ---- The files, in order, by the compile's writer: after the compile's
    // own (given before the call), the debug-node file, the region sets'
    // files, the SOF and the raw binaries of the PR files. They land as a
    // set, once all are written: none lands once an error has been posted
    // in the run, or when one of them cannot be written.
    ASM2_ISCRIPTING0 *engine = asm2_get_iscripting0();
    // The queued steps capture these variables, the project and the flags by reference, so all of
    // them must stay alive until outputs.write() has returned. The index is -1 until the SOF step
    // creates the SOF.
    int index = -1;
    bool sof_written = false;
    // The SOF step ran whole: the report lists what was written.
    bool sof_step_done = false;
    outputs.add([&project] { return project->write_debug_node_file(); });
    // This has to be queued before the raw-binary step at the end, which finds its .pmsf inputs in
    // the receipts of the PR set.
    outputs.add([&project] { return project->write_pr_region_files(); });
    outputs.add([&project] { return project->write_error_detection_file(); });
    outputs.add([&] {
        // The engine writes the SOF into the output folder, made here.
        gen_make_project_output_directory();
        index = engine->create_sof(project.get());
        drv_require(index >= 0, "sof_index >= 0", __LINE__);
        // The SOF is listed only when the engine wrote it; a SOF it could
        // not write fails the stage, and an older file at its path is not
        // listed.
        if (!empty)
        {
            sof_written = engine->assemble(index);
            if (!sof_written)
            {
                const ASM2_FILE_ERROR error = engine->get_error(index);
                // The engine names the file that failed when it can; otherwise the SOF's own path
                // stands in, so the message always has a path from one of the two.
                asm_post_write_error(error.path.empty() ? project->get_sof_path() : error.path, error.failure.reason);
                return false;
            }
        }
        drv_require(project->get_sof_path() != nullptr, "asm_project.get_sof_path() != nullptr", __LINE__);
        engine->set_sof_path(index, project->get_sof_path());
        sof_step_done = true;
        return true;
    });
    outputs.add([&] {
        ASM2_IPARTITIONS *pr = project->get_pr_partitions();
        // Returning true means there is nothing to convert, which must not count as a failure and
        // hold back the other files. With PR security on, the raw binaries are left out and a
        // message is posted later instead.
        if (!listed || !supported || (flags & 2u) == 0 || pr->size() == 0 || has_pr_security(option2))
            return true;
        return write_pr_raw_binaries(pr->get_revision_info()->get_receipt_lines(), flags);
    });
    const bool written = outputs.write();

    // The tables list the files of a run that landed whole.
    if (listed && sof_step_done && written)
    {
        std::vector<std::string> receipts;
        // An unsupported part that got here through write_empty_sof still gets its report tables,
        // but with no receipts in them.
        if (supported)
        {
            if (sof_written)
                receipts.push_back(asm_sof_receipt_line(project->get_jtag_user_code(), engine->get_checksum(index),
                                                        project->get_design_hash(), project->get_sof_path()));
            ASM2_IPARTITIONS *pr = project->get_pr_partitions();
            if (pr->size() > 0)
            {
                const std::vector<std::string> &lines = pr->get_revision_info()->get_receipt_lines();
                receipts.insert(receipts.end(), lines.begin(), lines.end());
                if (has_pr_security(option2))
                    asm_post_message(asm_msg_IASM_ASM_PR_SMSF_IS_REQUIRED_FOR_BITSREAM_GENERATION(), true);
            }
            // The receipts keep a fixed order: the SOF, then the PR regions, then error detection.
            ASM2_IPARTITIONS *detection = project->get_error_detection_partitions();
            if (detection->size() > 0)
            {
                const std::vector<std::string> &lines = detection->get_revision_info()->get_receipt_lines();
                receipts.insert(receipts.end(), lines.begin(), lines.end());
            }
        }
        asm_create_report_tables(cmp, receipts, &cache, chip);
    }
    asm_memory_report("before assemble_dev_device clean up");
    project.reset();
    // An error can be posted without any step returning false, for example by the support check
    // when the POF is disabled under write_empty_sof. The mark catches these, so the result can be
    // -1 although write() succeeded.
    return !written || errors.any() ? -1 : index;
}
