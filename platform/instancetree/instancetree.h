#pragma once
// Stand-in of the instance tree: name spaces, the instance-name tree, the
// option store on instances and name spaces, and the names model that holds
// a name space in the model store.
//
// Tree. A name space owns the instances created in it. Its root instance is
// either a tree top (no parent instance; created by HDB_NAMESPACE::create) or,
// for a child name space, an instance whose parent instance lives in the
// parent name space. Instances keep their children in creation order.
//
// Short hierarchy paths (both format types spell the same text): the names
// from below the tree top down to the instance joined by "|". The tree top
// itself is "" and the instance "b" below "a" below the design root "top" is
// "top|a|b".
//
// Options are kept by numeric id (values of the settings enumeration
// ACF_VARIABLE_TYPE_ENUM, e.g. 1821) and an optional name; each carries a bool
// or a string value and the origin of its assignment.
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <map>
#include <unordered_map>
#include <ranges>

#include "runtimeinfo/gen_range.h"
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include <list>

#include "instancetree/hdb_source_files.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"

class HDB_NAMESPACE;
class HDB_INSTANCE_NAME;
class HDB_OPTION_INTERFACE;
enum ACF_ENUM_VALUE_ENUM : int;
class HDB_MODEL_LINKER;
class HDB_OPTION;
class HDB_SOURCE_COMPONENT;
class HDB_SECTION;
class ACF_SMART_ACTION_DIGEST;

enum HDB_HPATH_FORMAT_TYPE : int
{
    HDB_HPATH_FORMAT_SHORT = 0,
    HDB_HPATH_FORMAT_KEY = 1,
    // The suite's entity-qualified form; this tree keeps no entities, so it
    // spells the same text as the others.
    HDB_HPATH_FORMAT_ENTITY = 2,
};

// Descendant walks: 0 stays inside the starting instance's name space, 1 also
// enters child name spaces.
enum HDB_SCOPE : int
{
    HDB_SCOPE_NAMESPACE = 0,
    HDB_SCOPE_ALL = 1,
};

// Where an assignment came from.
enum class HDB_ASSIGNMENT_ORIGIN
{
    OTHER,
    SETTINGS_FILE, // the project's settings file
    IP_FILE,       // an IP file
};

// What a component or section is told to make: the section it goes into and
// the assignment (variable, value, target, source, arguments).
struct HDB_CREATE_ASGN_INFO
{
    int section_type = 0;
    std::string section_name;
    int variable = 0;
    std::string value;
    std::string target;
    std::string source;
    const HDB_INSTANCE_NAME *instance = nullptr;
    std::map<int, std::string> arguments;
};

class HDB_ASSIGNMENT
{
public:
    // The settings variable, value text, source and arguments of an
    // assignment made in a section (0 and empty for option assignments).
    int get_variable() const { return m_variable; }
    // "variable <id> value <text> target <target>" (hdb_stats.cpp).
    std::string debug_repr() const;
    const std::string &get_value_str() const { return m_value; }
    const std::string &get_source() const { return m_source; }
    // An argument's text; null when the assignment does not carry it.
    const char *get_argument(int arg) const;
    bool has_argument(int arg) const { return get_argument(arg) != nullptr; }
    // The same text, empty when the assignment does not carry it.
    std::string get_argument_value(int arg) const
    {
        const char *text = get_argument(arg);
        return text != nullptr ? std::string(text) : std::string();
    }
    void set_argument(int arg, std::string value) { m_arguments[arg] = std::move(value); }
    const std::map<int, std::string> &get_arguments() const { return m_arguments; }
    // The option this assignment makes: on the destination instance (its
    // source recorded when given), or, without instances, on the carrier
    // given (a name space). Answers the option set.
    const HDB_OPTION *create_option(const HDB_INSTANCE_NAME *source, HDB_INSTANCE_NAME *destination) const;
    const HDB_OPTION *create_option(HDB_OPTION_INTERFACE &carrier) const;

    explicit HDB_ASSIGNMENT(HDB_ASSIGNMENT_ORIGIN origin = HDB_ASSIGNMENT_ORIGIN::OTHER) : m_origin(origin) {}
    HDB_ASSIGNMENT_ORIGIN get_origin() const { return m_origin; }
    // The short path of the instance the assignment was made on; empty for
    // one made on a name space or on the tree top.
    const std::string &get_target() const { return m_target; }
    void set_target(std::string target)
    {
        m_target = std::move(target);
        key_changed();
    }

    // Flags by bit number (0 to 31): 9 the assignment holds the variable's
    // default, 16 an implied setting made it. Not kept by the names model.
    enum : int
    {
        FLAG_HOLDS_DEFAULT = 9,
        FLAG_IMPLIED = 16,
    };
    bool test_flag(int flag) const { return flag >= 0 && flag < 32 && (m_flags >> flag & 1U) != 0; }
    void set_flag(int flag)
    {
        if (flag >= 0 && flag < 32)
            m_flags |= 1U << flag;
    }

    // The assignment's own name (a parameter's name in a default-parameter
    // section); empty unless set. Not kept by the names model.
    const std::string &get_name() const { return m_name; }
    void set_name(std::string name) { m_name = std::move(name); }

    // The target text as the settings walk reads it (empty: none).
    const std::string &get_target_str() const { return m_target; }
    // An HDL parameter handed to an entity rather than a setting.
    bool is_parameter() const { return m_parameter; }
    void set_parameter(bool on) { m_parameter = on; }

    // Flag 12: a settings reread leaves the assignment alone.
    enum : int
    {
        FLAG_KEPT_BY_REREAD = 12,
    };
    // The settings variable (also the option id of an option's assignment
    // when set through set_variable).
    int get_type() const { return m_variable; }
    void set_variable(int variable)
    {
        m_variable = variable;
        key_changed();
    }
    // The "-from" instance path; empty for none.
    const std::string &get_source_str() const { return m_source; }
    void set_source(std::string source) { m_source = std::move(source); }
    // The entity an entity-bound assignment was made for; empty for none.
    const std::string &get_entity_str() const { return m_entity; }
    void set_entity(std::string entity) { m_entity = std::move(entity); }
    // Whether a name space above the one holding the assignment owns it
    // (the name space argument is the suite's); false unless set.
    bool is_owned_by_upper_partition(const HDB_NAMESPACE * = nullptr) const { return m_owned_by_upper; }
    void set_owned_by_upper_partition(bool on) { m_owned_by_upper = on; }
    // The section that owns the assignment record: the section it was made
    // in, and for an option made from such a record (create_option) that
    // record's section. Null for an option's own record.
    const HDB_SECTION *get_owning_section() const { return m_owning_section; }
    void set_owning_section(const HDB_SECTION *section) { m_owning_section = section; }

private:
    friend class HDB_SECTION;
    // The section whose record list holds this assignment. A copy is held
    // by none; overwriting a held record tells its section (the section's
    // index of untargeted records hangs on the variable and the target).
    struct HOLDER
    {
        HDB_SECTION *section = nullptr;
        HOLDER() = default;
        HOLDER(const HOLDER &) {}
        HOLDER &operator=(const HOLDER &);
    };
    // Tells the holding section that the variable or the target changed.
    void key_changed();
    int m_variable = 0;
    uint32_t m_flags = 0;
    bool m_parameter = false;
    bool m_owned_by_upper = false;
    HDB_ASSIGNMENT_ORIGIN m_origin;
    std::string m_value;
    std::string m_target;
    std::string m_name;
    const HDB_SECTION *m_owning_section = nullptr;
    std::string m_entity;
    std::string m_source;
    std::map<int, std::string> m_arguments;
    HOLDER m_holder;
};

