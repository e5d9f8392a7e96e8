/*
 * Turns packed 32-bit addresses into single bits of a bit field's byte areas, renders the block
 * lists of a netlist description as one line of text, and keeps a registry of values shared across
 * the program. Bit reads and writes go through one address decoder, which refuses what lies
 * outside the stored bytes. Registrations store a value and log a line under one lock, and the
 * getters copy the value out under the same lock. That lock covers the registry's slots, not the
 * objects behind its pointers: the registry does not own them, so whoever registers one must keep
 * it alive while it can be fetched.
 */
#include "bitfieldmodel/bitfieldmodel.h"

#include <mutex>
#include <sstream>

#include "pathkit/pathkit.h"

ASM_BITFIELD::ASM_BITFIELD(std::unique_ptr<PGMIO_BITFIELD> bits) : m_bits(std::move(bits))
{
    // The other methods use m_bits without a check, so a null argument is replaced by a new field
    // here.
    if (!m_bits)
        m_bits = std::make_unique<PGMIO_BITFIELD>();
}

// An empty area gives null, so callers need not rely on what data() returns for an empty vector.
// The pointer holds only until the area's vector is resized.
uint8_t *ASM_BITFIELD::base(PGMIO_BITFIELD::AREA area) const
{
    std::vector<uint8_t> &bytes = m_bits->area(area);
    return bytes.empty() ? nullptr : bytes.data();
}

// Splits an address into area, byte and bit, lowest bit first. Address 10 is CRAM byte 1, bit 2;
// 0xA0000009 is CFF with offset 9, so byte 1, bit 1. On failure the result is null and bit is left
// as it was.
uint8_t *ASM_BITFIELD::locate(int32_t address, int &bit) const
{
    // Addresses outside CRAM have the top bit set and are negative as int32_t; the unsigned copy
    // lets the masks, the division and the remainder work on the plain bit pattern.
    const uint32_t word = static_cast<uint32_t>(address);
    PGMIO_BITFIELD::AREA area = PGMIO_BITFIELD::CRAM;
    uint32_t offset = word;
    if ((word & 0x80000000u) != 0)
    {
        if ((word & 0x40000000u) != 0)
            return nullptr;
        // The area marks are tested from the highest down and the first one set decides. The mask
        // removes only the top bit and that mark, so a lower mark that is also set stays in the
        // offset: 0xB0000000 is CFF with offset 0x10000000, not UNVM.
        if ((word & 0x20000000u) != 0)
        {
            area = PGMIO_BITFIELD::CFF;
            offset = word & 0x5FFFFFFFu;
        }
        else if ((word & 0x10000000u) != 0)
        {
            area = PGMIO_BITFIELD::UNVM;
            offset = word & 0x6FFFFFFFu;
        }
        else if ((word & 0x08000000u) != 0)
        {
            area = PGMIO_BITFIELD::OPTION_BITS;
            offset = word & 0x77FFFFFFu;
        }
        else
            return nullptr;
    }
    std::vector<uint8_t> &bytes = m_bits->area(area);
    // The limit is counted in whole bytes: an area of two bytes takes offsets 0 to 15.
    if (offset / 8 >= bytes.size())
        return nullptr;
    bit = static_cast<int>(offset % 8);
    return &bytes[offset / 8];
}

// Returns false and changes nothing when the address has no byte behind it; the other seven bits
// of the byte are kept.
bool ASM_BITFIELD::set_bit(int32_t address, bool value)
{
    int bit = 0;
    uint8_t *byte = locate(address, bit);
    if (byte == nullptr)
        return false;
    if (value)
        *byte = static_cast<uint8_t>(*byte | (1u << bit));
    else
        *byte = static_cast<uint8_t>(*byte & ~(1u << bit));
    return true;
}

// The value is written only on success, so a caller has to check the result before using it.
bool ASM_BITFIELD::get_bit(int32_t address, bool &value) const
{
    int bit = 0;
    const uint8_t *byte = locate(address, bit);
    if (byte == nullptr)
        return false;
    value = ((*byte >> bit) & 1u) != 0;
    return true;
}

