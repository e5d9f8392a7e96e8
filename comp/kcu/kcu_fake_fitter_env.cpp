// Fake fitter environments: a current device, a revision name space with a
// chip entry and an atom netlist, and a published facade, made without a
// compile so that the fitter-side libraries can be tested.
#include "kcu_fake_fitter_env.h"

#include <memory>
#include <string>

#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "instancetree/hdb_name_mgr.h"
#include "instancetree/instancetree.h"
#include "kcu_facade_util.h"
#include "kcu_msg.h"
#include "khd_database_model_utils_sys.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "khd_test_sys.h"
#include "modelstore/modelstore.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "partcatalog/partcatalog.h"
#include "partloader/partloader.h"
#include "partnames/partnames.h"
#include "routinggraph/routinggraph.h"
#include "settingsbook/settingsbook.h"
#include "workspacectl/workspacectl.h"

namespace
{
using kcu::MODULE;
const char *const LIGHT_NAMESPACE = "hdb_test_dummy_cap";
const char *const LIGHT_NETLIST = "netlist";
const char *const LIGHT_CHIP = "fdi_build_chip";
constexpr int LIGHT_CHIP_TYPE = 4;
const char *const LIGHT_PROJECT = "./fdi_build";
const char *const LIGHT_REVISION = "fdi_build";
const char *const DB_PATH = ".";
constexpr int CONFIG_VCCIO_LEVEL = 120;
constexpr ACF_VARIABLE_TYPE_ENUM TOP_LEVEL_ENTITY_VARIABLE = static_cast<ACF_VARIABLE_TYPE_ENUM>(386);
// The die-information indexes every fake device carries, set in this order.
constexpr int DIE_INFO_INDEXES[] = {4, 2, 1};

enum class LIVE
{
    NONE,
    LIGHT,
    DESIGN,
};

// What the environments keep between a build and the next one. The light
// environment's name space, netlist and chip entry outlive its tear-down
// (the facade still names them) and go when the next light build replaces
// them.
struct FAKE_ENV
{
    LIVE live = LIVE::NONE;
    std::unique_ptr<HDB_NAMESPACE> light_namespace;
    std::unique_ptr<CDB_ATOM_NETLIST> light_netlist;
    std::unique_ptr<CDB_CHIP_DB_ENTRY> light_chip_entry;

    ~FAKE_ENV() { release_light(); }
    void release_light()
    {
        if (light_namespace)
            CDB_CMP_ENTRY::detach_db_entries(light_namespace.get());
        light_chip_entry.reset();
        light_netlist.reset();
        light_namespace.reset();
    }
};

FAKE_ENV &fake_env()
{
    // The registry of compiled entries is built first, so that it is still
    // there when the environment detaches its entries at exit.
    CDB_CMP_ENTRY::get_db_entries(nullptr);
    static FAKE_ENV env;
    return env;
}

struct FAKE_DEVICE
{
    DEV_DEVICE *device;
    DEV_FAMILY_ENUM family;
    DEV_FAMILY_ENUM base_family;
};

// Makes the part's device current in place of any, with the die-information
// indexes the fitter expects.
FAKE_DEVICE prepare_device(DEV_PART_ENUM part)
{
    DMGR_UTILITY::destroy_device();
    const bool success = DMGR_UTILITY::create_device(part);
    MSG_ASSERT(MODULE, success == true);
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    MSG_ASSERT(MODULE, device != NULL);
    const DEV_BASIC_INFO *basic_info = device->get_basic_info();
    MSG_ASSERT(MODULE, basic_info != NULL);
    DEV_DIE_INFO *die_info = device->get_die_info();
    MSG_ASSERT(MODULE, die_info != NULL);
    DYGR_DIE_INFO *dygr_die_info = die_info->get_dygr_die_info();
    MSG_ASSERT(MODULE, dygr_die_info != NULL);
    for (int index : DIE_INFO_INDEXES)
    {
        if (!dygr_die_info->is_set(index))
            dygr_die_info->set(index, std::string());
    }
    const DEV_FAMILY_ENUM family = basic_info->get_family_enum();
    return {device, family, DEV_FAMILY_MANAGER::get().get_base_family_enum(family)};
}

// The fake frame, current, with its names for the fitter, holding a new
// facade of the project and revision.
CMP_FACADE *install_facade(const std::string &project, const std::string &revision)
{
    KCU_FAKE_FITTER_ENV_FRAMEWORK &frame = kcu_get_fake_fitter_env_framework();
    // A tool frame made after this one and destroyed leaves none current.
    frame.make_current();
    frame.setup_exe_info(FSTR_EXECUTABLE_FIT);
    CMP_FACADE *facade = kcu_create_facade(project, DB_PATH, revision);
    frame.set_facade(facade);
    return facade;
}

void set_family_and_top(CMP_FACADE *facade, DEV_FAMILY_ENUM family)
{
    kcu_set_assignment(facade, ACF_VARIABLE_TYPE_FAMILY, dstr_get_user_string(family).c_str());
    kcu_set_assignment(facade, TOP_LEVEL_ENTITY_VARIABLE, "top");
}
} // namespace