// Whether the assignment was made in the settings file or an IP file.
bool hdb_assignment_is_from_ksf_or_kip(const HDB_ASSIGNMENT *assignment);
inline bool hdb_assignment_is_from_ksf_or_kip(const HDB_ASSIGNMENT &assignment)
{
    return hdb_assignment_is_from_ksf_or_kip(&assignment);
}

class HDB_OPTION
{
public:
    enum KIND
    {
        BOOL_OPTION = 1,
        STRING_OPTION = 2,
    };

    HDB_OPTION(int id, std::string name, KIND kind, std::string value, HDB_ASSIGNMENT assignment)
        : m_id(id), m_name(std::move(name)), m_kind(kind), m_value(std::move(value)), m_assignment(assignment)
    {
    }
    // The option of that id (unnamed) on the target, or null when absent. The
    // bool and the processing flags are accepted for their callers' sake;
    // this store has one value per option.
    static const HDB_OPTION *get_option(const HDB_OPTION_INTERFACE &target, int id, bool = true, unsigned = 0);
    static const HDB_OPTION *get_option(const HDB_OPTION_INTERFACE *target, int id, bool = true, unsigned = 0);

    // Whether the value is legal for the settings variable of that id.
    static bool value_is_ok(int id, const std::string &value);

    int get_id() const { return m_id; }
    const std::string &get_name() const { return m_name; }
    KIND get_kind() const { return m_kind; }
    // A bool option's value; a string option is true for "1", "on", "true"
    // (any case).
    bool get_bool_value() const;
    // A string option's text; a bool option gives "on" or "off".
    std::string get_string_value() const;
    const HDB_ASSIGNMENT &get_assignment() const { return m_assignment; }
    HDB_ASSIGNMENT &get_assignment() { return m_assignment; }
    // The instance the option was set on; null for an option of a name space.
    const HDB_INSTANCE_NAME *cast_target_to_iname() const { return m_instance; }
    // An enumerated option's value: the value of the option's variable whose
    // user name is the option's text (any case); 0 when none is.
    ACF_ENUM_VALUE_ENUM get_enum_value() const;
    // The option's value as a number: an enumerated variable's value, else
    // the text read as a whole decimal integer (a bool option: 1 or 0); 0 for
    // any other text.
    int get_value() const;

private:
    friend class HDB_OPTION_INTERFACE;
    int m_id;
    std::string m_name;
    KIND m_kind;
    std::string m_value;
    HDB_ASSIGNMENT m_assignment;
    const HDB_INSTANCE_NAME *m_instance = nullptr;
};

// Options derived for a target: the target's own option, else, for the root
// instance of a name space, the option set on the name space itself, and for
// a name space, the option on its root instance. KIND 1 asks for a bool, 2 for
// a string option; an option of the other kind reads as absent. 0 takes any.
template <int KIND = 0, int FLAGS = 0>
class HDB_DERIVED_OPTION
{
public:
    static const HDB_OPTION *get_single_option(const HDB_OPTION_INTERFACE &target, int id, bool = true);
    static const HDB_OPTION *get_single_option(const HDB_OPTION_INTERFACE *target, int id, bool b = true)
    {
        return target == nullptr ? nullptr : get_single_option(*target, id, b);
    }
};
const HDB_OPTION *hdb_derived_option(const HDB_OPTION_INTERFACE &target, int id, int kind);
template <int KIND, int FLAGS>
const HDB_OPTION *HDB_DERIVED_OPTION<KIND, FLAGS>::get_single_option(const HDB_OPTION_INTERFACE &target, int id, bool)
{
    return hdb_derived_option(target, id, KIND);
}

// The location assignment (variable 2101, "LOCATION") that holds for an
// instance, derived as HDB_DERIVED_OPTION does; null when there is none.
class HDB_LOCATION_OPTION
{
public:
    static constexpr int s_variable = 2101;
    static const HDB_OPTION *get_option(const HDB_OPTION_INTERFACE *target, bool derived = true);
};

// What carries options: instances and name spaces.
class HDB_OPTION_INTERFACE
{
public:
    HDB_OPTION_INTERFACE() = default;
    HDB_OPTION_INTERFACE(const HDB_OPTION_INTERFACE &) = delete;
    HDB_OPTION_INTERFACE &operator=(const HDB_OPTION_INTERFACE &) = delete;
    virtual ~HDB_OPTION_INTERFACE();

    const HDB_OPTION *find_single_option(int id, const std::string &name = std::string()) const;
    // The same option for changing its assignment's flags.
    HDB_OPTION *find_single_option_for_update(int id, const std::string &name = std::string());
    void set_bool_option(int id, bool value, HDB_ASSIGNMENT_ORIGIN origin = HDB_ASSIGNMENT_ORIGIN::OTHER,
                         const std::string &name = std::string());
    void set_string_option(int id, const std::string &value,
                           HDB_ASSIGNMENT_ORIGIN origin = HDB_ASSIGNMENT_ORIGIN::OTHER,
                           const std::string &name = std::string());
    bool remove_option(int id, const std::string &name = std::string());
    // Every option, ordered by id then name.
    std::vector<const HDB_OPTION *> get_all_options() const;
    // Replaces the value of an existing string option in place (its origin
    // and target stay); false when there is no such option.
    bool set_option_value(int id, const std::string &value, const std::string &name = std::string());

    // The target recorded with the assignments of options set on this carrier.
    virtual std::string assignment_target() const { return std::string(); }

    // For the derived lookup: the other carrier it falls back to, if any.
    virtual const HDB_OPTION_INTERFACE *derived_fallback() const { return nullptr; }

    // List options: an id that holds several values in the order added
    // (library paths, message suppressions).
    void add_list_option(int id, const std::string &value);
    std::vector<std::string> get_list_values(int id) const;

private:
    std::map<std::pair<int, std::string>, std::unique_ptr<HDB_OPTION>> m_options;
    std::map<int, std::vector<std::string>> m_list_options;
};

// Removes every option of the name space and of the instances it owns
// (hdb_options_destroy.cpp).
void hdb_destroy_all_options(HDB_NAMESPACE *name_space);

// Sets a string option (origin: other). The last argument is the option's name.
void hdb_set_assignment(HDB_OPTION_INTERFACE &target, int id, const std::string &value,
                        const std::string &name = std::string());

// The 32-bit flag word of an instance name.
class HDB_INSTANCE_NAME_FLAG
{
public:
    enum : uint32_t
    {
        POST_FITTING = 0x2000,
        // The instance was made by synthesis from another one (see
        // HDB_INSTANCE_NAME::get_synthesized_from_iname).
        SYNTHESIZED = 0x40000,
    };
    explicit HDB_INSTANCE_NAME_FLAG(uint32_t word = 0) : m_word(word) {}
    // Every bit of the flag is set (false for 0).
    bool test_flag(uint32_t flag) const { return flag != 0 && (m_word & flag) == flag; }
    void set_flag(uint32_t flag) { m_word |= flag; }
    void clear_flag(uint32_t flag) { m_word &= ~flag; }
    uint32_t get_word() const { return m_word; }

private:
    uint32_t m_word;
};

// Kinds of instance name, one bit each, so that a walk can ask for several:
// entity instances (4, the kind of every name until set), and the pins
// (0x80 input, 0x100 output, 0x200 bidirectional).
enum HDB_INSTANCE_KIND : uint32_t
{
    HDB_INSTANCE_KIND_ENTITY = 0x4,
    HDB_INSTANCE_KIND_INPUT_PIN = 0x80,
    HDB_INSTANCE_KIND_OUTPUT_PIN = 0x100,
    HDB_INSTANCE_KIND_BIDIR_PIN = 0x200,
    HDB_INSTANCE_KIND_PINS = 0x380,
};

