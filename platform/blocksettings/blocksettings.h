#pragma once
// Stand-in of the block configuration library: the configuration model of
// the flat block (a manager holding the device's configuration chips), the
// process-wide manager, bundle and power-down database that later stages
// read, and the chip extension and device models kept as bytes.
#include <array>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "blockports/blockports.h"
#include "interner/interner.h"
#include "modelstore/kdb_bytes_model.h"
#include "partcatalog/partcatalog.h"
#include "templatekit/ktl_bool_vector.h"

class CDB_ATOM_NETLIST;
class DEV_DEVICE;
class U2B2_PORT_MAP_DB;

// One entry of a device's block table: a block type of the device, named by
// its symbol in the BCM name space, how many instances the device has and
// the configuration attributes of the type (an empty value: not configured).
struct DBCM_BLOCK_INFO
{
    KSYM name;
    int instances = 1;
    std::vector<std::pair<std::string, std::string>> attributes;
    bool operator==(const DBCM_BLOCK_INFO &) const = default;
};

// One placed instance of the configured device: its id (its index), name,
// coordinate and the sector holding it (an index of the device's sectors,
// -1 for none).
struct DBCM_INTENT_INSTANCE
{
    int id = 0;
    std::string name;
    int x = 0;
    int y = 0;
    int z = 0;
    int sector = -1;
    bool operator==(const DBCM_INTENT_INSTANCE &) const = default;
};

// A sector of the configured device as the BCM layout describes it: its type
// and name as symbols of the BCM name space, and the symbols of the BCM
// instances it holds, each once, in the order added.
struct DBCM_SECTOR
{
    KSYM type;
    KSYM name;
    std::vector<KSYM> instances;
    bool operator==(const DBCM_SECTOR &) const = default;
};

// Firmware bits of the chip: each record a value (hexadecimal text) and the
// places it is programmed to (RTL path and block uid).
struct DBCM_FIRMWARE_BITS
{
    struct ENTRY
    {
        std::string rtl_path;
        std::string uid;
        bool operator==(const ENTRY &) const = default;
    };
    struct RECORD
    {
        std::vector<ENTRY> entries;
        std::string hex_value;
        bool operator==(const RECORD &) const = default;
    };
    std::vector<RECORD> records;
    bool operator==(const DBCM_FIRMWARE_BITS &) const = default;
};

// The port inversions of one instance: port id (see
// DBCM_DEVICE::make_port_id) -> whether the port is inverted.
class DBCM_RPI
{
public:
    using ITERATOR = std::map<int64_t, bool>::const_iterator;
    ITERATOR rpi_begin() const { return m_bits.begin(); }
    ITERATOR rpi_end() const { return m_bits.end(); }
    bool has_rpi_setting(int64_t port_id) const { return m_bits.count(port_id) != 0; }
    // False without a setting.
    bool get_rpi_bit(int64_t port_id) const;
    void set_rpi_bit(int64_t port_id, bool on) { m_bits[port_id] = on; }
    bool empty() const { return m_bits.empty(); }
    bool operator==(const DBCM_RPI &) const = default;

private:
    std::map<int64_t, bool> m_bits;
};

// A configuration attribute of a block type as its intent lists it: the
// value kinds it takes (a symbol, a bit vector) and its descriptor, the
// symbol naming the kind of setting.
struct DBCM_ATTRIBUTE_DESC
{
    std::string name;
    bool symbol_value = true;
    bool bitvec_value = false;
    std::string descriptor;
    bool allows_symbol_value() const { return symbol_value; }
    bool allows_bitvec_value() const { return bitvec_value; }
    bool operator==(const DBCM_ATTRIBUTE_DESC &) const = default;
};

// The intent of a block type: its attributes and its child instances (name
// and block type), each in table order.
struct DBCM_INTENT_TYPE
{
    std::string name;
    std::vector<DBCM_ATTRIBUTE_DESC> attributes;
    std::vector<std::pair<std::string, std::string>> children;
    bool operator==(const DBCM_INTENT_TYPE &) const = default;
};

