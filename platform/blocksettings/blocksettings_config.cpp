// The configuration model of a configured device: intent instances with
// their block types and port descriptions, the block-configuration tree and
// the named managers.
#include <algorithm>
#include <map>
#include <mutex>

#include "blocksettings/blocksettings.h"

namespace
{
// The BCM name space of the interner.
constexpr uint32_t k_bcm_namespace = 1;

// One mutex guards both maps. Models are shared, so a user can hold on to one after it is
// replaced; managers are owned here, and callers get plain pointers to them.
struct MODELS
{
    std::mutex mutex;
    std::map<DEV_PART_ENUM, std::shared_ptr<const DBCM_CONFIG_MODEL>> by_part;
    std::map<std::string, std::unique_ptr<DBCM_DB_MANAGER>> named;
};

// A local static is built on first use, so it is ready even when called during the static
// initialization of another source.
MODELS &models()
{
    static MODELS s_models;
    return s_models;
}
} // namespace

// The first match wins. The pointer leads into this model's own list and is good only while the
// model lives and the list is unchanged.
const IHC_BLOCK *DBCM_CONFIG_MODEL::find_block_type(const std::string &name) const
{
    for (const IHC_BLOCK &block : block_types)
    {
        if (block.get_type_name() == name)
            return &block;
    }
    return nullptr;
}

// A null model removes the registration. A device that has already taken the old model keeps it
// through its shared pointer.
void dbcm_set_config_model(DEV_PART_ENUM part, std::shared_ptr<const DBCM_CONFIG_MODEL> model)
{
    MODELS &m = models();
    std::lock_guard<std::mutex> lock(m.mutex);
    if (model)
        m.by_part[part] = std::move(model);
    else
        m.by_part.erase(part);
}

// The pointer is copied under the lock, so the model stays alive for the caller even if another
// thread replaces it right afterwards.
std::shared_ptr<const DBCM_CONFIG_MODEL> dbcm_get_config_model(DEV_PART_ENUM part)
{
    MODELS &m = models();
    std::lock_guard<std::mutex> lock(m.mutex);
    auto it = m.by_part.find(part);
    return it == m.by_part.end() ? nullptr : it->second;
}

// Finds or creates by name under the lock, so two threads asking for the same name get the same
// manager.
DBCM_DB_MANAGER *DBCM_DB_MANAGER::create_instance(const std::string &name)
{
    MODELS &m = models();
    std::lock_guard<std::mutex> lock(m.mutex);
    std::unique_ptr<DBCM_DB_MANAGER> &slot = m.named[name];
    if (!slot)
        slot = std::make_unique<DBCM_DB_MANAGER>(name);
    return slot.get();
}

DBCM_DB_MANAGER *DBCM_DB_MANAGER::get_or_create_instance()
{
    if (DBCM_DB_MANAGER *manager = get_instance())
        return manager;
    auto model = std::make_shared<DBCM_MODEL>(std::make_shared<DBCM_DB_MANAGER>("korvane"));
    set_instance_for_khd(model.get());
    return get_instance();
}

// New nodes go to the end with node 0 as parent. Callers rely on this: the index of the node just
// added is the node count minus one.
void DBCM_TREE::add_child_of_root(KSYM name, KSYM type)
{
    m_nodes.push_back(NODE{name, type, 0});
}

// Gives direct children only, in ascending index order. An index outside the tree gives an empty
// list.
std::vector<int> DBCM_TREE::get_children(int index) const
{
    std::vector<int> out;
    if (index < 0 || index >= get_num_nodes())
        return out;
    for (int i = 0; i < get_num_nodes(); ++i)
    {
        if (m_nodes[static_cast<size_t>(i)].parent == index)
            out.push_back(i);
    }
    return out;
}

KSYM DBCM_TREE::get_type(int index) const
{
    return index >= 0 && index < get_num_nodes() ? m_nodes[static_cast<size_t>(index)].type : KSYM();
}

KSYM DBCM_TREE::get_name(int index) const
{
    return index >= 0 && index < get_num_nodes() ? m_nodes[static_cast<size_t>(index)].name : KSYM();
}

