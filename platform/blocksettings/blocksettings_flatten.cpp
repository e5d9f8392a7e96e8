// Bit-vector attributes, instance paths and the two flattenings of the
// configuration model: an instance with its children (the chip's), and a
// block type's intent with its child intents (the flattener's).
#include <algorithm>
#include <cctype>

#include "blocksettings/blocksettings.h"
#include "blocksettings/blocksettings_internal.h"

namespace
{
// Creating or setting code goes through here, while the lookups further down use KSYM::find and
// take a null symbol to mean that the name is absent.
KSYM flat_bcm_symbol(const std::string &name)
{
    return KSYM::use(KSYM::use_namespace(BCM_NAMESPACE::name), name);
}

// Walks from the highest index down, so bit 0 becomes the last character: three bits with only bit
// 0 set give "001". An empty vector gives an empty text. dbcm_read_chip_extras turns the text back
// in the same order.
std::string bitvec_text(const KTL_BOOL_VECTOR &value)
{
    std::string text;
    for (size_t i = value.size(); i-- > 0;)
        text += value.get_bit(i) ? '1' : '0';
    return text;
}

// The static outlives each call, which lets get_name return a reference even when there is no name
// to refer to.
const std::string &empty_text()
{
    static const std::string s_empty;
    return s_empty;
}
} // namespace

// A linear search in which the first type of that name wins. The result points into the model, so
// it must not be kept past a change to intent_types.
const DBCM_INTENT_TYPE *DBCM_CONFIG_MODEL::find_intent_type(const std::string &name) const
{
    for (const DBCM_INTENT_TYPE &type : intent_types)
    {
        if (type.name == name)
            return &type;
    }
    return nullptr;
}

// The type's name takes precedence over the type name of the ports; with neither, the name is
// empty. DBCM_FLATTENER::flatten looks the type up in a model by this name.
const std::string &DBCM_INSTANCE_INTENT::get_name() const
{
    if (m_type != nullptr)
        return m_type->name;
    return m_ports != nullptr ? m_ports->get_type_name() : empty_text();
}

const std::vector<DBCM_ATTRIBUTE_DESC> &DBCM_INSTANCE_INTENT::get_attribute_table() const
{
    // Shared by all intents without a type, so callers can loop over the result without a null
    // check.
    static const std::vector<DBCM_ATTRIBUTE_DESC> s_none;
    return m_type != nullptr ? m_type->attributes : s_none;
}

const std::vector<std::pair<std::string, std::string>> &DBCM_INSTANCE_INTENT::get_child_table() const
{
    static const std::vector<std::pair<std::string, std::string>> s_none;
    return m_type != nullptr ? m_type->children : s_none;
}

// Leaves the attribute with a bit vector only, replacing an earlier one, and registers the name as
// valid in the instance's intent.
void DBCM_INSTANCE::set_bitvec_attribute(const std::string &attribute, const KTL_BOOL_VECTOR &value)
{
    const KSYM key = flat_bcm_symbol(attribute);
    // A symbol left under the same name would still be found by
    // DBCM_FLAT_INSTANCE::get_attribute_values, which prefers symbols to bit vectors.
    m_attributes.erase(key);
    m_bitvec_attributes[key] = value;
    m_intent.add_valid_attribute(key);
}

// Null means that no bit vector is set, which differs from a stored vector of length 0. The
// pointer refers to the map's entry and ends with it.
const KTL_BOOL_VECTOR *DBCM_INSTANCE::get_bitvec(KSYM attribute) const
{
    auto it = m_bitvec_attributes.find(attribute);
    return it != m_bitvec_attributes.end() ? &it->second : nullptr;
}

// Climbs the parent links to the top instance, then writes the names in reverse, outermost first.
// The two flags have no effect on the result.
std::string DBCM_INSTANCE::get_path_str(const std::string &separator, bool, bool) const
{
    std::vector<const DBCM_INSTANCE *> chain;
    for (const DBCM_INSTANCE *at = this; at != nullptr; at = at->m_parent)
        chain.push_back(at);
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        // The iterator test matters when the top name is empty: the path is then still empty at
        // the second name, but the separator is due. Names "" and "a" with "|" give "|a".
        if (!path.empty() || it != chain.rbegin())
            path += separator;
        path += (*it)->get_name().name();
    }
    return path;
}