// The configuration model of a part as its device data describe it: the
// block types with their port descriptions and the intent instances (name,
// block type, placement coordinate). A chip created for the part takes it.
struct DBCM_CONFIG_MODEL
{
    struct INSTANCE
    {
        std::string name;
        std::string type;
        int x = 0;
        int y = 0;
        int z = 0;
        bool operator==(const INSTANCE &) const = default;
    };
    std::vector<IHC_BLOCK> block_types;
    std::vector<INSTANCE> instances;
    // The intents of block types (a type without one has no attributes or
    // children).
    std::vector<DBCM_INTENT_TYPE> intent_types;
    // Settings the device data give its instances: an instance path (the
    // instance's name, then child names, joined by "/"), an attribute and a
    // symbol value, or a bit vector as "0"/"1" text highest bit first.
    struct SETTING
    {
        std::string instance;
        std::string attribute;
        std::string value;
        bool bitvec = false;
        bool operator==(const SETTING &) const = default;
    };
    std::vector<SETTING> settings;
    // Port inversions: instance name, port text, inverted.
    struct RPI
    {
        std::string instance;
        std::string port;
        bool on = true;
        bool operator==(const RPI &) const = default;
    };
    std::vector<RPI> rpi;
    DBCM_FIRMWARE_BITS firmware_bits;
    // Null for a type name the model lacks.
    const IHC_BLOCK *find_block_type(const std::string &name) const;
    const DBCM_INTENT_TYPE *find_intent_type(const std::string &name) const;
    bool operator==(const DBCM_CONFIG_MODEL &) const = default;
};
// Registers the model of a part (null: none); chips created later for the
// part take it. The device loader registers what a device file holds.
void dbcm_set_config_model(DEV_PART_ENUM part, std::shared_ptr<const DBCM_CONFIG_MODEL> model);
std::shared_ptr<const DBCM_CONFIG_MODEL> dbcm_get_config_model(DEV_PART_ENUM part);

// The block-configuration tree of a configured device: node 0 is the root,
// whose children are the intent instances of the configuration model
// (node i + 1 for instance i); a node has a name and a block type, both
// symbols of the BCM name space (the root's are null).
class DBCM_TREE
{
public:
    void add_child_of_root(KSYM name, KSYM type);
    // Empty for an index the tree lacks.
    std::vector<int> get_children(int index) const;
    // The null symbol for an index the tree lacks.
    KSYM get_type(int index) const;
    KSYM get_name(int index) const;
    // The names from below the root down to the node (with_root: the root's
    // null name first); empty for an index the tree lacks.
    std::vector<KSYM> get_path(int index, bool with_root) const;
    int get_num_nodes() const { return static_cast<int>(m_nodes.size()); }

private:
    struct NODE
    {
        KSYM name;
        KSYM type;
        int parent;
    };
    std::vector<NODE> m_nodes{NODE{KSYM(), KSYM(), -1}};
};

// What the configuration intent of a BCM instance knows: the attributes
// that are valid for its block and, for an instance of the configuration
// model, its block type's intent (name, attribute and child tables) and port
// description, both the model's.
class DBCM_INSTANCE_INTENT
{
public:
    bool is_valid_attribute(KSYM attribute) const { return m_valid.count(attribute) != 0; }
    void add_valid_attribute(KSYM attribute) { m_valid.insert({attribute, true}); }
    const std::map<KSYM, bool> &get_valid_attributes() const { return m_valid; }
    // The type's name; "" without a type.
    const std::string &get_name() const;
    // Empty without a type intent.
    const std::vector<DBCM_ATTRIBUTE_DESC> &get_attribute_table() const;
    const std::vector<std::pair<std::string, std::string>> &get_child_table() const;
    // Null when the model has no port description for the type.
    const IHC_BLOCK *get_port_block() const { return m_ports; }
    // Whether the model gave the instance a type intent or port description
    // (an instance added by name alone has neither).
    bool has_type() const { return m_type != nullptr || m_ports != nullptr; }
    void bind(const DBCM_INTENT_TYPE *type, const IHC_BLOCK *ports)
    {
        m_type = type;
        m_ports = ports;
    }
    // The model's tables come back with the model: only the valid
    // attributes are compared.
    bool operator==(const DBCM_INSTANCE_INTENT &o) const { return m_valid == o.m_valid; }

private:
    std::map<KSYM, bool> m_valid;
    const DBCM_INTENT_TYPE *m_type = nullptr;
    const IHC_BLOCK *m_ports = nullptr;
};