class HDB_INSTANCE_NAME : public HDB_OPTION_INTERFACE
{
public:
    // Kinds of link from a name to another name of its name space: kind 3
    // links a name written "base~suffix" to its base name.
    enum : int
    {
        LINK_KIND_BASE_NAME = 3,
    };

    const std::string &get_name() const { return m_name; }
    // The name's own identifier, the last component of its path.
    const std::string &get_unit_name_str() const { return m_name; }
    // Renames the name in place. A parent finds its children by position, so
    // a caller that keeps children sorted by name detaches the name first
    // and inserts it again (insert_child).
    void set_identifier(const std::string &identifier);
    // The number that identifies the name in its name space (0 for the name
    // space's root, then in creation order); HDB_NAMESPACE::get_instance_name
    // gives the name back. Kept with the names model.
    uint32_t get_id() const { return m_id; }
    // The id of the name this one is linked to by a link of the kind; empty
    // when it has none. Links are kept with the names model.
    std::optional<uint32_t> get_link(int kind) const;
    void set_link(int kind, uint32_t id);
    void remove_link(int kind);
    const std::vector<std::pair<int, uint32_t>> &get_links() const { return m_links; }
    // The path of the name as lookups from an ancestor take it. Every path
    // of this tree is spelled from the tree top, so it is the short path
    // whatever the ancestor; the flag and the format are the suite's.
    std::string get_hierarchy_path(const HDB_INSTANCE_NAME *relative_to = nullptr, bool entity_form = false,
                                   int format = 0) const
    {
        return get_short_hpath();
    }
    HDB_INSTANCE_NAME *get_parent() { return m_parent; }
    const HDB_INSTANCE_NAME *get_parent() const { return m_parent; }
    const std::vector<HDB_INSTANCE_NAME *> &get_children() const { return m_children; }
    HDB_NAMESPACE *get_namespace() { return m_namespace; }
    const HDB_NAMESPACE *get_namespace() const { return m_namespace; }
    // Re-points the name's record of its owner (the name stays owned where
    // it was made): a faulty copy, in tests.
    void set_namespace(HDB_NAMESPACE *ns) { m_namespace = ns; }
    // Whether this instance is its name space's root.
    bool is_namespace_root() const;

    std::string get_short_hpath(HDB_HPATH_FORMAT_TYPE format = HDB_HPATH_FORMAT_SHORT) const;

    // The instance of that short path among this instance and its
    // descendants (within the scope), or null. With ignore_case set the names
    // compare without regard to case.
    HDB_INSTANCE_NAME *find_in_descendants(const std::string &hpath, bool ignore_case = false,
                                           int scope = HDB_SCOPE_NAMESPACE) const;
    // The child of that name, or null.
    HDB_INSTANCE_NAME *find_child(const std::string &name) const;
    // Makes a child instance in this instance's name space.
    HDB_INSTANCE_NAME *create_child(const std::string &name);
    // Every descendant within the scope in pre-order, this instance excluded
    // (in reverse when the name space walks children first).
    std::vector<HDB_INSTANCE_NAME *> get_descendants(int scope = HDB_SCOPE_NAMESPACE) const;

    // Flag word, and the instance this one was synthesized from (null for
    // none); both kept by the names model (the link when its instance lies
    // in the model's tree).
    HDB_INSTANCE_NAME_FLAG get_flag() const { return m_flag; }
    bool test_flag(uint32_t flag) const { return m_flag.test_flag(flag); }
    void set_flag(uint32_t flag) { m_flag.set_flag(flag); }
    void clear_flag(uint32_t flag) { m_flag.clear_flag(flag); }
    const HDB_INSTANCE_NAME *get_synthesized_from_iname() const { return m_synthesized_from; }
    void set_synthesized_from_iname(const HDB_INSTANCE_NAME *from) { m_synthesized_from = from; }
    // The group name this name belongs to (a bus or a memory), or null.
    HDB_INSTANCE_NAME *get_group() const { return m_group; }
    void set_group(HDB_INSTANCE_NAME *group) { m_group = group; }
    // The design entity this instance instantiates, or null.
    const HDB_SOURCE_COMPONENT *get_source_component() const { return m_source_component; }
    void set_source_component(const HDB_SOURCE_COMPONENT *component) { m_source_component = component; }
    // Options on other targets that were made with this instance as their
    // source, as their maker recorded them.
    const std::vector<const HDB_OPTION *> &get_source_options() const { return m_source_options; }
    void add_source_option(const HDB_OPTION *option) { m_source_options.push_back(option); }
    // Whether one atom alone answers to the name (true unless told).
    bool is_unique() const { return m_unique; }
    void set_unique(bool unique) { m_unique = unique; }

    const HDB_OPTION_INTERFACE *derived_fallback() const override;
    std::string assignment_target() const override { return get_short_hpath(); }

    // Takes a child out of this instance's child list (the name space still
    // owns it); false when it is not a child.
    bool remove_child(HDB_INSTANCE_NAME *child);
    // Puts a child taken out with remove_child back, at its place in creation
    // order. False, changing nothing, for null, a name whose parent is not
    // this one, or a child listed already.
    bool insert_child(HDB_INSTANCE_NAME *child);
    // Instances that stand for parts of this one (a bus's bits, for example),
    // in the order added. The tree does not own them through this list.
    // Groups and members within one names model are kept with it.
    const std::vector<HDB_INSTANCE_NAME *> &get_members() const { return m_members; }
    void add_member(HDB_INSTANCE_NAME *member) { m_members.push_back(member); }

    // Where the instance was written in the design sources (null when not
    // known) and the design unit it instantiates.
    const MSG_LOCATION_SCHEMA *get_location_schema() const { return m_location.get(); }
    void set_location_schema(std::shared_ptr<const MSG_LOCATION_SCHEMA> location) { m_location = std::move(location); }
    const std::string &get_unit_name() const { return m_unit_name; }
    void set_unit_name(const std::string &unit) { m_unit_name = unit; }

    // The instance's kind (HDB_INSTANCE_KIND); kept by the names model.
    uint32_t get_kind() const { return m_kind; }
    void set_kind(uint32_t kind) { m_kind = kind; }
    // The direct children whose kind is one of the mask's bits, in child
    // order; scope 1 also takes children that are roots of child name spaces.
    std::vector<HDB_INSTANCE_NAME *> get_children_of_kind(uint32_t mask, int scope = HDB_SCOPE_ALL) const;
    // Levels below the tree top, or below the design root when the tree has
    // one (both are at 0). The scope is the suite's; every level counts here.
    int get_hierarchy_depth(int scope = HDB_SCOPE_NAMESPACE) const;
    // The name of the design entity the instance instantiates; null when
    // it has no source component.
    const char *get_component_name() const
    {
        return m_source_component != nullptr ? get_source_component_name() : nullptr;
    }
    // The instance's full hierarchy name: from below the tree top down, each
    // level "<entity>:<instance>" (the instance's name alone when it has no
    // entity), a design root as its entity's name, joined by "|"; "|" for the
    // tree top. In simple name mode (hdb_set_simple_name_mode) the levels
    // carry the instance names only.
    std::string get_full_hierarchy_name() const;

private:
    const char *get_source_component_name() const;
    uint32_t m_kind = HDB_INSTANCE_KIND_ENTITY;
    friend class HDB_NAMESPACE;
    HDB_INSTANCE_NAME(std::string name, HDB_INSTANCE_NAME *parent, HDB_NAMESPACE *ns);
    std::shared_ptr<const MSG_LOCATION_SCHEMA> m_location;
    std::string m_unit_name;

