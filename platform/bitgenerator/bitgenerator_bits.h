#pragma once
// The bits side of the bitstream engine: the converter from a block-
// configuration instance's attributes to assembler bits, driven by the
// device's type models of platform/bitmodelreg.
//
// bitgenerator_create_bcm2bits makes the converter of a family and base
// device; bitgenerator_create_iinstance_deprecated an assembler instance over
// a type factory and that converter. From the instance come its creator of
// instance handles and its model, from the model the bit model (which types
// have bits; the bits objects), the bit converter (handle -> bits, conflicts
// and their description, copy into attribute bits) and the type lookup.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bitmodelreg/bitmodelreg.h"
#include "interner/interner.h"

class DBCM_FLATTENED_INSTANCE;
class DBCM_FLAT_INSTANCE;

namespace ASMM_IEXTERNALS
{
// Converts attribute values into bits for one family and base device (the
// lower-case debug names it was made with).
class IATTRIBUTES_TO_BITS
{
public:
    IATTRIBUTES_TO_BITS(std::string family, std::string base_device)
        : m_family(std::move(family)), m_base_device(std::move(base_device))
    {
    }
    virtual ~IATTRIBUTES_TO_BITS() = default;
    const std::string &get_family() const { return m_family; }
    const std::string &get_base_device() const { return m_base_device; }

private:
    std::string m_family;
    std::string m_base_device;
};
} // namespace ASMM_IEXTERNALS

// The value of one bit.
enum ASMM_BIT_VALUE : int
{
    ASMM_BIT_UNDEFINED = -1,
    ASMM_BIT_0 = 0,
    ASMM_BIT_1 = 1,
};

// The bits of one field: bits by index, each with sub-indices (the rows of a
// row kind; one for a segment kind). New bits are undefined.
class ASMM_BIT_VECTOR
{
public:
    ASMM_BIT_VECTOR() = default;
    ASMM_BIT_VECTOR(int num_bits, int num_subs);
    int get_num_bits() const { return m_bits; }
    int get_num_subs() const { return m_subs; }
    // Undefined outside the vector.
    ASMM_BIT_VALUE get_bit(int index, int sub) const;
    // False outside the vector.
    bool set_bit(int index, int sub, ASMM_BIT_VALUE value);
    bool operator==(const ASMM_BIT_VECTOR &) const = default;

private:
    int m_bits = 0;
    int m_subs = 0;
    std::vector<signed char> m_values;
};

// A type's bits by field kind.
class ASMM_BITS
{
public:
    explicit ASMM_BITS(const ASMMDB_TYPE_MODEL &type);
    const ASMMDB_TYPE_MODEL &get_type() const { return *m_type; }
    bool has_kind(int kind) const { return m_fields.count(kind) != 0; }
    // Null for a kind the type lacks.
    const ASMM_BIT_VECTOR *get_bits(int kind) const;
    ASMM_BIT_VECTOR *get_bits(int kind);

private:
    const ASMMDB_TYPE_MODEL *m_type;
    std::map<int, ASMM_BIT_VECTOR> m_fields;
};

// The attribute bits of a type: the same fields, filled by the converter's
// copy, plus the shape of each field.
class ASMM_ATTRIBUTE_BITS : public ASMM_BITS
{
public:
    using ASMM_BITS::ASMM_BITS;
    // The segment widths of a kind (empty for a row kind or one it lacks).
    std::vector<int> get_segment_widths(int kind) const;
    // Row kinds: rows and bits per row; 0 for a kind it lacks.
    int get_num_rows(int kind) const;
    int get_row_width(int kind) const;
};

// An open handle on one instance: its type and attribute values.
class ASM2_INSTANCE_HANDLE
{
public:
    ASM2_INSTANCE_HANDLE(KSYM type, std::map<std::string, std::string> values)
        : m_type(type), m_values(std::move(values))
    {
    }
    KSYM get_type() const { return m_type; }
    const std::map<std::string, std::string> &get_values() const { return m_values; }

private:
    KSYM m_type;
    std::map<std::string, std::string> m_values;
};

// One bit that two attribute values drive apart.
struct ASMM_BIT_CONFLICT
{
    std::string type;
    int kind = 0;
    int bit = 0;
    int sub = 0;
    std::string first;  // "attribute=value" that set the bit first
    std::string second; // the one that disagreed
    bool operator==(const ASMM_BIT_CONFLICT &) const = default;
};
using ASMM_BIT_CONFLICT_LIST = std::vector<ASMM_BIT_CONFLICT>;