// Walks the instance and everything below it with an explicit stack. The instance's own attributes
// get no prefix; attribute "mode" of its child "lcb" is stored as "lcb__mode". Entries already in
// values stay unless a key matches, in which case they are overwritten.
void dbcm_collect_attribute_values(const DBCM_INSTANCE &instance, DBCM_ATTRIBUTE_VALUES &values)
{
    struct ITEM
    {
        const DBCM_INSTANCE *instance;
        std::string prefix;
    };
    std::vector<ITEM> stack{{&instance, std::string()}};
    while (!stack.empty())
    {
        // Copied, because pop_back destroys the stack's element and the pushes below may move the
        // rest.
        const ITEM item = stack.back();
        stack.pop_back();
        for (const auto &[attribute, value] : item.instance->get_attributes())
            values[item.prefix + attribute.name()] = value.name();
        // Runs after the symbols, so a bit vector would win if one name were present in both maps.
        for (const auto &[attribute, value] : item.instance->get_bitvec_attributes())
            values[item.prefix + attribute.name()] = bitvec_text(value);
        for (const auto &[name, child] : item.instance->get_children())
            stack.push_back({child.get(), item.prefix + name.name() + "__"});
    }
}

std::unique_ptr<DBCM_FLATTENED_INSTANCE> DBCM_CHIP::flatten(const DBCM_INSTANCE &instance) const
{
    return std::make_unique<DBCM_FLATTENED_INSTANCE>(instance);
}

// Returns a copy. An unset attribute and one set to an empty vector look alike here.
KTL_BOOL_VECTOR DBCM_FLATTENED_INSTANCE::get_bitvec(KSYM attribute) const
{
    const KTL_BOOL_VECTOR *value = m_instance->get_bitvec(attribute);
    return value != nullptr ? *value : KTL_BOOL_VECTOR();
}

// Lists the type's tree in preorder, parents before children and children in table order. A root
// with children a and b, where a has a child c, gives the paths "", "a", "a__c" and "b". The type
// is looked up in the model by name; without a model or a match, only m_type is filled and there
// are no paths at all.
DBCM_FLAT_INTENT DBCM_FLATTENER::flatten(const DBCM_INSTANCE_INTENT &intent, const DBCM_CONFIG_MODEL *model) const
{
    DBCM_FLAT_INTENT flat;
    flat.m_type = intent.get_name();
    struct ITEM
    {
        const DBCM_INTENT_TYPE *type;
        std::vector<std::string> parts;
        // The types above, to stop a type met again below itself.
        std::vector<const DBCM_INTENT_TYPE *> above;
    };
    const DBCM_INTENT_TYPE *root = model != nullptr ? model->find_intent_type(intent.get_name()) : nullptr;
    if (root == nullptr)
        return flat;
    std::vector<ITEM> stack{{root, {}, {}}};
    while (!stack.empty())
    {
        ITEM item = std::move(stack.back());
        stack.pop_back();
        // The index this path is about to get. m_paths and m_path_parts grow together, so one
        // index serves both, and each attribute below records it.
        const int path = static_cast<int>(flat.m_paths.size());
        std::string name;
        // The joined name is for keys and display. The separate parts are kept too, because a part
        // may itself contain "__" and the name could then not be split back reliably.
        for (const std::string &part : item.parts)
            name += (name.empty() ? "" : "__") + part;
        flat.m_paths.push_back(name);
        flat.m_path_parts.push_back(item.parts);
        for (const DBCM_ATTRIBUTE_DESC &attribute : item.type->attributes)
        {
            // The symbol test comes first, so an attribute that allows symbols gets 0 whatever
            // else it allows. 1 means bit vectors without symbols, and 2 neither;
            // is_attribute_defined chooses its checks by this code.
            const int type = attribute.allows_symbol_value() ? 0 : attribute.allows_bitvec_value() ? 1 : 2;
            flat.m_attributes.push_back({path, attribute.name, type});
        }
        // Added before the children are looked at, so a type listing itself as a child is stopped
        // as well. The list follows one path only: two siblings of the same type are both
        // expanded, while A above B above A ends at B.
        item.above.push_back(item.type);
        const auto &children = item.type->children;
        // Pushed in reverse, since the stack hands back the last one first; the first child is
        // thus expanded first.
        for (auto it = children.rbegin(); it != children.rend(); ++it)
        {
            const DBCM_INTENT_TYPE *child = model->find_intent_type(it->second);
            if (child == nullptr || std::find(item.above.begin(), item.above.end(), child) != item.above.end())
                continue;
            ITEM next{child, item.parts, item.above};
            next.parts.push_back(it->first);
            stack.push_back(std::move(next));
        }
    }
    return flat;
}

