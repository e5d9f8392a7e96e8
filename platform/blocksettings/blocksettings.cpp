// The block configuration library's manager, model and process-wide objects.
#include "blocksettings/blocksettings.h"
#include "blocksettings/blocksettings_internal.h"

#include <sstream>

#include "partcatalog/dev_device.h"
#include "pathkit/fio_input.h"

namespace
{
// The process-wide objects sit in function-local statics, each built on its first use, so code
// that runs during static initialisation can reach them too.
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
// Both bounds are excluded. It takes a long so that a number read from a file can be tested before
// it is cast to the enumeration.
bool valid_part(long part)
{
    return part > DEV_PART_INVALID && part < DEV_PART_GENERIC;
}
} // namespace

// Appends a new chip even if one for this part exists; read_or_create_chip is the call that looks
// first. The manager owns the chip, and a part out of range gives null.
DBCM_CHIP *DBCM_DB_MANAGER::create_chip(DEV_PART_ENUM part)
{
    if (!valid_part(part))
        return nullptr;
    m_chips.push_back(std::make_unique<DBCM_CHIP>(part));
    // A part without a configuration model still gets its chip, just with no model applied to the
    // device.
    if (std::shared_ptr<const DBCM_CONFIG_MODEL> model = dbcm_get_config_model(part))
        m_chips.back()->get_device()->apply_config_model(std::move(model));
    return m_chips.back().get();
}

DBCM_CHIP *DBCM_DB_MANAGER::read_or_create_chip(DEV_PART_ENUM part)
{
    // The first chip of the part wins if create_chip was called more than once for it.
    for (const std::unique_ptr<DBCM_CHIP> &chip : m_chips)
    {
        if (chip->get_part() == part)
            return chip.get();
    }
    return create_chip(part);
}

DBCM_CHIP *DBCM_DB_MANAGER::get_chip(size_t index) const
{
    return index < m_chips.size() ? m_chips[index].get() : nullptr;
}

DBCM_DB_MANAGER *DBCM_DB_MANAGER::get_instance()
{
    return manager_instance().get();
}

// The global shares ownership with the model, so the manager lives on if the model lets go of it.
// A null model clears the global.
void DBCM_DB_MANAGER::set_instance_for_khd(DBCM_MODEL *model)
{
    manager_instance() = model ? model->get_shared_manager() : nullptr;
}

void DBCM_DB_MANAGER::delete_instance()
{
    manager_instance().reset();
}

// Adds a sector with an empty type, the form used for stored data older than version 4.
int DBCM_DEVICE::add_sector(const std::string &name)
{
    return add_sector(name, std::string());
}

int DBCM_DEVICE::add_instance(const std::string &name, int x, int y, int z, int sector)
{
    // Sector -1 means that the instance lies in no sector. Any other index must name a sector
    // already added, so sectors have to come before their instances.
    if (sector < -1 || sector >= static_cast<int>(m_sectors.size()))
        return -1;
    const int id = static_cast<int>(m_instances.size());
    m_instances.push_back({id, name, x, y, z, sector});
    // The position index stores ids and not pointers, so it stays right when the list of instances
    // grows. An entry already held for a position is kept by emplace.
    m_instance_at.emplace(std::array<int, 3>{x, y, z}, id);
    return id;
}

const DBCM_INTENT_INSTANCE *DBCM_DEVICE::get_intent_instance(int id) const
{
    return id >= 0 && id < static_cast<int>(m_instances.size()) ? &m_instances[static_cast<size_t>(id)] : nullptr;
}

// The fourth argument is ignored; the position alone decides.
const DBCM_INTENT_INSTANCE *DBCM_DEVICE::get_intent_instance(int x, int y, int z, int) const
{
    auto it = m_instance_at.find(std::array<int, 3>{x, y, z});
    return it != m_instance_at.end() ? &m_instances[static_cast<size_t>(it->second)] : nullptr;
}

const std::string *DBCM_DEVICE::get_sector_of(const DBCM_INTENT_INSTANCE &instance) const
{
    // An instance with sector -1 ends up here with null.
    return instance.sector >= 0 && instance.sector < static_cast<int>(m_sectors.size())
               ? &m_sectors[static_cast<size_t>(instance.sector)]
               : nullptr;
}

const DBCM_BLOCK_INFO *DBCM_DEVICE::find_block(const std::string &name) const
{
    for (const DBCM_BLOCK_INFO &block : m_blocks)
    {
        if (block.name.name() == name)
            return &block;
    }
    return nullptr;
}

