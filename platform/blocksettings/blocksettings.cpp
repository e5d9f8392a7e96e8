// The block configuration library's manager, model and process-wide objects.
#include "blocksettings/blocksettings.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "partcatalog/dev_device.h"

namespace
{
std::shared_ptr<DBCM_DB_MANAGER> &manager_instance()
{
    static std::shared_ptr<DBCM_DB_MANAGER> s_instance;
    return s_instance;
}
std::unique_ptr<DBCM_BUNDLE> &bundle_instance()
{
    static std::unique_ptr<DBCM_BUNDLE> s_instance;
    return s_instance;
}
std::shared_ptr<DBCM_POWERDOWN_DB> &pdb_instance()
{
    static std::shared_ptr<DBCM_POWERDOWN_DB> s_instance;
    return s_instance;
}
std::string &pdb_folder()
{
    static std::string s_folder;
    return s_folder;
}
bool valid_part(long part)
{
    return part > DEV_PART_INVALID && part < DEV_PART_GENERIC;
}
} // namespace

DBCM_CHIP *DBCM_DB_MANAGER::create_chip(DEV_PART_ENUM part)
{
    if (!valid_part(part))
        return nullptr;
    m_chips.push_back(std::make_unique<DBCM_CHIP>(part));
    return m_chips.back().get();
}

DBCM_CHIP *DBCM_DB_MANAGER::get_chip(size_t index) const
{
    return index < m_chips.size() ? m_chips[index].get() : nullptr;
}

DBCM_DB_MANAGER *DBCM_DB_MANAGER::get_instance()
{
    return manager_instance().get();
}

void DBCM_DB_MANAGER::set_instance_for_khd(DBCM_MODEL *model)
{
    manager_instance() = model ? model->get_shared_manager() : nullptr;
}

void DBCM_DB_MANAGER::delete_instance()
{
    manager_instance().reset();
}

bool DBCM_MODEL::write_bytes(std::string &out) const
{
    std::ostringstream os;
    os << "dbcm " << m_manager->get_library().size() << ':' << m_manager->get_library() << ' '
       << m_manager->get_chip_count();
    for (size_t i = 0; i < m_manager->get_chip_count(); ++i)
        os << ' ' << static_cast<int>(m_manager->get_chip(i)->get_device()->get_part());
    os << '\n';
    out = os.str();
    return true;
}

bool DBCM_MODEL::read_bytes(const std::string &in)
{
    std::istringstream is(in);
    std::string key;
    size_t len = 0;
    char colon = 0;
    if (!(is >> key >> len) || key != "dbcm" || len > in.size() || !is.get(colon) || colon != ':')
        return false;
    std::string library(len, '\0');
    if (len != 0 && !is.read(library.data(), static_cast<std::streamsize>(len)))
        return false;
    size_t chips = 0;
    if (!(is >> chips) || chips > in.size())
        return false;
    auto manager = std::make_shared<DBCM_DB_MANAGER>(library);
    for (size_t i = 0; i < chips; ++i)
    {
        long part = 0;
        if (!(is >> part) || !valid_part(part))
            return false;
        manager->create_chip(static_cast<DEV_PART_ENUM>(part));
    }
    if (is >> key)
        return false;
    m_manager = std::move(manager);
    return true;
}

void DBCM_BUNDLE_SINGLETON::create_instance(DBCM_BUNDLE *bundle)
{
    bundle_instance().reset(bundle);
}

DBCM_BUNDLE *DBCM_BUNDLE_SINGLETON::get_bundle()
{
    return bundle_instance().get();
}

void DBCM_BUNDLE_SINGLETON::destroy_instance()
{
    bundle_instance().reset();
}

std::string DBCM_POWERDOWN_DB::get_ddb_filepath_for_device(const DEV_DEVICE *device)
{
    if (device == nullptr || pdb_folder().empty())
        return {};
    return pdb_folder() + "/" + std::to_string(static_cast<int>(device->get_basic_info()->get_part_enum())) + ".pdb";
}

std::shared_ptr<DBCM_POWERDOWN_DB> DBCM_POWERDOWN_DB::load_pdb(const std::string &path)
{
    if (path.empty())
        return nullptr;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    return std::make_shared<DBCM_POWERDOWN_DB>(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

void DBCM_POWERDOWN_DB::store_db_singleton(std::shared_ptr<DBCM_POWERDOWN_DB> db)
{
    pdb_instance() = std::move(db);
}

std::shared_ptr<DBCM_POWERDOWN_DB> DBCM_POWERDOWN_DB::obtain()
{
    return pdb_instance();
}

void DBCM_POWERDOWN_DB::destroy_db_singleton()
{
    pdb_instance().reset();
}

void DBCM_POWERDOWN_DB::set_data_folder(const std::string &folder)
{
    pdb_folder() = folder;
}
