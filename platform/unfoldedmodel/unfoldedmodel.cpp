/*
 * Holds the device model: a database that owns modules, traits and instances, and hands out raw
 * pointers to them that last as long as the database. Values are looked up by a trait's address,
 * so a trait must come from the same database as the value asked for. Lookups that find nothing
 * return null, zero or false instead of failing. The default model is built through the same
 * public calls, with the traits first because the modules' counts refer to them.
 */
#include "unfoldedmodel/unfoldedmodel.h"

// Each concrete class needs its own accept: the static type of *this picks the visit overload, and
// the base class matches none of them.
#define UDM_DEFINE_ACCEPT(NAME) \
    void NAME::accept(UDM_SPARSE_TRAIT_VISITOR &visitor) const { visitor.visit(*this); }
UDM_DEFINE_ACCEPT(UDM_APP_TRAIT)
UDM_DEFINE_ACCEPT(UDM_TIME_TRAIT)
UDM_DEFINE_ACCEPT(UDM_DOUBLE_TRAIT)
UDM_DEFINE_ACCEPT(UDM_FLOAT_TRAIT)
UDM_DEFINE_ACCEPT(UDM_STRING_TRAIT)
UDM_DEFINE_ACCEPT(UDM_BYTE4_TRAIT)
UDM_DEFINE_ACCEPT(UDM_BOOL_TRAIT)
#undef UDM_DEFINE_ACCEPT

int32_t UDM_MODULE::get_value(const UDM_BYTE4_TRAIT &trait) const
{
    // Keyed by address, not by name: two traits with equal names hold separate values.
    const auto it = m_values.find(&trait);
    return it == m_values.end() ? 0 : it->second;
}

void UDM_MODULE::visit_sparse_traits(const UDM_DB &db, UDM_SPARSE_TRAIT_VISITOR &visitor, bool)
{
    for (const std::unique_ptr<UDM_TRAIT> &trait : db.get_traits())
        trait->accept(visitor);
}

const UDM_MODULE *UDM_UNFOLDED_INSTANCE::get_master(int view) const
{
    const auto it = m_masters.find(view);
    return it == m_masters.end() ? nullptr : it->second;
}

UDM_ROUTING::UNFOLDED_INSTANCE_PORT UDM_ROUTING::GRAPH::get_unfolded_instance_port(const NODE &node) const
{
    // Only the node's id is used; the graph stored in the node is not compared with this one.
    const auto it = m_nodes.find(node.get_id());
    return UNFOLDED_INSTANCE_PORT(it == m_nodes.end() ? nullptr : it->second);
}

UDM_MODULE *UDM_DB::add_module(const std::string &name)
{
    // The vector may reallocate as it grows, but the module itself stays put on the heap, so the
    // returned pointer remains valid. Names are not checked for duplicates; find_module returns
    // the first one added.
    m_modules.push_back(std::make_unique<UDM_MODULE>(name));
    return m_modules.back().get();
}

const UDM_MODULE *UDM_DB::find_module(const std::string &name) const
{
    for (const std::unique_ptr<UDM_MODULE> &m : m_modules)
    {
        if (m->get_name() == name)
            return m.get();
    }
    return nullptr;
}

const UDM_BYTE4_TRAIT *UDM_DB::add_byte4_trait(const std::string &name, const std::string &group)
{
    auto trait = std::make_unique<UDM_BYTE4_TRAIT>(name, group);
    // Taken before the move, which leaves the local pointer null.
    const UDM_BYTE4_TRAIT *added = trait.get();
    m_traits.push_back(std::move(trait));
    return added;
}

const UDM_FLOAT_TRAIT *UDM_DB::add_float_trait(const std::string &name, float value)
{
    auto trait = std::make_unique<UDM_FLOAT_TRAIT>(name, "");
    const UDM_FLOAT_TRAIT *added = trait.get();
    m_traits.push_back(std::move(trait));
    // The value lives in the database, beside the trait and not in it.
    m_float_values[added] = value;
    return added;
}

void UDM_DB::add_other_trait(const std::string &kind, const std::string &name, const std::string &group)
{
    // A kind outside this list adds nothing and reports nothing.
    if (kind == "app")
        m_traits.push_back(std::make_unique<UDM_APP_TRAIT>(name, group));
    else if (kind == "time")
        m_traits.push_back(std::make_unique<UDM_TIME_TRAIT>(name, group));
    else if (kind == "double")
        m_traits.push_back(std::make_unique<UDM_DOUBLE_TRAIT>(name, group));
    else if (kind == "string")
        m_traits.push_back(std::make_unique<UDM_STRING_TRAIT>(name, group));
    else if (kind == "bool")
        m_traits.push_back(std::make_unique<UDM_BOOL_TRAIT>(name, group));
}

UDM_UNFOLDED_INSTANCE *UDM_DB::add_instance(const std::string &uid, const UDM_MODULE *master, bool inside_ip,
                                            bool spare_row)
{
    m_instances.push_back(std::make_unique<UDM_UNFOLDED_INSTANCE>(uid, inside_ip, spare_row));
    UDM_UNFOLDED_INSTANCE *instance = m_instances.back().get();
    // Other views have no master until set_master is called for them.
    instance->set_master(UDM_VIEW_PHYSICAL, master);
    // This second list only borrows; m_instances owns the object. Both keep the order of adding.
    if (inside_ip)
        m_ip_instances.push_back(instance);
    return instance;
}

