// The compile entry and its per-family branch, and the small exported
// entries beside it.
#include "asm_root.h"

#include <cinttypes>
#include <cstdarg>
#include <memory>
#include <optional>
#include <set>

#include "asm_assemble_asmm.h"
#include "asm_hps.h"
#include "asm_msg.h"
#include "asm_option2.h"
#include "asm_options.h"
#include "asm_util.h"
#include "atomutils/atomutils_report.h"
#include "bitfieldmodel/bitfieldmodel.h"
#include "bitgroups/bitgroups.h"
#include "blocksettings/blocksettings.h"
#include "chipcheck/chipcheck.h"
#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "interner/interner.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "imagewriter/imagewriter.h"
#include "partloader/partloader.h"
#include "partnames/partnames.h"
#include "pathkit/pathkit.h"
#include "poolalloc/poolalloc.h"
#include "portmapstore/u2b2_attribute_coverage.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr const char *k_module = "ASM";

[[noreturn]] void internal_error(const char *expression, int line)
{
    MSG_INTERNAL_ERROR::report(expression, k_module, __FILE__, line);
}

// The transceiver-tile blocks of each family's dies.
const std::vector<std::string> k_sarndel_hssi_blocks = {"srn_xcvr_tile_0", "srn_xcvr_tile_1", "srn_xcvr_tile_2",
                                                        "srn_xcvr_tile_3"};
const std::vector<std::string> k_pellish_hssi_blocks = {"plh_xcvr_tile_0", "plh_xcvr_tile_1", "plh_xcvr_tile_2",
                                                        "plh_xcvr_tile_3"};

bool s_drovenal_banner_printed = false;

// The settings object of the last compile: registered with the model
// registry after the call, deleted when the next compile registers its own,
// or at unload (withdrawn from the registry first).
class SETTINGS_HOLDER
{
public:
    ~SETTINGS_HOLDER() { replace(nullptr); }
    void replace(std::unique_ptr<ASM_OPTIONS> options)
    {
        if (m_options && ASM_MODEL::get_asm_options() == m_options.get())
            ASM_MODEL::register_asm_options(nullptr);
        m_options = std::move(options);
    }

private:
    std::unique_ptr<ASM_OPTIONS> m_options;
};

SETTINGS_HOLDER &settings_holder()
{
    static SETTINGS_HOLDER s_holder;
    return s_holder;
}

// The netlist description registered for one compile: withdrawn, then
// deleted, when the compile ends.
class NETLIST_FAQ_REGISTRATION
{
public:
    explicit NETLIST_FAQ_REGISTRATION(ASMCC_NETLIST_FAQ *faq) : m_faq(faq) { ASM_MODEL::register_netlist_faq(faq); }
    ~NETLIST_FAQ_REGISTRATION() { ASM_MODEL::unregister_netlist_faq(); }
    NETLIST_FAQ_REGISTRATION(const NETLIST_FAQ_REGISTRATION &) = delete;
    NETLIST_FAQ_REGISTRATION &operator=(const NETLIST_FAQ_REGISTRATION &) = delete;

private:
    // Deleted after the destructor body has withdrawn it.
    std::unique_ptr<ASMCC_NETLIST_FAQ> m_faq;
};

DBCM_DB_MANAGER *dbcm_manager(const char *expression, int line)
{
    DBCM_DB_MANAGER *manager = DBCM_DB_MANAGER::get_instance();
    if (manager == nullptr)
        internal_error(expression, line);
    return manager;
}

// The names of every block of chip 0's device, in its block-table order.
std::vector<std::string> device_block_names(const DBCM_DB_MANAGER &manager)
{
    std::vector<std::string> names;
    if (const DBCM_CHIP *chip = manager.get_chip(0))
    {
        for (const DBCM_BLOCK_INFO &block : chip->get_device()->get_block_table())
            names.push_back(block.name.name());
    }
    return names;
}

// The pre-assembly dump "<revision>.pre_asm_netlist" in the current folder;
// false when it could not be written (the error is posted).
bool dump_pre_asm_netlist(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip)
{
    const CDB_ATOM_NETLIST *netlist = chip->get_atom_netlist();
    if (netlist == nullptr)
        return true;
    const std::string name = asm_revision_file_name(cmp->get_revision_name(), "pre_asm_netlist");
    if (name.empty())
        return false;
    // Taken against the current folder now, so that an error names the file
    // in full.
    FIO_PATH path(name);
    path.become_absolute();
    return asm_write_output_file(path.fullpath(), CUT_ATOM_DUMPER::render(*netlist, true));
}

