// A state's models written out as one partition database file.
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <set>
#include <sstream>
#include <vector>

#include <unistd.h>

#include "modelstore/kdb_container.h"
#include "modelstore/kdb_state_files.h"
#include "modelstore/modelstore.h"
#include "pathkit/pathkit.h"

namespace fs = std::filesystem;

// The model name is cleared, so models of one state map to the same file. kdb_export_model depends
// on this to gather several models in one file over separate calls.
std::string kdb_export_file_path(const std::string &folder, const KDB_PATH &target)
{
    KDB_PATH state_path = target;
    state_path.set_model_name("");
    return folder + state_path.to_string();
}

// Names are checked first, then the stored forms are gathered in memory, and the container is
// written in a single call at the end. A model that fails on the way therefore ends the export
// before the container is written. The cost is that the whole state is held in memory at once.
bool KDB_BASIC_STATE::export_models(KDB_SERVICE *service, const KDB_PATH &target, const std::string &folder,
                                    bool version_compatible)
{
    // A failure keeps the file (or folder) that could not be written and why.
    auto fail = [this](std::error_code e, std::string file = std::string(), std::string reason = std::string()) {
        set_last_error(e, std::move(file), std::move(reason));
        return false;
    };
    if (service == nullptr)
        return fail(KDB_ERRC::NO_SERVICE);
    KDB_PATH state_path = target;
    state_path.set_model_name("");
    bool components_ok = state_path.is_path_complete() && !folder.empty();
    std::string prefix;
    // The components, each followed by "/", form the prefix shared by the member paths. The loop
    // ends at the first one that is not a plain name, and the unfinished prefix is then never
    // used.
    for (int i = KDB_PATH::VENDOR; components_ok && i <= KDB_PATH::ITERATION; ++i)
    {
        const std::string &component = state_path.get(static_cast<KDB_PATH::NAMESPACE>(i));
        components_ok = kdb_is_plain_name(component);
        prefix += component + "/";
    }
    for (const std::string &name : get_model_names())
        components_ok = components_ok && kdb_is_plain_name(name);
    if (!components_ok)
        return fail(KDB_ERRC::INVALID_PATH);

    const std::string file = kdb_export_file_path(folder, state_path);
    std::error_code fec;
    // Made as an output's folder is: never through another user's link.
    FIO_CHECKED_FOLDER made;
    if (!made.open(FIO_PATH(fs::path(file).parent_path()), true))
        return fail(KDB_ERRC::IO_ERROR, fs::path(file).parent_path().string(), made.reason());
    // Each model's stored form goes through a scratch file beside the
    // target, made for this export alone.
    std::ostringstream header;
    kdb_write_state_header_start(header, *this, get_compatible() || version_compatible, KDB_PATH());
    // Slot 0 is reserved for state.hdr. It stands first in the container but can be filled only
    // after the loop, since each model's header line needs the size and checksum of its stored
    // bytes.
    std::vector<KDB_CONTAINER_MEMBER> members(1);
    for (const std::string &name : get_model_names())
    {
        KDB_MODEL *model = get_model(name);
        const std::string type = model->get_type();
        KDB_CONTAINER_MEMBER member;
        // A model named "netlist" gives "1.netlist." plus its extension. The header line records
        // this bare name, while the member path has the prefix in front of it.
        const std::string file_name = "1." + name + "." + kdb_model_file_extension(*service, type, version_compatible);
        member.path = prefix + file_name;
        std::string scratch;
        // Cleared so that a step that fails without setting errno is not reported with a reason
        // left over from an earlier call.
        errno = 0;
        const bool ok = kdb_make_temp_file(file, scratch) && kdb_write_model_file(*service, *model, scratch) &&
                        kdb_read_whole_file(scratch, member.data);
        // Saved before the scratch file is removed, because the removal may change errno. The
        // scratch file goes on success and on failure alike; its name is empty when none was made.
        const int error = ok ? 0 : errno;
        if (!scratch.empty())
            fs::remove(scratch, fec);
        if (!ok)
            return fail(KDB_ERRC::IO_ERROR, file, kdb_system_reason(error));
        const KDB_MODEL_HEADER &mh = model->get_header();
        // Size and checksum are taken from the very bytes that go into the member, and must be
        // taken before the member is moved into the list, which may leave its data empty.
        kdb_write_state_header_model(header, name, type, mh.get_trait(), mh.get_bak() || version_compatible, file_name,
                                     member.data.size(), kdb_crc32(member.data));
        members.push_back(std::move(member));
    }
    header << "end\n";
    members[0].path = prefix + "state.hdr";
    members[0].data = header.str();
    std::error_code ec;
    KDB_WRITE_FAILURE failure;
    if (!kdb_write_container(file, members, ec, &failure))
        return fail(ec, failure.file, failure.reason);
    // Success clears the error that an earlier failed call may have left on the state.
    set_last_error(std::error_code());
    return true;
}

