// The design fixtures of test programs: project files, projects, device
// families of the build, stream comparison, the design test helper and the
// test device creator.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <istream>
#include <iterator>
#include <utility>

#include "instancetree/hdb_cap_assignment_maker.h"
#include "instancetree/instancetree.h"
#include "khd_database.h"
#include "chipstate/chipstate.h"
#include "khd_design.h"
#include "khd_design_sys.h"
#include "khd_design_test_helper_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_utils_sys.h"
#include "netlistcore/netlistcore.h"
#include "partcatalog/dev_device.h"
#include "partloader/partloader.h"
#include "routinggraph/routinggraph.h"
#include "runtimeinfo/runtimeinfo.h"
#include "khd_test_sys.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/fio_input.h"
#include "pathkit/pathkit.h"
#include "releaseinfo/releaseinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
// Far beyond any file a test reads back.
constexpr uint64_t k_max_read_bytes = uint64_t{64} << 20;

// Set while a project that open_project_and_revision opened or found is open.
std::atomic<bool> s_project_open{false};

// Checks the manager in one place, so that the helpers below can use a reference without a null
// test of their own.
ACF_MANAGER &acf_mgr()
{
    ACF_MANAGER *acf_mgr = ACF_MANAGER::get_acf_manager();
    MSG_ASSERT("KHD", acf_mgr);
    return *acf_mgr;
}

// Codes 9 to 13 are tab, line feed, vertical tab, form feed and carriage return. Together with the
// blank this is what `>>` skips in the classic locale, so verify_stream drops the same characters
// on both sides.
bool is_blank(char c) { return c == ' ' || (c >= 9 && c <= 13); }
} // namespace

bool KHD_TEST::create_file(const std::string &path, const std::string &text)
{
    // Exclusive creation: an existing file, folder or link (dangling ones
    // too) is never written through. The file is written whole beside and
    // renamed into place, so a failed write leaves none.
    struct stat st;
    // A successful lstat means that the name is taken. Of the errors only ENOENT shows it to be
    // free; with another, such as a denied folder, nothing is known about the path and the answer
    // is false too.
    if (::lstat(path.c_str(), &st) == 0 || errno != ENOENT)
        return false;
    return fio_write_file_replacing(FIO_PATH(path), text);
}

// "a\nb" comes back as "a\nb\n", and text that already ends in a line feed is unchanged. An
// unreadable file and an empty one both give an empty string, so a test that must tell them apart
// has to check existence itself.
std::string KHD_TEST::read_file(const std::string &path)
{
    // As its lines, each ended by a line feed.
    std::string out;
    if (!fio_read_input_file(path, k_max_read_bytes, out))
        return std::string();
    if (!out.empty() && out.back() != '\n')
        out += '\n';
    return out;
}

// Lists the revisions in the order given, one line each; a revision r1 gives the line
// PROJECT_REVISION = "r1". An empty file name from the path helper counts as failure, and nothing
// is written.
bool KHD_TEST::create_kpf(const std::string &project, const std::vector<REVISION_INFO> &revisions)
{
    // Replaces an older file whole, or leaves it as it was.
    const std::string file = fio_revision_file_name(project, "kpf");
    std::string text = "KHD_MODE = \"on\"\n\n";
    for (const REVISION_INFO &r : revisions)
        text += "PROJECT_REVISION = \"" + r.revision + "\"\n";
    return !file.empty() && fio_write_file_replacing(FIO_PATH(file), text);
}

// The text is stored as given, without a heading. As in create_kpf, an empty file name is a
// failure and an older file is replaced.
bool KHD_TEST::create_ksf(const std::string &revision, const std::string &text)
{
    const std::string file = fio_revision_file_name(revision, "ksf");
    return !file.empty() && fio_write_file_replacing(FIO_PATH(file), text);
}

// The kpf comes first. With an empty list it is still written, yet the answer is false. A failing
// ksf ends the work, and the files written before it stay, so a test should clean up after false
// as well.
bool KHD_TEST::create_project_and_revision_files(const std::string &project,
                                                 const std::vector<REVISION_INFO> &revisions)
{
    if (!create_kpf(project, revisions) || revisions.empty())
        return false;
    for (const REVISION_INFO &r : revisions)
    {
        if (!create_ksf(r.revision, r.ksf_text))
            return false;
    }
    return true;
}

bool KHD_TEST::remove_project_and_revision_files(const std::string &project,
                                                 const std::vector<REVISION_INFO> &revisions)
{
    bool ok = true;
    // The removal stands before `&& ok`, so each file is tried even after an earlier one failed;
    // the other way round the first failure would leave the rest on disk. The answer is true if
    // every removal reported success.
    for (const REVISION_INFO &r : revisions)
        ok = FIO_FILE_SYSTEM::remove(FIO_PATH(fio_revision_file_name(r.revision, "ksf"))) && ok;
    return FIO_FILE_SYSTEM::remove(FIO_PATH(fio_revision_file_name(project, "kpf"))) && ok;
}

void KHD_TEST::delete_directory(const std::string &path)
{
    // Together the three assertions admit just one plain component, so the recursive removal stays
    // with an entry of the current folder. A name such as "a..b" is turned down as well, as the
    // test looks for ".." anywhere in it.
    MSG_ASSERT("KHD", path.find_first_of("/\\*?") == std::string::npos);
    MSG_ASSERT("KHD", path.find("..") == std::string::npos);
    // Neither the current folder nor nothing at all.
    MSG_ASSERT("KHD", !path.empty() && path != ".");
    // The outcome is not looked at; a test that needs the folder gone has to check for itself.
    FIO_FILE_SYSTEM::remove_recursively(FIO_PATH(path));
}

