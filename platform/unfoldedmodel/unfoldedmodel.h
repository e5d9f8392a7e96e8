#pragma once
// Stand-in of the unified device model: the modules (block types) of a
// device with their traits, the unfolded instances of those modules (each
// with its uid and its master module per view), the instances that blocks
// and routing nodes stand for, and real-valued traits of the database.
//
// Traits: a module carries integer (four-byte) traits, each named and in a
// group; the database carries real-valued traits. Every trait the database
// defines is visited, in definition order, by UDM_MODULE::visit_sparse_traits.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class DEV_DEVICE;
class UDM_DB;
class UDM_MODULE;
class UDM_SPARSE_TRAIT_VISITOR;

class UDM_TRAIT
{
public:
    UDM_TRAIT(std::string name, std::string group) : m_name(std::move(name)), m_group(std::move(group)) {}
    virtual ~UDM_TRAIT() = default;
    const std::string &get_name() const { return m_name; }
    const std::string &get_group() const { return m_group; }
    virtual void accept(UDM_SPARSE_TRAIT_VISITOR &visitor) const = 0;

private:
    std::string m_name;
    std::string m_group;
};

#define UDM_DECLARE_TRAIT(NAME)                                                                  \
    class NAME : public UDM_TRAIT                                                                \
    {                                                                                            \
    public:                                                                                      \
        using UDM_TRAIT::UDM_TRAIT;                                                              \
        void accept(UDM_SPARSE_TRAIT_VISITOR &visitor) const override;                           \
    };
UDM_DECLARE_TRAIT(UDM_APP_TRAIT)
UDM_DECLARE_TRAIT(UDM_TIME_TRAIT)
UDM_DECLARE_TRAIT(UDM_DOUBLE_TRAIT)
UDM_DECLARE_TRAIT(UDM_FLOAT_TRAIT)
UDM_DECLARE_TRAIT(UDM_STRING_TRAIT)
UDM_DECLARE_TRAIT(UDM_BYTE4_TRAIT)
UDM_DECLARE_TRAIT(UDM_BOOL_TRAIT)
#undef UDM_DECLARE_TRAIT

// Visits traits by kind; each visit does nothing unless overridden.
class UDM_SPARSE_TRAIT_VISITOR
{
public:
    virtual ~UDM_SPARSE_TRAIT_VISITOR() = default;
    virtual void visit(const UDM_APP_TRAIT &) {}
    virtual void visit(const UDM_TIME_TRAIT &) {}
    virtual void visit(const UDM_DOUBLE_TRAIT &) {}
    virtual void visit(const UDM_FLOAT_TRAIT &) {}
    virtual void visit(const UDM_STRING_TRAIT &) {}
    virtual void visit(const UDM_BYTE4_TRAIT &) {}
    virtual void visit(const UDM_BOOL_TRAIT &) {}
};

// How hierarchical names are written: the two separator characters.
struct UDM_NAME_STYLE
{
    char hierarchy_separator = '/';
    char pin_separator = ':';
    int flags = 0;
};

class UDM_MODULE
{
public:
    explicit UDM_MODULE(std::string name) : m_name(std::move(name)) {}
    // A module's name is one level: the style does not change it.
    std::string get_name(const UDM_NAME_STYLE & = UDM_NAME_STYLE()) const { return m_name; }
    // The module's value of the trait; 0 when it has none.
    int32_t get_value(const UDM_BYTE4_TRAIT &trait) const;
    void set_value(const UDM_BYTE4_TRAIT &trait, int32_t value) { m_values[&trait] = value; }
    // A routing primitive's top module.
    bool is_routing_root() const { return m_routing_root; }
    void set_routing_root(bool on) { m_routing_root = on; }
    // Visits every trait the database defines, in definition order.
    static void visit_sparse_traits(const UDM_DB &db, UDM_SPARSE_TRAIT_VISITOR &visitor, bool recursive);

private:
    std::string m_name;
    std::unordered_map<const UDM_BYTE4_TRAIT *, int32_t> m_values;
    bool m_routing_root = false;
};

// The view of the master module that the soft-error figures read.
constexpr int UDM_VIEW_PHYSICAL = 4;

class UDM_UNFOLDED_INSTANCE
{
public:
    UDM_UNFOLDED_INSTANCE(std::string uid, bool inside_ip, bool spare_row)
        : m_uid(std::move(uid)), m_inside_ip(inside_ip), m_spare_row(spare_row)
    {
    }
    const std::string &get_uid() const { return m_uid; }
    // Null for a view the instance has no master in.
    const UDM_MODULE *get_master(int view) const;
    void set_master(int view, const UDM_MODULE *module) { m_masters[view] = module; }
    // Below an IP root of the model.
    bool is_inside_ip() const { return m_inside_ip; }
    bool is_spare_row() const { return m_spare_row; }

private:
    std::string m_uid;
    bool m_inside_ip;
    bool m_spare_row;
    std::map<int, const UDM_MODULE *> m_masters;
};

// The legacy attributes of an unfolded instance; they borrow the instance's
// uid and live no longer than the instance.
struct UDM_INSTANCE_ATTRIBUTES
{
    bool is_spare_row = false;
    const std::string *uid = nullptr;
    const std::string &get_uid() const { return *uid; }
};

class UDM_LEGACY_API
{
public:
    UDM_INSTANCE_ATTRIBUTES get_attributes(const UDM_UNFOLDED_INSTANCE &instance) const
    {
        return {instance.is_spare_row(), &instance.get_uid()};
    }
};