// A block with the same name is replaced where it stands, so the table keeps its order, which is
// also the order write_bytes stores it in.
void DBCM_DEVICE::set_block(DBCM_BLOCK_INFO block)
{
    for (DBCM_BLOCK_INFO &existing : m_blocks)
    {
        if (existing.name == block.name)
        {
            existing = std::move(block);
            return;
        }
    }
    m_blocks.push_back(std::move(block));
}

const DBCM_VSECTION *DBCM_VSECTIONS::get(const std::string &name) const
{
    for (const DBCM_VSECTION &section : m_sections)
    {
        if (section.name == name)
            return &section;
    }
    return nullptr;
}

void DBCM_VSECTIONS::add_or_overwrite(const std::string &name, int version, int number, const std::string &bytes,
                                      bool flag)
{
    // The new section is complete before the search begins, so the same object serves for
    // replacing and for appending.
    DBCM_VSECTION section{name, version, number, bytes, flag};
    for (DBCM_VSECTION &existing : m_sections)
    {
        if (existing.name == name)
        {
            existing = std::move(section);
            return;
        }
    }
    m_sections.push_back(std::move(section));
}

bool DBCM_VSECTIONS::remove(const std::string &name)
{
    for (auto it = m_sections.begin(); it != m_sections.end(); ++it)
    {
        if (it->name == name)
        {
            // Erasing makes the iterator invalid, so the loop is left at once.
            m_sections.erase(it);
            return true;
        }
    }
    return false;
}

// Makes the store on the first call and returns the same one after that. An empty store is not the
// same as none: comparing and writing both tell them apart.
DBCM_VSECTIONS *DBCM_CHIP::create_vsections()
{
    if (!m_vsections)
        m_vsections = std::make_unique<DBCM_VSECTIONS>();
    return m_vsections.get();
}

// Compares chips by position, so two managers with the same chips in another order are unequal.
// The section stores are compared by content only after both are known to be present or both
// absent.
bool dbcm_managers_equal(const DBCM_DB_MANAGER &a, const DBCM_DB_MANAGER &b)
{
    if (a.get_library() != b.get_library() || a.get_chip_count() != b.get_chip_count())
        return false;
    for (size_t i = 0; i < a.get_chip_count(); ++i)
    {
        const DBCM_CHIP &x = *a.get_chip(i);
        const DBCM_CHIP &y = *b.get_chip(i);
        if (x.get_device()->get_part() != y.get_device()->get_part() ||
            x.get_device()->get_block_table() != y.get_device()->get_block_table() ||
            x.get_device()->get_sectors() != y.get_device()->get_sectors() ||
            x.get_device()->get_instances() != y.get_device()->get_instances() ||
            !dbcm_bcm_layouts_equal(x, y) || !dbcm_chip_extras_equal(x, y) ||
            (x.get_vsections() == nullptr) != (y.get_vsections() == nullptr) ||
            (x.get_vsections() != nullptr && !(*x.get_vsections() == *y.get_vsections())))
            return false;
    }
    return true;
}