std::string KHD_TEST::get_full_project_path(const std::string &path)
{
    FIO_PATH p(path);
    p.become_absolute(std::string());
    return p.fullpath();
}

// The given name serves as the revision too. s_project_open is not set here, so close_project is
// the counterpart; close_project_and_revision would leave this project open.
void KHD_TEST::open_project(const std::string &name)
{
    const ACF_MANAGER::STATUS status = acf_mgr().open_project(".", FIO_PATH(name).base(), name, false, true, true,
                                                              false, false, false);
    MSG_ASSERT("KHD", status == ACF_MANAGER::LEGAL);
}

// A project that is already open is kept and not compared with the one asked for. The root is then
// initialized for the given revision in either case.
bool KHD_TEST::open_project_and_revision(const std::string &project, const std::string &revision)
{
    const std::string full = get_full_project_path(project);
    ACF_MANAGER &acf = acf_mgr();
    bool ok = acf.is_project_open();
    if (!ok)
    {
        // The project folder is the current folder; the project name is
        // the argument's last component.
        const FIO_PATH p(full);
        ok = acf.open_project(p.full_directory(), p.base(), revision, false, true, false, false, false, false) ==
             ACF_MANAGER::LEGAL;
    }
    if (ok)
    {
        // Set for a project that was found open as well, so close_project_and_revision will close
        // that one too.
        s_project_open = true;
        KHD_ROOT::get().debug_initialize(revision, full);
    }
    return ok;
}

// Closes whatever project the manager has open and does not touch s_project_open.
void KHD_TEST::close_project() { acf_mgr().close_project(false); }

// Takes down in the reverse order of open_project_and_revision: first the root, then the project.
bool KHD_TEST::close_project_and_revision()
{
    KHD_ROOT::get().reset();
    // The exchange reads and clears the flag in one step, so a second call does not close a
    // project that some other code has opened since.
    if (s_project_open.exchange(false))
        acf_mgr().close_project(false);
    // Switched off even if no project was open, so that the setting does not carry over into the
    // next test.
    cfg_set_off("khd_mode");
    return true;
}

// Compares with all blanks left out: a stream holding "a b\n" matches "ab" and also "a\nb".
// Reading starts at the stream's current position, and `>>` drops blanks while its skipws flag is
// set, as it is by default. expected is taken by value because it is stripped in place.
bool KHD_TEST::verify_stream(std::istream &in, std::string expected)
{
    expected.erase(std::remove_if(expected.begin(), expected.end(), is_blank), expected.end());
    std::string read;
    char c;
    while (in >> c)
        read += c;
    // The loop ends with the fail bit set, and seekg does nothing on a failed stream, so the state
    // is cleared first. The stream is then back at its start for the caller.
    in.clear();
    in.seekg(0);
    return read == expected;
}

// The strict counterpart of verify_stream: it reads the buffer directly, so blanks and line ends
// count. It too starts at the current position and leaves the stream at its beginning.
bool KHD_TEST::verify_streambuf(std::istream &in, const std::string &expected)
{
    const std::string read((std::istreambuf_iterator<char>(in.rdbuf())), std::istreambuf_iterator<char>());
    in.clear();
    in.seekg(0);
    return read == expected;
}

// The first row of the family decides. A family without a row is an internal error, not a false.
bool KHD_TEST::build_includes_family(DEV_FAMILY_ENUM family)
{
    for (const FAMILY_INFO &row : get_families())
    {
        if (row.family != family)
            continue;
        // An unset variable counts as included.
        const char *value = std::getenv(("BUILD_INCLUDES_" + row.family_word).c_str());
        // Just the one-character value "0" excludes a family. An empty value, "00" or "no" leaves
        // it included. value[1] is read only after value[0] proved to be '0', so the terminator is
        // not passed.
        return value == nullptr || !(value[0] == '0' && value[1] == '\0');
    }
    MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Family \"%d\" is not a recognized device family.",
                                    static_cast<int>(family));
}

// The first included row in table order wins, so the row order sets the default family of the
// tests.
DEV_FAMILY_ENUM KHD_TEST::find_included_family()
{
    for (const FAMILY_INFO &row : get_families())
    {
        if (build_includes_family(row.family))
            return row.family;
    }
    MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "%s",
                                    "There are no recognized device families in the current build.");
}

// Walks the table in the same order and with the same test as find_included_family, so the part
// and the family come from one row as long as the environment does not change between the calls.
int KHD_TEST::find_included_device()
{
    for (const FAMILY_INFO &row : get_families())
    {
        if (build_includes_family(row.family))
            return row.part;
    }
    MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "%s",
                                    "There are no recognized device parts in the current build.");
}

// Sets the snapshot and iteration too, which makes the path complete: delete_models, for instance,
// treats it as one single state. The version comes from the running release, so the path fits data
// written by the same build.
KDB_PATH KHD_TEST::create_path(const std::string &library, const std::string &name)
{
    KDB_PATH path(KDB_VLNV("_compiler", library, name, ver_get_version_with_minor()));
    path.set_snapshot("synthesized");
    path.set_iteration("1");
    return path;
}

// ------------------------------------------------------- design test helper

KHD_DESIGN_TEST_HELPER::KHD_DESIGN_TEST_HELPER(const std::string &project_path, const std::string &project_name,
                                               const std::string &revision_name)
    : m_project_path(project_path), m_project_name(project_name), m_revision_name(revision_name)
{
}

