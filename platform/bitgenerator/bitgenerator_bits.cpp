// The bits side of the bitstream engine: attribute values to bits by the
// type models of the device data.
#include <algorithm>
#include <cctype>
#include <sstream>
#include <tuple>

#include "bitgenerator/bitgenerator_bits.h"
#include "blocksettings/blocksettings.h"
#include "partnames/partnames.h"

// Builds assembler bits from attribute values by the rules of a type model. A handle holds the
// attribute values of one instance, BIT_MODEL makes a bits object shaped by the type's fields, and
// BIT_CONVERTER applies the rules that match and can then copy the result into attribute bits.
// Bits objects only point at their type model, so the factory's models must outlive them.
// IREGISTER has to add a device's factory to the registry before an instance can be made over it.
ASMM_BIT_VECTOR::ASMM_BIT_VECTOR(int num_bits, int num_subs)
    : m_bits(std::max(num_bits, 0)), m_subs(std::max(num_subs, 0)),
      m_values(static_cast<size_t>(m_bits) * static_cast<size_t>(m_subs), ASMM_BIT_UNDEFINED)
{
}

ASMM_BIT_VALUE ASMM_BIT_VECTOR::get_bit(int index, int sub) const
{
    // Both indexes are checked on their own: with 4-bit rows, bit 4 of row 0 would otherwise read
    // offset 4, which is bit 0 of row 1.
    if (index < 0 || index >= m_bits || sub < 0 || sub >= m_subs)
        return ASMM_BIT_UNDEFINED;
    // Values lie sub after sub: with 4 bits a row, bit 3 of row 1 is at 1 * 4 + 3 = 7.
    return static_cast<ASMM_BIT_VALUE>(m_values[static_cast<size_t>(sub) * m_bits + static_cast<size_t>(index)]);
}

bool ASMM_BIT_VECTOR::set_bit(int index, int sub, ASMM_BIT_VALUE value)
{
    if (index < 0 || index >= m_bits || sub < 0 || sub >= m_subs)
        return false;
    // A signed char is enough, as it must hold -1 for undefined besides 0 and 1.
    m_values[static_cast<size_t>(sub) * m_bits + static_cast<size_t>(index)] = static_cast<signed char>(value);
    return true;
}

ASMM_BITS::ASMM_BITS(const ASMMDB_TYPE_MODEL &type) : m_type(&type)
{
    // The map has one vector a kind, so a later field of the same kind would replace the earlier
    // one.
    for (const ASMMDB_BIT_FIELD &field : type.fields)
    {
        if (field.rows)
        {
            m_fields[field.kind] = ASMM_BIT_VECTOR(field.width, field.row_count);
        }
        else
        {
            int total = 0;
            // Segments share one run of bits: widths 3 and 2 give 5 bits, the second segment
            // starting at bit 3. A negative width adds nothing.
            for (int width : field.segment_widths)
                total += std::max(width, 0);
            m_fields[field.kind] = ASMM_BIT_VECTOR(total, 1);
        }
    }
}

const ASMM_BIT_VECTOR *ASMM_BITS::get_bits(int kind) const
{
    auto it = m_fields.find(kind);
    return it != m_fields.end() ? &it->second : nullptr;
}

ASMM_BIT_VECTOR *ASMM_BITS::get_bits(int kind)
{
    auto it = m_fields.find(kind);
    // Points at the vector inside the map, so what convert and copy write through it changes this
    // object.
    return it != m_fields.end() ? &it->second : nullptr;
}

std::vector<int> ASMM_ATTRIBUTE_BITS::get_segment_widths(int kind) const
{
    const ASMMDB_BIT_FIELD *field = get_type().find_field(kind);
    // The shape comes from the type model, not from the stored bits. An empty list can mean a row
    // kind or an unknown kind.
    return field != nullptr && !field->rows ? field->segment_widths : std::vector<int>();
}

int ASMM_ATTRIBUTE_BITS::get_num_rows(int kind) const
{
    const ASMMDB_BIT_FIELD *field = get_type().find_field(kind);
    return field != nullptr && field->rows ? field->row_count : 0;
}

int ASMM_ATTRIBUTE_BITS::get_row_width(int kind) const
{
    const ASMMDB_BIT_FIELD *field = get_type().find_field(kind);
    return field != nullptr && field->rows ? field->width : 0;
}