namespace
{
// Reads what write_bytes puts after "block": the name, the instance count, the attribute count,
// then that many pairs. The limit is the size of the whole input; no honest count can exceed it,
// as each item takes up at least a byte.
bool read_block(std::istream &is, size_t limit, DBCM_BLOCK_INFO &block)
{
    std::string key;
    std::string name;
    size_t attributes = 0;
    if (!(is >> key) || key != "block" || !read_counted(is, limit, name) || !(is >> block.instances >> attributes) ||
        block.instances < 0 || attributes > limit)
        return false;
    block.name = name.empty() ? KSYM() : KSYM::use(KSYM::use_namespace(BCM_NAMESPACE::name), name);
    for (size_t i = 0; i < attributes; ++i)
    {
        std::pair<std::string, std::string> attribute;
        if (!read_counted(is, limit, attribute.first) || !read_counted(is, limit, attribute.second))
            return false;
        block.attributes.push_back(std::move(attribute));
    }
    return true;
}

bool read_section(std::istream &is, size_t limit, DBCM_VSECTIONS &store)
{
    std::string key;
    DBCM_VSECTION section;
    int flag = 0;
    // A name that is already stored is refused here, since add_or_overwrite would silently replace
    // the earlier section.
    if (!(is >> key) || key != "section" || !read_counted(is, limit, section.name) ||
        !(is >> section.version >> section.number >> flag) || (flag != 0 && flag != 1) ||
        !read_counted(is, limit, section.bytes) || store.get(section.name) != nullptr)
        return false;
    store.add_or_overwrite(section.name, section.version, section.number, section.bytes, flag == 1);
    return true;
}

// One chip of the current form: "chip <part> <blocks> <store> <sections>\n"
// (store 1 when the chip has a section store), its blocks, its sections.
bool read_chip(std::istream &is, size_t limit, DBCM_DB_MANAGER &manager, int version)
{
    std::string key;
    long part = 0;
    size_t blocks = 0;
    int has_store = 0;
    size_t sections = 0;
    size_t sectors = 0;
    size_t instances = 0;
    // Sections without a store are refused, because the loop below dereferences the store for each
    // section.
    if (!(is >> key >> part >> blocks >> has_store >> sections) || key != "chip" || !valid_part(part) ||
        blocks > limit || sections > limit || (has_store != 0 && has_store != 1) || (has_store == 0 && sections != 0))
        return false;
    // Versions before 3 store no layout counts, so both stay 0 and the layout set up by
    // create_chip remains.
    const bool with_layout = version >= 3;
    if (with_layout && (!(is >> sectors >> instances) || sectors > limit || instances > limit))
        return false;
    // The part was checked above, so this cannot be null. If a later step fails, the half-filled
    // chip stays in the manager, and read_bytes then discards that manager.
    DBCM_CHIP *chip = manager.create_chip(static_cast<DEV_PART_ENUM>(part));
    // Whatever create_chip put into the block table must go first, or the duplicate test below
    // would reject stored blocks of the same name.
    chip->get_device()->clear_blocks();
    for (size_t i = 0; i < blocks; ++i)
    {
        DBCM_BLOCK_INFO block;
        if (!read_block(is, limit, block) || chip->get_device()->find_block(block.name.name()) != nullptr)
            return false;
        chip->get_device()->set_block(std::move(block));
    }
    if (has_store == 1)
        chip->create_vsections();
    for (size_t i = 0; i < sections; ++i)
    {
        if (!read_section(is, limit, *chip->get_vsections()))
            return false;
    }
    DBCM_DEVICE *device = chip->get_device();
    // The stored layout replaces the one the configuration model gave.
    if (with_layout)
        device->clear_layout();
    for (size_t i = 0; i < sectors; ++i)
    {
        std::string name;
        if (!(is >> key) || key != "sector" || !read_counted(is, limit, name))
            return false;
        // Version 3 stores only the name of a sector; the type and the members follow from version
        // 4 on.
        if (version < 4)
        {
            device->add_sector(name);
            continue;
        }
        std::string type;
        size_t members = 0;
        if (!read_counted(is, limit, type) || !(is >> members) || members > limit)
            return false;
        const int index = device->add_sector(name, type);
        for (size_t m = 0; m < members; ++m)
        {
            std::string member;
            if (!read_counted(is, limit, member))
                return false;
            device->add_sector_instance(index, member);
        }
    }
    for (size_t i = 0; i < instances; ++i)
    {
        std::string name;
        int x = 0, y = 0, z = 0, sector = 0;
        // add_instance checks the sector index against the sectors just read and answers -1 for a
        // bad one, which ends the read.
        if (!(is >> key) || key != "instance" || !read_counted(is, limit, name) || !(is >> x >> y >> z >> sector) ||
            device->add_instance(name, x, y, z, sector) < 0)
            return false;
    }
    if (version < 4)
        return true;
    // Version 4 ends after the layout and version 5 adds the extras. Both are read from the same
    // stream, so the order must match the writer's.
    return dbcm_read_bcm_layout(is, limit, *chip) && (version < 5 || dbcm_read_chip_extras(is, limit, *chip));
}
} // namespace