// Names concrete_tear_down directly instead of tear_down, since a destructor would not reach an
// override in a derived fixture anyway. It runs here even if the test has already called
// tear_down.
KHD_DESIGN_TEST_HELPER::~KHD_DESIGN_TEST_HELPER() { concrete_tear_down(); }

// Leaves the root initialized, the project open and the mock databases stored for the synthesized
// snapshot. m_design is not filled here, though get_partition and get_top_partition require it.
void KHD_DESIGN_TEST_HELPER::set_up()
{
    MSG_ASSERT("KHD", gen_is_utst_mode());
    KHD_UNIT_TEST::set_unit_test_mode();
    m_khd_root = &KHD_ROOT::get();
    // Clears what an earlier test in the same process may have left in the root before any setting
    // or path is applied.
    m_khd_root->reset();
    hdb_set_simple_name_mode();
    cfg_set_on("khd_enable_flat");

    // A stale project database goes; the current folder stays where it is,
    // and a project folder that does not exist loses nothing.
    FIO_PATH project_path(m_project_path);
    project_path.become_absolute(std::string());
    const FIO_PATH project_folder(project_path.fullpath());
    if (FIO_FILE_SYSTEM::is_directory(project_folder))
        FIO_FILE_SYSTEM::remove_recursively(FIO_PATH(project_path.fullpath() + "/kdb"));

    m_acf_manager = ACF_MANAGER::get_acf_manager();
    const ACF_MANAGER::STATUS status = m_acf_manager->open_project(
        project_path.fullpath(), m_project_name, m_revision_name, false, true, true, false, false, false);
    MSG_ASSERT("KHD", status == ACF_MANAGER::LEGAL);
    // The root takes the revision's path and keeps its database beside it:
    // in the project folder, where the stale one was removed above.
    MSG_ASSERT("KHD", m_khd_root->debug_initialize(m_revision_name, project_path.fullpath() + "/" + m_revision_name));
    // Asked for after debug_initialize, which tells the root where its database lies;
    // commit_mock_databases below needs the service.
    m_kdb_service = m_khd_root->get_kdb_service();
    commit_mock_databases(KHD_SNAPSHOT::SYNTHESIZED);
}

// Stores two states: the names alone under the path they were made with, then the names and an
// empty netlist under "root_partition". It can be called again for another snapshot once set_up
// has obtained the service.
void KHD_DESIGN_TEST_HELPER::commit_mock_databases(KHD_SNAPSHOT snapshot)
{
    MSG_ASSERT("KHD", m_kdb_service != nullptr);
    m_mock_names.reset(
        HDB_CAP_ASSIGNMENT_MAKER::create_hdb_from_acf(m_kdb_service->get_vlnv(m_revision_name), std::string(), 24));
    MSG_ASSERT("KHD", m_mock_names != nullptr);
    KDB_PATH path = m_mock_names->get_path();
    path.set_snapshot(snapshot.to_string());
    // The store saves complete paths only: the first iteration.
    if (path.get_iteration().empty())
        path.set_iteration("1");
    m_mock_names->set_path(path);

    // The m_mock_ members keep ownership of the models, as the state is handed plain pointers from
    // get(). It is therefore cleared once the last save is done.
    KDB_BASIC_STATE state;
    state.set_models_are_owned_by_snapshot(true);
    state.set_path(path);
    state.put_model(m_mock_names.get());
    MSG_ASSERT("KHD", state.save(m_kdb_service, path));

    m_mock_netlist = std::make_unique<CDB_ATOM_KDB_MODEL>(std::make_unique<CDB_ATOM_NETLIST>());
    // The netlist uses the namespace inside m_mock_names, so both come from the same call and have
    // to be replaced together.
    m_mock_netlist->get_netlist()->set_namespace(m_mock_names->get_namespace(), nullptr);

    // Only the name changes; library, version, snapshot and iteration carry over, which keeps the
    // two states side by side in one snapshot.
    path.set(KDB_PATH::NAME, "root_partition");
    m_mock_names->set_path(path);
    // Works on a copy, so that the model name "netlist" goes to the netlist alone and path still
    // names the state saved below.
    KDB_PATH netlist_path = path;
    netlist_path.set_model_name("netlist");
    m_mock_netlist->set_path(netlist_path);
    // Empties the state of the first save before it takes the second path and its models.
    state.clear();
    state.set_path(path);
    state.put_model(m_mock_names.get());
    state.put_model(m_mock_netlist.get());
    MSG_ASSERT("KHD", state.save(m_kdb_service, path));
    state.clear();
}

void KHD_DESIGN_TEST_HELPER::tear_down() { concrete_tear_down(); }

// Shared by tear_down and the destructor. The order runs from the inside out: the design, then the
// root, then the project they were built on.
void KHD_DESIGN_TEST_HELPER::concrete_tear_down()
{
    KHD_ROOT &root = KHD_ROOT::get();
    if (root.has_design(std::string()))
    {
        // The design's databases are unloaded while the design still exists, since the utilities
        // used for it are reached through the design.
        root.get_design(std::string()).get_db_utils().unload_design();
        root.destroy_design(std::string());
    }
    // This pointer came from the root, so it is dropped before the reset and nothing can use it
    // afterwards.
    m_kdb_service = nullptr;
    if (m_khd_root != nullptr)
        m_khd_root->reset();
    if (m_acf_manager != nullptr)
        m_acf_manager->close_project(false);
    m_khd_root = nullptr;
}