    std::string m_name;
    HDB_INSTANCE_NAME *m_parent;
    HDB_NAMESPACE *m_namespace;
    std::vector<HDB_INSTANCE_NAME *> m_children;
    // The children by name, each name's in child order; kept once there are
    // many children, so a path lookup finds a level's child without
    // comparing every sibling's name. One flat table of name hashes (linear
    // probing), a slot holding the name's first child and, only for a name
    // held more than once, the list of them all: a look-up reads a slot and
    // the child it names.
    struct CHILD_SLOT
    {
        size_t hash = 0;
        HDB_INSTANCE_NAME *first = nullptr; // null: a free slot
        std::unique_ptr<std::vector<HDB_INSTANCE_NAME *>> all;
    };
    struct CHILD_INDEX
    {
        std::vector<CHILD_SLOT> slots;
        size_t names = 0;
    };
    std::unique_ptr<CHILD_INDEX> m_child_index;
    void index_child(HDB_INSTANCE_NAME *child);
    bool unindex_child(const HDB_INSTANCE_NAME *child);
    // The slot of the name in the index, or the slot count when absent.
    size_t find_child_slot(const std::string &name, size_t hash) const;
    // Enters the child under its name: last in its name's list, or in
    // creation order among them.
    void add_to_child_index(HDB_INSTANCE_NAME *child, bool last);
    std::vector<HDB_INSTANCE_NAME *> m_members;
    HDB_INSTANCE_NAME_FLAG m_flag;
    const HDB_INSTANCE_NAME *m_synthesized_from = nullptr;
    HDB_INSTANCE_NAME *m_group = nullptr;
    const HDB_SOURCE_COMPONENT *m_source_component = nullptr;
    std::vector<const HDB_OPTION *> m_source_options;
    bool m_unique = true;
    uint32_t m_id = 0;
    // Process-wide creation order; children stay sorted by it.
    uint64_t m_seq = 0;
    std::vector<std::pair<int, uint32_t>> m_links;
};

// A source file of a design as its name space records it: a type value of the
// suite and the file name as the user wrote it; files bound to a design entity
// carry the entity, their library and the assignment's on/off arguments.
// Filters of a source-file lookup (the suite's; none select anything here).
struct HDB_SOURCE_FILE_FILTER;

class HDB_SOURCE_FILE
{
public:
    HDB_SOURCE_FILE(int type, std::string unmodified_filename, std::string library = std::string())
        : m_type(type), m_unmodified_filename(std::move(unmodified_filename)), m_library(std::move(library)),
          m_has_library(!m_library.empty())
    {
    }
    int get_type() const { return m_type; }
    const std::string &get_unmodified_filename() const { return m_unmodified_filename; }
    // The design library the file was compiled into; empty for the default.
    const std::string &get_library_name() const { return m_library; }
    // Flags by value (0 to 31).
    void set_flag(int flag) { m_flags |= 1u << (flag & 31); }
    bool test_flag(int flag) const { return (m_flags & (1u << (flag & 31))) != 0; }

    // The file kind (FIO_FILE_TYPE); the type given at creation until set.
    uint16_t get_fio_user_type() const { return static_cast<uint16_t>(m_type); }
    void set_fio_user_type(uint16_t type) { m_type = type; }
    bool has_entity() const { return !m_entity.empty(); }
    const std::string &get_entity_name() const { return m_entity; }
    // Null when the file has no library.
    const char *get_library() const { return m_has_library ? m_library.c_str() : nullptr; }
    const std::string &get_project_path() const { return m_project_path; }
    // The file's full path: the name as written when it is absolute, else
    // that name below the project folder (when one was recorded), normalised.
    std::string get_fullpath() const;
    uint32_t get_flags() const { return m_flags; }
    // The file-type value of pathkit (FIO_FILE_TYPE) recorded for the file;
    // 0 until set (callers then derive it from the name).
    uint16_t get_fio_type() const { return m_fio_type; }
    void set_fio_type(uint16_t type) { m_fio_type = type; }
    // The file name as the compiler opened it (the full path).
    std::string get_filename() const { return get_fullpath(); }
    // The MD5 digest recorded when the file was read; empty until set.
    const std::string &get_md5_digest() const { return m_md5; }
    void set_md5_digest(std::string digest) { m_md5 = std::move(digest); }
    void add_argument(int arg, const std::string &value) { m_arguments[arg] = value; }
    // Null when the record does not carry the argument.
    const char *get_argument(int arg) const;
    bool has_argument(int arg) const { return get_argument(arg) != nullptr; }

private:
    friend class HDB_NAMESPACE;
    int m_type;
    std::string m_unmodified_filename;
    std::string m_entity;
    std::string m_library;
    bool m_has_library = false;
    std::string m_project_path;
    std::string m_md5;
    uint16_t m_fio_type = 0;
    uint32_t m_flags = 0;
    std::map<int, std::string> m_arguments;
};

// A link of a name space's section ring: the name space, then every section
// made in it (its own sections, their child sections and the sections of its
// chips and design entities), the last pointing back to the name space.
class HDB_SECTION_RING
{
public:
    HDB_SECTION_RING() = default;
    HDB_SECTION_RING(const HDB_SECTION_RING &) = delete;
    HDB_SECTION_RING &operator=(const HDB_SECTION_RING &) = delete;
    virtual ~HDB_SECTION_RING() = default;
    // The next link; null for a section that joined no ring.
    HDB_SECTION_RING *get_next_section() const { return m_next; }
    // Re-points the link (a ring broken by a faulty copy, in tests).
    void set_next_section(HDB_SECTION_RING *next) { m_next = next; }
    // The name space this link is; null for a section.
    virtual const HDB_NAMESPACE *as_namespace() const { return nullptr; }

protected:
    // Joins the ring of anchor right after it; nothing when anchor is null or
    // in no ring.
    void join_ring_after(HDB_SECTION_RING *anchor)
    {
        if (anchor == nullptr || anchor->m_next == nullptr)
            return;
        m_next = anchor->m_next;
        anchor->m_next = this;
    }
    HDB_SECTION_RING *m_next = nullptr;
};

// A design unit (an entity, a module, a package...) of a revision's name
// space: its name, its kind, its library and the source file it was read
// from (null for none; the file record belongs to the same name space).
// Design units, like source files, are not kept by the names model's stored
// form.
enum HDB_DESIGN_UNIT_TYPE : int
{
    HDB_DESIGN_UNIT_TYPE_ENTITY = 1,
    HDB_DESIGN_UNIT_TYPE_ARCHITECTURE = 2,
    HDB_DESIGN_UNIT_TYPE_PACKAGE = 3,
    HDB_DESIGN_UNIT_TYPE_PACKAGE_BODY = 4,
    HDB_DESIGN_UNIT_TYPE_CONFIGURATION = 5,
    HDB_DESIGN_UNIT_TYPE_MODULE = 6,
    HDB_DESIGN_UNIT_TYPE_INTERFACE = 7,
};