// Writes the newest form, whatever version the model was read from. Any change to the order of
// fields here needs the same change in the readers above, and a new version number if older data
// is still to be read.
bool DBCM_MODEL::write_bytes(std::string &out) const
{
    std::ostringstream os;
    os << "dbcm5 ";
    write_counted(os, m_manager->get_library());
    os << ' ' << m_manager->get_chip_count() << '\n';
    for (size_t i = 0; i < m_manager->get_chip_count(); ++i)
    {
        const DBCM_CHIP &chip = *m_manager->get_chip(i);
        const DBCM_VSECTIONS *store = chip.get_vsections();
        const std::vector<DBCM_BLOCK_INFO> &blocks = chip.get_device()->get_block_table();
        const DBCM_DEVICE &device = *chip.get_device();
        // A chip of part number 5 with no blocks, no store and one sector without instances starts
        // with "chip 5 0 0 0 1 0". The counts come first because the reader uses them to know how
        // many records of each kind follow.
        os << "chip " << static_cast<int>(device.get_part()) << ' ' << blocks.size() << ' '
           << (store != nullptr ? 1 : 0) << ' ' << (store != nullptr ? store->list().size() : 0) << ' '
           << device.get_sectors().size() << ' ' << device.get_instances().size() << '\n';
        for (const DBCM_BLOCK_INFO &block : blocks)
        {
            os << "block ";
            write_counted(os, block.name.name());
            os << ' ' << block.instances << ' ' << block.attributes.size();
            for (const auto &[attribute, value] : block.attributes)
            {
                os << ' ';
                write_counted(os, attribute);
                os << ' ';
                write_counted(os, value);
            }
            os << '\n';
        }
        if (store != nullptr)
        {
            for (const DBCM_VSECTION &section : store->list())
            {
                os << "section ";
                write_counted(os, section.name);
                os << ' ' << section.version << ' ' << section.number << ' ' << (section.flag ? 1 : 0) << ' ';
                write_counted(os, section.bytes);
                os << '\n';
            }
        }
        // Sectors are written before instances, since the reader accepts an instance only if its
        // sector index is already known.
        for (size_t s = 0; s < device.get_sector_count(); ++s)
        {
            const DBCM_SECTOR &sector = *device.get_sector(s);
            os << "sector ";
            write_counted(os, device.get_sectors()[s]);
            os << ' ';
            write_counted(os, sector.type.name());
            os << ' ' << sector.instances.size();
            for (const KSYM &member : sector.instances)
            {
                os << ' ';
                write_counted(os, member.name());
            }
            os << '\n';
        }
        for (const DBCM_INTENT_INSTANCE &instance : device.get_instances())
        {
            os << "instance ";
            write_counted(os, instance.name);
            os << ' ' << instance.x << ' ' << instance.y << ' ' << instance.z << ' ' << instance.sector << '\n';
        }
        dbcm_write_bcm_layout(os, chip);
        dbcm_write_chip_extras(os, chip);
    }
    out = os.str();
    return true;
}

// Reads each version from 1 to 5 into a fresh manager and puts it in place only at the end, so a
// failed read leaves the model's present manager untouched.
bool DBCM_MODEL::read_bytes(const std::string &in)
{
    std::istringstream is(in);
    std::string key;
    if (!(is >> key) || (key != "dbcm" && key != "dbcm2" && key != "dbcm3" && key != "dbcm4" && key != "dbcm5"))
        return false;
    // The plain key has no digit and counts as version 1; otherwise the fifth character is the
    // version, so "dbcm3" gives 3.
    const int version = key == "dbcm" ? 1 : key[4] - '0';
    std::string library;
    if (!read_counted(is, in.size(), library))
        return false;
    size_t chips = 0;
    if (!(is >> chips) || chips > in.size())
        return false;
    auto manager = std::make_shared<DBCM_DB_MANAGER>(library);
    for (size_t i = 0; i < chips; ++i)
    {
        if (version >= 2)
        {
            if (!read_chip(is, in.size(), *manager, version))
                return false;
            continue;
        }
        // Version 1 stores just a part number for each chip; everything else comes from
        // create_chip.
        long part = 0;
        if (!(is >> part) || !valid_part(part))
            return false;
        manager->create_chip(static_cast<DEV_PART_ENUM>(part));
    }
    // Anything but white space after the last chip makes the input invalid.
    if (is >> key)
        return false;
    m_manager = std::move(manager);
    return true;
}

void DBCM_BUNDLE_SINGLETON::create_instance(DBCM_BUNDLE *bundle)
{
    // The singleton takes ownership of the bundle and deletes the one it held before, so pointers
    // from get_bundle do not outlive this call.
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
    // With the folder "data" and a part numbered 12 this gives "data/12.pdb". Without a device or
    // a folder the path is empty.
    return pdb_folder() + "/" + std::to_string(static_cast<int>(device->get_basic_info()->get_part_enum())) + ".pdb";
}

// Reads the whole file, with MAX_FILE_BYTES as its bound, and returns a new object without storing
// it. The caller passes it to store_db_singleton if obtain is to find it.
std::shared_ptr<DBCM_POWERDOWN_DB> DBCM_POWERDOWN_DB::load_pdb(const std::string &path, std::string *error)
{
    std::string text;
    if (!fio_read_input_file(path, MAX_FILE_BYTES, text, error))
        return nullptr;
    return std::make_shared<DBCM_POWERDOWN_DB>(std::move(text));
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
    // Drops only the global reference; whoever got the database from obtain keeps it alive.
    pdb_instance().reset();
}

void DBCM_POWERDOWN_DB::set_data_folder(const std::string &folder)
{
    pdb_folder() = folder;
}