// An error posted by the compile so far (the assignments file, a check, the
// option records) fails it: the driver then does not run, and nothing is
// written.
bool compile_posted_errors(const MSG_ERROR_MARK &compile)
{
    if (!compile.any())
        return false;
    asm_debug_print(2, "ASM posted errors: no programming file is written");
    return true;
}

// The compile's files that come before the driver's own, in their order:
// the settings dump, the pre-assembly dump, the hand-off files (where the
// family builds them) and the option dump (where the option records were
// built). The writer writes them with the driver's, once the driver's
// checks have passed too.
void add_files_before_driver(ASM_OUTPUT_WRITER &outputs, CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip,
                             const ASM_OPTIONS &settings, const ASM_HPS_HANDOFF_DATA *handoff,
                             const ASM_OPTION2 *option2)
{
    outputs.add([&settings] {
        settings.write_dump();
        return true;
    });
    if (cfg_is_on("asm_dump_pre_asm_netlist", false))
        outputs.add([cmp, chip] { return dump_pre_asm_netlist(cmp, chip); });
    if (handoff != nullptr)
        outputs.add([handoff] { return handoff->write_files(); });
    if (option2 != nullptr)
    {
        outputs.add([option2] { return option2->write_dump(); });
    }
}

// The HPS hand-off and the SDM option records, then the driver. The
// hand-off is built into chip 0 first, its files kept back: the option
// records (the key file among them) and the driver's checks can still refuse
// the run, and a refused run writes no file, so that the files of the run
// before stay together.
template <class HANDOFF>
int run_hand_off_option_records_and_outputs(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, unsigned long support_mask,
                                            DEV_PART_MANAGER *parts, const ASM_OPTIONS &settings,
                                            const MSG_ERROR_MARK &compile)
{
    std::optional<HANDOFF> handoff;
    if (!cfg_is_on("hps_bypass_handoff", false))
    {
        asm_debug_print(2, "OSKEL_HPS: create the HPS hand-off object in ASM");
        handoff.emplace(cmp, chip, support_mask, parts);
        handoff->build_into_dbcm();
    }
    asm_debug_print(2, "SDM_OPTION create object in ASM");
    ASM_OPTION2 option2(cmp, chip, support_mask, parts);
    const bool bypassed = cfg_is_on("sdm_option_data_bypass", false);
    const bool built = bypassed || option2.build_sdm_option_data();
    if (!built || compile_posted_errors(compile))
        return -1;
    ASM_OUTPUT_WRITER outputs(compile);
    add_files_before_driver(outputs, cmp, chip, settings, handoff ? &*handoff : nullptr, bypassed ? nullptr : &option2);
    return asm_bcm_device(cmp, chip, &option2, support_mask, parts, outputs);
}

int drovenal_branch(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, unsigned long support_mask, DEV_PART_MANAGER *parts,
                    const ASM_OPTIONS &settings, const MSG_ERROR_MARK &compile)
{
    if (!s_drovenal_banner_printed)
    {
        msg_print_hack_warning("Temporarily putting RBC checker inside Assember.");
        s_drovenal_banner_printed = true;
    }
    if (cfg_is_on("rbc_checker_asm", true))
    {
        DBCM_DB_MANAGER *manager = dbcm_manager("dbcm_db_manager != NULL", __LINE__);
        constra_check_bcm_chip(manager->get_chip(0), {"hssi_tile", "pm_iopll"}, {});
    }
    if (cfg_is_on("attribute_coverage_check_asm", true))
    {
        std::vector<KSYM_SCOPED_SYMBOL<BCM_NAMESPACE>> symbols;
        for (const char *name : {"la_lab", "pm_iopll"})
            symbols.emplace_back(KSYM::use(1, name));
        DBCM_DB_MANAGER *manager = dbcm_manager("dbcm_db_manager != NULL", __LINE__);
        U2B2_ATTRIBUTE_COVERAGE_CHECK_OP coverage(manager->get_chip(0));
        coverage.work(&symbols);
        coverage.post();
    }
    if (compile_posted_errors(compile))
        return -1;
    ASM_OUTPUT_WRITER outputs(compile);
    add_files_before_driver(outputs, cmp, chip, settings, nullptr, nullptr);
    return asm_bcm_device(cmp, chip, nullptr, support_mask, parts, outputs);
}