// A block-configuration instance of a configured device. An intent instance
// of the configuration model has its type, port descriptions and tree node;
// one that a later stage adds by name (or a child instance) has none of
// them (null type and block, tree index -1). Either kind carries attribute
// values (symbols of the BCM name space) and named child instances, which
// it owns; setting an attribute also makes it valid for the intent.
class DBCM_INSTANCE
{
public:
    DBCM_INSTANCE(KSYM name, KSYM type, const IHC_BLOCK *ihc_block, int tree_index)
        : m_name(name), m_type(type), m_ihc_block(ihc_block), m_tree_index(tree_index)
    {
    }
    explicit DBCM_INSTANCE(KSYM name) : DBCM_INSTANCE(name, KSYM(), nullptr, -1) {}
    KSYM get_name() const { return m_name; }
    KSYM get_type() const { return m_type; }
    // Null when the model has no port descriptions for the type.
    const IHC_BLOCK *get_ihc_block() const { return m_ihc_block; }
    int get_tree_index() const { return m_tree_index; }

    // ---- attributes and children (blocksettings_bcm.cpp)
    // The value of the attribute; the null symbol when it has none.
    KSYM get_symbol(KSYM attribute) const;
    void set_attribute(const std::string &attribute, const std::string &value);
    // Bit-vector values (blocksettings_flatten.cpp); an attribute holds a
    // symbol or a bit vector, setting one drops the other.
    void set_bitvec_attribute(const std::string &attribute, const KTL_BOOL_VECTOR &value);
    // Null when the attribute has no bit-vector value.
    const KTL_BOOL_VECTOR *get_bitvec(KSYM attribute) const;
    bool custom_attr_exists_and_set(KSYM attribute) const { return !get_symbol(attribute).is_null(); }
    bool direct_attr_exists_and_set(KSYM attribute) const { return get_bitvec(attribute) != nullptr; }
    const std::map<KSYM, KTL_BOOL_VECTOR> &get_bitvec_attributes() const { return m_bitvec_attributes; }
    // The parent of a child instance; null for a device's own.
    const DBCM_INSTANCE *get_parent() const { return m_parent; }
    // The names from the device's own instance down to this one joined by
    // the separator (with_device / with_root: flags of the suite's paths,
    // which name nothing more here).
    std::string get_path_str(const std::string &separator, bool with_device, bool with_root) const;
    // Binds the intents of the instance and of the children its type's
    // intent lists (made here) to the model (blocksettings_config.cpp).
    void bind_model(const DBCM_CONFIG_MODEL &model);
    const DBCM_INSTANCE_INTENT *get_intent() const { return &m_intent; }
    DBCM_INSTANCE_INTENT *get_intent() { return &m_intent; }
    bool has_child_instance(KSYM name) const { return m_children.count(name) != 0; }
    // Null when there is no such child.
    DBCM_INSTANCE *get_child_instance(KSYM name) const;
    // The child of that name, made on first use.
    DBCM_INSTANCE *add_child_instance(const std::string &name);
    const std::map<KSYM, KSYM> &get_attributes() const { return m_attributes; }
    const std::map<KSYM, std::unique_ptr<DBCM_INSTANCE>> &get_children() const { return m_children; }
    // Whether it holds anything beyond what the configuration model gives.
    bool has_settings() const
    {
        return !m_attributes.empty() || !m_bitvec_attributes.empty() || !m_intent.get_valid_attributes().empty() ||
               !m_children.empty();
    }

private:
    KSYM m_name;
    KSYM m_type;
    const IHC_BLOCK *m_ihc_block;
    int m_tree_index;
    std::map<KSYM, KSYM> m_attributes;
    std::map<KSYM, KTL_BOOL_VECTOR> m_bitvec_attributes;
    DBCM_INSTANCE_INTENT m_intent;
    std::map<KSYM, std::unique_ptr<DBCM_INSTANCE>> m_children;
    const DBCM_INSTANCE *m_parent = nullptr;
};

// Whether two instances hold the same name, type, tree index, attributes,
// intent and children.
bool dbcm_instances_equal(const DBCM_INSTANCE &a, const DBCM_INSTANCE &b);

// The configured device of a chip: its part and its block table. A new
// device takes the block table of its part's family (blocksettings_blocks.cpp);
// tests and later stages change it through set_block.
class DBCM_DEVICE
{
public:
    explicit DBCM_DEVICE(DEV_PART_ENUM part);
    DEV_PART_ENUM get_part() const { return m_part; }
    // The top-level instance of the device that a port-map value names, and
    // the value's offset in it. This device numbers its top-level ports in
    // blocks of 1000 per instance: (value / 1000, value % 1000).
    std::pair<int64_t, int> get_top_level_instance(int64_t value) const
    {
        return {value / 1000, static_cast<int>(value % 1000)};
    }

