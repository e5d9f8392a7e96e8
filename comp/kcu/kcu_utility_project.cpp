// Project, revision and facade utilities, and the project database path.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chipstate/chipstate.h"
#include "cmp_facade.h"
#include "kcu_facade_impl.h"
#include "kcu_facade_util.h"
#include "kcu_framework.h"
#include "kcu_msg.h"
#include "kcu_utility_internal.h"
#include "kcu_utility_sys.h"
#include "khd_root_sys.h"
#include "modelstore/modelstore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "pathkit/pathkit.h"
#include "programshell/programshell.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"
#include "workspacectl/workspacectl.h"

namespace
{
using kcu::MODULE;
// The two die-info flags that kcu_require_ddb carries from a destroyed device to its replacement.
// Position matters: carried[0] holds the flag at index 4, carried[1] the one at index 2. The loops
// there run to a fixed 2, so another entry needs them and the array enlarged as well.
constexpr int CARRIED_DIE_INFO_INDEXES[] = {4, 2};

FIO_PATH absolute_or_simplified(const std::string &text)
{
    FIO_PATH path(text);
    if (!path.is_absolute())
        path.become_absolute(std::string());
    else
        path.become_simplified();
    return path;
}

// "/proj" becomes "/proj/", and "/proj/" stays as it is. An empty dir would become "/", the root
// folder, so an empty result that means refusal must be returned before this is called.
std::string with_trailing_separator(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}
} // namespace

size_t kcu_utf8_sequence_length(std::string_view text, size_t i)
{
    return fio_utf8_sequence_length(text, i);
}

std::string kcu_illegal_characters_text(const std::string &name, const std::string &illegal_bytes)
{
    std::vector<std::string> found;
    for (size_t i = 0; i < name.size();)
    {
        // Zero means that the byte at i starts no well-formed character; the rest of the loop then
        // handles that one byte by itself.
        const size_t length = kcu_utf8_sequence_length(name, i);
        std::string character;
        // Unsigned, so that a byte from 0x80 up is not a negative number that would pass the test
        // below for control characters.
        const unsigned char lead = static_cast<unsigned char>(name[i]);
        // A byte that starts no character, or a control character, is shown
        // by its value: the message stays one readable line.
        if (length == 0 || lead < 0x20 || lead == 0x7F)
        {
            // The escaped form needs five bytes: a line feed gives the four characters \x0A and
            // the terminator.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", lead);
            character = escaped;
        }
        else
        {
            character = name.substr(i, length);
        }
        // A byte that starts no character still counts as one here. With a length of 0 the loop
        // would never move past it.
        const std::string_view bytes(name.data() + i, length == 0 ? 1 : length);
        // One matching byte condemns the whole character: if illegal_bytes holds 0xA9, the
        // two-byte sequence C3 A9 is reported complete, not as a stray half.
        const bool illegal = bytes.find_first_of(illegal_bytes) != std::string_view::npos;
        if (illegal && std::find(found.begin(), found.end(), character) == found.end())
            found.push_back(character);
        i += bytes.size();
    }
    std::string text;
    for (const std::string &character : found)
        text += character;
    return text;
}

// An empty result has three causes: the path has no name part, the name holds illegal characters,
// or its folder does not exist. The last two post an error here; the first returns silently, so a
// caller that needs a message for it must post its own.
std::string kcu_get_design_name(const std::string &path)
{
    std::string drive;
    std::string dir;
    std::string name;
    std::string extension;
    FIO_FILE_SYSTEM::splitpath(path, &drive, &dir, &name, &extension);
    // Only a project or settings file's extension is dropped: a bare name
    // such as the revision "top.v2" is kept whole.
    if (extension != FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_EXTENSION_TYPE_PROJECT) &&
        extension != FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_EXTENSION_TYPE_SETTINGS))
        name += extension;
    if (name.empty())
        return name;
    std::string illegal;
    if (PJC_PROJECT::contains_illegal_characters(name, &illegal))
    {
        kcu_post_and_delete(new_EKCU_INVALID_CHARACTER(kcu_illegal_characters_text(name, illegal)));
        return std::string();
    }
    // The folder is rebuilt from drive and directory alone. A bare name leaves it empty, and the
    // existence check is then skipped.
    std::string folder;
    FIO_FILE_SYSTEM::makepath(folder, drive.c_str(), dir.c_str(), nullptr, nullptr);
    if (!folder.empty() && !FIO_FILE_SYSTEM::exists(FIO_PATH(folder)))
    {
        kcu_post_and_delete(new_EKCU_INVALID_DIRECTORY(folder));
        return std::string();
    }
    return name;
}