class ASM2_IINSTANCE_CREATOR
{
public:
    virtual ~ASM2_IINSTANCE_CREATOR() = default;
    // A new handle over the instance's attribute values; release it.
    virtual ASM2_INSTANCE_HANDLE *create_handle(KSYM type, const DBCM_FLATTENED_INSTANCE &instance) = 0;
    virtual ASM2_INSTANCE_HANDLE *create_handle(KSYM type, const DBCM_FLAT_INSTANCE &instance) = 0;
    virtual void release_handle(ASM2_INSTANCE_HANDLE *handle) = 0;
    // Handles open now (tests).
    virtual int get_open_handles() const = 0;
};

class ASMM_IBIT_MODEL
{
public:
    virtual ~ASMM_IBIT_MODEL() = default;
    // False for an index outside the types.
    virtual bool type_has_bits(int type_index) const = 0;
    // A new bits object (the caller deletes it); null without bits.
    virtual ASMM_BITS *create_bits(int type_index) const = 0;
    // The type's attribute-bits object, all bits undefined again; the model
    // keeps it (one a type: the next call for the type reuses it). Null
    // without bits.
    virtual ASMM_ATTRIBUTE_BITS *create_attribute_bits(int type_index) = 0;
};

class ASMM_IBIT_CONVERTER
{
public:
    virtual ~ASMM_IBIT_CONVERTER() = default;
    // Applies the type's rules for the handle's values in attribute order;
    // a bit driven apart is listed (and keeps its first value).
    virtual void convert(const ASM2_INSTANCE_HANDLE &handle, ASMM_BITS &bits, ASMM_BIT_CONFLICT_LIST &conflicts) = 0;
    // One line a conflict: "Bit conflict in <type>: kind <k> bit <b>[<s>]:
    // <first> and <second>".
    virtual std::string describe_conflicts(const ASMM_BIT_CONFLICT_LIST &conflicts) const = 0;
    virtual void copy(const ASMM_BITS &bits, ASMM_ATTRIBUTE_BITS &abits) const = 0;
};

class ASMM_ITYPE_LOOKUP
{
public:
    virtual ~ASMM_ITYPE_LOOKUP() = default;
    // -1 for a name without type.
    virtual int lookup(const std::string &type_name) const = 0;
};

class ASMM_IINSTANCE_MODEL
{
public:
    virtual ~ASMM_IINSTANCE_MODEL() = default;
    virtual ASMM_IBIT_MODEL *get_bit_model() = 0;
    virtual ASMM_IBIT_CONVERTER *get_bit_converter() = 0;
    virtual ASMM_ITYPE_LOOKUP *get_type_lookup() = 0;
};

class ASM2_IINSTANCE
{
public:
    virtual ~ASM2_IINSTANCE() = default;
    virtual ASM2_IINSTANCE_CREATOR *get_instance_creator() = 0;
    virtual ASMM_IINSTANCE_MODEL *get_instance_model() = 0;
    virtual const ASMM_IEXTERNALS::IATTRIBUTES_TO_BITS *get_converter() const = 0;
};

// Registers the model types of devices with a registry; release it after.
class ASMM_IREGISTER
{
public:
    virtual ~ASMM_IREGISTER() = default;
    // Adds the type factory of the part's base device (its device data's
    // types) under the lower-case debug name of the base device.
    virtual void register_device(DEV_DEVICE_ENUM device, DEV_PART_ENUM part) = 0;
    virtual void release() = 0;
};

// The caller owns the converter; it must outlive the instances made with it.
ASMM_IEXTERNALS::IATTRIBUTES_TO_BITS *bitgenerator_create_bcm2bits(const std::string &family,
                                                                  const std::string &base_device);
// The caller owns the instance; the factory is the registry's.
ASM2_IINSTANCE *bitgenerator_create_iinstance_deprecated(const ASMMDB_ITYPE_FACTORY *factory,
                                                         const ASMM_IEXTERNALS::IATTRIBUTES_TO_BITS *converter);
ASMM_IREGISTER *bitgenerator_create_iregister(ASMMDB_TYPE_FACTORY_REGISTRY *registry);
