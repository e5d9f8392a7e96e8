// Source-file records, the components' sections, and the SDC read order of
// name spaces.
#include "instancetree/hdb_source_files.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

#include "instancetree/instancetree.h"

std::atomic<int> HDB_SDC_ORDER::s_curr_dbh_order{HDB_SDC_ORDER::FIRST_DBH_ORDER};

bool HDB_SDC_ORDER_ITEM::operator<(const HDB_SDC_ORDER_ITEM &o) const
{
    // Compares field by field from the left: for equal files the library decides, then the entity,
    // then the instance.
    return std::tie(file, library, entity, instance) < std::tie(o.file, o.library, o.entity, o.instance);
}

void HDB_SDC_ORDER::set(const HDB_SDC_ORDER_ITEM &item)
{
    // A known file keeps its place in the list and takes the new number and debug mark. This keeps
    // one item for each identity, which get relies on when it returns the first match.
    for (HDB_SDC_ORDER_ITEM &i : m_items)
    {
        if (i.same_file(item))
        {
            i.order = item.order;
            i.debug_fabric = item.debug_fabric;
            return;
        }
    }
    m_items.push_back(item);
}

int HDB_SDC_ORDER::get(const std::string &file, const std::string &library, const std::string &entity,
                       const std::string &instance) const
{
    // The 0 and false are fillers, since same_file looks at the four texts only.
    HDB_SDC_ORDER_ITEM key{file, library, entity, instance, 0, false};
    for (const HDB_SDC_ORDER_ITEM &i : m_items)
    {
        if (i.same_file(key))
            return i.order;
    }
    return -1;
}

std::string hdb_convert_to_relative_path(const std::string &file, const std::string &project_path)
{
    namespace fs = std::filesystem;
    if (file.empty())
        return file;
    // An empty project path stands for the current directory.
    fs::path base = fs::path(project_path.empty() ? "." : project_path);
    std::error_code ec;
    // The overload with an error code reports a failure through ec instead of throwing.
    if (base.is_relative())
        base = fs::absolute(base, ec);
    // Normalising works on the text alone: the path need not exist, and symbolic links are not
    // resolved.
    base = base.lexically_normal();
    fs::path p(file);
    if (p.is_relative())
        p = base / p;
    p = p.lexically_normal();
    fs::path rel = p.lexically_relative(base);
    // With base /p/proj, the file src/a.sdc gives "src/a.sdc". The file ../lib/a.sdc normalises to
    // /p/lib/a.sdc, whose relative form starts with "..", so the absolute path is returned. An
    // empty relative form means that no relative path exists, for example across different roots.
    if (!rel.empty() && *rel.begin() != "..")
        return rel.generic_string();
    return p.generic_string();
}

// ------------------------------------------------------------ source records

const char *HDB_SOURCE_FILE::get_argument(int arg) const
{
    // Null tells an argument that was not given from one given as empty text. The pointer is into
    // the stored string and ends with it.
    auto it = m_arguments.find(arg);
    return it == m_arguments.end() ? nullptr : it->second.c_str();
}

// Appends a record without looking for an earlier one of the same path. The records sit in a
// std::list, so the returned pointer survives later additions and reordering until the record is
// destroyed.
HDB_SOURCE_FILE *HDB_NAMESPACE::create_source_file(const std::string &path, int type, const std::string &project_path,
                                                   const std::string &library, const std::string &entity,
                                                   uint32_t flags)
{
    m_source_files.emplace_back(type, path);
    HDB_SOURCE_FILE &f = m_source_files.back();
    f.m_project_path = project_path;
    f.m_library = library;
    // Keeps the fact that a library was named next to the text itself.
    f.m_has_library = !library.empty();
    f.m_entity = entity;
    f.m_flags = flags;
    return &f;
}

bool HDB_NAMESPACE::destroy_source_file(HDB_SOURCE_FILE *file)
{
    for (auto it = m_source_files.begin(); it != m_source_files.end(); ++it)
    {
        // Compared by address, so another record with the same path is left alone.
        if (&*it == file)
        {
            m_source_files.erase(it);
            return true;
        }
    }
    return false;
}

std::vector<HDB_SOURCE_FILE *> HDB_NAMESPACE::get_source_file_records()
{
    std::vector<HDB_SOURCE_FILE *> out;
    for (HDB_SOURCE_FILE &f : m_source_files)
        out.push_back(&f);
    return out;
}