class HDB_DESIGN_UNIT
{
public:
    HDB_DESIGN_UNIT(std::string name, int type, std::string library, const HDB_SOURCE_FILE *file)
        : m_name(std::move(name)), m_type(type), m_library(std::move(library)), m_file(file)
    {
    }
    const std::string &get_name() const { return m_name; }
    int get_type() const { return m_type; }
    // The kind as a word ("entity", "module"...); "unknown" for a value the
    // enumeration does not name.
    std::string get_type_string() const;
    const std::string &get_library() const { return m_library; }
    const HDB_SOURCE_FILE *get_file() const { return m_file; }
    // Where the unit is declared in its source; null when not known.
    const MSG_LOCATION_SCHEMA *get_location() const { return m_location.get(); }
    void set_location(std::shared_ptr<const MSG_LOCATION_SCHEMA> location) { m_location = std::move(location); }

private:
    std::shared_ptr<const MSG_LOCATION_SCHEMA> m_location;
    std::string m_name;
    int m_type;
    std::string m_library;
    const HDB_SOURCE_FILE *m_file;
};

// A typed, named sub-section of a name space's settings (type 6 the
// revision's global settings, 7 the EDA tool settings, 24 the device).
class HDB_SECTION : public HDB_OPTION_INTERFACE, public HDB_SECTION_RING
{
public:
    HDB_SECTION(int type, std::string name) : m_type(type), m_name(std::move(name)) {}
    // Joins the ring of anchor (the name space or section it is made in).
    HDB_SECTION(int type, std::string name, HDB_SECTION_RING *anchor) : m_type(type), m_name(std::move(name))
    {
        join_ring_after(anchor);
    }
    // Its records and the ring point at the section: it stays where made.
    HDB_SECTION(const HDB_SECTION &) = delete;
    HDB_SECTION &operator=(const HDB_SECTION &) = delete;
    int get_type() const { return m_type; }
    const std::string &get_name() const { return m_name; }

    // Assignments made in the section, in the order made; the section owns
    // them.
    HDB_ASSIGNMENT *create_assignment(const HDB_CREATE_ASGN_INFO &info);
    std::vector<HDB_ASSIGNMENT *> find_assignment(int variable) const;
    // Every assignment record, in the order made (hdb_section_records.cpp).
    std::vector<HDB_ASSIGNMENT *> get_assignments() const;
    // The same records one at a time, for walks of large sections that need
    // no list of their own: index < get_assignment_count().
    size_t get_assignment_count() const { return m_assignments.size(); }
    HDB_ASSIGNMENT *get_assignment(size_t index) const { return m_assignments[index].get(); }
    // The records' variables in the same order, so that a walk deciding on
    // the variable first reads four bytes a record instead of the record's
    // line; null while a held record's variable or target was overwritten
    // in place since (until the section's index is made again): read the
    // records then.
    const int *get_variables() const { return m_variables_known ? m_variables.data() : nullptr; }
    // Child sections, in the order made; create_section makes one when absent.
    HDB_SECTION *create_section(int type, const std::string &name);
    // Derived options of the synthesis section (type 12) fall back on the
    // defaults of its settings variables.
    const HDB_OPTION_INTERFACE *derived_fallback() const override;
    std::vector<HDB_SECTION *> get_sections() const;
    // Records a revision assignment: a list variable gets a new record, any
    // other replaces the value of its untargeted record (made when absent,
    // keeping the first place).
    HDB_ASSIGNMENT *record_assignment(int variable, const std::string &value);
    // Removes and frees one of the section's assignments; false when the
    // assignment is not the section's.
    bool destroy_assignment(HDB_ASSIGNMENT *assignment);

private:
    friend class HDB_NAMESPACE;
    friend class HDB_ASSIGNMENT;
    // The first untargeted record of each variable, for record_assignment;
    // made on first use and made again after a record's variable or target
    // changed or an indexed record went.
    HDB_ASSIGNMENT *first_untargeted(int variable);
    void forget_untargeted()
    {
        m_untargeted_known = false;
        m_variables_known = false;
    }
    int m_type;
    std::string m_name;
    std::vector<std::unique_ptr<HDB_ASSIGNMENT>> m_assignments;
    std::vector<std::unique_ptr<HDB_SECTION>> m_child_sections;
    std::unordered_map<int, HDB_ASSIGNMENT *> m_untargeted;
    bool m_untargeted_known = false;
    // One a record, whether known or not.
    std::vector<int> m_variables;
    bool m_variables_known = true;
};


// A design entity of a name space with its assignment sections (type 38: the
// entity's own assignments).
class HDB_SOURCE_COMPONENT
{
public:
    explicit HDB_SOURCE_COMPONENT(std::string name) : m_name(std::move(name)) {}
    const std::string &get_name() const { return m_name; }
    const std::string &get_component_name() const { return m_name; }
    // Renames the entity (the name space finds it under the new name).
    void set_component_name(const std::string &name) { m_name = name; }
    // The component's second name string (its library, as the front end
    // records it); empty unless set.
    const std::string &get_second_name() const { return m_second_name; }
    void set_second_name(std::string name) { m_second_name = std::move(name); }
    HDB_SECTION *find_section(int type, const std::string &name) const;
    // The section the info names, made when absent.
    HDB_SECTION *create_section(const HDB_CREATE_ASGN_INFO &info);
    // An assignment in the info's section (made when absent).
    HDB_ASSIGNMENT *create_assignment(const HDB_CREATE_ASGN_INFO &info);
    // The component's sections in the order made.
    std::vector<HDB_SECTION *> get_sections() const;
    // The ring the component's sections join (its name space's).
    void set_section_ring(HDB_SECTION_RING *ring) { m_ring = ring; }
    // A library primitive rather than a design entity of the user's.
    bool is_primitive() const { return m_primitive; }
    void set_primitive(bool on) { m_primitive = on; }
    // Whether the entity's name compares with its letter case (true unless
    // set: the design language decides).
    bool get_is_case_sensitive() const { return m_case_sensitive; }
    void set_is_case_sensitive(bool on) { m_case_sensitive = on; }

private:
    HDB_SECTION_RING *m_ring = nullptr;
    bool m_case_sensitive = true;
    std::string m_name;
    std::vector<std::unique_ptr<HDB_SECTION>> m_sections;
    bool m_primitive = false;
    std::string m_second_name;
};

class HDB_DEVICE
{
public:
    const std::string &get_name() const { return m_name; }
    void set_name(const std::string &name) { m_name = name; }

private:
    std::string m_name;
};

// A chip of the revision; null device when the chip names none.
class HDB_CHIP
{
public:
    HDB_DEVICE *get_device() { return m_device.get(); }
    void set_device(std::unique_ptr<HDB_DEVICE> device) { m_device = std::move(device); }
    // The chip's own settings (type 6, named after the device); null until
    // made.
    HDB_SECTION *get_section() const { return m_section.get(); }
    HDB_SECTION *get_or_create_section();
    // The ring the chip's section joins (its name space's).
    void set_section_ring(HDB_SECTION_RING *ring) { m_ring = ring; }

    // The chip's own name and its type (a value of the names library's chip
    // types); empty and 0 for a chip made from a device name alone.
    const std::string &get_name() const { return m_name; }
    int get_type() const { return m_type; }
    void set_name_and_type(const std::string &name, int type)
    {
        m_name = name;
        m_type = type;
    }

private:
    HDB_SECTION_RING *m_ring = nullptr;
    std::unique_ptr<HDB_DEVICE> m_device;
    std::unique_ptr<HDB_SECTION> m_section;
    std::string m_name;
    int m_type = 0;
};