// Without a service, that is before set_up or after tear-down, this does nothing. Otherwise a
// model that cannot be deleted stops the test.
void KHD_DESIGN_TEST_HELPER::delete_models(const KDB_PATH &path)
{
    if (m_kdb_service == nullptr)
        return;
    // Every model stored below the path: those of the state at a complete
    // path, or of every state below a partial one.
    std::vector<KDB_MODEL_HEADER> headers;
    if (!path.get_iteration().empty())
        headers = m_kdb_service->list_model_headers(path);
    else
    {
        for (const KDB_PATH &state : m_kdb_service->list_states(path))
        {
            std::vector<KDB_MODEL_HEADER> more = m_kdb_service->list_model_headers(state);
            headers.insert(headers.end(), more.begin(), more.end());
        }
    }
    // The list is complete before the first deletion, so removing models cannot disturb the
    // listing of states.
    for (const KDB_MODEL_HEADER &header : headers)
    {
        MSG_ASSERT("KHD", !header.get_type().empty());
        const bool delete_success = m_kdb_service->delete_model(header.get_path());
        MSG_ASSERT("KHD", delete_success);
    }
}

// No iteration is set on the path, so delete_models takes it as partial and removes the models of
// the states listed below the snapshot.
void KHD_DESIGN_TEST_HELPER::delete_snapshot(const KDB_VLNV &vlnv, const std::string &snapshot)
{
    KDB_PATH path(kdb_vlnv_to_string(vlnv));
    path.set(KDB_PATH::SNAPSHOT, snapshot);
    delete_models(path);
}

KHD_PARTITION &KHD_DESIGN_TEST_HELPER::get_partition(const std::string &name)
{
    // as_const selects the const overload, which does the checks; without it this function would
    // call itself without end. The cast gives back the write access the caller has through its
    // non-const helper.
    return const_cast<KHD_PARTITION &>(std::as_const(*this).get_partition(name));
}

const KHD_PARTITION &KHD_DESIGN_TEST_HELPER::get_partition(const std::string &name) const
{
    // The test must have given the helper a design first. An unknown name fails the second
    // assertion, so callers receive a reference and need no null test.
    MSG_ASSERT("KHD", m_design != nullptr);
    const KHD_PARTITION *partition = std::as_const(*m_design).get_partition(name);
    MSG_ASSERT("KHD", partition != nullptr);
    return *partition;
}

KHD_PARTITION &KHD_DESIGN_TEST_HELPER::get_top_partition()
{
    // Goes through the const overload for the same reason as get_partition.
    return const_cast<KHD_PARTITION &>(std::as_const(*this).get_top_partition());
}

const KHD_PARTITION &KHD_DESIGN_TEST_HELPER::get_top_partition() const
{
    MSG_ASSERT("KHD", m_design != nullptr);
    return std::as_const(*m_design).get_top_partition();
}

// ------------------------------------------------------ test device creator

KHD_TEST_DEVICE_CREATOR::KHD_TEST_DEVICE_CREATOR(int part)
{
    // The current device is process-wide, so two creators cannot overlap. A test that wants
    // another part has to let the first creator go out of scope.
    if (DMGR_UTILITY::get_current_device() != nullptr)
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "%s", "Device has already been created!");
    MSG_ASSERT("KHD", DMGR_UTILITY::create_device(static_cast<DEV_PART_ENUM>(part)));
    // Each step down to the die data is asserted, so a part whose data is incomplete fails here
    // and not later in the middle of a test.
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    MSG_ASSERT("KHD", device != nullptr);
    const DEV_BASIC_INFO *basic_info = device->get_basic_info();
    MSG_ASSERT("KHD", basic_info != nullptr);
    DEV_DIE_INFO *die_info = device->get_die_info();
    MSG_ASSERT("KHD", die_info != nullptr);
    DYGR_DIE_INFO *dygr_die_info = die_info->get_dygr_die_info();
    MSG_ASSERT("KHD", dygr_die_info != nullptr);
    for (int index : {4, 2, 1})
    {
        // An entry that the device data already sets keeps its value; the empty string is put only
        // where there is none.
        if (!dygr_die_info->is_set(index))
            dygr_die_info->set(index, std::string());
    }
}

// Takes the part of the first family included in the build, so such a test runs in builds with
// different families.
KHD_TEST_DEVICE_CREATOR::KHD_TEST_DEVICE_CREATOR() : KHD_TEST_DEVICE_CREATOR(KHD_TEST::find_included_device()) {}

// Clears the process-wide device, after which the next creator passes its first check.
KHD_TEST_DEVICE_CREATOR::~KHD_TEST_DEVICE_CREATOR() { DMGR_UTILITY::destroy_device(); }

// ------------------------------------------------------ models, partitions

HDB_MODEL *KHD_TEST::create_hdb_model(const KDB_PATH &path)
{
    // Builds the model in memory without the database service, unlike the overload that takes a
    // KDB_VLNV. Its top name is "root", and the path's name goes in as the second argument. The
    // result is a plain pointer that the caller must hand on or delete.
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("root", path.get(KDB_PATH::NAME));
    MSG_ASSERT("KHD", ns);
    auto *model = new HDB_MODEL(std::move(ns));
    model->set_path(path);
    return model;
}

// Holds an empty netlist with no namespace. The caller has to set one before it works with names,
// and owns the model until it is handed on.
CDB_ATOM_KDB_MODEL *KHD_TEST::create_netlist_model(const KDB_PATH &path)
{
    auto *model = new CDB_ATOM_KDB_MODEL(std::make_unique<CDB_ATOM_NETLIST>());
    model->set_path(path);
    return model;
}

