// What a settings reread needs of the name spaces: settings assignments made
// into a name space, entity instances, hierarchy-path levels and the
// smart-action digests.
#include <strings.h>

#include "instancetree/hdb_cap_assignment_maker.h"
#include "instancetree/instancetree.h"
#include "settingsbook/settingsbook.h"

namespace
{
constexpr int k_entity_section_type = 38;

bool makes_nothing_here(int variable)
{
    // Source-file assignments: the constraint-file code keeps their records.
    return (variable >= 83 && variable <= 86) || variable == 1812;
}

// The instance of a full short path, from the walk of it below the name
// space's root (through the linker's links): the level found when the walk
// found the whole path, else that level made out to the full path; null when
// it lies in a read-only name space or the path cannot be made.
HDB_INSTANCE_NAME *make_below(HDB_INSTANCE_NAME *base, const std::string &rest)
{
    if (rest.empty())
        return base;
    // A read-only name space gets no new names.
    if (base->get_namespace()->is_readonly())
        return nullptr;
    const std::string base_path = base->get_short_hpath();
    return base->get_namespace()->create_instance_name_from_path(base_path.empty() ? rest : base_path + "|" + rest,
                                                                 base, true);
}

HDB_ASSIGNMENT *apply(HDB_INSTANCE_NAME &destination, int variable, const std::string &value,
                      const std::string &source, const std::string &entity)
{
    destination.set_string_option(variable, value, HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    HDB_ASSIGNMENT &made = destination.find_single_option_for_update(variable)->get_assignment();
    made.set_variable(variable);
    made.set_source(source);
    made.set_entity(entity);
    return &made;
}

bool same_name(const std::string &a, const std::string &b, bool ignore_case)
{
    return ignore_case ? strcasecmp(a.c_str(), b.c_str()) == 0 : a == b;
}
} // namespace

HDB_INSTANCE_NAME *hdb_walk_path(HDB_INSTANCE_NAME *root, const std::string &hpath, const HDB_MODEL_LINKER *linker,
                                 std::string &rest)
{
    const HDB_HPATH path(hpath);
    HDB_INSTANCE_NAME *at = root;
    std::string at_path = root->get_short_hpath();
    int level = 0;
    // The root's own levels come first.
    const HDB_HPATH root_levels(at_path);
    if (!at_path.empty())
    {
        if (root_levels.get_levels() > path.get_levels() ||
            path.get_string_to_level(root_levels.get_levels()) != at_path)
        {
            rest = hpath;
            return root;
        }
        level = root_levels.get_levels();
    }
    // Bounded: a cycle of links cannot keep the walk going.
    for (int hops = 0; level < path.get_levels() && hops < 4096; ++hops)
    {
        const std::string &name = path.get_level(level);
        // The next level's path is at_path grown in place (cut back when
        // the level is not found).
        const size_t at_length = at_path.size();
        if (!at_path.empty())
            at_path += '|';
        at_path += name;
        // at_path was at's own path, so the path's next level names at's
        // first child of that name, as the descendant search would find it;
        // the search is left for names it finds otherwise.
        const HDB_NAMESPACE *at_ns = at->get_namespace();
        HDB_INSTANCE_NAME *next =
            at_ns == nullptr || !at_ns->walks_children_first() ? at->find_child(name) : nullptr;
        if (next == nullptr)
            next = at->find_in_descendants(at_path, false, HDB_SCOPE_ALL);
        if (next == nullptr)
        {
            at_path.resize(at_length);
            break;
        }
        at = next;
        ++level;
        // An instance that stands for another name space's root continues
        // in that name space.
        if (linker != nullptr)
            for (const HDB_MODEL_LINKER::LINK &link : linker->get_links())
                if (link.target == at && link.source_root != nullptr && link.source_root != at)
                {
                    at = link.source_root;
                    at_path = at->get_short_hpath();
                    break;
                }
    }
    rest = level < path.get_levels()
               ? hpath.substr(path.get_string_to_level(level).size() + (level > 0 ? 1 : 0))
               : std::string();
    return at;
}

HDB_HPATH::HDB_HPATH(const std::string &hpath)
{
    if (hpath.empty())
        return;
    size_t start = 0;
    while (true)
    {
        const size_t bar = hpath.find('|', start);
        m_levels.push_back(hpath.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
}

std::string HDB_HPATH::get_string_to_level(int count) const
{
    std::string out;
    for (int i = 0; i < count && i < get_levels(); ++i)
    {
        if (i > 0)
            out += '|';
        out += m_levels[static_cast<size_t>(i)];
    }
    return out;
}

std::vector<HDB_INSTANCE_NAME *> HDB_NAMESPACE::get_entity_instances(const std::string &entity) const
{
    std::vector<HDB_INSTANCE_NAME *> all{m_root};
    for (HDB_INSTANCE_NAME *i : m_root->get_descendants(HDB_SCOPE_ALL))
        all.push_back(i);
    std::vector<HDB_INSTANCE_NAME *> exact, folded;
    for (HDB_INSTANCE_NAME *i : all)
    {
        const HDB_SOURCE_COMPONENT *component = i->get_source_component();
        if (component == nullptr)
            continue;
        if (component->get_name() == entity)
            exact.push_back(i);
        else if (same_name(component->get_name(), entity, true))
            folded.push_back(i);
    }
    exact.insert(exact.end(), folded.begin(), folded.end());
    return exact;
}

void HDB_NAMESPACE::set_all_smart_action_digest(const ACF_SMART_ACTION_DIGEST &digest)
{
    for (const std::string &name : digest.get_smart_action_names())
        set_smart_action_digest(name, digest.get_digest(name));
}

HDB_MAKE_RESULT HDB_CAP_ASSIGNMENT_MAKER::make(const ACF_ASSIGNMENT &assignment, bool, HDB_NAMESPACE **receiver)
{
    return make_walked(assignment, nullptr, std::string(), receiver);
}

HDB_MAKE_RESULT HDB_CAP_ASSIGNMENT_MAKER::make_walked(const ACF_ASSIGNMENT &assignment, HDB_INSTANCE_NAME *base,
                                                      const std::string &rest, HDB_NAMESPACE **receiver)
{
    if (receiver != nullptr)
        *receiver = nullptr;
    const int variable = assignment.get_type();
    const std::string &target = assignment.get_target();
    const std::string &source = assignment.get_source();
    const std::string &entity = assignment.get_entity_name();
    if (makes_nothing_here(variable) || (target.empty() && source.empty() && entity.empty()))
        return std::monostate();
    if (!entity.empty())
    {
        HDB_SOURCE_COMPONENT *component = m_namespace.find_component(entity);
        if (component == nullptr)
            component = m_namespace.create_component(entity);
        HDB_CREATE_ASGN_INFO info;
        info.section_type = k_entity_section_type;
        info.variable = variable;
        info.value = assignment.get_value();
        info.target = target;
        info.source = source;
        HDB_ASSIGNMENT *record = component->create_assignment(info);
        record->set_entity(entity);
        m_entity_records.emplace_back(entity, record);
        if (receiver != nullptr)
            *receiver = &m_namespace;
        return record;
    }
    // Without the caller's walk (base null), the path is walked here.
    const bool walked = base != nullptr;
    std::string own_rest;
    if (!walked)
        base = hdb_walk_path(m_namespace.get_root(), target.empty() ? source : target, m_linker, own_rest);
    HDB_INSTANCE_NAME *destination = make_below(base, walked ? rest : own_rest);
    if (destination == nullptr)
        return std::monostate();
    if (receiver != nullptr)
        *receiver = hdb_get_lower_equivalent_name(destination)->get_namespace();
    return apply(*destination, variable, assignment.get_value(), source, std::string());
}

void HDB_CAP_ASSIGNMENT_MAKER::bulk_expand_entity_and_wildcard_assignments()
{
    for (const auto &[entity, record] : m_entity_records)
    {
        for (HDB_INSTANCE_NAME *instance : m_namespace.get_entity_instances(entity))
        {
            if (instance->get_namespace() != &m_namespace)
                continue;
            HDB_INSTANCE_NAME *destination = instance;
            if (!record->get_target().empty())
                destination = instance->find_in_descendants(instance->get_short_hpath() + "|" + record->get_target(),
                                                            false, HDB_SCOPE_NAMESPACE);
            if (destination != nullptr)
                apply(*destination, record->get_type(), record->get_value_str(), record->get_source_str(), entity);
        }
    }
    m_entity_records.clear();
}