// Adds or replaces one model in the state's file. An existing file is read whole, the header line
// and members of this name are dropped, the new ones are appended, and everything is written
// again. Exporting a, then b, then a again leaves b followed by the newer a.
bool kdb_export_model(const KDB_SERVICE &service, KDB_MODEL &model, const KDB_PATH &model_path,
                      const std::string &folder, std::error_code &ec, KDB_WRITE_FAILURE *failure)
{
    const auto fail = [&](KDB_ERRC e, const std::string &file, std::string reason) {
        ec = e;
        if (failure != nullptr)
            *failure = {ec, file, std::move(reason)};
        return false;
    };
    KDB_PATH state_path = model_path;
    state_path.set_model_name("");
    const std::string name = model_path.get_model_name();
    bool ok = state_path.is_path_complete() && !folder.empty() && kdb_is_plain_name(name);
    std::string prefix;
    for (int i = KDB_PATH::VENDOR; ok && i <= KDB_PATH::ITERATION; ++i)
    {
        const std::string &component = state_path.get(static_cast<KDB_PATH::NAMESPACE>(i));
        ok = kdb_is_plain_name(component);
        prefix += component + "/";
    }
    if (!ok)
        return fail(KDB_ERRC::INVALID_PATH, std::string(), std::string());
    const std::string file = kdb_export_file_path(folder, state_path);
    std::vector<KDB_CONTAINER_MEMBER> members;
    std::error_code fec;
    // An existing file that cannot be read ends the export; going on with an empty list would
    // replace it and lose the models it holds.
    if (fs::exists(file, fec) && !kdb_read_container(file, members, ec))
        return fail(static_cast<KDB_ERRC>(ec.value()), file, std::string());
    // The format follows the flag in the model's own header; unlike export_models, there is no
    // argument to force it.
    const bool bak = model.get_header().get_bak();
    const std::string type = model.get_type();
    const std::string file_name = "1." + name + "." + kdb_model_file_extension(service, type, bak);
    KDB_CONTAINER_MEMBER member{prefix + file_name, {}};
    std::string reason;
    if (!fio_make_folder(FIO_PATH(fs::path(file).parent_path()), nullptr, &reason))
        return fail(KDB_ERRC::IO_ERROR, fs::path(file).parent_path().string(), reason);
    std::string scratch;
    errno = 0;
    const bool written = kdb_make_temp_file(file, scratch) && kdb_write_model_file(service, model, scratch) &&
                         kdb_read_whole_file(scratch, member.data);
    const int error = written ? 0 : errno;
    if (!scratch.empty())
        fs::remove(scratch, fec);
    if (!written)
        return fail(KDB_ERRC::IO_ERROR, file, kdb_system_reason(error));
    // The header keeps its lines but those of a model of this name; the
    // model's line goes last, before "end".
    std::string header;
    auto at = std::find_if(members.begin(), members.end(),
                           [&](const KDB_CONTAINER_MEMBER &m) { return m.path == prefix + "state.hdr"; });
    if (at == members.end())
    {
        std::ostringstream start;
        kdb_write_state_header_start(start, KDB_BASIC_STATE(), bak, KDB_PATH());
        header = start.str();
        // Without a header member, one is started from an empty state and placed at the front, the
        // position export_models gives it too.
        members.insert(members.begin(), KDB_CONTAINER_MEMBER{prefix + "state.hdr", {}});
        // The insertion may move the vector's storage, so the iterator found earlier can no longer
        // be used.
        at = members.begin();
    }
    else
    {
        std::istringstream lines(at->data);
        std::string line;
        while (std::getline(lines, line))
        {
            // The blank after the name keeps longer names apart: for "net", the text "model net "
            // matches its own line but not one starting "model netlist ". The "end" line is
            // dropped as well, because it is put back after the new model line.
            if (line == "end" || line.rfind("model " + name + " ", 0) == 0)
                continue;
            header += line + "\n";
        }
    }
    std::ostringstream model_line;
    kdb_write_state_header_model(model_line, name, type, model.get_header().get_trait(), bak, file_name,
                                 member.data.size(), kdb_crc32(member.data));
    // Must come before the erase and push_back below, which can invalidate the iterator.
    at->data = header + model_line.str() + "end\n";
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [&](const KDB_CONTAINER_MEMBER &m) {
                                     // Compared without the extension, since the earlier copy may
                                     // have been stored under a different one. Left in, it would
                                     // be a member that no header line mentions.
                                     return m.path.rfind(prefix + "1." + name + ".", 0) == 0;
                                 }),
                  members.end());
    members.push_back(std::move(member));
    return kdb_write_container(file, members, ec, failure);
}

// Joins the members of several container files into one archive, in the order the files are
// listed. All of them are read into memory before anything is written, so an unreadable file ends
// the merge with the archive untouched and is named in failure.
bool kdb_merge_containers(const std::string &archive, const std::vector<std::string> &files, std::error_code &ec,
                          KDB_WRITE_FAILURE *failure)
{
    std::vector<KDB_CONTAINER_MEMBER> all;
    std::set<std::string> seen;
    for (const std::string &file : files)
    {
        // A file listed again (one rewritten by a later export) counts once.
        if (!seen.insert(fio_simplified_path(fs::absolute(file)).string()).second)
            continue;
        std::vector<KDB_CONTAINER_MEMBER> members;
        if (!kdb_read_container(file, members, ec))
        {
            if (failure != nullptr)
                *failure = {ec, file, std::string()};
            return false;
        }
        for (KDB_CONTAINER_MEMBER &m : members)
            all.push_back(std::move(m));
    }
    // The container refuses a member path listed twice.
    return kdb_write_container(archive, all, ec, failure);
}