// A refused address does not stop the run: with one bad address among three, the other two are
// written and 1 is returned. If an address occurs twice, the later setting stands.
size_t ASM_BITFIELD::silent_set_bits(const std::vector<DB_BIT_SETTING> &settings)
{
    size_t refused = 0;
    for (const DB_BIT_SETTING &setting : settings)
        refused += set_bit(setting.address, setting.value != 0) ? 0 : 1;
    return refused;
}

// Each of the three lists starts without block types and with its own exclusive flag.
ASMCC_NETLIST_FAQ::ASMCC_NETLIST_FAQ(ASMCC_SOURCE_NETLIST_TYPE source, bool prewired_periphery,
                                     bool block_processing_exclusive, bool bcm_transform_exclusive,
                                     bool parameters_mapped_to_bits_exclusive)
    : m_source(source), m_prewired_periphery(prewired_periphery), m_processing{block_processing_exclusive, {}},
      m_transform{bcm_transform_exclusive, {}}, m_parameters{parameters_mapped_to_bits_exclusive, {}}
{
}

// The lists come in a fixed order, with "ex" or "in" for the flag. Source 1, not prewired, with
// only the processing list exclusive and no types gives "source 1 prewired 0 processing ex []
// transform in [] parameters in []".
std::string ASMCC_NETLIST_FAQ::describe() const
{
    std::ostringstream os;
    os << "source " << static_cast<int>(m_source) << " prewired " << (m_prewired_periphery ? 1 : 0);
    const std::pair<const char *, const BLOCK_LIST *> lists[] = {
        {"processing", &m_processing}, {"transform", &m_transform}, {"parameters", &m_parameters}};
    for (const auto &[name, list] : lists)
    {
        os << ' ' << name << ' ' << (list->exclusive ? "ex" : "in") << " [";
        const char *separator = "";
        for (ASMDB_ARCH_GROUP_BLOCK_TYPE type : list->types)
        {
            os << separator << asmdb_block_type_name(type);
            separator = " ";
        }
        os << ']';
    }
    return os.str();
}

namespace
{
// The mutex guards every other member, so they are to be reached through record and read, or with
// the lock held as in clear_registration_log.
struct REGISTRY
{
    std::mutex mutex;
    CMP_FACADE *cmp = nullptr;
    std::string project_path;
    HDB_NAMESPACE *cap = nullptr;
    CDB_CHIP_DB_ENTRY *chip = nullptr;
    DEV_FAMILY_ENUM base_family = DEV_FAMILY_INVALID;
    DEV_FAMILY_ENUM user_family = DEV_FAMILY_INVALID;
    DEV_FAMILY_MANAGER *family_manager = nullptr;
    DEV_PART_MANAGER *part_manager = nullptr;
    ASM_OPTIONS *options = nullptr;
    ASMCC_NETLIST_FAQ *faq = nullptr;
    std::vector<std::string> log;
};

// Never destroyed: a library unloaded at exit may still withdraw what it
// registered.
REGISTRY &registry()
{
    // The static is a reference to a heap object, so no destructor runs at exit. The language
    // makes the first initialisation happen once even if several threads arrive together.
    static REGISTRY &s_registry = *new REGISTRY;
    return s_registry;
}

// Value and line are stored under one lock, so the order of the log is the order in which the
// values took effect. T is deduced from the slot and from the value, and both must give the same
// type.
template <class T> void record(T REGISTRY::*slot, T value, std::string line)
{
    REGISTRY &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.*slot = std::move(value);
    r.log.push_back(std::move(line));
}

// Only null is told apart; the address is left out, so the text does not change from run to run.
std::string pointer_line(const char *call, const void *pointer)
{
    return pointer == nullptr ? std::string(call) + " null" : std::string(call);
}

// Returns a copy made while the lock is held. A reference to the string or the log would let
// callers read them while another thread writes.
template <class T> T read(T REGISTRY::*slot)
{
    REGISTRY &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.*slot;
}
} // namespace

