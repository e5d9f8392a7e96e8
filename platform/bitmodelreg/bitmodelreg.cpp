// The assembler's type registry and the device data's bit models.
#include "bitmodelreg/bitmodelreg.h"


// The first field of the kind wins. The pointer refers into fields, so changing that vector can
// invalidate it.
const ASMMDB_BIT_FIELD *ASMMDB_TYPE_MODEL::find_field(int kind) const
{
    for (const ASMMDB_BIT_FIELD &field : fields)
    {
        if (field.kind == kind)
            return &field;
    }
    return nullptr;
}

ASMMDB_ITYPE_FACTORY::ASMMDB_ITYPE_FACTORY(std::string name, std::vector<ASMMDB_TYPE_MODEL> types)
    : m_name(std::move(name)), m_types(std::move(types))
{
    // Indexes m_types, since the parameter has already been moved from. emplace keeps the first
    // position when a name repeats, so a later duplicate is reachable only through get_type.
    for (size_t i = 0; i < m_types.size(); ++i)
        m_index.emplace(m_types[i].name, static_cast<int>(i));
}

int ASMMDB_ITYPE_FACTORY::find_type(const std::string &name) const
{
    auto it = m_index.find(name);
    return it != m_index.end() ? it->second : -1;
}

const ASMMDB_TYPE_MODEL *ASMMDB_ITYPE_FACTORY::get_type(int index) const
{
    // No method changes m_types after construction, so the pointer holds as long as the factory
    // does.
    return index >= 0 && index < get_num_types() ? &m_types[static_cast<size_t>(index)] : nullptr;
}

// Takes ownership and needs a non-null factory. Replacing one destroys it, so pointers that lookup
// returned for that name dangle afterwards.
void ASMMDB_TYPE_FACTORY_REGISTRY::add_factory(std::unique_ptr<ASMMDB_ITYPE_FACTORY> factory)
{
    const std::string name = factory->get_name();
    m_factories[name] = std::move(factory);
}

ASMMDB_ITYPE_FACTORY *ASMMDB_TYPE_FACTORY_REGISTRY::lookup(const std::string &name) const
{
    auto it = m_factories.find(name);
    return it != m_factories.end() ? it->second.get() : nullptr;
}

ASMMDB_TYPE_FACTORY_REGISTRY *asmmdb_get_type_factory_registry()
{
    static ASMMDB_TYPE_FACTORY_REGISTRY s_registry;
    return &s_registry;
}

namespace
{
std::map<DEV_DEVICE_ENUM, std::vector<ASMMDB_TYPE_MODEL>> &device_bit_models()
{
    static std::map<DEV_DEVICE_ENUM, std::vector<ASMMDB_TYPE_MODEL>> s_models;
    return s_models;
}
} // namespace

void asmmdb_set_device_bit_model(DEV_DEVICE_ENUM device, std::vector<ASMMDB_TYPE_MODEL> types)
{
    // Erasing leaves no empty entry behind; the getter then falls back to its shared empty list.
    if (types.empty())
        device_bit_models().erase(device);
    else
        device_bit_models()[device] = std::move(types);
}

// The reference points into the map: setting the same device again changes or removes what it
// refers to, while setting other devices leaves it valid.
const std::vector<ASMMDB_TYPE_MODEL> &asmmdb_get_device_bit_model(DEV_DEVICE_ENUM device)
{
    static const std::vector<ASMMDB_TYPE_MODEL> s_none;
    auto it = device_bit_models().find(device);
    return it != device_bit_models().end() ? it->second : s_none;
}

void asmmdb_clear_device_bit_models() { device_bit_models().clear(); }