// Climbs from the node to the root and inserts each name at the front, so the result reads from
// the top down. For a node right below the root that is its name alone, or root and name when the
// root is wanted; node 0 without the root gives an empty path.
std::vector<KSYM> DBCM_TREE::get_path(int index, bool with_root) const
{
    std::vector<KSYM> path;
    if (index < 0 || index >= get_num_nodes())
        return path;
    // Parents always come before their children, so the climb ends.
    for (int i = index; i != -1; i = m_nodes[static_cast<size_t>(i)].parent)
    {
        if (i != 0 || with_root)
            path.insert(path.begin(), m_nodes[static_cast<size_t>(i)].name);
    }
    return path;
}

// Only the first model counts: once one is set, later calls do nothing. The device keeps a share
// in it because its instances hold pointers to the model's block types.
void DBCM_DEVICE::apply_config_model(std::shared_ptr<const DBCM_CONFIG_MODEL> model)
{
    if (!model || m_model)
        return;
    m_model = std::move(model);
    for (const DBCM_CONFIG_MODEL::INSTANCE &instance : m_model->instances)
    {
        const KSYM name = KSYM::use(k_bcm_namespace, instance.name);
        const KSYM type = KSYM::use(k_bcm_namespace, instance.type);
        add_instance(instance.name, instance.x, instance.y, instance.z, -1);
        // Even a repeated name gets its own node. With the root as node 0, entry i of the model's
        // instances is node i + 1, and get_instance_coordinate depends on that offset.
        m_tree.add_child_of_root(name, type);
        const int tree_index = m_tree.get_num_nodes() - 1;
        // A name given twice keeps its first instance.
        if (m_instance_by_name.emplace(name, m_bcm_instances.size()).second)
        {
            m_bcm_instances.push_back(
                std::make_unique<DBCM_INSTANCE>(name, type, m_model->find_block_type(instance.type), tree_index));
            m_bcm_instances.back()->bind_model(*m_model);
        }
    }
    // Settings come last, since their paths can only be followed once the instances and their
    // children exist.
    apply_model_settings();
}

void DBCM_DEVICE::apply_model_settings()
{
    for (const DBCM_CONFIG_MODEL::SETTING &setting : m_model->settings)
    {
        // "<instance>/<child>/...": a path the model does not hold is skipped.
        size_t start = 0;
        // Takes the path apart at its slashes. For "a/b/c" the first part is "a", then the loop
        // finds "b" from position 2 and "c" from position 4, where no slash is left and the loop
        // ends. A path without a slash names the instance itself.
        size_t slash = setting.instance.find('/');
        const DBCM_INSTANCE *found = get_instance(setting.instance.substr(0, slash));
        DBCM_INSTANCE *at = const_cast<DBCM_INSTANCE *>(found);
        while (at != nullptr && slash != std::string::npos)
        {
            start = slash + 1;
            slash = setting.instance.find('/', start);
            // Looks the name up without interning it; a name that is not known as a symbol cannot
            // be that of a child, so the walk stops.
            const KSYM child = KSYM::find(KSYM(k_bcm_namespace), setting.instance.substr(start, slash - start));
            at = child.is_null() ? nullptr : at->get_child_instance(child);
        }
        if (at == nullptr)
            continue;
        if (!setting.bitvec)
        {
            at->set_attribute(setting.attribute, setting.value);
            continue;
        }
        // The text has its highest bit on the left: for "100" the first character sets bit 2, and
        // bits 1 and 0 are cleared. Any character other than '1' counts as zero.
        KTL_BOOL_VECTOR bits(setting.value.size());
        for (size_t i = 0; i < setting.value.size(); ++i)
            bits.assign_bit(setting.value.size() - 1 - i, setting.value[i] == '1');
        at->set_bitvec_attribute(setting.attribute, bits);
    }
    for (const DBCM_CONFIG_MODEL::RPI &rpi : m_model->rpi)
    {
        const DBCM_INSTANCE *instance = get_instance(rpi.instance);
        // Each step passes a null on, so an entry with an unknown instance, an instance without a
        // block type or an unknown port is skipped without an error.
        const IHC_BLOCK *ports = instance != nullptr ? instance->get_ihc_block() : nullptr;
        const IHC_PORT *port = ports != nullptr ? ports->find_port(rpi.port) : nullptr;
        if (port != nullptr)
            m_model_rpi[instance->get_name()].set_rpi_bit(make_port_id(instance->get_tree_index(), port->get_id()),
                                                          rpi.on);
    }
}