namespace
{
class INSTANCE_CREATOR final : public ASM2_IINSTANCE_CREATOR
{
public:
    ASM2_INSTANCE_HANDLE *create_handle(KSYM type, const DBCM_FLATTENED_INSTANCE &instance) override
    {
        DBCM_ATTRIBUTE_VALUES values;
        // The handle gets its own strings, so it does not refer back to the instance.
        instance.get_attribute_values(values);
        ++m_open;
        return new ASM2_INSTANCE_HANDLE(type, std::move(values));
    }
    ASM2_INSTANCE_HANDLE *create_handle(KSYM type, const DBCM_FLAT_INSTANCE &instance) override
    {
        DBCM_ATTRIBUTE_VALUES values;
        instance.get_attribute_values(values);
        ++m_open;
        return new ASM2_INSTANCE_HANDLE(type, std::move(values));
    }
    void release_handle(ASM2_INSTANCE_HANDLE *handle) override
    {
        // Null is not counted, which keeps the open count level with the handles made.
        if (handle != nullptr)
            --m_open;
        delete handle;
    }
    int get_open_handles() const override { return m_open; }

private:
    int m_open = 0;
};

class BIT_MODEL final : public ASMM_IBIT_MODEL
{
public:
    explicit BIT_MODEL(const ASMMDB_ITYPE_FACTORY *factory) : m_factory(factory) {}
    bool type_has_bits(int type_index) const override
    {
        const ASMMDB_TYPE_MODEL *type = m_factory != nullptr ? m_factory->get_type(type_index) : nullptr;
        return type != nullptr && type->has_bits;
    }
    ASMM_BITS *create_bits(int type_index) const override
    {
        // type_has_bits has already ruled out a null factory and a null type, so the dereference
        // holds.
        return type_has_bits(type_index) ? new ASMM_BITS(*m_factory->get_type(type_index)) : nullptr;
    }
    ASMM_ATTRIBUTE_BITS *create_attribute_bits(int type_index) override
    {
        if (!type_has_bits(type_index))
            return nullptr;
        std::unique_ptr<ASMM_ATTRIBUTE_BITS> &slot = m_abits[type_index];
        // Replacing the slot destroys the type's previous object: pointers from an earlier call
        // for this index end here, those of other types stay valid.
        slot = std::make_unique<ASMM_ATTRIBUTE_BITS>(*m_factory->get_type(type_index));
        return slot.get();
    }

private:
    const ASMMDB_ITYPE_FACTORY *m_factory;
    std::map<int, std::unique_ptr<ASMM_ATTRIBUTE_BITS>> m_abits;
};

class BIT_CONVERTER final : public ASMM_IBIT_CONVERTER
{
public:
    void convert(const ASM2_INSTANCE_HANDLE &handle, ASMM_BITS &bits, ASMM_BIT_CONFLICT_LIST &conflicts) override
    {
        // Who set each bit, for the conflict lines.
        std::map<std::tuple<int, int, int>, std::string> setters;
        // The order of the rules decides who sets a bit first. If mode=fast wants 1 and a later
        // clk__sel=a wants 0 for the same bit, the bit stays 1 and the second is listed.
        for (const ASMMDB_BIT_RULE &rule : bits.get_type().rules)
        {
            auto value = handle.get_values().find(rule.attribute);
            // Values are compared as exact text, so "1" does not match a rule for "01"; an
            // attribute the handle lacks matches no rule.
            if (value == handle.get_values().end() || value->second != rule.value)
                continue;
            ASMM_BIT_VECTOR *vector = bits.get_bits(rule.kind);
            if (vector == nullptr)
                continue;
            const ASMM_BIT_VALUE wanted = rule.on ? ASMM_BIT_1 : ASMM_BIT_0;
            const std::string setter = rule.attribute + "=" + rule.value;
            const ASMM_BIT_VALUE now = vector->get_bit(rule.bit, rule.sub);
            const auto key = std::make_tuple(rule.kind, rule.bit, rule.sub);
            // Only a defined and different value conflicts. A bit that was defined before this
            // call has no entry in setters, so its conflict line would have an empty first part;
            // pass a fresh bits object to get both names.
            if (now != ASMM_BIT_UNDEFINED && now != wanted)
            {
                conflicts.push_back({bits.get_type().name, rule.kind, rule.bit, rule.sub, setters[key], setter});
                continue;
            }
            // A rule that agrees with the bit keeps the first setter's name. A position outside
            // the vector reads as undefined and set_bit refuses it, so such a rule leaves neither
            // a bit nor a setter.
            if (vector->set_bit(rule.bit, rule.sub, wanted) && now == ASMM_BIT_UNDEFINED)
                setters[key] = setter;
        }
    }
    std::string describe_conflicts(const ASMM_BIT_CONFLICT_LIST &conflicts) const override
    {
        std::ostringstream os;
        for (const ASMM_BIT_CONFLICT &c : conflicts)
            os << "Bit conflict in " << c.type << ": kind " << c.kind << " bit " << c.bit << "[" << c.sub
               << "]: " << c.first << " and " << c.second << "\n";
        return os.str();
    }
    void copy(const ASMM_BITS &bits, ASMM_ATTRIBUTE_BITS &abits) const override
    {
        for (const ASMMDB_BIT_FIELD &field : bits.get_type().fields)
        {
            const ASMM_BIT_VECTOR *from = bits.get_bits(field.kind);
            ASMM_BIT_VECTOR *to = abits.get_bits(field.kind);
            // The whole vector is assigned, size and undefined bits included, so nothing the
            // target held before for this kind remains.
            if (from != nullptr && to != nullptr)
                *to = *from;
        }
    }
};

class TYPE_LOOKUP final : public ASMM_ITYPE_LOOKUP
{
public:
    explicit TYPE_LOOKUP(const ASMMDB_ITYPE_FACTORY *factory) : m_factory(factory) {}
    int lookup(const std::string &type_name) const override
    {
        // A missing factory gives the same -1 as an unknown name.
        return m_factory != nullptr ? m_factory->find_type(type_name) : -1;
    }

private:
    const ASMMDB_ITYPE_FACTORY *m_factory;
};

class INSTANCE_MODEL final : public ASMM_IINSTANCE_MODEL
{
public:
    // Both parts need the same factory, because an index from the lookup is what the bit model
    // takes.
    explicit INSTANCE_MODEL(const ASMMDB_ITYPE_FACTORY *factory) : m_bit_model(factory), m_lookup(factory) {}
    ASMM_IBIT_MODEL *get_bit_model() override { return &m_bit_model; }
    ASMM_IBIT_CONVERTER *get_bit_converter() override { return &m_converter; }
    ASMM_ITYPE_LOOKUP *get_type_lookup() override { return &m_lookup; }

private:
    BIT_MODEL m_bit_model;
    BIT_CONVERTER m_converter;
    TYPE_LOOKUP m_lookup;
};

class IINSTANCE final : public ASM2_IINSTANCE
{
public:
    IINSTANCE(const ASMMDB_ITYPE_FACTORY *factory, const ASMM_IEXTERNALS::IATTRIBUTES_TO_BITS *converter)
        : m_model(factory), m_converter(converter)
    {
    }
    ASM2_IINSTANCE_CREATOR *get_instance_creator() override { return &m_creator; }
    ASMM_IINSTANCE_MODEL *get_instance_model() override { return &m_model; }
    const ASMM_IEXTERNALS::IATTRIBUTES_TO_BITS *get_converter() const override { return m_converter; }

private:
    INSTANCE_CREATOR m_creator;
    INSTANCE_MODEL m_model;
    // Only handed back by get_converter; BIT_CONVERTER works from the type model's rules alone.
    const ASMM_IEXTERNALS::IATTRIBUTES_TO_BITS *m_converter;
};

class IREGISTER final : public ASMM_IREGISTER
{
public:
    explicit IREGISTER(ASMMDB_TYPE_FACTORY_REGISTRY *registry) : m_registry(registry) {}
    void register_device(DEV_DEVICE_ENUM device, DEV_PART_ENUM part) override
    {
        // The part's types are its base device's.
        (void)part;
        DEV_DEVICE_ENUM base = DEV_PART_MANAGER::get().get_base_device_of(device);
        // A device without a base device stands as its own.
        if (base == DEV_DEVICE_INVALID)
            base = device;
        std::string name = dstr_get_debug_string(base);
        // The lower-case name is the key for the registry lookup. The parameter is unsigned
        // because tolower is undefined for negative character values.
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The registry takes over the factory, so it stays after this object is released.
        m_registry->add_factory(std::make_unique<ASMMDB_ITYPE_FACTORY>(name, asmmdb_get_device_bit_model(base)));
    }
    // Works only for an object made with new, as bitgenerator_create_iregister does; the pointer
    // is dead afterwards.
    void release() override { delete this; }

private:
    ASMMDB_TYPE_FACTORY_REGISTRY *m_registry;
};
} // namespace

ASMM_IEXTERNALS::IATTRIBUTES_TO_BITS *bitgenerator_create_bcm2bits(const std::string &family,
                                                                  const std::string &base_device)
{
    // Both names are stored as given, so the caller has to pass them in lower case.
    return new ASMM_IEXTERNALS::IATTRIBUTES_TO_BITS(family, base_device);
}

ASM2_IINSTANCE *bitgenerator_create_iinstance_deprecated(const ASMMDB_ITYPE_FACTORY *factory,
                                                         const ASMM_IEXTERNALS::IATTRIBUTES_TO_BITS *converter)
{
    return new IINSTANCE(factory, converter);
}

ASMM_IREGISTER *bitgenerator_create_iregister(ASMMDB_TYPE_FACTORY_REGISTRY *registry)
{
    return new IREGISTER(registry);
}