int sarndel_branch(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, unsigned long support_mask, DEV_PART_MANAGER *parts,
                   const ASM_OPTIONS &settings, const MSG_ERROR_MARK &compile)
{
    if (cfg_is_on("rbc_checker_asm_all", false))
    {
        DBCM_DB_MANAGER *manager = dbcm_manager("dbcm_db_manager", __LINE__);
        constra_check_bcm_chip(manager->get_chip(0), device_block_names(*manager), {});
    }
    if (cfg_is_on("rbc_checker_asm_hssi", false))
    {
        DBCM_DB_MANAGER *manager = dbcm_manager("dbcm_db_manager", __LINE__);
        constra_check_bcm_chip(manager->get_chip(0), k_sarndel_hssi_blocks, {});
    }
    return run_hand_off_option_records_and_outputs<SRN_ASM_HPS_HANDOFF_DATA>(cmp, chip, support_mask, parts,
                                                                             settings, compile);
}

int pellish_branch(CMP_FACADE *cmp, CDB_CHIP_DB_ENTRY *chip, unsigned long support_mask, DEV_PART_MANAGER *parts,
                   const ASM_OPTIONS &settings, const MSG_ERROR_MARK &compile)
{
    DBCM_DB_MANAGER *manager = dbcm_manager("dbcm_db_manager != NULL", __LINE__);
    // A set: no name twice; ordered, so that the checker's findings come in
    // the same order from run to run.
    std::set<std::string> names;
    const std::vector<std::string> waived = {"ufi_esramt", "an_cc_rowclkmux_ln"};
    const bool all = cfg_is_on("rbc_checker_asm_all", false);
    if (cfg_is_on("rbc_checker_asm_hssi", false))
        names.insert(k_pellish_hssi_blocks.begin(), k_pellish_hssi_blocks.end());
    if (cfg_is_on("rbc_checker_asm_iopll", true))
        names.insert("iopll_top");
    if (cfg_is_on("rbc_checker_asm_ioss", false))
    {
        for (int i = 0; i <= 12; ++i)
            names.insert("io48tilelvds_" + std::to_string(i));
    }
    if (cfg_is_on("rbc_checker_asm_lab", false))
        names.insert({"la_lab", "la_rlab"});
    if (all)
    {
        const std::vector<std::string> blocks = device_block_names(*manager);
        bool any_specific = false;
        for (const std::string &block : blocks)
        {
            if (cfg_is_on("rbc_checker_specific_asm_" + block, false))
            {
                names.insert(block);
                any_specific = true;
            }
        }
        if (!any_specific)
            names.insert(blocks.begin(), blocks.end());
    }
    constra_check_bcm_chip(manager->get_chip(0), std::vector<std::string>(names.begin(), names.end()), waived);
    return run_hand_off_option_records_and_outputs<PLH_ASM_HPS_HANDOFF_DATA>(cmp, chip, support_mask, parts,
                                                                             settings, compile);
}

// Registration, settings and the family branch of one compile; compile
// marks the errors posted before it began.
int run_compile(CMP_FACADE *cmp, unsigned long support_mask, const MSG_ERROR_MARK &compile)
{
    if (cmp == nullptr)
        internal_error("cmp != NULL", __LINE__);
    ASM_MODEL::register_cmp(cmp);
    const FIO_PATH project_directory = cmp->get_project_directory();
    ASM_MODEL::register_project_path(project_directory);
    HDB_NAMESPACE *cap_inst = cmp->get_revision_section();
    if (cap_inst == nullptr)
        internal_error("cap_inst != NULL", __LINE__);
    ASM_MODEL::register_cap(cap_inst);
    CDB_DB_ENTRIES *db_entries = CDB_CMP_ENTRY::get_db_entries_no_update(cap_inst);
    if (db_entries == nullptr)
        internal_error("db_entries != NULL", __LINE__);
    CDB_CHIP_DB_ENTRY *chip = db_entries->get_chip_db_entry();
    if (chip == nullptr)
        internal_error("chip != NULL", __LINE__);
    ASM_MODEL::register_chip(chip);

    // The revision names the stage's files: a name that cannot name a file
    // in its folder stops the stage before anything is written.
    if (asm_revision_file_name(cmp->get_revision_name(), "sof").empty())
        return -1;

    const DEV_FAMILY_ENUM base_family = chip->get_base_family_enum();
    const DEV_FAMILY_ENUM internal_family = chip->get_internal_family_view()->get_internal_family_enum();
    ASM_MODEL::register_base_family(base_family);
    ASM_MODEL::register_user_family(internal_family);
    DEV_FAMILY_MANAGER &families = DEV_FAMILY_MANAGER::get();
    DEV_PART_MANAGER &parts = DEV_PART_MANAGER::get();
    ASM_MODEL::register_dev_family_manager(&families);
    ASM_MODEL::register_dev_part_manager(&parts);

    auto options = std::make_unique<ASM_OPTIONS>();
    ASM_OPTIONS *settings = options.get();
    ASM_MODEL::register_asm_options(settings);
    settings_holder().replace(std::move(options));
    // Whether an assignments file was found and loaded does not stop the
    // stage; its dump waits for the compile's writer.
    settings->load_from_project(cmp, cap_inst, chip);
    const NETLIST_FAQ_REGISTRATION faq(settings->get_netlist_faq());

    switch (base_family)
    {
    case DEV_FAMILY_DROVENAL_E:
    case DEV_FAMILY_DROVENAL:
        return drovenal_branch(cmp, chip, support_mask, &parts, *settings, compile);
    case DEV_FAMILY_SARNDEL:
        return sarndel_branch(cmp, chip, support_mask, &parts, *settings, compile);
    case DEV_FAMILY_PELLISH:
        return pellish_branch(cmp, chip, support_mask, &parts, *settings, compile);
    default:
        internal_error("Unsupported family", __LINE__);
    }
}