// ---------------------------------------------------------------- frame object

KCU_FAKE_FITTER_ENV_FRAMEWORK::KCU_FAKE_FITTER_ENV_FRAMEWORK() : KCU_FRAMEWORK(FSTR_EXECUTABLE_FIT, true)
{
}

KCU_FAKE_FITTER_ENV_FRAMEWORK::~KCU_FAKE_FITTER_ENV_FRAMEWORK() = default;

bool KCU_FAKE_FITTER_ENV_FRAMEWORK::create_facade()
{
    return KCU_FRAMEWORK::create_facade();
}

KCU_FAKE_FITTER_ENV_FRAMEWORK &kcu_get_fake_fitter_env_framework()
{
    // What the frame's facade reaches when the frame is destroyed at exit is
    // built first, so that it is destroyed after the frame.
    KCU_FACADE_UTIL::get_instance();
    fake_env();
    static KCU_FAKE_FITTER_ENV_FRAMEWORK frame;
    return frame;
}

// ---------------------------------------------------------------- light environment

CMP_FACADE *kcu_create_fake_fitter_environment(const std::string &part_name)
{
    FAKE_ENV &env = fake_env();
    const DEV_PART_ENUM part = dstr_get_dev_part_enum_by_string(part_name);
    const FAKE_DEVICE device = prepare_device(part);
    KHD_ROOT::get().debug_initialize();

    std::unique_ptr<HDB_NAMESPACE> cap_inst = HDB_NAMESPACE::create(LIGHT_NAMESPACE, LIGHT_NAMESPACE);
    HDB_NAME_MGR::uninit();
    HDB_NAME_MGR::init(cap_inst.get());

    auto atom_netlist = std::make_unique<CDB_ATOM_NETLIST>();
    atom_netlist->set_namespace(cap_inst.get(), nullptr);

    auto chip_entry = std::make_unique<CDB_CHIP_DB_ENTRY>();
    chip_entry->set_atom_netlist(atom_netlist.get());
    chip_entry->set_user_family(device.family);
    chip_entry->set_base_family_enum(device.base_family);

    MSG_ASSERT(MODULE, atom_netlist->get_instance_name() == nullptr);
    HDB_INSTANCE_NAME *netlist_name = KHD_TEST::create_name(cap_inst.get(), LIGHT_NETLIST, "", "", nullptr);
    atom_netlist->set_namespace(cap_inst.get(), netlist_name);

    chip_entry->set_configuration_vccio_level(CONFIG_VCCIO_LEVEL);
    chip_entry->set_part_enum(part);
    chip_entry->init_pwr_tile_setting_info_if_needed(device.device);

    HDB_CHIP *hdb_chip = cap_inst->create_chip(LIGHT_CHIP, LIGHT_CHIP_TYPE);
    MSG_ASSERT(MODULE, hdb_chip != NULL);
    chip_entry->set_chip(hdb_chip);

    CDB_DB_ENTRIES *db_entries = CDB_CMP_ENTRY::attach_db_entries(cap_inst.get());
    db_entries->set_chip_db_entry(chip_entry.get());

    CMP_FACADE *facade = install_facade(LIGHT_PROJECT, LIGHT_REVISION);
    facade->open_revision_section(cap_inst.get(), 0);
    facade->set_device_from_chip_entry(chip_entry.get());
    set_family_and_top(facade, device.family);

    // The previous light environment goes only now: the facade it replaced
    // named its name space until a moment ago.
    env.release_light();
    env.light_namespace = std::move(cap_inst);
    env.light_netlist = std::move(atom_netlist);
    env.light_chip_entry = std::move(chip_entry);
    env.live = LIVE::LIGHT;
    return facade;
}

void kcu_destroy_fake_fitter_environment()
{
    FAKE_ENV &env = fake_env();
    if (env.live != LIVE::LIGHT)
    {
        kcu_debug_print(2, "No fake fitter environment to destroy");
        return;
    }
    CDB_CMP_ENTRY::free_all_db_entries();
    HDB_NAME_MGR::uninit();
    env.live = LIVE::NONE;
}

// ---------------------------------------------------------------- design-model environment