// Keeps the address of the intent, which must therefore outlive this object. Without a chip, or if
// the chip has no such instance, every attribute reads as undefined.
DBCM_FLAT_INSTANCE::DBCM_FLAT_INSTANCE(const DBCM_FLAT_INTENT &intent, const DBCM_CHIP *chip, KSYM instance_name)
    : m_intent(&intent), m_instance(chip != nullptr ? chip->get_instance(instance_name) : nullptr)
{
}

// Follows the parts of the attribute's path from the top instance down. An attribute of the root
// has no parts and yields the top instance itself. Null stands for a missing top instance, an
// index out of range or a child the chip does not have.
const DBCM_INSTANCE *DBCM_FLAT_INSTANCE::instance_of(int attribute) const
{
    if (m_instance == nullptr || attribute < 0 || attribute >= m_intent->get_nattributes())
        return nullptr;
    const DBCM_INSTANCE *at = m_instance;
    const int path = m_intent->get_path_index_for_attribute(attribute);
    for (const std::string &part : m_intent->m_path_parts[static_cast<size_t>(path)])
    {
        // Uses find, so that a mere query adds no symbol; a name that is not interned cannot
        // belong to a child.
        const KSYM name = KSYM::find(KSYM::use_namespace(BCM_NAMESPACE::name), part);
        at = name.is_null() ? nullptr : at->get_child_instance(name);
        if (at == nullptr)
            return nullptr;
    }
    return at;
}

bool DBCM_FLAT_INSTANCE::is_attribute_defined(int attribute) const
{
    const DBCM_INSTANCE *at = instance_of(attribute);
    if (at == nullptr)
        return false;
    const KSYM name = KSYM::find(KSYM::use_namespace(BCM_NAMESPACE::name), m_intent->get_attribute_name(attribute));
    if (name.is_null())
        return false;
    // The type code from the flattener decides where to look: 0 checks for a symbol, 1 for a bit
    // vector, and the rest accept either.
    switch (m_intent->get_attribute_type(attribute))
    {
    case 0:
        return at->custom_attr_exists_and_set(name);
    case 1:
        return at->direct_attr_exists_and_set(name);
    default:
        return at->custom_attr_exists_and_set(name) || at->direct_attr_exists_and_set(name);
    }
}

// A null symbol covers all failures: no instance, an unknown name or no value. The attribute's
// type code is not consulted.
KSYM DBCM_FLAT_INSTANCE::get_custom_attribute_value(int attribute) const
{
    const DBCM_INSTANCE *at = instance_of(attribute);
    if (at == nullptr)
        return KSYM();
    const KSYM name = KSYM::find(KSYM::use_namespace(BCM_NAMESPACE::name), m_intent->get_attribute_name(attribute));
    return name.is_null() ? KSYM() : at->get_symbol(name);
}

// Returns a copy, empty when the instance, the name or the value is missing.
KTL_BOOL_VECTOR DBCM_FLAT_INSTANCE::get_direct_attribute_value(int attribute) const
{
    const DBCM_INSTANCE *at = instance_of(attribute);
    if (at == nullptr)
        return KTL_BOOL_VECTOR();
    const KSYM name = KSYM::find(KSYM::use_namespace(BCM_NAMESPACE::name), m_intent->get_attribute_name(attribute));
    const KTL_BOOL_VECTOR *value = name.is_null() ? nullptr : at->get_bitvec(name);
    return value != nullptr ? *value : KTL_BOOL_VECTOR();
}