// The current device with its basic information.
DEV_DEVICE *current_device()
{
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    if (device == nullptr)
        internal_error("device != NULL", __LINE__);
    if (device->get_basic_info() == nullptr)
        internal_error("basic_info != NULL", __LINE__);
    return device;
}

// The device's assembler data, loaded from the device database.
ASMDB_DIE *loaded_asmdb_die(const DEV_DEVICE *device)
{
    DEV_ASM_INFO *asm_info = device->get_asm_info();
    if (asm_info == nullptr)
        internal_error("asm_info != NULL", __LINE__);
    if (!asm_info->load_data_from_pdb())
        internal_error("Missing Assembler data", __LINE__);
    ASMDB_DIE *asmdb_die = asm_info->get_asmdb_die();
    if (asmdb_die == nullptr)
        internal_error("asmdb_die != NULL", __LINE__);
    return asmdb_die;
}

void memory_line(const char *format, ...) __attribute__((format(printf, 1, 2)));
void memory_line(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    mem_msg_local_vdebug(k_module, MSG_D_LEVEL_2, format, args);
    va_end(args);
}
} // namespace

int asm_assemble(CMP_FACADE *cmp, unsigned long support_mask, bool &out_flag, const FIO_PATH &)
{
    asm_debug_print(2, "ASM Begin");
    asm_memory_report("ASM Begin");
    out_flag = false;
    int result = 0;
    if (cfg_is_on("skip_asm", false))
    {
        asm_debug_print(2, "Skipping ASM because skip_asm = ON was found in your korvane.ini file.");
    }
    else
    {
        // A compile that posted an error fails, also where the step that
        // posted it went on.
        const MSG_ERROR_MARK compile;
        result = run_compile(cmp, support_mask, compile);
        if (result >= 0 && compile.any())
        {
            asm_debug_print(2, "ASM posted errors: the compile fails");
            result = -1;
        }
    }
    asm_debug_print(2, "ASM End");
    asm_memory_report("ASM End");
    return result;
}

void asm_memory_report(const char *label)
{
    static const bool s_report = cfg_is_on("asm_report_memory", false);
    if (s_report)
        memory_line("[%s] ASM memory system current %" PRId64 ", system peak %" PRId64, label,
                    MEM_MANAGER::current_total_memory(), MEM_MANAGER::peak_total_memory());
}

bool asm_drovenal_banner_printed()
{
    return s_drovenal_banner_printed;
}

void asm_retrieve_rba_tag_data(std::vector<std::string> &tags, std::string &, std::string &rba_version,
                               std::string &bvp_version)
{
    const ASMDB_DIE *asmdb_die = loaded_asmdb_die(current_device());
    for (const auto &[type, info] : asmdb_die->get_block_info_map())
    {
        const std::string &version = info.get_version_string();
        const std::string &name = info.get_icd_block_name();
        if (!name.empty())
            tags.push_back((version.empty() ? std::string("NONE") : version) + " " + name);
    }
    rba_version = asmdb_die->get_rba_version_string();
    bvp_version = asmdb_die->get_bvp_version_string();
}

KASM_ACCESSOR_PROXY *set_and_get_asm_kasm_accessor(KASM_ACCESSOR_PROXY *proxy, bool set)
{
    static KASM_ACCESSOR_PROXY *s_proxy = nullptr;
    // Given the stored proxy again, the holder keeps it: deleting it would
    // leave the holder pointing at freed memory.
    if (set && proxy != s_proxy)
    {
        delete s_proxy;
        s_proxy = proxy;
    }
    return s_proxy;
}