    // In table order.
    const std::vector<DBCM_BLOCK_INFO> &get_block_table() const { return m_blocks; }
    // The entry of a block type named in the BCM name space; null when the
    // device has no such block.
    const DBCM_BLOCK_INFO *find_block(const std::string &name) const;
    // Replaces the entry of the same name in place, or appends it.
    void set_block(DBCM_BLOCK_INFO block);
    void clear_blocks() { m_blocks.clear(); }

    // The block table a new device of the part starts with.
    static std::vector<DBCM_BLOCK_INFO> default_block_table(DEV_PART_ENUM part);

    // Sectors (named regions of the fabric, such as "CORE_3_4") and the
    // placed instances of the device; a new device has none, later stages
    // and tests add them. add_sector answers the sector's index,
    // add_instance the instance's id (-1 for a sector index it does not
    // have).
    int add_sector(const std::string &name);
    int add_instance(const std::string &name, int x, int y, int z, int sector);
    const std::vector<std::string> &get_sectors() const { return m_sectors; }
    const std::vector<DBCM_INTENT_INSTANCE> &get_instances() const { return m_instances; }
    bool instance_exists(int x, int y, int z) const { return get_intent_instance(x, y, z, -1) != nullptr; }
    // The instance of that id, or at the coordinate (the first added there;
    // the sub-location is the suite's and selects nothing here); null when
    // none is.
    const DBCM_INTENT_INSTANCE *get_intent_instance(int id) const;
    const DBCM_INTENT_INSTANCE *get_intent_instance(int x, int y, int z, int sub) const;
    // The name of the sector holding the instance; null when none does.
    const std::string *get_sector_of(const DBCM_INTENT_INSTANCE &instance) const;
    // Drops the sectors and placed instances (a stored layout replaces them).
    void clear_layout()
    {
        m_sectors.clear();
        m_sector_layout.clear();
        m_instances.clear();
        m_instance_at.clear();
    }

    // Where the device keeps its block settings: LOC_BCM_SETTING devices
    // keep them as BCM settings (their port inversions are no routing
    // matter).
    enum LOCATION_KIND : int
    {
        LOC_DEFAULT = 0,
        LOC_BCM_SETTING = 1,
    };
    virtual LOCATION_KIND get_location_kind() const { return m_location_kind; }
    void set_location_kind(LOCATION_KIND kind) { m_location_kind = kind; }
    virtual ~DBCM_DEVICE() = default;

    // ---- the configuration model (blocksettings_config.cpp)
    // Takes the model: its instances become placed instances (no sector),
    // tree nodes and block-configuration instances. A device takes one model.
    void apply_config_model(std::shared_ptr<const DBCM_CONFIG_MODEL> model);
    // The model's settings and port inversions (blocksettings_config.cpp).
    void apply_model_settings();
    const DBCM_CONFIG_MODEL *get_config_model() const { return m_model.get(); }
    // The model's port inversions of an instance; null when it has none.
    const DBCM_RPI *get_model_rpi(KSYM instance) const;
    const DBCM_TREE *get_tree() const { return &m_tree; }
    // The block-configuration instance of a name (a symbol of the BCM name
    // space, or its text); null when the device has none.
    const DBCM_INSTANCE *get_instance(KSYM name) const;
    const DBCM_INSTANCE *get_instance(const std::string &name) const;
    // The instance of that name for adding attributes and children: the
    // model's one, or one made by name on first use (blocksettings_bcm.cpp).
    DBCM_INSTANCE *add_bcm_instance(const std::string &name);
    // The model's instances in model order, then the ones added by name in
    // the order added.
    const std::vector<std::unique_ptr<DBCM_INSTANCE>> &get_bcm_instances() const { return m_bcm_instances; }
    bool instance_exists(KSYM name) const { return get_instance(name) != nullptr; }
    // Exists and its type has port descriptions.
    bool instance_is_valid(KSYM name) const;
    // The placement coordinate of a named instance; false (outputs
    // untouched) for a name the model lacks.
    bool get_instance_coordinate(KSYM name, int &x, int &y, int &z) const;
    // Port ids: the owning instance's tree index times 1000 plus the
    // port's id in its block's port descriptions.
    static int64_t make_port_id(int tree_index, int ihc_port_id) { return int64_t(tree_index) * 1000 + ihc_port_id; }
    // The tree index of the port's instance; -1 when no instance owns it.
    int get_port_owner_index(int64_t port_id) const;
    // The port's name; "" when no instance owns it.
    std::string get_port_text(int64_t port_id) const;