std::vector<const HDB_SOURCE_FILE *> HDB_NAMESPACE::get_source_file_records() const
{
    std::vector<const HDB_SOURCE_FILE *> out;
    for (const HDB_SOURCE_FILE &f : m_source_files)
        out.push_back(&f);
    return out;
}

// ------------------------------------------------------ components, sections

HDB_SECTION *HDB_SOURCE_COMPONENT::find_section(int type, const std::string &name) const
{
    for (const auto &s : m_sections)
    {
        if (s->get_type() == type && s->get_name() == name)
            return s.get();
    }
    return nullptr;
}

// Reuses the component's section of that type and name, so that assignments for one section gather
// in it.
HDB_SECTION *HDB_SOURCE_COMPONENT::create_section(const HDB_CREATE_ASGN_INFO &info)
{
    if (HDB_SECTION *s = find_section(info.section_type, info.section_name))
        return s;
    m_sections.push_back(std::make_unique<HDB_SECTION>(info.section_type, info.section_name, m_ring));
    return m_sections.back().get();
}

HDB_ASSIGNMENT *HDB_SOURCE_COMPONENT::create_assignment(const HDB_CREATE_ASGN_INFO &info)
{
    HDB_SECTION *section = create_section(info);
    return section->create_assignment(info);
}

// The new record is appended to m_assignments and its variable to m_variables; both vectors must
// grow together, as first_untargeted and destroy_assignment use one position for both.
HDB_ASSIGNMENT *HDB_SECTION::create_assignment(const HDB_CREATE_ASGN_INFO &info)
{
    auto a = std::make_unique<HDB_ASSIGNMENT>(HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    a->set_target(info.target);
    a->m_variable = info.variable;
    a->m_value = info.value;
    a->m_source = info.source;
    a->m_arguments = info.arguments;
    a->m_owning_section = this;
    a->m_holder.section = this;
    // Taken before the move below, after which the unique_ptr is empty.
    HDB_ASSIGNMENT *made = a.get();
    m_assignments.push_back(std::move(a));
    m_variables.push_back(info.variable);
    // The index keeps the first untargeted record of a variable.
    if (m_untargeted_known && made->get_target().empty())
        m_untargeted.emplace(made->get_variable(), made);
    return made;
}

// Gathers the variable's records in creation order, targeted ones included; an empty vector means
// none.
std::vector<HDB_ASSIGNMENT *> HDB_SECTION::find_assignment(int variable) const
{
    std::vector<HDB_ASSIGNMENT *> out;
    for (const auto &a : m_assignments)
    {
        if (a->get_variable() == variable)
            out.push_back(a.get());
    }
    return out;
}

const char *HDB_ASSIGNMENT::get_argument(int arg) const
{
    auto it = m_arguments.find(arg);
    return it == m_arguments.end() ? nullptr : it->second.c_str();
}

// Entity names are unique among the components made here: a second call with the same name returns
// the first component.
HDB_SOURCE_COMPONENT *HDB_NAMESPACE::create_component(const std::string &name)
{
    if (HDB_SOURCE_COMPONENT *c = find_component(name))
        return c;
    m_components.push_back(std::make_unique<HDB_SOURCE_COMPONENT>(name));
    m_components.back()->set_section_ring(this);
    return m_components.back().get();
}

bool HDB_NAMESPACE::uniquify_source_component(HDB_INSTANCE_NAME *instance, const std::string &entity)
{
    if (instance == nullptr || entity.empty())
        return false;
    // The component is made in the instance's own name space, even when this is called on another
    // one.
    HDB_NAMESPACE *owner = instance->get_namespace() != nullptr ? instance->get_namespace() : this;
    // If that name space already has an entity of this name, the instance is bound to it and
    // shares it with its other users.
    instance->set_source_component(owner->create_component(entity));
    return true;
}

bool HDB_NAMESPACE::rename_source_component(HDB_SOURCE_COMPONENT *component, const std::string &entity)
{
    if (component == nullptr || entity.empty())
        return false;
    for (const auto &c : m_components)
    {
        // Another component holding the name blocks the rename, since find_component would then
        // reach only one of them. Renaming a component to its present name succeeds.
        if (c.get() != component && c->get_name() == entity)
            return false;
    }
    component->set_component_name(entity);
    return true;
}

HDB_SOURCE_COMPONENT *HDB_NAMESPACE::find_component(const std::string &name) const
{
    for (const auto &c : m_components)
    {
        if (c->get_name() == name)
            return c.get();
    }
    return nullptr;
}

std::vector<HDB_SOURCE_COMPONENT *> HDB_NAMESPACE::get_components() const
{
    std::vector<HDB_SOURCE_COMPONENT *> out;
    for (const auto &c : m_components)
        out.push_back(c.get());
    return out;
}

// ---------------------------------------------------------------- read order

void HDB_NAMESPACE::set_sdc_order(const std::string &file, const std::string &library, const std::string &entity,
                                  const std::string &instance, int order)
{
    // The closing false marks an ordinary constraint file, not a debug-fabric one.
    m_sdc_order.set({file, library, entity, instance, order, false});
}

void HDB_NAMESPACE::set_dbh_sdc_order(const std::string &file, const std::string &library,
                                      const std::string &entity, int order)
{
    // Debug-fabric files are entered for an entity without an instance, so a look-up must pass an
    // empty instance to find them.
    m_sdc_order.set({file, library, entity, std::string(), order, true});
}

void HDB_NAMESPACE::clone_sdc_order(const HDB_SDC_ORDER_ITEM &item) { m_sdc_order.set(item); }

bool HDB_NAMESPACE::merge_sdc_order_list(const HDB_INSTANCE_NAME *instance,
                                         const std::vector<HDB_SDC_ORDER_ITEM> &items, const std::string &partition)
{
    // A preserved partition's files keep the numbers they came with, unless
    // the design's order numbers the same file already.
    if (instance == nullptr || partition.empty())
        return false;
    for (const HDB_SDC_ORDER_ITEM &item : items)
    {
        // A negative number means not entered yet. Each item is entered at once, so if the list
        // repeats a file its first number stands.
        if (m_sdc_order.get(item.file, item.library, item.entity, item.instance) < 0)
            m_sdc_order.set(item);
    }
    return true;
}

std::vector<HDB_SDC_ORDER_ITEM> HDB_NAMESPACE::get_sdc_order_list() const { return m_sdc_order.items(); }

int HDB_NAMESPACE::get_sdc_order(const std::string &file, const std::string &library, const std::string &entity,
                                 const std::string &instance) const
{
    return m_sdc_order.get(file, library, entity, instance);
}

void HDB_NAMESPACE::reset_sdc_order() { m_sdc_order.reset(); }

void HDB_NAMESPACE::set_sdc_order_diff_list(std::vector<HDB_SDC_ORDER_ITEM> items)
{
    m_sdc_order.diff_list = std::move(items);
}

const std::vector<HDB_SDC_ORDER_ITEM> &HDB_NAMESPACE::get_sdc_order_diff_list() const
{
    return m_sdc_order.diff_list;
}

std::string HDB_NAMESPACE::convert_to_relative_path(const std::string &file, const std::string &project_path)
{
    return hdb_convert_to_relative_path(file, project_path);
}

// Name spaces created inside one another share the linker of their topmost parent. The climb stops
// at a grafted name space, which keeps a linker of its own.
HDB_MODEL_LINKER *HDB_NAMESPACE::get_model_linker()
{
    HDB_NAMESPACE *top = this;
    while (top->m_parent != nullptr && !top->m_linked)
        top = top->m_parent;
    if (!top->m_model_linker)
        top->m_model_linker = std::make_unique<HDB_MODEL_LINKER>();
    return top->m_model_linker.get();
}

// The source instance is not used; the option goes straight onto the destination.
const HDB_OPTION *HDB_ASSIGNMENT::create_option(const HDB_INSTANCE_NAME *, HDB_INSTANCE_NAME *destination) const
{
    if (destination == nullptr)
        return nullptr;
    return create_option(*destination);
}

const HDB_OPTION *HDB_ASSIGNMENT::create_option(HDB_OPTION_INTERFACE &carrier) const
{
    // Setting the option gives it a fresh assignment whose target comes from the carrier, so the
    // owning section of this record has to be put on afterwards.
    carrier.set_string_option(m_variable, m_value, m_origin);
    HDB_OPTION *option = carrier.find_single_option_for_update(m_variable);
    if (option != nullptr)
        option->get_assignment().set_owning_section(m_owning_section);
    // The option belongs to the carrier and goes away when the same id and name are set again.
    return option;
}