class HDB_NAMESPACE : public HDB_OPTION_INTERFACE, public HDB_SECTION_RING
{
public:
    const HDB_NAMESPACE *as_namespace() const override { return this; }
    // Sub-sections: null when absent; the name space owns what it creates.
    HDB_SECTION *find_section(int type, const std::string &name) const;
    HDB_SECTION *get_or_create_section(int type, const std::string &name);
    // The first chip, null when none; create_chip adds one with a device of
    // that name.
    HDB_CHIP *begin_chip() const;
    HDB_CHIP *create_chip(const std::string &device_name);
    // Every chip in the order made, and the sub-sections in the order made
    // (hdb_section_records.cpp).
    std::vector<HDB_CHIP *> get_chips() const;
    std::vector<HDB_SECTION *> get_sections() const;
    // A chip of that name and type, with a device of no name yet.
    HDB_CHIP *create_chip(const std::string &chip_name, int chip_type);
    // The first chip of that name; null when none.
    HDB_CHIP *find_chip(const std::string &chip_name) const;
    // The action-point tree that carries the revision's assignments: the
    // name space itself in this store.
    HDB_OPTION_INTERFACE *get_action_pt_tree() { return this; }

    using CHILD_RANGE = GEN_RANGE<std::vector<HDB_NAMESPACE *>::const_iterator>;

    // A top name space: a root instance named root_name (the tree top) and,
    // when design_name is not empty, the design root below it.
    static std::unique_ptr<HDB_NAMESPACE> create(const std::string &root_name, const std::string &design_name);
    ~HDB_NAMESPACE() override;

    HDB_INSTANCE_NAME *get_root() { return m_root; }
    const HDB_INSTANCE_NAME *get_root() const { return m_root; }
    // The parent name space: the one that made this one, or the one a linker
    // grafted this stand-alone name space into (see HDB_MODEL_LINKER::link).
    HDB_NAMESPACE *parent() { return m_parent; }
    const HDB_NAMESPACE *parent() const { return m_parent; }
    // The child name spaces in creation order, then those grafted below this
    // one's instances in link order.
    CHILD_RANGE children() const { return CHILD_RANGE(m_children.begin(), m_children.end()); }
    // Whether a linker grafted this name space into another's tree (its
    // model still holds it alone).
    bool is_linked() const { return m_linked; }
    // The design root of the tree this name space belongs to (the instance of
    // the top-level design), or null when none was made. The flag is accepted
    // for its callers' sake.
    HDB_INSTANCE_NAME *get_design_root(bool = false) const;
    // The name space's own name: its root instance's name.
    const std::string &get_name() const { return m_root->get_name(); }

    // A child name space whose root instance is a new instance named name
    // below parent_instance (an instance of this name space). This name space
    // owns it.
    HDB_NAMESPACE *create_child_namespace(HDB_INSTANCE_NAME *parent_instance, const std::string &name);
    // The instance of a short path below root (an instance of this name
    // space); missing levels are made in this name space when create is set.
    // Null when absent and not created, or when the path leaves the tree of
    // root.
    HDB_INSTANCE_NAME *create_instance_name_from_path(const std::string &hpath, HDB_INSTANCE_NAME *root,
                                                      bool create);
    // The instance of a short path anywhere in this name space or below it.
    HDB_INSTANCE_NAME *find_instance(const std::string &hpath) const;

    bool is_readonly() const { return m_readonly; }
    void set_readonly(bool ro) { m_readonly = ro; }
    // Whether the stage that wrote the name space completed (stored with
    // the names model).
    bool complete_successfully() const { return m_complete; }
    void set_completion(bool ok) { m_complete = ok; }

    // Compile statuses that the stages record on the name space (3 and 4;
    // 4 means compiled), wildcard processing of assignments of the given
    // variable trait types, and the assignment-resolution cache
    // (hdb_fitter_state.cpp).
    enum CMP_STATUS_ENUM : int
    {
        CMP_STATUS_STARTED = 3,
        CMP_STATUS_COMPILED = 4,
        // The netlist was imported in timing-analysis mode.
        CMP_STATUS_TIMING_ANALYSIS_IMPORT = 6,
    };
    void set_compile_status(CMP_STATUS_ENUM status);
    void clear_compile_status(CMP_STATUS_ENUM status);
    bool has_compile_status(CMP_STATUS_ENUM status) const;
    void enable_wildcard_processing(const std::vector<int> &variable_trait_types);
    void disable_wildcard_processing();
    const std::vector<int> &get_wildcard_trait_types() const { return m_wildcard_trait_types; }
    void enable_assignment_resolution_cache() { m_resolution_cache = true; }
    bool is_assignment_resolution_cache_enabled() const { return m_resolution_cache; }
    // Resolves the wildcarded targets of the name space's options (a target
    // holding "*"); answers how many such options there are.
    int init_wildcarded_assignments();
    int get_wildcard_init_count() const { return m_wildcard_inits; }
    // Points the name space's point-to-point sources (connections that a
    // partition's ports make to other partitions) at the instance; the flag
    // is the suite's. The last instance restored to is kept.
    void restore_p2p_source_link(HDB_INSTANCE_NAME *target, bool flag);
    HDB_INSTANCE_NAME *get_p2p_source_link() const { return m_p2p_source; }
    // Every instance owned by this name space, in creation order.
    std::vector<HDB_INSTANCE_NAME *> get_instances() const;
    // The names of this name space (child name spaces' not included), in id
    // order, which callers must not rely on.
    std::vector<HDB_INSTANCE_NAME *> local_unordered_names() const { return get_instances(); }
    // The name of that id in this name space; null for an id it does not hold.
    HDB_INSTANCE_NAME *get_instance_name(uint32_t id) const;
    size_t get_instance_count() const { return m_instances.size(); }

    // Options of that id made on the instances of this name space and of its
    // child name spaces, in pre-order of the instance tree. The flag is the
    // suite's and changes nothing here.
    std::vector<const HDB_OPTION *> get_all_generated_options(int id, bool = false) const;

    // The design's source files, in the order added (not kept by the names
    // model's stored form). Records keep their address until destroyed.
    void add_source_file(int type, const std::string &unmodified_filename)
    {
        m_source_files.emplace_back(type, unmodified_filename);
    }
    const std::list<HDB_SOURCE_FILE> &get_source_files() const { return m_source_files; }
    void add_source_file(int type, const std::string &unmodified_filename, const std::string &library)
    {
        m_source_files.emplace_back(type, unmodified_filename, library);
    }
    // The source file of that name (as written) and library, or null.
    const HDB_SOURCE_FILE *find_source_file(const std::string &unmodified_filename,
                                            const std::string &library) const;
    // The chip record of the revision (the first chip); null when none.
    HDB_CHIP *get_chip() const { return begin_chip(); }
    // The name space as JSON for debug dumps: its name, options, sections,
    // chip, source files and instance tree, in a fixed order.
    nlohmann::json debug_dump() const;
    // Every assignment of the name space's own settings and of its
    // sub-sections, in the order made (hdb_stats.cpp).
    std::vector<const HDB_ASSIGNMENT *> get_all_assignments() const;
    // Prints the name space's size statistics on the "HDB" debug channel.
    void dump_stat() const;
    // The record of that file name (exact text), or null; the filters are
    // the suite's and select nothing here.
    const HDB_SOURCE_FILE *find_source_file(const std::string &unmodified_filename,
                                            const HDB_SOURCE_FILE_FILTER * = nullptr,
                                            const HDB_SOURCE_FILE_FILTER * = nullptr) const;
    // A new record at the end of the list; valid until the next one is made.
    HDB_SOURCE_FILE *create_source_file(const std::string &unmodified_filename, int type)
    {
        return &m_source_files.emplace_back(type, unmodified_filename);
    }
    // A record of a file bound to a library and entity (both may be empty).
    // The flag word is the suite's and is kept as given.
    HDB_SOURCE_FILE *create_source_file(const std::string &path, int type, const std::string &project_path,
                                        const std::string &library, const std::string &entity, uint32_t flags);
    // False when the record is not one of this name space's.
    bool destroy_source_file(HDB_SOURCE_FILE *file);
    std::vector<HDB_SOURCE_FILE *> get_source_file_records();
    // Puts the records in the order of the list (records keep their
    // addresses); records the list leaves out follow in their old order, and
    // pointers that are not this name space's records are ignored.
    void reorder_source_files(const std::vector<HDB_SOURCE_FILE *> &order);