// Builds the same "path__attribute" keys as dbcm_collect_attribute_values, but goes by the
// intent's attribute list, so values the chip holds outside that list are left out. Undefined
// attributes get no entry.
void DBCM_FLAT_INSTANCE::get_attribute_values(DBCM_ATTRIBUTE_VALUES &values) const
{
    for (int i = 0; i < m_intent->get_nattributes(); ++i)
    {
        if (!is_attribute_defined(i))
            continue;
        const std::string &path = m_intent->get_path_name(m_intent->get_path_index_for_attribute(i));
        const std::string key = (path.empty() ? "" : path + "__") + m_intent->get_attribute_name(i);
        const KSYM symbol = get_custom_attribute_value(i);
        // A null symbol means that the attribute was defined by its bit vector, so its bits are
        // written instead.
        values[key] = !symbol.is_null() ? symbol.name() : bitvec_text(get_direct_attribute_value(i));
    }
}

// Compares the whole text without regard to case: "Auto" matches, "auto1" does not.
bool DBCM::is_standard_setting(KSYM symbol)
{
    static const char *const s_settings[] = {"none", "auto", "on", "off", "true", "false", "enable", "disable"};
    std::string text = symbol.name();
    // The parameter is unsigned char because std::tolower is undefined for negative values other
    // than EOF, which a plain char may hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(std::begin(s_settings), std::end(s_settings), text) != std::end(s_settings);
}

// A port without an entry reads as false, the same as one stored as off.
bool DBCM_RPI::get_rpi_bit(int64_t port_id) const
{
    auto it = m_bits.find(port_id);
    return it != m_bits.end() && it->second;
}

// An entry of the chip's own replaces the model's entry for that instance as a whole; ports are
// not merged. If neither has one, a shared empty object is returned, so the reference is always
// valid.
const DBCM_RPI &DBCM_CHIP::get_rpi(KSYM instance) const
{
    static const DBCM_RPI s_none;
    auto it = m_rpi.find(instance);
    if (it != m_rpi.end())
        return it->second;
    const DBCM_RPI *model = m_device.get_model_rpi(instance);
    return model != nullptr ? *model : s_none;
}

// The chip's own bits win even when they hold no records. The model's are used only if they have
// at least one; otherwise the result is null.
const DBCM_FIRMWARE_BITS *DBCM_CHIP::get_firmware_bits() const
{
    if (m_firmware_bits)
        return m_firmware_bits.get();
    const DBCM_CONFIG_MODEL *model = m_device.get_config_model();
    return model != nullptr && !model->firmware_bits.records.empty() ? &model->firmware_bits : nullptr;
}

const DBCM_RPI *DBCM_DEVICE::get_model_rpi(KSYM instance) const
{
    auto it = m_model_rpi.find(instance);
    return it != m_model_rpi.end() ? &it->second : nullptr;
}

// Calling this is enough to hide the model's firmware bits from get_firmware_bits, even before a
// record is added. Later calls return the same object.
DBCM_FIRMWARE_BITS *DBCM_CHIP::add_firmware_bits()
{
    if (!m_firmware_bits)
        m_firmware_bits = std::make_unique<DBCM_FIRMWARE_BITS>();
    return m_firmware_bits.get();
}

// ---- the stored form's extras