std::string kcu_get_revision_name(const std::string &text)
{
    // "." and ".." name a folder: made absolute they would name the folder
    // above as the revision.
    const std::string leaf = std::filesystem::path(text).filename().string();
    // Just the last component is tested: "work/.." is refused, while "../top" goes on, since its
    // leaf is "top". A text that ends in a separator has an empty leaf and also goes on.
    if (leaf == "." || leaf == "..")
    {
        kcu_post_and_delete(new_EKCU_INVALID_CHARACTER("."));
        return std::string();
    }
    // Two filters run in turn: the project's own naming rules inside kcu_get_design_name, which
    // posts its own errors, then the database's rules below.
    const std::string name = kcu_get_design_name(absolute_or_simplified(text).fullpath());
    // The revision names the project database's library and its files: a
    // name the database cannot hold is refused before anything is written.
    const std::string illegal = kdb_illegal_name_characters(name);
    if (!illegal.empty())
    {
        kcu_post_and_delete(new_EKCU_INVALID_CHARACTER(kcu_illegal_characters_text(name, illegal)));
        return std::string();
    }
    return name;
}

FIO_PATH kcu_get_project_path(const KCU_FRAMEWORK &frame)
{
    return absolute_or_simplified(frame.get_project());
}

std::optional<std::string> kcu_choose_revision_name(const std::string &project_name, KCU_FRAMEWORK &frame)
{
    MSG_ASSERT(MODULE, !project_name.empty());
    if (frame.get_cap().empty())
    {
        // The default is stored in the frame before it is checked, so the frame keeps it even if
        // kcu_get_revision_name then refuses it. Code that later reads get_cap, such as
        // kcu_get_legacy_project_db_path, finds this name.
        frame.set_cap(project_name.c_str());
        kcu_debug_print(2, "Revision defaulting to %s", project_name.c_str());
    }
    const std::string name = kcu_get_revision_name(frame.get_cap());
    if (name.empty())
        return std::nullopt;
    return name;
}

bool kcu_open_or_create_project(const FIO_PATH &project, const std::string &revision)
{
    if (PJC_PROJECT::open_or_create(project.fullpath(), revision) != PJC_OK)
        return false;
    // Reached after a successful open only; a failed one returns before the ini variables are
    // applied.
    kexe_apply_ini_vars();
    return true;
}

// close_after is written on success alone. The failure paths leave it untouched, so the caller
// must set it to false beforehand, as kcu_run_tcl_option_in_project does.
bool kcu_open_project_and_revision(bool &close_after, const KCU_FRAMEWORK &frame, const FIO_PATH &project,
                                   const std::string &project_name, const std::string &revision_name)
{
    if (PJC_PROJECT::get_current_project() == nullptr)
    {
        if (!kcu_open_or_create_project(project, revision_name))
            return false;
        // A successful return from the open is not taken as proof: there must also be a current
        // project, since its pointer is used without a further check below.
        if (PJC_PROJECT::get_current_project() == nullptr)
        {
            kcu_debug_print(2, "Failed to open project: %s (revision: %s)", project.fullpath().c_str(),
                            revision_name.c_str());
            kcu_post_and_delete(new_EKCU_PROJECT_DOES_NOT_EXIST(frame.get_project()));
            return false;
        }
    }
    const std::shared_ptr<PJC_PROJECT> prj = PJC_PROJECT::get_current_project();
    const std::shared_ptr<PJC_REVISION> rev = prj->get_active_revision();
    MSG_ASSERT(MODULE, rev != nullptr);
    // Another project left open in the workspace is the user's situation to
    // resolve, not a broken precondition.
    if (gen_stricmp(prj->get_project_name(), project_name) != 0 ||
        gen_stricmp(rev->get_revision_name(), revision_name) != 0)
    {
        // Reached when either name differs by more than case: an open project "Top" satisfies a
        // request for "top", but the same project with another active revision does not.
        kcu_post_and_delete(new_EKCU_OTHER_PROJECT_OPEN(prj->get_project_name(), rev->get_revision_name(),
                                                        project_name, revision_name));
        return false;
    }
    close_after = true;
    return true;
}

bool kcu_initialize_design_root(const KCU_FRAMEWORK &frame, const FIO_PATH &project, const std::string &project_name,
                                const std::string &revision_name)
{
    // A missing family assignment is no error here; the root is then initialized with an empty
    // family.
    const std::string family = frame.get_assignment(ACF_VARIABLE_TYPE_FAMILY).value_or(std::string());
    return KHD_ROOT::get().initialize(project.full_directory(), project_name, revision_name, family);
}