// Has the service create the model, checks its type and puts it into the partition's unspecified
// state, where later lookups find it. The root must have a database service by then. The netlist
// has no namespace yet; the callers here set it afterwards.
CDB_ATOM_KDB_MODEL *KHD_TEST::create_cdb_atom_model(KHD_PARTITION &partition, const KDB_VLNV &vlnv)
{
    KDB_SERVICE *service = KHD_ROOT::get().get_kdb_service();
    MSG_ASSERT("KHD", service);
    KDB_PATH path(vlnv);
    path.set_model_name("netlist");
    KDB_MODEL *kdb_model = service->create_model(path, CDB_ATOM_KDB_MODEL::s_model_type_string);
    MSG_ASSERT("KHD", kdb_model);
    auto *atom_model = kdb_model_cast_to<CDB_ATOM_KDB_MODEL>(kdb_model);
    // A model of another type is deleted before the assertion reports it, because nothing else
    // holds it at that point.
    if (atom_model == nullptr)
        delete kdb_model;
    MSG_ASSERT("KHD", atom_model);
    partition.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(atom_model);
    MSG_ASSERT("KHD", atom_model->get_netlist());
    return atom_model;
}

// Records the partition in two places: as an assignment on the root's entity and as an option on
// the instance name. Code that reads either of them then sees the same block name.
void KHD_TEST::create_partition_assignment(HDB_INSTANCE_NAME *inst_name, const std::string &block_name)
{
    MSG_ASSERT("KHD", inst_name);
    HDB_NAMESPACE *ns = inst_name->get_namespace();
    MSG_ASSERT("KHD", ns);
    // The root's design entity holds the partition assignments.
    HDB_SOURCE_COMPONENT *root_entity = ns->create_component(ns->get_root()->get_name());
    MSG_ASSERT("KHD", root_entity);
    HDB_CREATE_ASGN_INFO info;
    info.section_type = 36;
    info.variable = ACF_VARIABLE_TYPE_PARTITION;
    info.value = block_name;
    // The instance is named by its short path, as text; the assignment holds no pointer to it.
    info.target = inst_name->get_short_hpath();
    HDB_ASSIGNMENT *asgn = root_entity->create_assignment(info);
    MSG_ASSERT("KHD", asgn);
    // Marked as coming from the settings file, so it looks like an assignment that a user's
    // project had brought in.
    inst_name->set_string_option(ACF_VARIABLE_TYPE_PARTITION, block_name, HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
}

// The node is named after it has joined the netlist. A node that the netlist does not accept stops
// the test before it gets a name.
void KHD_TEST::add_new_atom(CDB_ATOM_NETLIST &netlist, CDB_ATOM_NODE *node, HDB_INSTANCE_NAME *iname)
{
    MSG_ASSERT("KHD", netlist.add_node(node, 0));
    node->set_instance_name(iname);
}

// Builds a child partition whole: the assignment, the partition, its names and netlist, and the
// atom that stands for it in the parent. The parent must already have a netlist, and the
// instance's namespace a model linker. vlnv.name doubles as the block name of the assignment, so
// it must not be empty.
KHD_PARTITION *KHD_TEST::create_partition(KHD_DESIGN &design, HDB_INSTANCE_NAME *name, const KDB_VLNV &vlnv,
                                          KHD_PARTITION &parent)
{
    MSG_ASSERT("KHD", !vlnv.name.empty());
    MSG_ASSERT("KHD", name);
    create_partition_assignment(name, vlnv.name);
    KHD_PARTITION *partition = design.create_partition(name, vlnv);
    MSG_ASSERT("KHD", partition);

    KDB_PATH path(vlnv);
    path.set_model_name("names");
    HDB_MODEL *hdb_model = create_hdb_model(path);
    KDB_STATE *state = partition->get_state(KHD_PARTITION::s_unspecified)->get_kdb_state();
    state->put_model(hdb_model);
    CDB_ATOM_KDB_MODEL *atom_model = create_cdb_atom_model(*partition, vlnv);
    // The child's netlist takes its names from the child's own model, starting at that model's
    // root, and not from the parent's namespace.
    atom_model->get_netlist()->set_namespace(hdb_model->get_namespace(), hdb_model->get_namespace()->get_root());

    HDB_MODEL_LINKER *model_linker = name->get_namespace()->get_model_linker();
    MSG_ASSERT("KHD", model_linker);
    // Ties the instance in the parent's names to the root of the child's names, so that a walk
    // through the hierarchy can cross the partition border.
    model_linker->link(name, hdb_model->get_namespace()->get_root());

    // The parent's netlist shows the child as a single blackbox atom carrying the instance's name.
    // The reference set below leads from that atom to the child's netlist, the netlist counterpart
    // of the name link above.
    auto *blackbox = dynamic_cast<CDB_ATOM_BLACKBOX *>(CDB_ATOM_FACTORY::create_node(1, false));
    MSG_ASSERT("KHD", blackbox);
    add_new_atom(parent.get_netlist(), blackbox, name);
    blackbox->set_child_netlist_ref(atom_model->get_netlist());

    // The service is set only on a state of the basic kind; a state of another kind is left as it
    // is.
    if (auto *basic = dynamic_cast<KDB_BASIC_STATE *>(state))
        basic->set_service(KHD_ROOT::get().get_kdb_service());
    return partition;
}

// ------------------------------------------------ names, sections, settings

HDB_NAMESPACE *KHD_TEST::create_namespace(const std::string &name)
{
    // release() passes ownership to the caller, who has to delete the namespace or give it to a
    // model. The chip gets the same name as the namespace.
    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create(name, "");
    ns->create_chip(name);
    return ns.release();
}

// The two unnamed arguments are accepted and ignored. Without a parent the name is created
// directly below the root.
HDB_INSTANCE_NAME *KHD_TEST::create_name(HDB_NAMESPACE *hdb, const std::string &name, const std::string &,
                                         const std::string &, HDB_INSTANCE_NAME *parent)
{
    MSG_ASSERT("KHD", hdb);
    HDB_INSTANCE_NAME *under = parent ? parent : hdb->get_root();
    return under->create_child(name);
}

// The type and name given here are what a later find_section has to ask for; the assignment
// helpers below expect a section that exists.
HDB_SECTION *KHD_TEST::create_section(HDB_SOURCE_COMPONENT *component, int section_type, const std::string &name)
{
    MSG_ASSERT("KHD", component);
    HDB_CREATE_ASGN_INFO info;
    info.section_type = section_type;
    info.section_name = name;
    return component->create_section(info);
}

// The pointers may be null: a missing source, target or value is stored as an empty string. A
// section is required, and section_type is expected to be its type, which
// create_hdb_assignment_in_section ensures by asking the section.
HDB_ASSIGNMENT *KHD_TEST::create_hdb_assignment(const HDB_INSTANCE_NAME *iname, const std::string *source,
                                                const std::string *target, int section_type, int variable,
                                                const char *value, HDB_SECTION *section)
{
    MSG_ASSERT("KHD", section);
    HDB_CREATE_ASGN_INFO info;
    info.section_type = section_type;
    info.variable = variable;
    info.instance = iname;
    info.target = target ? *target : std::string();
    info.source = source ? *source : std::string();
    info.value = value ? value : "";
    return section->create_assignment(info);
}

// Takes the type from the section itself, so the two cannot disagree, and sets no instance: the
// assignment knows its ends by their text only.
HDB_ASSIGNMENT *KHD_TEST::create_hdb_assignment_in_section(int variable, const char *value, HDB_SECTION *section,
                                                           const std::string &target, const std::string &source)
{
    MSG_ASSERT("KHD", section);
    return create_hdb_assignment(nullptr, &source, &target, section->get_type(), variable, value, section);
}

// Does the same as create_hdb_assignment_in_section. The overload that takes instance names is the
// one that also creates an option.
HDB_ASSIGNMENT *KHD_TEST::create_hdb_instance_assignment(int variable, const char *value, HDB_SECTION *section,
                                                         const std::string &target, const std::string &source)
{
    return create_hdb_assignment_in_section(variable, value, section, target, source);
}

// Takes the manager's write lock for the store itself, so it must not be called by code that
// already holds that lock; create_acf_global_assignment_no_lock is there for such code.
const ACF_ASSIGNMENT *KHD_TEST::create_acf_assignment(ACF_VARIABLE_TYPE_ENUM variable,
                                                      const std::string &variable_string, const std::string &value,
                                                      const std::string &entity, const std::string &to,
                                                      const std::string &from,
                                                      std::map<ACF_ARGUMENT_TYPE_ENUM, std::string> arguments)
{
    (void)from; // the store keeps no source of an assignment
    // The parameters are complete before the lock is taken, and the result is asserted after it is
    // given back, so a failing assertion here does not leave the manager locked.
    ACF_MGR_INPUT_PARAMETERS params(variable);
    params.set_variable_string(variable_string);
    params.set_value(value);
    params.set_entity_name(entity, true);
    params.set_to(to);
    for (const auto &arg : arguments)
        MSG_ASSERT("KHD", params.add_argument(arg.first, arg.second.c_str()));
    ACF_MANAGER &acf = acf_mgr();
    acf.write_lock();
    const ACF_ASSIGNMENT *assignment = acf.set_assignment_no_lock(params);
    acf.write_unlock();
    MSG_ASSERT("KHD", assignment);
    return assignment;
}

const ACF_ASSIGNMENT *KHD_TEST::create_acf_instance_assignment(ACF_VARIABLE_TYPE_ENUM variable,
                                                               const std::string &value, const std::string &entity,
                                                               const std::string &to, const std::string &from,
                                                               std::map<ACF_ARGUMENT_TYPE_ENUM, std::string> arguments)
{
    // Passes no variable text, so the variable is identified by its enum value alone.
    return create_acf_assignment(variable, std::string(), value, entity, to, from, std::move(arguments));
}

// Takes no lock, so a caller that shares the manager with other threads has to hold the write
// lock. The result is passed on unchecked.
const ACF_ASSIGNMENT *KHD_TEST::create_acf_global_assignment_no_lock(ACF_VARIABLE_TYPE_ENUM variable,
                                                                     std::string value, NEEDS_ENTITY needs_entity)
{
    ACF_MANAGER &acf = acf_mgr();
    ACF_MGR_INPUT_PARAMETERS params(variable);
    params.set_value(value);
    // The top entity is looked up in the open project at the time of the call. Without TOP_ENTITY
    // no entity name is set.
    if (needs_entity == TOP_ENTITY)
        params.set_entity_name(acf.get_top_level_entity_name(), true);
    return acf.set_assignment_no_lock(params);
}

// --------------------------------------------------------- design models

HDB_MODEL *KHD_TEST::create_hdb_model(const KDB_VLNV &vlnv)
{
    // Creates the model through the database service, so the root must be initialized first. As
    // with the netlist models, one of the wrong type is deleted before the assertion reports it.
    KDB_SERVICE *service = KHD_ROOT::get().get_kdb_service();
    MSG_ASSERT("KHD", service);
    KDB_PATH path(vlnv);
    path.set_model_name("names");
    KDB_MODEL *kdb_model = service->create_model(path, HDB_MODEL::s_model_type_string);
    MSG_ASSERT("KHD", kdb_model);
    auto *model = kdb_model_cast_to<HDB_MODEL>(kdb_model);
    if (model == nullptr)
        delete kdb_model;
    MSG_ASSERT("KHD", model);
    model->set_path(path);
    // The name space: its names start at "root", with the chip "top".
    if (model->get_namespace() == nullptr)
        model->set_namespace(HDB_NAMESPACE::create("root", std::string()));
    HDB_NAMESPACE *ns = model->get_namespace();
    ns->create_chip("top");
    HDB_INSTANCE_NAME *top_root = ns->get_root();
    MSG_ASSERT("KHD", top_root);
    HDB_CREATE_ASGN_INFO info;
    info.section_type = 37;
    info.section_name = "my_top";
    // The component is named after the root, the same name under which create_partition_assignment
    // and create_hdb_instance_assignment look for the root's entity.
    HDB_SECTION *section = ns->create_component(top_root->get_name())->create_section(info);
    MSG_ASSERT("KHD", section);
    return model;
}

// The name in vlnv is replaced by "_flat", so create_design_models can pass its root partition's
// vlnv and still get the model of the flat design.
CDB_CHIP_KDB_MODEL *KHD_TEST::create_chip_db_model(const KDB_VLNV &vlnv, DEV_FAMILY_ENUM family)
{
    KDB_SERVICE *service = KHD_ROOT::get().get_kdb_service();
    MSG_ASSERT("KHD", service);
    KDB_PATH path(vlnv);
    path.set(KDB_PATH::NAME, "_flat");
    path.set_model_name(CDB_CHIP_KDB_MODEL::s_model_type_string);
    KDB_MODEL *kdb_model = service->create_model(path, CDB_CHIP_KDB_MODEL::s_model_type_string);
    MSG_ASSERT("KHD", kdb_model);
    auto *model = kdb_model_cast_to<CDB_CHIP_KDB_MODEL>(kdb_model);
    if (model == nullptr)
        delete kdb_model;
    MSG_ASSERT("KHD", model);
    // An entry the model already has is kept; either way its base and user family are both set to
    // the given one.
    if (model->get_chip_db() == nullptr)
        model->set_chip_db(std::make_unique<CDB_CHIP_DB_ENTRY>());
    model->get_chip_db()->set_base_family_enum(family);
    model->get_chip_db()->set_user_family(family);
    return model;
}

// The caller owns the returned design. It has flat names but no partition yet; the overload with
// two models adds the root partition.
KHD_DESIGN *KHD_TEST::create_design(HDB_MODEL *flat_model)
{
    auto *design = new KHD_DESIGN_IMPL();
    set_flat_block_model(*design, flat_model);
    return design;
}

KHD_DESIGN *KHD_TEST::create_design(HDB_MODEL *flat_model, HDB_MODEL *root_model)
{
    KHD_DESIGN *design = create_design(flat_model);
    MSG_ASSERT("KHD", design);
    set_root_partition_model(*design, root_model);
    return design;
}

void KHD_TEST::set_flat_block_model(KHD_DESIGN &design, HDB_MODEL *model)
{
    // The cast is to a reference, so a design of another class raises std::bad_cast here.
    auto &impl = dynamic_cast<KHD_DESIGN_IMPL &>(design);
    impl.adopt_flat_names_model(model);
}

// Needs the flat names to be set already: both the vlnv and the name at which a new partition is
// created come from them. Only the vlnv's name is changed, so the library and version match the
// flat block.
KHD_PARTITION *KHD_TEST::set_root_partition_model(KHD_DESIGN &design, HDB_MODEL *model)
{
    KDB_VLNV vlnv = design.get_flat_block_vlnv();
    vlnv.name = "root_partition";
    // The design's top partition when it has one.
    KHD_PARTITION *partition = nullptr;
    for (KHD_PARTITION &p : design.get_partitions())
    {
        // The top partition is recognized by having no parent and is reused, so calling this on a
        // design that already has one does not create a second.
        if (p.get_parent() == nullptr)
            partition = &p;
    }
    if (partition == nullptr)
        partition = design.create_partition(design.get_flat_state().get_hdb().get_root(), vlnv);
    MSG_ASSERT("KHD", partition);
    auto &state = dynamic_cast<KDB_BASIC_STATE &>(*partition->get_state(KHD_PARTITION::s_unspecified)->get_kdb_state());
    state.put_model(model);
    state.set_models_are_owned_by_snapshot(false);
    return partition;
}

// Creates the partition without putting models into it, and expects the flat names to be set, as
// it sits at their root.
KHD_PARTITION *KHD_TEST::create_top_partition(KHD_DESIGN &design, const KDB_VLNV &vlnv)
{
    return design.create_partition(design.get_flat_state().get_hdb().get_root(), vlnv);
}

// Builds a full small design in a fixed order: names, partition, link, netlist, paths and chip
// data. From a vlnv named "x" it derives two that differ in the name alone, "_flat" and
// "root_partition".
KHD_PARTITION *KHD_TEST::create_design_models(KHD_DESIGN &design, const KDB_VLNV &vlnv, KHD_SNAPSHOT snapshot)
{
    KDB_VLNV flat_vlnv = vlnv;
    flat_vlnv.name = "_flat";
    KDB_VLNV root_vlnv = vlnv;
    root_vlnv.name = "root_partition";
    HDB_MODEL *flat_model = create_hdb_model(flat_vlnv);
    HDB_MODEL *root_model = create_hdb_model(root_vlnv);
    // The flat model has to go in first, because set_root_partition_model reads the design's flat
    // vlnv and flat root.
    set_flat_block_model(design, flat_model);
    KHD_PARTITION *root = set_root_partition_model(design, root_model);

    HDB_MODEL_LINKER *linker = flat_model->get_namespace()->get_model_linker();
    // Joins the two roots, so that the flat names lead into the root partition's names;
    // create_partition does the same for lower partitions.
    linker->link(flat_model->get_namespace()->get_root(), root_model->get_namespace()->get_root());
    CDB_ATOM_KDB_MODEL *atom_model = create_cdb_atom_model(*root, root_vlnv);
    atom_model->get_netlist()->set_namespace(root_model->get_namespace(), root_model->get_namespace()->get_root());

    // The snapshot becomes part of both paths below, so a real one is required.
    MSG_ASSERT("KHD", snapshot != KHD_SNAPSHOT::NONE);
    KDB_PATH flat_path(flat_vlnv);
    flat_path.set_snapshot(snapshot.to_string());
    flat_path.set_iteration("1");
    // The models were created without a snapshot; here the states get complete paths, both with
    // iteration 1 of the same snapshot.
    design.get_flat_state().get_kdb_state()->set_path(flat_path);
    KDB_PATH root_path(root_vlnv);
    root_path.set_snapshot(snapshot.to_string());
    root_path.set_iteration("1");
    root->get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->set_path(root_path);

    CDB_CHIP_KDB_MODEL *chip_model = create_chip_db_model(root_vlnv, static_cast<DEV_FAMILY_ENUM>(50));
    // The compiled chip belongs to the flat names' chip record.
    chip_model->get_chip_db()->set_chip(flat_model->get_namespace()->get_chip());
    design.get_flat_state().get_kdb_state()->put_model(chip_model);
    return root;
}

KDB_IP_XACT_MODEL *KHD_DESIGN_TEST_HELPER::create_new_ip_xact_model(KDB_IP_XACT_DESCRIPTION *description)
{
    // The path made from the description is kept except for the model name, which becomes "meta".
    // The caller receives a plain pointer to a new model.
    auto *model = new KDB_IP_XACT_MODEL(description);
    KDB_PATH path = model->get_path();
    path.set_model_name("meta");
    model->set_path(path);
    return model;
}

// Creates the assignment and then the option that links the two names. Component and section are
// looked up and not created, so a test has to add an unnamed section of this type to the root's
// component first.
const HDB_OPTION *KHD_TEST::create_hdb_instance_assignment(int variable, const char *value, int section_type,
                                                           HDB_INSTANCE_NAME *destination,
                                                           const HDB_INSTANCE_NAME *source)
{
    MSG_ASSERT("KHD", destination != nullptr);
    HDB_NAMESPACE *dest_ns = destination->get_namespace();
    MSG_ASSERT("KHD", dest_ns != nullptr);
    HDB_SOURCE_COMPONENT *src_comp = dest_ns->find_component(dest_ns->get_root()->get_name());
    MSG_ASSERT("KHD", src_comp != nullptr);
    HDB_SECTION *section = src_comp->find_section(section_type, std::string());
    MSG_ASSERT("KHD", section != nullptr);
    std::string source_path;
    if (source != nullptr)
    {
        const HDB_NAMESPACE *src_ns = source->get_namespace();
        MSG_ASSERT("KHD", src_ns != nullptr);
        // Both names must belong to one namespace, since the assignment stores short paths that
        // are read within it. A null source is allowed and leaves the source path empty.
        if (src_ns != dest_ns)
            MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "%s",
                                            "So, we are supporting P2P assignments now?");
        source_path = source->get_short_hpath();
    }
    HDB_ASSIGNMENT *assignment =
        create_hdb_assignment_in_section(variable, value, section, destination->get_short_hpath(), source_path);
    return assignment->create_option(source, destination);
}