void ASM_MODEL::register_cmp(CMP_FACADE *cmp)
{
    record(&REGISTRY::cmp, cmp, pointer_line("register_cmp", cmp));
}
void ASM_MODEL::register_project_path(const FIO_PATH &path)
{
    record(&REGISTRY::project_path, path.fullpath(), "register_project_path " + path.fullpath());
}
void ASM_MODEL::register_cap(HDB_NAMESPACE *cap)
{
    record(&REGISTRY::cap, cap, pointer_line("register_cap", cap));
}
void ASM_MODEL::register_chip(CDB_CHIP_DB_ENTRY *chip)
{
    record(&REGISTRY::chip, chip, pointer_line("register_chip", chip));
}
void ASM_MODEL::register_base_family(DEV_FAMILY_ENUM family)
{
    record(&REGISTRY::base_family, family, "register_base_family " + std::to_string(static_cast<int>(family)));
}
void ASM_MODEL::register_user_family(DEV_FAMILY_ENUM family)
{
    record(&REGISTRY::user_family, family, "register_user_family " + std::to_string(static_cast<int>(family)));
}
void ASM_MODEL::register_dev_family_manager(DEV_FAMILY_MANAGER *manager)
{
    record(&REGISTRY::family_manager, manager, pointer_line("register_dev_family_manager", manager));
}
void ASM_MODEL::register_dev_part_manager(DEV_PART_MANAGER *manager)
{
    record(&REGISTRY::part_manager, manager, pointer_line("register_dev_part_manager", manager));
}
void ASM_MODEL::register_asm_options(ASM_OPTIONS *options)
{
    record(&REGISTRY::options, options, pointer_line("register_asm_options", options));
}
void ASM_MODEL::register_netlist_faq(ASMCC_NETLIST_FAQ *faq)
{
    // The description is taken at registration, before the lock; blocks added to the object later
    // do not show up in the log line.
    record(&REGISTRY::faq, faq,
           faq == nullptr ? std::string("register_netlist_faq null") : "register_netlist_faq " + faq->describe());
}
void ASM_MODEL::unregister_netlist_faq()
{
    // A bare nullptr would make T deduce as nullptr_t and clash with the slot's type, hence the
    // cast. The log line differs from that of registering null.
    record(&REGISTRY::faq, static_cast<ASMCC_NETLIST_FAQ *>(nullptr), "unregister_netlist_faq");
}

CMP_FACADE *ASM_MODEL::get_cmp() { return read(&REGISTRY::cmp); }
std::string ASM_MODEL::get_project_path() { return read(&REGISTRY::project_path); }
HDB_NAMESPACE *ASM_MODEL::get_cap() { return read(&REGISTRY::cap); }
CDB_CHIP_DB_ENTRY *ASM_MODEL::get_chip() { return read(&REGISTRY::chip); }
DEV_FAMILY_ENUM ASM_MODEL::get_base_family() { return read(&REGISTRY::base_family); }
DEV_FAMILY_ENUM ASM_MODEL::get_user_family() { return read(&REGISTRY::user_family); }
DEV_FAMILY_MANAGER *ASM_MODEL::get_dev_family_manager() { return read(&REGISTRY::family_manager); }
DEV_PART_MANAGER *ASM_MODEL::get_dev_part_manager() { return read(&REGISTRY::part_manager); }
ASM_OPTIONS *ASM_MODEL::get_asm_options() { return read(&REGISTRY::options); }
ASMCC_NETLIST_FAQ *ASM_MODEL::get_netlist_faq() { return read(&REGISTRY::faq); }

// The caller gets a snapshot; later registrations do not appear in it.
std::vector<std::string> ASM_MODEL::get_registration_log()
{
    return read(&REGISTRY::log);
}

// Empties the log only; the registered values stay in place.
void ASM_MODEL::clear_registration_log()
{
    REGISTRY &r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.log.clear();
}