    // The BCM layout of the sectors (blocksettings_bcm.cpp): a sector added
    // with a type, the BCM instances it holds (false for a sector index the
    // device lacks), and the sectors by index (null outside the range). A
    // sector added by name alone has an empty type and no instances.
    int add_sector(const std::string &name, const std::string &type);
    bool add_sector_instance(int sector, const std::string &instance);
    size_t get_sector_count() const { return m_sector_layout.size(); }
    const DBCM_SECTOR *get_sector(size_t index) const;

private:
    DEV_PART_ENUM m_part;
    LOCATION_KIND m_location_kind = LOC_DEFAULT;
    std::vector<DBCM_BLOCK_INFO> m_blocks;
    std::vector<std::string> m_sectors;
    std::vector<DBCM_SECTOR> m_sector_layout;
    std::vector<DBCM_INTENT_INSTANCE> m_instances;
    // The first instance added at each coordinate (x, y, z), by id.
    std::map<std::array<int, 3>, int> m_instance_at;
    std::shared_ptr<const DBCM_CONFIG_MODEL> m_model;
    DBCM_TREE m_tree;
    // The model's instances, then those added by name; by name symbol ->
    // position. Held by pointer: callers keep them across additions.
    std::vector<std::unique_ptr<DBCM_INSTANCE>> m_bcm_instances;
    std::map<KSYM, size_t> m_instance_by_name;
    std::map<KSYM, DBCM_RPI> m_model_rpi;
};

// One named section of a chip: a record of a later stage kept as bytes with
// its format version, its section number and a flag the writer passes.
struct DBCM_VSECTION
{
    std::string name;
    int version = 1;
    int number = 0;
    std::string bytes;
    bool flag = true;
    bool operator==(const DBCM_VSECTION &) const = default;
};

// A chip's store of named sections. Sections are told apart by name alone:
// two sections may share a number. The list keeps the order in which the
// names were first added; overwriting a section keeps its place.
class DBCM_VSECTIONS
{
public:
    // Null when there is no section of that name.
    const DBCM_VSECTION *get(const std::string &name) const;
    const std::vector<DBCM_VSECTION> &list() const { return m_sections; }
    void add_or_overwrite(const std::string &name, int version, int number, const std::string &bytes, bool flag);
    bool remove(const std::string &name);
    bool operator==(const DBCM_VSECTIONS &) const = default;

private:
    std::vector<DBCM_VSECTION> m_sections;
};

class DBCM_CHIP;
// The chips' BCM layouts in the stored form (blocksettings_bcm.cpp): sector
// types and members, BCM instances, region sets.
bool dbcm_bcm_layouts_equal(const DBCM_CHIP &a, const DBCM_CHIP &b);
void dbcm_write_bcm_layout(std::ostream &os, const DBCM_CHIP &chip);
bool dbcm_read_bcm_layout(std::istream &is, size_t limit, DBCM_CHIP &chip);

// A set of regions of a chip; kind 0 holds the partial-reconfiguration
// regions.
struct DBCM_REGIONS
{
    int kind = 0;
    std::vector<std::string> regions;
    bool operator==(const DBCM_REGIONS &) const = default;
};

class DBCM_FLATTENED_INSTANCE;

class DBCM_CHIP
{
public:
    explicit DBCM_CHIP(DEV_PART_ENUM part) : m_device(part) {}
    virtual ~DBCM_CHIP() = default;
    DEV_PART_ENUM get_part() const { return m_device.get_part(); }
    // The block-configuration instance of a name; null when none.
    const DBCM_INSTANCE *get_instance(KSYM name) const { return m_device.get_instance(name); }
    const DBCM_INSTANCE *get_instance(const std::string &name) const { return m_device.get_instance(name); }
    // Copies the borrowed configuration bits to the lent ones (the mode is
    // the suite's; 2 copies all). Counted for tests.
    virtual void copy_borrowed_bits_to_lent_bits(int mode)
    {
        ++m_borrowed_copies;
        m_last_copy_mode = mode;
    }
    int get_borrowed_copies() const { return m_borrowed_copies; }
    int get_last_copy_mode() const { return m_last_copy_mode; }
    const DBCM_DEVICE *get_device() const { return &m_device; }
    DBCM_DEVICE *get_device() { return &m_device; }

