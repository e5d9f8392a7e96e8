// A state's models written out as one partition database file.
#include <filesystem>
#include <sstream>

#include <unistd.h>

#include "modelstore/kdb_container.h"
#include "modelstore/kdb_state_files.h"
#include "modelstore/modelstore.h"

namespace fs = std::filesystem;

std::string kdb_export_file_path(const std::string &folder, const KDB_PATH &target)
{
    KDB_PATH state_path = target;
    state_path.set_model_name("");
    return folder + state_path.to_string();
}

bool KDB_BASIC_STATE::export_models(KDB_SERVICE *service, const KDB_PATH &target, const std::string &folder,
                                    bool version_compatible)
{
    auto fail = [this](KDB_ERRC e) {
        m_last_error = e;
        return false;
    };
    if (service == nullptr)
        return fail(KDB_ERRC::NO_SERVICE);
    KDB_PATH state_path = target;
    state_path.set_model_name("");
    bool components_ok = state_path.is_path_complete() && !folder.empty();
    std::string prefix;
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
    fs::create_directories(fs::path(file).parent_path(), fec);
    // Each model's stored form goes through a scratch file beside the target.
    const std::string scratch = file + ".kdbtmp" + std::to_string(::getpid()) + ".model";
    std::ostringstream header;
    kdb_write_state_header_start(header, *this, get_compatible() || version_compatible, KDB_PATH());
    std::vector<KDB_CONTAINER_MEMBER> members(1);
    for (const std::string &name : get_model_names())
    {
        KDB_MODEL *model = get_model(name);
        const std::string type = model->get_type();
        KDB_CONTAINER_MEMBER member;
        const std::string file_name = "1." + name + "." + kdb_model_file_extension(*service, type, version_compatible);
        member.path = prefix + file_name;
        const bool ok = kdb_write_model_file(*service, *model, scratch) && kdb_read_whole_file(scratch, member.data);
        fs::remove(scratch, fec);
        if (!ok)
            return fail(KDB_ERRC::IO_ERROR);
        const KDB_MODEL_HEADER &mh = model->get_header();
        kdb_write_state_header_model(header, name, type, mh.get_trait(), mh.get_bak() || version_compatible, file_name,
                                     member.data.size(), kdb_crc32(member.data));
        members.push_back(std::move(member));
    }
    header << "end\n";
    members[0].path = prefix + "state.hdr";
    members[0].data = header.str();
    std::error_code ec;
    if (!kdb_write_container(file, members, ec))
        return fail(static_cast<KDB_ERRC>(ec.value()));
    m_last_error.clear();
    return true;
}