bool kcu_prepare_project(bool &close_after, KCU_FRAMEWORK &frame, const FIO_PATH &project,
                         const std::string &project_name, const std::string &revision_name, bool open_the_project)
{
    bool result = true;
    // This must come before the open, which makes a project current and would turn the test false.
    // With a project already open, the design root is left as it is and the step counts as
    // successful.
    if (PJC_PROJECT::get_current_project() == nullptr)
        result = kcu_initialize_design_root(frame, project, project_name, revision_name);
    if (!open_the_project)
        return result;
    return result && kcu_open_project_and_revision(close_after, frame, project, project_name, revision_name);
}

CMP_FACADE *kcu_create_facade(const std::string &project, const std::string &db_path, const std::string &revision)
{
    kcu_debug_print(2, "KCU_UTILITY => Creating facade");
    kcu_debug_print(2, "     Project  = %s", project.c_str());
    kcu_debug_print(2, "     Cap inst = %s", revision.c_str());
    KCU_FRAMEWORK *frame = KCU_FRAMEWORK::get_kcu_instance();
    MSG_ASSERT(MODULE, frame != NULL);
    // The frame supplies the short application name, so it must exist before any facade is
    // created.
    KCU_FACADE_IMPL *kcu_facade_impl = new KCU_FACADE_IMPL(project, db_path, revision, frame->get_short_app_name());
    MSG_ASSERT(MODULE, kcu_facade_impl != 0);
    // The singleton and the caller end up with the same object, not two facades.
    KCU_FACADE_UTIL::get_instance()->set_facade(kcu_facade_impl);
    kcu_facade_impl->set_progress(0);
    return kcu_facade_impl;
}

// True means that this call created a device. False is no failure: a usable device is already
// there, or the chip's family has no new-ddb support. For timing, a device of another part is
// destroyed and replaced; without for_timing, any current device is kept.
bool kcu_require_ddb(CMP_FACADE *facade, bool for_timing)
{
    MSG_ASSERT(MODULE, facade != 0);
    bool carried[2] = {false, false};
    if (for_timing && DMGR_UTILITY::get_current_device() != nullptr)
    {
        DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
        const DEV_BASIC_INFO *basic_info = device->get_basic_info();
        MSG_ASSERT(MODULE, basic_info != NULL);
        const CDB_CHIP_DB_ENTRY *chip = kcu_get_chip_entry(facade);
        MSG_ASSERT(MODULE, chip != 0);
        // A device that already has the timing part survives, and the check after this block then
        // returns false.
        if (chip->get_part_enum_for_timing() != basic_info->get_part_enum())
        {
            const DYGR_DIE_INFO *die_info = device->get_die_info() != nullptr ? device->get_die_info()->get_dygr_die_info() : nullptr;
            MSG_ASSERT(MODULE, die_info != nullptr);
            // The flags must be copied before destroy_device, because die_info was obtained
            // through the device that is about to go.
            for (int i = 0; i < 2; ++i)
                carried[i] = die_info->is_set(CARRIED_DIE_INFO_INDEXES[i]);
            DMGR_UTILITY::destroy_device();
        }
    }
    if (DMGR_UTILITY::get_current_device() != nullptr)
        return false;
    const CDB_CHIP_DB_ENTRY *chip = kcu_get_chip_entry(facade);
    MSG_ASSERT(MODULE, chip != 0);
    if (!DEV_FAMILY_MANAGER::get().has_new_ddb_support(chip->get_base_family_enum()))
        return false;
    // The timing choice here must match the comparison above, which decides by the same timing
    // part whether the current device can stay.
    const DEV_PART_ENUM dev_part_enum = for_timing ? chip->get_part_enum_for_timing() : chip->get_part_enum();
    MSG_ASSERT(MODULE, (dev_part_enum != DEV_PART_INVALID) && (dev_part_enum != DEV_PART_GENERIC));
    const bool created_device = DMGR_UTILITY::create_device(dev_part_enum);
    MSG_ASSERT(MODULE, created_device);
    // Fetched anew: the device, basic_info and die_info pointers of the block above belong to the
    // earlier device and must not be used for this one.
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    MSG_ASSERT(MODULE, device != NULL);
    const DEV_BASIC_INFO *basic_info = device->get_basic_info();
    MSG_ASSERT(MODULE, basic_info != NULL);
    DYGR_DIE_INFO *die_info = device->get_die_info() != nullptr ? device->get_die_info()->get_dygr_die_info() : nullptr;
    MSG_ASSERT(MODULE, die_info != nullptr);
    for (int i = 0; i < 2; ++i)
    {
        // Flags are added, never cleared. With carried = {true, false}, index 4 is set and index 2
        // keeps whatever the new device came with.
        if (carried[i])
            die_info->set(CARRIED_DIE_INFO_INDEXES[i], "");
    }
    return true;
}