    // The chip's section store: absent (null) until created; creating it
    // again answers the existing one.
    DBCM_VSECTIONS *get_vsections() const { return m_vsections.get(); }
    DBCM_VSECTIONS *create_vsections();

    // The device's instance of that name for adding attributes and children,
    // made on first use (see DBCM_DEVICE::add_bcm_instance).
    DBCM_INSTANCE *add_instance(const std::string &name) { return m_device.add_bcm_instance(name); }
    // The region set of a kind: null when the chip has none; add_regions
    // makes it on first use.
    const DBCM_REGIONS *get_regions(int kind) const;
    DBCM_REGIONS *add_regions(int kind);
    const std::vector<DBCM_REGIONS> &get_region_sets() const { return m_region_sets; }

    // The instance with its children as one attribute set (the caller owns
    // it; it reads the instance, which must outlive it).
    std::unique_ptr<DBCM_FLATTENED_INSTANCE> flatten(const DBCM_INSTANCE &instance) const;
    // The port inversions of an instance (by name): the chip's own, else
    // the configuration model's; empty when it has none.
    const DBCM_RPI &get_rpi(KSYM instance) const;
    DBCM_RPI &add_rpi(KSYM instance) { return m_rpi[instance]; }
    const std::map<KSYM, DBCM_RPI> &get_rpi_table() const { return m_rpi; }
    // The chip's own firmware bits, else the configuration model's; null
    // when neither has records.
    virtual const DBCM_FIRMWARE_BITS *get_firmware_bits() const;
    DBCM_FIRMWARE_BITS *add_firmware_bits();

private:
    DBCM_DEVICE m_device;
    std::unique_ptr<DBCM_VSECTIONS> m_vsections;
    std::vector<DBCM_REGIONS> m_region_sets;
    std::map<KSYM, DBCM_RPI> m_rpi;
    std::unique_ptr<DBCM_FIRMWARE_BITS> m_firmware_bits;
    int m_borrowed_copies = 0;
    int m_last_copy_mode = 0;
};

class DBCM_MODEL;

class DBCM_DB_MANAGER
{
public:
    explicit DBCM_DB_MANAGER(std::string library) : m_library(std::move(library)) {}
    const std::string &get_library() const { return m_library; }
    // Adds a chip for the part (with the part's registered configuration
    // model); null for a part outside the catalogue's range.
    DBCM_CHIP *create_chip(DEV_PART_ENUM part);
    // The first chip of the part, created when there is none.
    DBCM_CHIP *read_or_create_chip(DEV_PART_ENUM part);
    // Loads the assembler data of the chips (the device data hold them
    // here); answers true and is counted for tests.
    bool load_asm_data()
    {
        ++m_asm_loads;
        return true;
    }
    int get_asm_loads() const { return m_asm_loads; }
    // Null when there is no chip of that index.
    DBCM_CHIP *get_chip(size_t index) const;
    size_t get_chip_count() const { return m_chips.size(); }

    // The process's manager: the one of the model installed last (none for a
    // null model).
    static DBCM_DB_MANAGER *get_instance();
    static void set_instance_for_khd(DBCM_MODEL *model);
    // Drops the process's hold on its manager.
    static void delete_instance();
    // The manager registered under the name, created on first use; kept
    // for the process.
    static DBCM_DB_MANAGER *create_instance(const std::string &name);
    // The process's manager; when there is none, a new one (library
    // "korvane") becomes it.
    static DBCM_DB_MANAGER *get_or_create_instance();

private:
    int m_asm_loads = 0;
    std::string m_library;
    std::vector<std::unique_ptr<DBCM_CHIP>> m_chips;
};

// The flat block's configuration model over its manager.
class DBCM_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "dbcm";
    DBCM_MODEL() : m_manager(std::make_shared<DBCM_DB_MANAGER>(std::string())) {}
    explicit DBCM_MODEL(std::shared_ptr<DBCM_DB_MANAGER> manager) : m_manager(std::move(manager)) {}

    std::string get_type() const override { return s_model_type_string; }
    // "dbcm4 <len>:<library> <chips>\n", then per chip its part, block
    // table, section store, sectors with their types and members, instances
    // and BCM layout (blocksettings.cpp, blocksettings_bcm.cpp); "dbcm3" has
    // sectors by name only and no BCM layout, "dbcm2" no sectors and
    // instances. The older form "dbcm
    // <len>:<library> <chips> <part>..." still reads: its chips take their
    // parts' default block tables and have no section store.
    bool write_bytes(std::string &out) const override;
    bool read_bytes(const std::string &in) override;

    DBCM_DB_MANAGER *get_manager() const { return m_manager.get(); }
    const std::shared_ptr<DBCM_DB_MANAGER> &get_shared_manager() const { return m_manager; }