    // Digests of the settings each smart action depends on, by smart-action
    // name, recorded when the settings were last reread into the name space.
    void set_smart_action_digest(const std::string &smart_action, const std::string &digest)
    {
        m_smart_action_digests[smart_action] = digest;
    }
    // "" when none was recorded for the name.
    std::string get_smart_action_digest(const std::string &smart_action) const
    {
        auto it = m_smart_action_digests.find(smart_action);
        return it == m_smart_action_digests.end() ? std::string() : it->second;
    }
    const std::map<std::string, std::string> &get_smart_action_digests() const { return m_smart_action_digests; }
    // Records the digest of every smart-action name the digest's
    // assignments list (instancetree_reread.cpp). The stored names model
    // keeps the digests of every name space.
    void set_all_smart_action_digest(const ACF_SMART_ACTION_DIGEST &digest);
    // The instances below the root (child name spaces included, the root
    // first) whose source component is the entity: those whose component
    // name matches exactly, then those that match only without regard to case.
    std::vector<HDB_INSTANCE_NAME *> get_entity_instances(const std::string &entity) const;
    std::vector<const HDB_SOURCE_FILE *> get_source_file_records() const;

    // Design units, in the order made (hdb_design_units.cpp).
    using DESIGN_UNIT_ITERATOR = std::vector<std::unique_ptr<HDB_DESIGN_UNIT>>::const_iterator;
    HDB_DESIGN_UNIT *create_design_unit(const std::string &name, int type, const std::string &library,
                                        const HDB_SOURCE_FILE *file = nullptr);
    DESIGN_UNIT_ITERATOR begin_entity() const { return m_design_units.begin(); }
    DESIGN_UNIT_ITERATOR end_entity() const { return m_design_units.end(); }
    // The first design unit of that name (and library, for the second form);
    // names compare exactly. Null when none.
    const HDB_DESIGN_UNIT *find_entity(const std::string &name) const;
    const HDB_DESIGN_UNIT *find_entity(const std::string &name, const std::string &library) const;
    // The instance the revision's tree is rooted at: the design root, else
    // the root instance.
    HDB_INSTANCE_NAME *get_rooted_at() const { return m_design_root != nullptr ? m_design_root : m_root; }
    // The library of the instance's entity (its source component's second
    // name); empty when it has none.
    std::string get_iname_library(const HDB_INSTANCE_NAME *iname) const;

    // Design entities, in the order made.
    HDB_SOURCE_COMPONENT *create_component(const std::string &name);
    // Binds the instance alone to the entity (made in the instance's own name
    // space when that has none of the name); other instances of its former
    // entity keep it. False for a null instance or an empty entity name.
    bool uniquify_source_component(HDB_INSTANCE_NAME *instance, const std::string &entity);
    // Renames the entity itself, for every instance bound to it; false for a
    // null entity, an empty name, or a name another entity of its name space
    // has.
    bool rename_source_component(HDB_SOURCE_COMPONENT *component, const std::string &entity);
    HDB_SOURCE_COMPONENT *find_component(const std::string &name) const;
    std::vector<HDB_SOURCE_COMPONENT *> get_components() const;

    // The SDC read order (see HDB_SDC_ORDER). Missing library, entity or
    // instance is the empty string.
    void set_sdc_order(const std::string &file, const std::string &library, const std::string &entity,
                       const std::string &instance, int order);
    void set_dbh_sdc_order(const std::string &file, const std::string &library, const std::string &entity,
                           int order);
    void clone_sdc_order(const HDB_SDC_ORDER_ITEM &item);
    // Adds a preserved partition's items that the order does not hold yet;
    // false (nothing merged) without an instance or a partition name.
    bool merge_sdc_order_list(const HDB_INSTANCE_NAME *instance, const std::vector<HDB_SDC_ORDER_ITEM> &items,
                              const std::string &partition);
    std::vector<HDB_SDC_ORDER_ITEM> get_sdc_order_list() const;
    // -1 when the file is not in the order.
    int get_sdc_order(const std::string &file, const std::string &library, const std::string &entity,
                      const std::string &instance) const;
    void reset_sdc_order();
    // The items the last rebuild of the order dropped.
    void set_sdc_order_diff_list(std::vector<HDB_SDC_ORDER_ITEM> items);
    const std::vector<HDB_SDC_ORDER_ITEM> &get_sdc_order_diff_list() const;
    static std::string convert_to_relative_path(const std::string &file, const std::string &project_path);

    // The model linker of the name space's tree (kept by its top name
    // space): it records links from instances to the roots of other name
    // spaces.
    HDB_MODEL_LINKER *get_model_linker();

    const HDB_OPTION_INTERFACE *derived_fallback() const override { return m_root; }

    // The suite does not promise parents before children in a walk. When
    // set, get_descendants from an instance of this name space lists every
    // instance after its descendants, so that callers that need parents
    // first show that they order the walk themselves.
    void set_walk_children_first(bool on) { m_walk_children_first = on; }
    bool walks_children_first() const { return m_walk_children_first; }

    // The model that holds this name space: its own when one was set, else
    // the nearest ancestor's (a names model holds a whole tree); null while
    // no model holds it.
    KDB_MODEL *get_kdb_model() const
    {
        const HDB_NAMESPACE *ns = this;
        while (ns->m_kdb_model == nullptr && ns->m_parent != nullptr && !ns->m_linked)
            ns = ns->m_parent;
        return ns->m_kdb_model;
    }
    void set_kdb_model(KDB_MODEL *model) { m_kdb_model = model; }

    // Where a stand-alone name space is linked into another's tree: the path
    // of the instance its root stands for ("" while not linked, or linked at
    // the top). Its names read their paths from there on.
    const std::string &get_graft_path() const { return m_graft_path; }

private:
    friend class HDB_INSTANCE_NAME;
    friend class HDB_MODEL_LINKER;
    friend class HDB_MODEL;
    // A ring of its own until sections join it.
    HDB_NAMESPACE() { m_next = this; }
    HDB_INSTANCE_NAME *make_instance(const std::string &name, HDB_INSTANCE_NAME *parent);
    // Leaves the tree a linker grafted this name space into.
    void unlink_from_parent();

    HDB_INSTANCE_NAME *m_root = nullptr;
    HDB_NAMESPACE *m_parent = nullptr;
    // m_parent is the name space a linker grafted this one into.
    bool m_linked = false;
    HDB_INSTANCE_NAME *m_design_root = nullptr;
    std::vector<HDB_NAMESPACE *> m_children;
    std::vector<std::unique_ptr<HDB_NAMESPACE>> m_owned_children;
    std::vector<std::unique_ptr<HDB_INSTANCE_NAME>> m_instances;
    std::list<HDB_SOURCE_FILE> m_source_files;
    std::vector<std::unique_ptr<HDB_SOURCE_COMPONENT>> m_components;
    std::vector<std::unique_ptr<HDB_DESIGN_UNIT>> m_design_units;
    HDB_SDC_ORDER m_sdc_order;
    std::unique_ptr<HDB_MODEL_LINKER> m_model_linker;
    bool m_readonly = false;
    bool m_complete = false;
    std::vector<int> m_compile_statuses;
    std::vector<int> m_wildcard_trait_types;
    bool m_resolution_cache = false;
    int m_wildcard_inits = 0;
    bool m_walk_children_first = false;
    std::vector<std::unique_ptr<HDB_SECTION>> m_sections;
    std::vector<std::unique_ptr<HDB_CHIP>> m_chips;
    KDB_MODEL *m_kdb_model = nullptr;
    HDB_INSTANCE_NAME *m_p2p_source = nullptr;
    std::string m_graft_path;
    std::map<std::string, std::string> m_smart_action_digests;
};