namespace
{
// The SOF reprocessing of asm_process_sof; false when the SOF could not be
// read or written or the assignments file did not load (each posted).
bool process_sof(const FIO_PATH &sof_path, const FIO_PATH &xml_path, bool write)
{
    auto options = std::make_unique<ASM_OPTIONS>();
    PGMIO_BITFIELD *bits_read = nullptr;
    PGMIO_SENSITIVITY_MAP *sensitivity_read = nullptr;
    PGMIO_PR_MASK *pr_mask_read = nullptr;
    PGMIO_REGION_MASK *region_mask_read = nullptr;
    std::string part_name;
    PGMIO_FILE_ERROR read_error;
    // The writer reads through the one opener of outside files: a folder,
    // FIFO or device is refused at once, a file beyond its bound unread.
    const bool read = PGMIO_ASSEMBLER_SCRIBE::read_pof(sof_path.fullpath(), bits_read, sensitivity_read, pr_mask_read,
                                                       region_mask_read, part_name, &read_error);
    std::unique_ptr<PGMIO_BITFIELD> bits(bits_read);
    const std::unique_ptr<PGMIO_SENSITIVITY_MAP> sensitivity(sensitivity_read);
    const std::unique_ptr<PGMIO_PR_MASK> pr_mask(pr_mask_read);
    const std::unique_ptr<PGMIO_REGION_MASK> sp_mask(region_mask_read);
    if (sensitivity != nullptr)
        internal_error("Assembler XML script is not supported for a SOF with sensitivty data", __LINE__);
    if (pr_mask != nullptr)
        internal_error("pr_mask == NULL", __LINE__);
    if (sp_mask != nullptr)
        internal_error("sp_mask == NULL", __LINE__);
    if (!read)
    {
        asm_post_read_error(read_error.path, read_error.error);
        return false;
    }
    const auto bitfield = std::make_unique<ASM_BITFIELD>(std::move(bits));
    options->load(xml_path, "", part_name, "");
    // Settings that select nothing for this part change nothing and write
    // nothing, and are no failure; a file that did not load is (the loader
    // posted why).
    if (!options->is_initialized())
        return options->get_num_errors() == 0;
    // The settings dump, the SOF and the raw binary beside it land together
    // or not at all.
    FIO_REPLACING_SET landing;
    options->write_dump();
    const DEV_PART_ENUM part = dstr_get_dev_part_enum_by_string(part_name);
    DMGR_UTILITY::destroy_device();
    if (!DMGR_UTILITY::create_device(part))
        internal_error("created_device", __LINE__);
    DEV_DEVICE *device = current_device();
    ASMDB_DIE *asmdb_die = loaded_asmdb_die(device);
    ASMDB_DIRT *asmdb_dirt = asmdb_die->get_dirt();
    DEV_DIE_INFO *die_info = device->get_die_info();
    if (die_info == nullptr)
        internal_error("die_info != NULL", __LINE__);
    if (!die_info->load_data(DEV_DIE_INFO_TYPE_PLACE, ""))
        internal_error("Unable to load device data", __LINE__);

    std::vector<DB_BIT_SETTING> settings;
    options->apply_bit_settings(settings, bitfield.get(), device, asmdb_die, asmdb_dirt, nullptr);
    bitfield->silent_set_bits(settings);
    settings.clear();
    settings.shrink_to_fit();
    if (!write)
        return asm_land_output_files(landing);

    PGMIO_FILE_OPTIONS file_options;
    // The raw binary beside the SOF is kept in step with it.
    file_options.set_create_rbf_file(true);
    std::vector<std::string> files;
    PGMIO_FILE_ERROR write_error;
    if (!PGMIO_ASSEMBLER_SCRIBE::write_all_files(sof_path.fullpath(), bitfield->get_pgmio_bitfield(), part_name,
                                                 file_options, nullptr, nullptr, nullptr, files, &write_error))
    {
        asm_post_write_error(write_error.path, write_error.write.reason);
        return false;
    }
    return asm_land_output_files(landing);
}
} // namespace

bool asm_process_sof(const FIO_PATH &sof_path, const FIO_PATH &xml_path, bool write)
{
    asm_debug_print(2, "ASM Begin");
    bool ok = false;
    // Whatever the steps answered, an error posted on the way fails the call.
    const MSG_ERROR_MARK errors;
    try
    {
        ok = process_sof(sof_path, xml_path, write) && !errors.any();
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &)
    {
        // What a test's trap makes of an internal error passes on.
        throw;
    }
    catch (const std::exception &e)
    {
        asm_post_message(asm_msg_EASM_ASM_SOF_NOT_REPROCESSED(sof_path.fullpath(), e.what()), true);
    }
    asm_debug_print(2, "ASM End");
    return ok;
}

void asm_elaborate(const FIO_PATH &, const FIO_PATH &)
{
}