// The component named after iname is the assignment's owner, but the option is made for the whole
// namespace and not for that name.
const HDB_OPTION *KHD_TEST::create_hdb_global_assignment(HDB_NAMESPACE &ns, HDB_INSTANCE_NAME *iname, int variable,
                                                         const std::string &value)
{
    MSG_ASSERT("KHD", iname != nullptr);
    HDB_CREATE_ASGN_INFO info;
    info.section_type = 25;
    info.variable = variable;
    info.value = value;
    HDB_ASSIGNMENT *assignment = ns.create_component(iname->get_name())->create_assignment(info);
    MSG_ASSERT("KHD", assignment);
    return assignment->create_option(ns);
}

// Names both levels after the path's library: for "work" the arguments are "work" and "work_top".
// The model is built without the service, and the caller owns it until it is handed to a state.
HDB_MODEL *KHD_TEST::create_names_model(const KDB_PATH &path)
{
    std::unique_ptr<HDB_NAMESPACE> ns =
        HDB_NAMESPACE::create(path.get(KDB_PATH::LIBRARY), path.get(KDB_PATH::LIBRARY) + "_top");
    MSG_ASSERT("KHD", ns);
    ns->create_chip("test_setup_chip");
    auto *model = new HDB_MODEL(std::move(ns));
    model->set_path(path);
    return model;
}