const UDM_FLOAT_TRAIT *UDM_DB::find_float_trait(const std::string &name) const
{
    for (const std::unique_ptr<UDM_TRAIT> &trait : m_traits)
    {
        // A name may be shared by traits of different kinds, so a match of another kind does not
        // end the search.
        if (trait->get_name() != name)
            continue;
        if (const auto *f = dynamic_cast<const UDM_FLOAT_TRAIT *>(trait.get()))
            return f;
    }
    return nullptr;
}

float UDM_DB::get_value(const UDM_FLOAT_TRAIT &trait) const
{
    const auto it = m_float_values.find(&trait);
    // A trait of another database is not in the map and reads as 0.
    return it == m_float_values.end() ? 0.0f : it->second;
}

const std::vector<const UDM_UNFOLDED_INSTANCE *> &UDM_DB::iter_ip_root_instances(bool) const
{
    return m_ip_instances;
}

const UDM_UNFOLDED_INSTANCE *UDM_DB::get_block_instance(uint32_t block_gid) const
{
    const auto it = m_block_instances.find(block_gid);
    return it == m_block_instances.end() ? nullptr : it->second;
}

UDM_DB_ROUTING_PRIMITIVE_CACHE::UDM_DB_ROUTING_PRIMITIVE_CACHE(const UDM_DB &db)
{
    // A snapshot: modules added or flags changed after this point are not seen.
    for (const std::unique_ptr<UDM_MODULE> &m : db.get_modules())
        m_roots[m.get()] = m->is_routing_root();
}

bool UDM_DB_ROUTING_PRIMITIVE_CACHE::is_routing_root(const UDM_MODULE &module) const
{
    const auto it = m_roots.find(&module);
    // A module that was absent when the cache was built counts as no routing root.
    return it != m_roots.end() && it->second;
}

const UDM_BYTE4_TRAIT *udm_add_seu_bit_type(UDM_DB &db, const std::string &type, float alpha, float neutron)
{
    // The order of these three calls is the order in which visitors meet the traits.
    const UDM_BYTE4_TRAIT *count = db.add_byte4_trait("SEU_FIT_BIT_COUNT_" + type, "SEU_FIT");
    db.add_float_trait("SEU_FIT_RATE_ALPHA_" + type, alpha);
    db.add_float_trait("SEU_FIT_RATE_NEUTRON_" + type, neutron);
    return count;
}

std::shared_ptr<UDM_DB> udm_make_default_model(int instances_per_module)
{
    auto db = std::make_shared<UDM_DB>();
    struct BITS
    {
        const char *type;
        float alpha;
        float neutron;
    };
    const BITS types[] = {{"CRAM", 40.0f, 60.0f},   {"CRAM_USED", 0.0f, 0.0f}, {"LUTRAM", 30.0f, 50.0f},
                          {"R20K", 20.0f, 30.0f},   {"FXPI_FF", 10.0f, 10.0f}, {"STD_FF", 10.0f, 15.0f},
                          {"TBFF", 10.0f, 15.0f},   {"SRAM_WITH_ECC", 5.0f, 5.0f}};
    // Links the type texts in the module table below to their traits. Each text used there must
    // appear in the table above, because operator[] would otherwise insert a null pointer that is
    // then dereferenced.
    std::map<std::string, const UDM_BYTE4_TRAIT *> trait;
    for (const BITS &b : types)
        trait[b.type] = udm_add_seu_bit_type(*db, b.type, b.alpha, b.neutron);
    struct MODULE
    {
        const char *name;
        std::vector<std::pair<const char *, int32_t>> bits;
        bool routing;
    };
    const MODULE modules[] = {
        {"cw_la_lab", {{"CRAM", 12000}, {"CRAM_USED", 9000}, {"TBFF", 40}}, false},
        {"cw_ml_rlab", {{"CRAM", 14000}, {"CRAM_USED", 10000}, {"LUTRAM", 640}, {"TBFF", 40}}, false},
        {"cw_ds", {{"CRAM", 8000}, {"CRAM_USED", 6000}, {"STD_FF", 200}}, false},
        {"cw_mm_r20k", {{"CRAM", 4000}, {"CRAM_USED", 3000}, {"R20K", 22528}, {"STD_FF", 100}}, false},
        {"soc_hps_wrapper", {{"SRAM_WITH_ECC", 65536}, {"STD_FF", 5000}}, false},
        {"maib_ss_lib", {{"CRAM", 500}, {"FXPI_FF", 20}}, false},
        {"rt_switch", {{"CRAM", 300}, {"CRAM_USED", 300}}, true},
    };
    for (const MODULE &m : modules)
    {
        UDM_MODULE *module = db->add_module(m.name);
        module->set_routing_root(m.routing);
        for (const auto &[type, count] : m.bits)
            module->set_value(*trait[type], count);
        // With the default of 4, the first module gets cw_la_lab_0 to cw_la_lab_3, and the seven
        // modules give 28 instances. Zero or a negative count leaves modules without instances.
        for (int n = 0; n < instances_per_module; ++n)
            db->add_instance(std::string(m.name) + "_" + std::to_string(n), module);
    }
    return db;
}
