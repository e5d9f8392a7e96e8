// The revision report's flow folder and the report's inter-process lock.
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

#include "lockkit/lockkit_ip.h"
#include "pathkit/pathkit.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"

void RDB_REPORT::add_main_folder(RDB_FOLDER_OBJECT *folder)
{
    if (folder == nullptr || folder == &m_main)
        return;
    const std::vector<RDB_OBJECT *> children = folder->get_objects();
    for (RDB_OBJECT *child : children)
    {
        folder->release_object(child);
        m_main.add_object_to_list(child);
    }
    m_main.set_name(folder->get_name());
    delete folder;
}

RDB_SUMMARY_TABLE_OBJECT *RDB_REPORT::find_flow_summary()
{
    RDB_OBJECT *object = m_main.find_object("Flow Summary");
    return object && object->get_type() == RDB_OBJECT_TYPE_SUMMARY ? static_cast<RDB_SUMMARY_TABLE_OBJECT *>(object)
                                                                   : nullptr;
}

THR_IP_MUTEX *RDB_REPORT::get_interprocess_mutex(const std::string &name, const RDB_REPORT_TYPE &type)
{
    // The name becomes part of a file name: only a plain one may.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        name.find('\0') != std::string::npos)
        return nullptr;
    std::string dir = gen_get_db_dir_full_name();
    if (dir.empty())
    {
        std::error_code ec;
        dir = std::filesystem::temp_directory_path(ec).string();
        if (ec)
            return nullptr;
    }
    // The database's full name names its file: the locks lie beside it, in
    // its folder, made when missing.
    {
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec))
        {
            dir = std::filesystem::path(dir).parent_path().string();
            // Made as an output's folder is: never through another user's
            // link.
            if (!fio_make_folder(FIO_PATH(dir)))
                return nullptr;
        }
    }
    const std::string path = (std::filesystem::path(dir) / (name + "." + std::to_string(type.label) + "_" +
                                                            std::to_string(type.snapshot) + ".rpt.lock"))
                                 .string();
    static std::mutex s_mutex;
    static std::map<std::string, std::unique_ptr<THR_IP_MUTEX>> s_locks;
    std::lock_guard<std::mutex> lock(s_mutex);
    auto &slot = s_locks[path];
    if (!slot)
        slot = std::make_unique<THR_IP_MUTEX>(path);
    return slot.get();
}
