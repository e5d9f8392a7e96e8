#pragma once
// Stand-in of the assembler's bit-model registry: per base device, the
// assembler types of its block-configuration blocks. A type has bit fields
// by kind: a segment kind is a run of segments of given widths (one sub-index
// per bit), a row kind a number of rows of one width (the row is the
// sub-index). Rules say which bits an attribute value sets or clears; bits
// that no rule touches stay undefined.
//
// The device data give each device's types (asmmdb_set_device_bit_model, by
// tests and fixtures); registering a device (bitgenerator's register) makes
// a type factory of them in the process's registry under the lower-case
// debug name of the base device.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "partcatalog/partcatalog.h"

// One bit field of a type.
struct ASMMDB_BIT_FIELD
{
    int kind = 0;
    // Segment kinds: the widths of the segments, in order; empty for a row
    // kind.
    std::vector<int> segment_widths;
    // Row kinds: the number of rows and the bits of each.
    bool rows = false;
    int row_count = 0;
    int width = 0;
    bool operator==(const ASMMDB_BIT_FIELD &) const = default;
};

// An attribute value that sets (on) or clears a bit of a field: bit index
// within the field, sub-index (the row of a row kind, else 0).
struct ASMMDB_BIT_RULE
{
    std::string attribute;
    std::string value;
    int kind = 0;
    int bit = 0;
    int sub = 0;
    bool on = true;
    bool operator==(const ASMMDB_BIT_RULE &) const = default;
};

// An assembler type: its name (the block-configuration type name), whether
// it has bits at all, its fields and rules.
struct ASMMDB_TYPE_MODEL
{
    std::string name;
    bool has_bits = true;
    std::vector<ASMMDB_BIT_FIELD> fields;
    std::vector<ASMMDB_BIT_RULE> rules;
    // Null when the type has no field of that kind.
    const ASMMDB_BIT_FIELD *find_field(int kind) const;
    bool operator==(const ASMMDB_TYPE_MODEL &) const = default;
};

// The types of one base device, by index.
class ASMMDB_ITYPE_FACTORY
{
public:
    ASMMDB_ITYPE_FACTORY(std::string name, std::vector<ASMMDB_TYPE_MODEL> types);
    const std::string &get_name() const { return m_name; }
    // -1 for a type name the factory lacks.
    int find_type(const std::string &name) const;
    // Null for an index outside the types.
    const ASMMDB_TYPE_MODEL *get_type(int index) const;
    int get_num_types() const { return static_cast<int>(m_types.size()); }

private:
    std::string m_name;
    std::vector<ASMMDB_TYPE_MODEL> m_types;
    std::map<std::string, int> m_index;
};

// The process's type factories by base-device name.
class ASMMDB_TYPE_FACTORY_REGISTRY
{
public:
    // Replaces a factory of the same name.
    void add_factory(std::unique_ptr<ASMMDB_ITYPE_FACTORY> factory);
    // Null for a name without factory.
    ASMMDB_ITYPE_FACTORY *lookup(const std::string &name) const;
    void clear() { m_factories.clear(); }

private:
    std::map<std::string, std::unique_ptr<ASMMDB_ITYPE_FACTORY>> m_factories;
};

ASMMDB_TYPE_FACTORY_REGISTRY *asmmdb_get_type_factory_registry();

// The device data's assembler types of a base device (empty list: none).
void asmmdb_set_device_bit_model(DEV_DEVICE_ENUM device, std::vector<ASMMDB_TYPE_MODEL> types);
const std::vector<ASMMDB_TYPE_MODEL> &asmmdb_get_device_bit_model(DEV_DEVICE_ENUM device);
void asmmdb_clear_device_bit_models();