namespace
{
// One bit-vector attribute with the names of the instances leading to it, outermost first. Writing
// and comparing chips both work on lists of these.
struct BITVEC_ITEM
{
    std::vector<std::string> path;
    std::string attribute;
    std::string bits;
};

// The chip's own firmware bits (not the configuration model's).
const DBCM_FIRMWARE_BITS *own_firmware(const DBCM_CHIP &chip)
{
    // get_firmware_bits falls back to the model's object, so comparing addresses tells which of
    // the two came back.
    const DBCM_FIRMWARE_BITS *firmware = chip.get_firmware_bits();
    const DBCM_CONFIG_MODEL *model = chip.get_device()->get_config_model();
    return model != nullptr && firmware == &model->firmware_bits ? nullptr : firmware;
}

// Lists the attributes in preorder over the top instances. The fixed order matters, because
// dbcm_chip_extras_equal compares two lists position by position.
std::vector<BITVEC_ITEM> bitvec_items(const DBCM_CHIP &chip)
{
    std::vector<BITVEC_ITEM> items;
    struct AT
    {
        const DBCM_INSTANCE *instance;
        std::vector<std::string> path;
    };
    std::vector<AT> stack;
    const auto &instances = chip.get_device()->get_bcm_instances();
    // Reversed, as are the children below, so that the stack gives the instances back in their
    // stored order.
    for (auto it = instances.rbegin(); it != instances.rend(); ++it)
        stack.push_back({it->get(), {(*it)->get_name().name()}});
    while (!stack.empty())
    {
        AT at = std::move(stack.back());
        stack.pop_back();
        for (const auto &[attribute, value] : at.instance->get_bitvec_attributes())
            items.push_back({at.path, attribute.name(), bitvec_text(value)});
        const auto &children = at.instance->get_children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
        {
            AT next{it->second.get(), at.path};
            next.path.push_back(it->first.name());
            stack.push_back(std::move(next));
        }
    }
    return items;
}
} // namespace

// The counts go first because the reader loops by them. Bits "001" of attribute "mode" in child
// "lcb" of "lab_a" become "bitvec 2 5:lab_a 3:lcb 4:mode 3:001".
void dbcm_write_chip_extras(std::ostream &os, const DBCM_CHIP &chip)
{
    const std::vector<BITVEC_ITEM> items = bitvec_items(chip);
    const DBCM_FIRMWARE_BITS *firmware = own_firmware(chip);
    os << "extras " << items.size() << ' ' << chip.get_rpi_table().size() << ' ' << (firmware != nullptr ? 1 : 0) << '\n';
    for (const BITVEC_ITEM &item : items)
    {
        os << "bitvec " << item.path.size();
        for (const std::string &name : item.path)
        {
            os << ' ';
            write_counted(os, name);
        }
        os << ' ';
        write_counted(os, item.attribute);
        os << ' ';
        write_counted(os, item.bits);
        os << '\n';
    }
    // Ports stored as off are written too, since the tables are compared entry by entry. Port 0 on
    // and port 7 off for "lab_a" give "rpi 5:lab_a 2 0 1 7 0".
    for (const auto &[instance, rpi] : chip.get_rpi_table())
    {
        os << "rpi ";
        write_counted(os, instance.name());
        os << ' ' << std::distance(rpi.rpi_begin(), rpi.rpi_end());
        for (auto it = rpi.rpi_begin(); it != rpi.rpi_end(); ++it)
            os << ' ' << it->first << ' ' << (it->second ? 1 : 0);
        os << '\n';
    }
    if (firmware == nullptr)
        return;
    os << "firmware " << firmware->records.size() << '\n';
    for (const DBCM_FIRMWARE_BITS::RECORD &record : firmware->records)
    {
        os << "record ";
        write_counted(os, record.hex_value);
        os << ' ' << record.entries.size();
        for (const DBCM_FIRMWARE_BITS::ENTRY &entry : record.entries)
        {
            os << ' ';
            write_counted(os, entry.rtl_path);
            os << ' ';
            write_counted(os, entry.uid);
        }
        os << '\n';
    }
}