// ---------------------------------------------------------------- database path

std::string kcu_get_project_db_path(const char *project_path)
{
    // A null path is treated as empty text, since a std::string cannot be built from a null
    // pointer.
    const std::string text = project_path != nullptr ? project_path : "";
    std::string drive;
    std::string dir;
    FIO_FILE_SYSTEM::splitpath(text, &drive, &dir, nullptr, nullptr);
    std::string folder;
    FIO_FILE_SYSTEM::makepath(folder, drive.c_str(), dir.c_str(), nullptr, nullptr);

    // The folder is checked by the link rule before the process enters it
    // and anything is made there: once entered, the links it was reached by
    // can no longer be seen. Refused: posted, and no folder is named.
    if (!acf_check_project_folder(folder))
        return std::string();
    std::string project_dir;
    if (folder.empty())
    {
        // A path without a folder part refers to the current folder, so there is nothing to enter.
        project_dir = FIO_FILE_SYSTEM::get_current_directory().fullpath();
    }
    else
    {
        // The folder is entered just to read back its full path. The current directory belongs to
        // the whole process, so any return added between the successful change and the restore
        // must put the remembered one back first.
        const FIO_PATH remembered = FIO_FILE_SYSTEM::get_current_directory();
        // A folder that cannot be entered names no project; the current
        // folder is not taken in its place.
        if (!FIO_FILE_SYSTEM::change_current_directory(FIO_PATH(folder)))
        {
            kcu_debug_print(2, "Cannot enter project directory %s", folder.c_str());
            return std::string();
        }
        project_dir = FIO_FILE_SYSTEM::get_current_directory().fullpath();
        FIO_FILE_SYSTEM::change_current_directory(remembered);
    }
    project_dir = with_trailing_separator(project_dir);
    // Called after the refusals above, so a folder that was refused or could not be entered is
    // never passed on.
    gen_set_project_dir_path(project_dir);
    std::string result = project_dir + GEN_DB_DIR_NAME + "/";
    // On by default. The plain path above is then replaced by whatever the call returns, including
    // the empty string it gives for a refused revision name.
    if (cfg_is_on("khd_set_legacy_db_path_to_kdb", true))
        result = kcu_get_legacy_project_db_path(project_dir);
    return result;
}

std::string kcu_get_legacy_project_db_path(const std::string &project_dir)
{
    KDB_SERVICE *service = kdb_get_default_service();
    // Owns a service started here until the function returns. It must outlive the block below,
    // because service may point into it when get_path is called.
    std::unique_ptr<KDB_SERVICE> temporary;
    if (service == nullptr)
    {
        temporary = kdb_start_service("kcu_init", project_dir, true);
        KDB_SERVICE *kdb = temporary.get();
        const KCU_FRAMEWORK *framework = KCU_FRAMEWORK::get_kcu_instance();
        MSG_ASSERT(MODULE, framework);
        // A folder the store refuses (a link on its path that another user
        // made) leaves the plain path below: its writers refuse it by name.
        if (kdb != nullptr && !framework->get_cap().empty())
        {
            const std::string revision_name = kcu_get_revision_name(framework->get_cap());
            // kcu_get_revision_name has posted why the revision names nothing.
            if (revision_name.empty())
                return std::string();
            kdb->set_default_library(revision_name);
            // Assigned only once the default library is set. Without a revision in the frame,
            // service stays null and the plain folder is returned.
            service = kdb;
        }
    }
    const std::string kdb_dir = fio_simplified_path(FIO_PATH(project_dir).std_path() / GEN_KDB_DIR_NAME).string();
    std::string dir = kdb_dir;
    if (service != nullptr)
    {
        // The service's path is combined with the plain folder, and just the directory part of the
        // outcome is kept.
        dir = KDB_FILE(kdb_dir, service->get_path(std::string())).get_directory();
        kcu_debug_print(2, "Setting project_db to: %s", with_trailing_separator(dir).c_str());
    }
    return with_trailing_separator(dir);
}