// Sets a revision assignment: the option on the name space and in the
// sub-section its variable belongs to (acf_get_variable_section_type: 24 for
// the device, 698; 12 for synthesis settings; 6 otherwise), whose type goes to
// section_type. False, changing nothing, for a variable id below 1 and for an
// enumerated variable's text that names none of its values.
bool hdb_set_assignment(HDB_NAMESPACE &ns, int variable, const std::string &value, const std::string &name,
                        int *section_type);
// Whether a text is legal for an enumerated variable (any text is for others).
bool hdb_enum_text_is_legal(int variable, const std::string &value);
// As hdb_set_assignment, for a value that is the variable's default: both
// copies carry HDB_ASSIGNMENT::FLAG_HOLDS_DEFAULT.
bool hdb_set_default_assignment(HDB_NAMESPACE &ns, int variable, const std::string &value);
// Sets the assignment in the sub-section (type, name), made when absent, and
// on the name space for a section with the empty name.
bool hdb_set_assignment_in_section(HDB_NAMESPACE &ns, int section_type, int variable, const std::string &value,
                                   const std::string &section_name, const std::string &name);

bool hdb_namespace_is_readonly(const HDB_NAMESPACE &ns);

// Simple-name mode of the instance tree (process-wide).
void hdb_set_simple_name_mode();
void hdb_reset_simple_name_mode();
bool hdb_is_simple_name_mode();

// For its scope, instance names in report cells carry entity names: it
// leaves simple name mode when that is on and records that it did. It does
// not switch back itself; its user calls hdb_set_simple_name_mode when
// get_switched_mode is true.
class HDB_USE_ENTITY_NAME_IN_REPORT
{
public:
    HDB_USE_ENTITY_NAME_IN_REPORT();
    HDB_USE_ENTITY_NAME_IN_REPORT(const HDB_USE_ENTITY_NAME_IN_REPORT &) = delete;
    HDB_USE_ENTITY_NAME_IN_REPORT &operator=(const HDB_USE_ENTITY_NAME_IN_REPORT &) = delete;
    bool get_switched_mode() const { return m_switched; }

private:
    bool m_switched = false;
};

// Brackets the creation of an instance in one name space on behalf of
// another; counts the brackets for inspection.
class HDB_MODEL_LINKER
{
public:
    virtual ~HDB_MODEL_LINKER();
    virtual void begin_link(HDB_INSTANCE_NAME *target_root, HDB_INSTANCE_NAME *source_root);
    virtual void end_link(HDB_INSTANCE_NAME *target_root, HDB_INSTANCE_NAME *source_root);
    int get_open_links() const { return m_open; }
    int get_link_count() const { return m_count; }

    // Links the name space whose root is source_root under the target
    // instance; the links are kept, in order, until cleared. A stand-alone
    // name space (a partition's, loaded on its own) whose root is named as
    // the target is grafted there: its root stands for the target instance,
    // so its names and those of name spaces linked below them read their
    // full paths. Below another tree's top it also becomes a child name space
    // of the target's (until either is destroyed or it is grafted elsewhere),
    // so that walks of the name-space tree reach it; its model still holds it
    // alone.
    struct LINK
    {
        HDB_INSTANCE_NAME *target;
        HDB_INSTANCE_NAME *source_root;
    };
    virtual void link(HDB_INSTANCE_NAME *target, HDB_INSTANCE_NAME *source_root);
    virtual void clear();
    const std::vector<LINK> &get_links() const { return m_links; }

private:
    int m_open = 0;
    int m_count = 0;
    std::vector<LINK> m_links;
};
HDB_MODEL_LINKER *hdb_create_model_linker();

// ---------------------------------------------------------------- names model
// The model that holds a design's name space; owns it.
class HDB_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "hdb_names";
    HDB_MODEL() = default;
    explicit HDB_MODEL(std::unique_ptr<HDB_NAMESPACE> ns) : m_namespace(std::move(ns)) { link(); }
    ~HDB_MODEL() override
    {
        if (m_namespace)
            m_namespace->set_kdb_model(nullptr);
    }

    std::string get_type() const override { return s_model_type_string; }
    std::string get_default_name() const override { return "names"; }
    bool write_bytes(std::string &out) const override;
    bool read_bytes(const std::string &in) override;

    HDB_NAMESPACE *get_namespace() { return m_namespace ? m_namespace.get() : m_borrowed; }
    const HDB_NAMESPACE *get_namespace() const { return m_namespace ? m_namespace.get() : m_borrowed; }
    // A model over a name space another model's tree owns (a partition's
    // child name space in a linked tree); it is neither freed nor stored here.
    void borrow_namespace(HDB_NAMESPACE *ns) { m_borrowed = ns; }
    void set_namespace(std::unique_ptr<HDB_NAMESPACE> ns)
    {
        m_namespace = std::move(ns);
        link();
    }
    std::unique_ptr<HDB_NAMESPACE> release_namespace()
    {
        if (m_namespace)
            m_namespace->set_kdb_model(nullptr);
        return std::move(m_namespace);
    }

private:
    void link()
    {
        if (m_namespace)
            m_namespace->set_kdb_model(this);
    }
    std::unique_ptr<HDB_NAMESPACE> m_namespace;
    HDB_NAMESPACE *m_borrowed = nullptr;
};

class HDB_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<HDB_MODEL>
{
};

// Whether two names models keep the same names (their name spaces,
// instances with their kinds, flags, links, groups, members, entities and
// synthesized-from names, options, chips, digests and completion marks);
// when not, *why tells the first difference.
bool hdb_models_equal(const HDB_MODEL &a, const HDB_MODEL &b, std::string *why = nullptr);

// The instance as the lowest name space that holds it sees it. A child name
// space's root instance is the instance itself in this store, so every
// instance is already its own lower equivalent; null stays null.
HDB_INSTANCE_NAME *hdb_get_lower_equivalent_name(HDB_INSTANCE_NAME *instance);
const HDB_INSTANCE_NAME *hdb_get_lower_equivalent_name(const HDB_INSTANCE_NAME *instance);

// Walks a full short path level by level from root's tree; an instance that
// the linker links to another name space's root continues there. Answers the
// instance of the longest prefix found (root when none) and sets rest to the
// levels below it ("" when the whole path was found).
HDB_INSTANCE_NAME *hdb_walk_path(HDB_INSTANCE_NAME *root, const std::string &hpath, const HDB_MODEL_LINKER *linker,
                                 std::string &rest);

// A short hierarchy path split into its levels ("top|a|b": three levels).
class HDB_HPATH
{
public:
    explicit HDB_HPATH(const std::string &hpath);
    int get_levels() const { return static_cast<int>(m_levels.size()); }
    // The name of level i (0 the first).
    const std::string &get_level(int i) const { return m_levels.at(static_cast<size_t>(i)); }
    // The first count levels joined by "|" ("" for 0 or less).
    std::string get_string_to_level(int count) const;

private:
    std::vector<std::string> m_levels;
};