namespace UDM_ROUTING
{
class GRAPH;
class NODE
{
public:
    NODE(const GRAPH &graph, uint32_t id) : m_graph(&graph), m_id(id) {}
    uint32_t get_id() const { return m_id; }
    const GRAPH &get_graph() const { return *m_graph; }

private:
    const GRAPH *m_graph;
    uint32_t m_id;
};

// The port of an unfolded instance that a routing node stands for.
class UNFOLDED_INSTANCE_PORT
{
public:
    explicit UNFOLDED_INSTANCE_PORT(const UDM_UNFOLDED_INSTANCE *instance) : m_instance(instance) {}
    // Null for a node of no instance.
    const UDM_UNFOLDED_INSTANCE *get_instance() const { return m_instance; }

private:
    const UDM_UNFOLDED_INSTANCE *m_instance;
};

// The routing template graph: routing node ids to the instances they sit in.
class GRAPH
{
public:
    UNFOLDED_INSTANCE_PORT get_unfolded_instance_port(const NODE &node) const;
    void set_node_instance(uint32_t id, const UDM_UNFOLDED_INSTANCE *instance) { m_nodes[id] = instance; }

private:
    std::unordered_map<uint32_t, const UDM_UNFOLDED_INSTANCE *> m_nodes;
};
} // namespace UDM_ROUTING

// Default visibility: a library built with hidden visibility instantiates
// templates over it (the soft-error computation) that others call.
class __attribute__((visibility("default"))) UDM_DB
{
public:
    UDM_DB() = default;
    UDM_DB(const UDM_DB &) = delete;
    UDM_DB &operator=(const UDM_DB &) = delete;

    // ---- building (the device data; tests)
    UDM_MODULE *add_module(const std::string &name);
    // The module of that name, or null.
    const UDM_MODULE *find_module(const std::string &name) const;
    const UDM_BYTE4_TRAIT *add_byte4_trait(const std::string &name, const std::string &group);
    const UDM_FLOAT_TRAIT *add_float_trait(const std::string &name, float value);
    // A trait of another kind (kind: "app", "time", "double", "string", "bool").
    void add_other_trait(const std::string &kind, const std::string &name, const std::string &group);
    // An instance of the master (view UDM_VIEW_PHYSICAL).
    UDM_UNFOLDED_INSTANCE *add_instance(const std::string &uid, const UDM_MODULE *master, bool inside_ip = true,
                                        bool spare_row = false);
    // The instance a block (by its location gid) stands for.
    void set_block_instance(uint32_t block_gid, const UDM_UNFOLDED_INSTANCE *instance)
    {
        m_block_instances[block_gid] = instance;
    }
    UDM_ROUTING::GRAPH &get_routing_template_graph() { return m_graph; }

    // ---- reading
    const std::vector<std::unique_ptr<UDM_TRAIT>> &get_traits() const { return m_traits; }
    const UDM_FLOAT_TRAIT *find_float_trait(const std::string &name) const;
    float get_value(const UDM_FLOAT_TRAIT &trait) const;
    // The instances below the model's IP roots, in the order added.
    const std::vector<const UDM_UNFOLDED_INSTANCE *> &iter_ip_root_instances(bool with_spares) const;
    const std::vector<std::unique_ptr<UDM_UNFOLDED_INSTANCE>> &get_instances() const { return m_instances; }
    const std::vector<std::unique_ptr<UDM_MODULE>> &get_modules() const { return m_modules; }
    const UDM_LEGACY_API &get_legacy_api() const { return m_legacy; }
    const UDM_ROUTING::GRAPH &get_routing_template_graph() const { return m_graph; }
    // Null for a gid of no block.
    const UDM_UNFOLDED_INSTANCE *get_block_instance(uint32_t block_gid) const;

private:
    std::vector<std::unique_ptr<UDM_MODULE>> m_modules;
    std::vector<std::unique_ptr<UDM_TRAIT>> m_traits;
    std::unordered_map<const UDM_FLOAT_TRAIT *, float> m_float_values;
    std::vector<std::unique_ptr<UDM_UNFOLDED_INSTANCE>> m_instances;
    std::vector<const UDM_UNFOLDED_INSTANCE *> m_ip_instances;
    std::unordered_map<uint32_t, const UDM_UNFOLDED_INSTANCE *> m_block_instances;
    UDM_LEGACY_API m_legacy;
    UDM_ROUTING::GRAPH m_graph;
};

// Answers, per module, whether it is a routing primitive's top module.
class UDM_DB_ROUTING_PRIMITIVE_CACHE
{
public:
    explicit UDM_DB_ROUTING_PRIMITIVE_CACHE(const UDM_DB &db);
    bool is_routing_root(const UDM_MODULE &module) const;

private:
    std::unordered_map<const UDM_MODULE *, bool> m_roots;
};

// The soft-error traits of a bit type: the module count trait
// "SEU_FIT_BIT_COUNT_<type>" in the group "SEU_FIT" and the rates
// "SEU_FIT_RATE_ALPHA_<type>" and "SEU_FIT_RATE_NEUTRON_<type>".
const UDM_BYTE4_TRAIT *udm_add_seu_bit_type(UDM_DB &db, const std::string &type, float alpha, float neutron);

// The model a device starts with: the core blocks (LAB, RLAB, DSP, R20K
// RAM, the HPS wrapper and an interface block, and a routing primitive) with
// soft-error bit counts and rates, and instances_per_module instances of
// each (uids "<module>_<n>").
std::shared_ptr<UDM_DB> udm_make_default_model(int instances_per_module = 4);

// The device's model (DEV_DEVICE::get_udm_db of the suite): the one set,
// else the default model, made on first use.
std::shared_ptr<UDM_DB> udm_get_device_db(const DEV_DEVICE *device);
void udm_set_device_db(const DEV_DEVICE *device, std::shared_ptr<UDM_DB> db);