private:
    std::shared_ptr<DBCM_DB_MANAGER> m_manager;
};

// Whether two managers hold the same library and chips (parts, block tables
// and section stores); used by the stored form's round trips.
bool dbcm_managers_equal(const DBCM_DB_MANAGER &a, const DBCM_DB_MANAGER &b);
class DBCM_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<DBCM_MODEL>
{
};

using DBCM_CHIPX_MODEL = KDB_BYTES_MODEL<"dbcm_chipx">;
class DBCM_CHIPX_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"dbcm_chipx">
{
};
using DBCM_DEVICE_MODEL = KDB_BYTES_MODEL<"dbcm_device">;
class DBCM_DEVICE_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"dbcm_device">
{
};

// What the later stages read together: the configuration chip, the atom
// netlist and the flat port map (all borrowed; the owner deletes them).
class DBCM_BUNDLE
{
public:
    DBCM_BUNDLE(DBCM_CHIP *chip, CDB_ATOM_NETLIST *netlist, U2B2_PORT_MAP_DB *port_map)
        : m_chip(chip), m_netlist(netlist), m_port_map(port_map)
    {
    }
    DBCM_CHIP *get_chip() const { return m_chip; }
    void set_chip(DBCM_CHIP *chip) { m_chip = chip; }
    CDB_ATOM_NETLIST *get_atom_netlist() const { return m_netlist; }
    void set_atom_netlist(CDB_ATOM_NETLIST *netlist) { m_netlist = netlist; }
    U2B2_PORT_MAP_DB *get_port_map_db() const { return m_port_map; }
    // The chip's device; null without a chip.
    const DBCM_DEVICE *get_device() const { return m_chip != nullptr ? m_chip->get_device() : nullptr; }
    void set_port_map_db(U2B2_PORT_MAP_DB *port_map) { m_port_map = port_map; }

private:
    DBCM_CHIP *m_chip;
    CDB_ATOM_NETLIST *m_netlist;
    U2B2_PORT_MAP_DB *m_port_map;
};

class DBCM_BUNDLE_SINGLETON
{
public:
    // Takes the bundle (replacing any).
    static void create_instance(DBCM_BUNDLE *bundle);
    static DBCM_BUNDLE *get_bundle();
    static void destroy_instance();
};

// The device's power-down data, read from a file of the device data folder.
class DBCM_POWERDOWN_DB
{
public:
    explicit DBCM_POWERDOWN_DB(std::string text) : m_text(std::move(text)) {}
    const std::string &get_text() const { return m_text; }

    // "<folder>/<part number>.pdb"; empty without a device.
    static std::string get_ddb_filepath_for_device(const DEV_DEVICE *device);
    // The largest power-down file read: device data of the largest parts
    // stay far below it.
    static constexpr uint64_t MAX_FILE_BYTES = uint64_t(256) << 20;
    // Null when the file cannot be read: missing, not a regular file (a
    // folder, FIFO or device is refused without waiting) or larger than
    // MAX_FILE_BYTES; *error (when given) then names the file and says why.
    static std::shared_ptr<DBCM_POWERDOWN_DB> load_pdb(const std::string &path, std::string *error = nullptr);
    static void store_db_singleton(std::shared_ptr<DBCM_POWERDOWN_DB> db);
    static std::shared_ptr<DBCM_POWERDOWN_DB> obtain();
    static void destroy_db_singleton();
    // Where the power-down files lie (tests); empty: none.
    static void set_data_folder(const std::string &folder);

private:
    std::string m_text;
};

// ---- flattening (blocksettings_flatten.cpp)

// The attribute values of an instance and its children as the assembler
// reads them: an instance's own attributes by name, a descendant's by its
// path below the instance, "__" and the name ("clk__sel"); a symbol value
// by its text, a bit vector as "0"/"1" text with its highest bit first.
using DBCM_ATTRIBUTE_VALUES = std::map<std::string, std::string>;
void dbcm_collect_attribute_values(const DBCM_INSTANCE &instance, DBCM_ATTRIBUTE_VALUES &values);