// The model has to outlive the instances, as the block types set here are pointers into it.
void DBCM_INSTANCE::bind_model(const DBCM_CONFIG_MODEL &model)
{
    // The intent of each instance, and the children its type's intent lists
    // (a type met again below itself is not expanded again).
    struct ITEM
    {
        DBCM_INSTANCE *instance;
        std::vector<const DBCM_INTENT_TYPE *> above;
    };
    std::vector<ITEM> stack{{this, {}}};
    while (!stack.empty())
    {
        ITEM item = std::move(stack.back());
        stack.pop_back();
        const std::string type_name = item.instance->m_type.name();
        const DBCM_INTENT_TYPE *type = model.find_intent_type(type_name);
        // Binding comes before the repeat test, so an instance of a repeated type still gets its
        // intent, just no children. If type A lists B and B lists A, the tree ends at A/B/A.
        item.instance->m_intent.bind(type, item.instance->m_ihc_block);
        if (type == nullptr || std::find(item.above.begin(), item.above.end(), type) != item.above.end())
            continue;
        item.above.push_back(type);
        for (const auto &[child_name, child_type] : type->children)
        {
            DBCM_INSTANCE *child = item.instance->add_child_instance(child_name);
            child->m_type = KSYM::use(k_bcm_namespace, child_type);
            child->m_ihc_block = model.find_block_type(child_type);
            // Each child carries its own copy of the chain above it, so a type may appear in
            // several branches; only a repeat along one path stops the expansion.
            stack.push_back({child, item.above});
        }
    }
}

const DBCM_INSTANCE *DBCM_DEVICE::get_instance(KSYM name) const
{
    auto it = m_instance_by_name.find(name);
    return it == m_instance_by_name.end() ? nullptr : m_bcm_instances[it->second].get();
}

// An unknown name gives null without adding a symbol to the interner.
const DBCM_INSTANCE *DBCM_DEVICE::get_instance(const std::string &name) const
{
    const KSYM symbol = KSYM::find(KSYM(k_bcm_namespace), name);
    return symbol.is_null() ? nullptr : get_instance(symbol);
}

// Being known by name is not enough: an instance whose type has no block description is not valid.
bool DBCM_DEVICE::instance_is_valid(KSYM name) const
{
    const DBCM_INSTANCE *instance = get_instance(name);
    return instance != nullptr && instance->get_ihc_block() != nullptr;
}

// The outputs are left untouched when there is no place to report.
bool DBCM_DEVICE::get_instance_coordinate(KSYM name, int &x, int &y, int &z) const
{
    const DBCM_INSTANCE *instance = get_instance(name);
    // An instance added by name has no place in the model.
    if (instance == nullptr || instance->get_tree_index() < 1)
        return false;
    // Undoes the offset of the root node: tree index 1 is the first entry of the model.
    const DBCM_CONFIG_MODEL::INSTANCE &placed = m_model->instances[static_cast<size_t>(instance->get_tree_index() - 1)];
    x = placed.x;
    y = placed.y;
    z = placed.z;
    return true;
}

// A port id is the tree index times 1000 plus the port's own id: 3007 means port 7 of node 3. Ids
// below 1000 would point at the root, which owns no ports.
int DBCM_DEVICE::get_port_owner_index(int64_t port_id) const
{
    if (port_id < 0)
        return -1;
    const int64_t tree_index = port_id / 1000;
    if (tree_index < 1 || tree_index >= m_tree.get_num_nodes())
        return -1;
    // The node only yields a name, and that name leads to its first instance; hence the index
    // comparison below.
    const DBCM_INSTANCE *instance = get_instance(m_tree.get_name(static_cast<int>(tree_index)));
    // A later instance of a repeated name owns nothing.
    if (instance == nullptr || instance->get_tree_index() != tree_index || instance->get_ihc_block() == nullptr ||
        instance->get_ihc_block()->get_port_from_id(static_cast<int>(port_id % 1000)) == nullptr)
        return -1;
    return static_cast<int>(tree_index);
}

// A valid owner index already proves that the instance, its block type and the port exist, so the
// chain below needs no tests of its own. Without an owner the text is empty.
std::string DBCM_DEVICE::get_port_text(int64_t port_id) const
{
    const int owner = get_port_owner_index(port_id);
    if (owner < 0)
        return std::string();
    const DBCM_INSTANCE *instance = get_instance(m_tree.get_name(owner));
    return instance->get_ihc_block()->get_port_from_id(static_cast<int>(port_id % 1000))->get_name();
}