// Reads what dbcm_write_chip_extras wrote, in the same order, and stops at the first mismatch.
// Values go into the chip as they are read, so after false it may hold part of them and should not
// be used as complete.
bool dbcm_read_chip_extras(std::istream &is, size_t limit, DBCM_CHIP &chip)
{
    std::string key;
    size_t bitvecs = 0;
    size_t rpis = 0;
    int has_firmware = 0;
    // The counts are held to the limit before they drive a loop, and the firmware flag must be
    // exactly 0 or 1.
    if (!(is >> key >> bitvecs >> rpis >> has_firmware) || key != "extras" || bitvecs > limit || rpis > limit ||
        (has_firmware != 0 && has_firmware != 1))
        return false;
    for (size_t i = 0; i < bitvecs; ++i)
    {
        size_t depth = 0;
        if (!(is >> key >> depth) || key != "bitvec" || depth == 0 || depth > limit)
            return false;
        // Set by the first round of the loop, which is why a depth of 0 is refused above. The
        // first name is a top instance, each further one a child of the last.
        DBCM_INSTANCE *at = nullptr;
        for (size_t d = 0; d < depth; ++d)
        {
            std::string name;
            if (!read_counted(is, limit, name))
                return false;
            at = d == 0 ? chip.add_instance(name) : at->add_child_instance(name);
        }
        std::string attribute;
        std::string bits;
        if (!read_counted(is, limit, attribute) || !read_counted(is, limit, bits) ||
            bits.find_first_not_of("01") != std::string::npos)
            return false;
        // The text starts with the highest bit, so the index is mirrored: in "001" the character
        // at 2 goes to bit 3 - 1 - 2 = 0.
        KTL_BOOL_VECTOR value(bits.size());
        for (size_t b = 0; b < bits.size(); ++b)
            value.assign_bit(bits.size() - 1 - b, bits[b] == '1');
        at->set_bitvec_attribute(attribute, value);
    }
    for (size_t i = 0; i < rpis; ++i)
    {
        std::string instance;
        size_t count = 0;
        if (!(is >> key) || key != "rpi" || !read_counted(is, limit, instance) || !(is >> count) || count > limit)
            return false;
        DBCM_RPI &rpi = chip.add_rpi(flat_bcm_symbol(instance));
        for (size_t k = 0; k < count; ++k)
        {
            int64_t port = 0;
            int on = 0;
            if (!(is >> port >> on) || (on != 0 && on != 1))
                return false;
            rpi.set_rpi_bit(port, on == 1);
        }
    }
    if (has_firmware == 0)
        return true;
    size_t records = 0;
    if (!(is >> key >> records) || key != "firmware" || records > limit)
        return false;
    // Made even for 0 records, because the comparison below tells firmware bits without records
    // from none at all.
    DBCM_FIRMWARE_BITS *firmware = chip.add_firmware_bits();
    for (size_t i = 0; i < records; ++i)
    {
        DBCM_FIRMWARE_BITS::RECORD record;
        size_t entries = 0;
        if (!(is >> key) || key != "record" || !read_counted(is, limit, record.hex_value) || !(is >> entries) ||
            entries > limit)
            return false;
        for (size_t e = 0; e < entries; ++e)
        {
            DBCM_FIRMWARE_BITS::ENTRY entry;
            if (!read_counted(is, limit, entry.rtl_path) || !read_counted(is, limit, entry.uid))
                return false;
            record.entries.push_back(std::move(entry));
        }
        // Added only once all its entries are read, so a record cut short never reaches the chip.
        firmware->records.push_back(std::move(record));
    }
    return true;
}

// Compares only what the extras store; the model's firmware bits are left out on both sides.
bool dbcm_chip_extras_equal(const DBCM_CHIP &a, const DBCM_CHIP &b)
{
    const DBCM_FIRMWARE_BITS *fa = own_firmware(a);
    const DBCM_FIRMWARE_BITS *fb = own_firmware(b);
    // The null checks come first: both sides must have firmware bits or both lack them before the
    // contents are compared.
    if (a.get_rpi_table() != b.get_rpi_table() || (fa == nullptr) != (fb == nullptr) || (fa != nullptr && !(*fa == *fb)))
        return false;
    const std::vector<BITVEC_ITEM> x = bitvec_items(a);
    const std::vector<BITVEC_ITEM> y = bitvec_items(b);
    if (x.size() != y.size())
        return false;
    for (size_t i = 0; i < x.size(); ++i)
    {
        if (x[i].path != y[i].path || x[i].attribute != y[i].attribute || x[i].bits != y[i].bits)
            return false;
    }
    return true;
}