CMP_FACADE *kcu_create_khd_fake_fitter_environment(int part, const std::string &project_name, bool open_the_project)
{
    FAKE_ENV &env = fake_env();
    // A second design under the empty name, or a second set of configuration
    // objects, would end the process: the live environment goes first.
    if (env.live == LIVE::DESIGN)
        kcu_destroy_khd_fake_fitter_environment();
    env.live = LIVE::NONE;

    const DEV_PART_ENUM part_enum = static_cast<DEV_PART_ENUM>(part);
    const FAKE_DEVICE device = prepare_device(part_enum);
    const std::string project_path = "./" + project_name;
    CMP_FACADE *facade = install_facade(project_path, project_name);

    if (open_the_project)
    {
        if (PJC_PROJECT::open_or_create(project_name) != PJC_OK)
        {
            kcu_debug_print(2, "Fake fitter environment: cannot open or create project %s", project_name.c_str());
            return nullptr;
        }
    }
    else
    {
        KHD_ROOT::get().debug_initialize(project_name, project_path);
    }

    // Without a project database the root has posted why and makes no
    // design.
    KHD_DESIGN *design = KHD_ROOT::get().create_design(std::string());
    if (design == nullptr)
    {
        kcu_debug_print(2, "Fake fitter environment: no design for project %s", project_name.c_str());
        return nullptr;
    }
    KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service();
    MSG_ASSERT(MODULE, kdb != NULL);
    const KDB_VLNV vlnv = kdb->get_vlnv(project_name);
    KHD_PARTITION *root = KHD_TEST::create_design_models(*design, vlnv, KHD_SNAPSHOT::FINALIZED);
    MSG_ASSERT(MODULE, root != NULL);

    KHD_STATE &flat_state = design->get_flat_state();
    HDB_NAMESPACE *cap_inst = &flat_state.get_hdb();
    HDB_NAME_MGR::uninit();
    HDB_NAME_MGR::init(cap_inst);

    CDB_CHIP_DB_ENTRY *chip_entry = flat_state.get_chip_db();
    chip_entry->set_atom_netlist(&root->get_netlist());
    chip_entry->set_user_family(device.family);
    chip_entry->set_base_family_enum(device.base_family);
    chip_entry->set_netlist_initialized_by_mpp(true);
    chip_entry->set_netlist_good(true);
    chip_entry->set_fit_successful(true);
    chip_entry->set_fit_finished(true);
    chip_entry->set_configuration_vccio_level(CONFIG_VCCIO_LEVEL);
    chip_entry->set_part_enum(part_enum);
    chip_entry->init_pwr_tile_setting_info_if_needed(device.device);

    facade->open_revision_section(cap_inst, 0);
    facade->set_device_from_chip_entry(chip_entry);

    CDB_CMP_ENTRY::attach_db_entries(cap_inst)->set_chip_db_entry(chip_entry);
    MSG_ASSERT(MODULE, CDB_CMP_ENTRY::get_db_entries(cap_inst));
    MSG_ASSERT(MODULE, chip_entry->get_chip());

    const std::string part_name = dstr_get_user_string(part_enum);
    MSG_ASSERT(MODULE, chip_entry->get_chip()->get_device());
    chip_entry->get_chip()->get_device()->set_name(part_name);
    HDB_CHIP *root_chip = root->get_hdb().get_chip();
    MSG_ASSERT(MODULE, root_chip && root_chip->get_device());
    root_chip->get_device()->set_name(part_name);

    set_family_and_top(facade, device.family);
    KHD_DATABASE_MODEL_UTILS::flat_load_bcm(*design, KHD_DATABASE_MODEL_UTILS::FLAT_BCM::DOES_NOT_HAVE_TO_EXIST);
    env.live = LIVE::DESIGN;
    return facade;
}

void kcu_destroy_khd_fake_fitter_environment()
{
    FAKE_ENV &env = fake_env();
    if (env.live != LIVE::DESIGN)
    {
        kcu_debug_print(2, "No fake fitter environment to destroy");
        return;
    }
    // The chip entry belongs to the design's flat state.
    CMP_FACADE *facade = kcu_get_fake_fitter_env_framework().get_facade();
    HDB_NAMESPACE *cap_inst = facade != nullptr ? facade->get_revision_section() : nullptr;
    if (CDB_DB_ENTRIES *entries = cap_inst != nullptr ? CDB_CMP_ENTRY::get_db_entries(cap_inst) : nullptr)
        entries->set_chip_db_entry(nullptr);
    CDB_CMP_ENTRY::free_all_db_entries();
    // The configuration objects of the flat block go with it, so that the
    // next build can load them again.
    KHD_DATABASE_MODEL_UTILS::unload_dbcm_singletons();
    KHD_ROOT::get().destroy_design(std::string());
    // The revision section was the flat state's name space: the facade
    // keeps no pointer to what is gone.
    if (facade != nullptr && cap_inst != nullptr)
        facade->open_revision_section(nullptr, 0);
    HDB_NAME_MGR::uninit();
    env.live = LIVE::NONE;
}