// An instance flattened by the chip: its intent and attribute queries.
class DBCM_FLATTENED_INSTANCE
{
public:
    explicit DBCM_FLATTENED_INSTANCE(const DBCM_INSTANCE &instance) : m_instance(&instance) {}
    virtual ~DBCM_FLATTENED_INSTANCE() = default;
    const DBCM_INSTANCE_INTENT *get_intent() const { return m_instance->get_intent(); }
    const DBCM_INSTANCE &get_instance() const { return *m_instance; }
    bool custom_attr_exists_and_set(KSYM attribute) const { return m_instance->custom_attr_exists_and_set(attribute); }
    bool direct_attr_exists_and_set(KSYM attribute) const { return m_instance->direct_attr_exists_and_set(attribute); }
    KSYM get_symbol(KSYM attribute) const { return m_instance->get_symbol(attribute); }
    // An empty vector when the attribute has none.
    KTL_BOOL_VECTOR get_bitvec(KSYM attribute) const;
    void get_attribute_values(DBCM_ATTRIBUTE_VALUES &values) const { dbcm_collect_attribute_values(*m_instance, values); }

private:
    const DBCM_INSTANCE *m_instance;
};

// A block type's intent with its child intents as one table of attributes:
// each attribute has a path (index into the path names; path "" is the type
// itself, "clk" its child clk, "clk__a" that child's child a), a name and a
// type (0 symbol, 1 bit vector, 2 neither).
class DBCM_FLAT_INTENT
{
public:
    const std::string &get_type() const { return m_type; }
    int get_nattributes() const { return static_cast<int>(m_attributes.size()); }
    int get_path_index_for_attribute(int attribute) const { return m_attributes.at(static_cast<size_t>(attribute)).path; }
    const std::string &get_path_name(int path) const { return m_paths.at(static_cast<size_t>(path)); }
    const std::string &get_attribute_name(int attribute) const
    {
        return m_attributes.at(static_cast<size_t>(attribute)).name;
    }
    int get_attribute_type(int attribute) const { return m_attributes.at(static_cast<size_t>(attribute)).type; }
    int get_npaths() const { return static_cast<int>(m_paths.size()); }

private:
    friend class DBCM_FLATTENER;
    struct ATTRIBUTE
    {
        int path;
        std::string name;
        int type;
    };
    std::string m_type;
    std::vector<std::string> m_paths;
    // The child names along each path.
    std::vector<std::vector<std::string>> m_path_parts;
    std::vector<ATTRIBUTE> m_attributes;
    friend class DBCM_FLAT_INSTANCE;
};

// Flattens intents of the configuration model (the mode is the suite's).
class DBCM_FLATTENER
{
public:
    enum MODE_ENUM : int
    {
        MODE_DEFAULT = 0,
        MODE_ATTRIBUTES = 1,
    };
    explicit DBCM_FLATTENER(MODE_ENUM mode) : m_mode(mode) {}
    MODE_ENUM get_mode() const { return m_mode; }
    // A type met again below itself is not expanded a second time.
    DBCM_FLAT_INTENT flatten(const DBCM_INSTANCE_INTENT &intent, const DBCM_CONFIG_MODEL *model) const;

private:
    MODE_ENUM m_mode;
};

// A flat intent over one instance of a chip: the values of its attributes.
class DBCM_FLAT_INSTANCE
{
public:
    // The instance of that name in the chip (none: nothing is defined).
    DBCM_FLAT_INSTANCE(const DBCM_FLAT_INTENT &intent, const DBCM_CHIP *chip, KSYM instance_name);
    const DBCM_FLAT_INTENT &get_flat_intent() const { return *m_intent; }
    bool is_attribute_defined(int attribute) const;
    // The null symbol / an empty vector when not defined.
    KSYM get_custom_attribute_value(int attribute) const;
    KTL_BOOL_VECTOR get_direct_attribute_value(int attribute) const;
    void get_attribute_values(DBCM_ATTRIBUTE_VALUES &values) const;

private:
    // The instance at an attribute's path; null when there is none.
    const DBCM_INSTANCE *instance_of(int attribute) const;
    const DBCM_FLAT_INTENT *m_intent;
    const DBCM_INSTANCE *m_instance;
};

// The settings every block type knows ("none", "auto", on/off, ...):
// compared without regard to letter case.
namespace DBCM
{
bool is_standard_setting(KSYM symbol);
}
