// Instance-assignment reread: a loaded design's partitions get the settings
// file's current instance assignments for the running executable and the
// snapshot it compiles.
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <tuple>
#include <unordered_set>
#include <vector>

#include "instancetree/hdb_cap_assignment_maker.h"
#include "instancetree/instancetree.h"
#include "khd_check_base_assignments_sys.h"
#include "khd_check_entity_names_sys.h"
#include "khd_database.h"
#include "khd_debug_sys.h"
#include "khd_design.h"
#include "khd_design_sys.h"
#include "khd_ksf_reread_sys.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_regtest_sys.h"
#include "khd_root_sys.h"
#include "khd_sdc_dir_model_utils_sys.h"
#include "khd_state_sys.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr int k_entity_section_type = 38;
constexpr int k_strict_entity_check_option = 193;

// The limit of listed read-only-partition assignments; read again at the
// first ignored assignment of every create pass.
int s_max_ignored_listed = 0;

using AFFECTED_SET = std::unordered_set<std::string>;

// ---- F: debug dumps
void dump_partitions(KHD_PARTITION &top, const std::string &label)
{
    // A skipped partition does not end the walk; the rest of the tree is still dumped.
    for (KHD_PARTITION &partition : top.tree())
    {
        if (!partition.has_hdb())
            continue;
        const std::string &block = partition.get_vlnv().name;
        // The block name becomes part of a file name in the current folder.
        if (block.empty() || block == "." || block == ".." || block.find_first_of("/\\") != std::string::npos)
        {
            khd_print_debug(MSG_D_LEVEL_2, "Not dumping the names of partition \"%s\": not a file name",
                            block.c_str());
            continue;
        }
        // With the label "hdb_before_reread_instance_asgns" and a block "cpu", the name passed is
        // "hdb_before_reread_instance_asgns.cpu.txt". The label tells the stages of one reread
        // apart.
        khd_write_debug_file(label + "." + block + ".txt", false,
                             [&](std::ostream &out) { khd_debug_dump_model_as_json(partition.get_hdb(), out); });
    }
}

// ---- B: delete pass
// A recreated variable's assignment goes whatever its target's name space:
// the target is then looked up only for the debug line of a path not found.
bool writable_or_recreated(const KHD_KSF_REREAD_CONTEXT &ctx, const HDB_NAMESPACE &ns, const HDB_ASSIGNMENT &a,
                           ACF_VARIABLE_TYPE_ENUM type)
{
    // A variable that is not recreated loses its assignment only when the target is outside the
    // read-only name spaces. create_pass skips such variables, so it does not make the assignment
    // again.
    if (!khd_reread_is_recreated(ctx, type))
        return !khd_reread_target_is_in_readonly_namespace(ns, a);
    if (khd_debug_wanted(MSG_D_LEVEL_4))
        khd_reread_target_is_in_readonly_namespace(ns, a);
    return true;
}

// Decides for both kinds of storage, instance options and section records. Outside a source
// component, an assignment with neither target nor source is no instance assignment and stays;
// inside one it is a candidate even then. The name space test stands last because it may look up
// the target and print.
bool deletable(const KHD_KSF_REREAD_CONTEXT &ctx, const HDB_NAMESPACE &ns, const HDB_ASSIGNMENT &a, int variable,
               bool in_component)
{
    const auto type = static_cast<ACF_VARIABLE_TYPE_ENUM>(variable);
    return (in_component || !a.get_target().empty() || !a.get_source_str().empty()) &&
           hdb_assignment_is_from_ksf_or_kip(a) && !a.test_flag(HDB_ASSIGNMENT::FLAG_KEPT_BY_REREAD) &&
           khd_reread_is_eligible(ctx, type) && writable_or_recreated(ctx, ns, a, type);
}

// Only called when the line is wanted: the variable's name is built for it.
void print_destroying(int variable, const std::string &value, const std::string &section, const std::string &target)
{
    khd_print_debug(MSG_D_LEVEL_4, "Destroying assignment %s = '%s' on %s:%s",
                    acf_variable_type_to_string(static_cast<ACF_VARIABLE_TYPE_ENUM>(variable)).c_str(), value.c_str(),
                    section.c_str(), target.c_str());
}

void delete_in_section(const KHD_KSF_REREAD_CONTEXT &ctx, const HDB_NAMESPACE &ns, HDB_SECTION &section,
                       bool in_component)
{
    // Collected first and destroyed afterwards, so that the section's assignments do not change
    // while they are being walked.
    std::vector<HDB_ASSIGNMENT *> doomed;
    for (HDB_ASSIGNMENT *a : section.get_assignments())
        if (deletable(ctx, ns, *a, a->get_type(), in_component))
            doomed.push_back(a);
    const bool print = khd_debug_wanted(MSG_D_LEVEL_4);
    for (HDB_ASSIGNMENT *a : doomed)
    {
        // Must come before the destruction, since the line is built from the assignment itself.
        if (print)
            print_destroying(a->get_type(), a->get_value_str(), section.get_name(), a->get_target());
        section.destroy_assignment(a);
    }
}

// The name space's instance assignments: the options on its instances (how
// this tree keeps assignments made on instances) and the records of its chip
// sections; then the sections of its source components.
void delete_in_namespace(const KHD_KSF_REREAD_CONTEXT &ctx, HDB_NAMESPACE &ns)
{
    // An option is remembered by instance, id and a copy of its name, not by pointer, so the key
    // stays usable while other options of the same instance are removed.
    std::vector<std::tuple<HDB_INSTANCE_NAME *, int, std::string>> doomed;
    for (HDB_INSTANCE_NAME *instance : ns.get_instances())
        for (const HDB_OPTION *option : instance->get_all_options())
            if (deletable(ctx, ns, option->get_assignment(), option->get_id(), false))
                doomed.emplace_back(instance, option->get_id(), option->get_name());
    const bool print = khd_debug_wanted(MSG_D_LEVEL_4);
    for (const auto &[instance, id, name] : doomed)
    {
        if (print)
        {
            // The option is looked up again only for the debug line, and before its removal,
            // because its value and target are read from it.
            const HDB_OPTION *option = instance->find_single_option(id, name);
            print_destroying(id, option->get_string_value(), ns.get_name(), option->get_assignment().get_target());
        }
        instance->remove_option(id, name);
    }
    // A chip may have no section, in which case there is nothing to delete for it.
    for (HDB_CHIP *chip : ns.get_chips())
        if (HDB_SECTION *section = chip->get_section())
            delete_in_section(ctx, ns, *section, false);
    // Passing true lifts the need for a target or source.
    for (HDB_SOURCE_COMPONENT *component : ns.get_components())
        for (HDB_SECTION *section : component->get_sections())
            delete_in_section(ctx, ns, *section, true);
}

// Applies two filters, first on the partition and then on its name space. Failing either one skips
// just that partition, and the walk goes on through the rest of the tree.
void delete_pass(const KHD_KSF_REREAD_CONTEXT &ctx, KHD_DESIGN &design)
{
    for (KHD_PARTITION &partition : design.get_top_partition().tree())
    {
        const std::string &name = partition.get_vlnv().name;
        if (!khd_reread_partition_is_rereadable(ctx, partition))
        {
            khd_print_debug(MSG_D_LEVEL_2, "Skipped delete instance assignment on not re-readable partition: %s",
                            name.c_str());
            continue;
        }
        // A partition without a names model has nothing to reread.
        if (!partition.has_hdb())
            continue;
        HDB_NAMESPACE &ns = partition.get_hdb();
        // create_pass puts the same question to the name spaces it finds for targets and sources,
        // so both passes agree on what is read-only.
        if (!khd_reread_namespace_is_writable(ctx, &ns))
        {
            khd_print_debug(MSG_D_LEVEL_2, "Skipped delete instance assignment on not re-readable namespace: %s",
                            name.c_str());
            continue;
        }
        delete_in_namespace(ctx, ns);
    }
}

// ---- D: the ignored-assignment report
class IGNORED_REPORT
{
public:
    // The header is allocated before it is known whether anything will be ignored. The report owns
    // it until finish() hands it on; if nothing was counted, the destructor deletes it.
    IGNORED_REPORT() : m_header(new_IKHD_ASSIGNMENTS_IN_READONLY_PARTITION_HEADER()) {}
    ~IGNORED_REPORT() { delete m_header; }
    IGNORED_REPORT(const IGNORED_REPORT &) = delete;
    IGNORED_REPORT &operator=(const IGNORED_REPORT &) = delete;

    void add(const char *role, const ACF_ASSIGNMENT &a, const HDB_NAMESPACE &readonly_ns,
             const HDB_MODEL_LINKER *linker)
    {
        if (m_counter == 0)
            s_max_ignored_listed = read_limit();
        // With a limit of 2 and five ignored assignments, two lines are added, the counter reaches
        // 5 and finish() reports 3 more. With a limit of 0 or less the increment is never
        // evaluated, so the counter stays 0 and finish() posts nothing, whatever lines the header
        // holds.
        if (s_max_ignored_listed > 0 && m_counter++ >= s_max_ignored_listed)
            return;
        // Rebuilds the assignment in the form of a settings command: variable X with value ON,
        // source a and target b gives "X ON -from a -to b". Empty ends are left out.
        std::string text = acf_get_variable_user_name(a.get_type()) + " " + a.get_unmodified_value();
        if (!a.get_source().empty())
            text += " -from " + a.get_source();
        if (!a.get_target().empty())
            text += " -to " + a.get_target();
        std::string path = readonly_ns.get_root()->get_short_hpath();
        // A partition's name space loaded as a tree of its own is named by
        // the instance it is linked to.
        if (path.empty() && linker != nullptr)
            for (const HDB_MODEL_LINKER::LINK &link : linker->get_links())
                if (link.source_root == readonly_ns.get_root() && link.target != nullptr)
                    path = link.target->get_short_hpath();
        // Neither the root nor a link gave a path, so the root separator stands in for it. The
        // link loop has no early exit: if several links match, the last one's path is used.
        if (path.empty())
            path = "|";
        m_header->add_msg(new_IKHD_ASSIGNMENTS_IN_READONLY_PARTITION_LINES(text, role, path));
    }

    // Posts the header when anything was counted.
    void finish()
    {
        if (m_counter == 0)
            return;
        if (s_max_ignored_listed > 0 && m_counter > s_max_ignored_listed)
            m_header->add_msg(new_IKHD_ASSIGNMENTS_IN_READONLY_PARTITION_EOL(m_counter - s_max_ignored_listed));
        khd_post_and_delete(m_header, nullptr);
        // Clearing the pointer turns the destructor's delete into a no-op once the header has been
        // handed over.
        m_header = nullptr;
    }

private:
    static int read_limit()
    {
        // A global assignment of the limit wins over the variable's built-in default.
        ACF_MGR_INPUT_PARAMETERS params;
        params.set_variable_string("MAX_IGNORED_ASGN_MSG");
        const ACF_ASSIGNMENT *limit = ACF_MANAGER::get_acf_manager()->get_global_assignment_ptr(params);
        const std::string text = limit != nullptr
                                     ? limit->get_value(false)
                                     : acf_get_variable_default_value(acf_string_to_variable_type("MAX_IGNORED_ASGN_MSG"));
        // A value that is not a number lists nothing, as a limit of 0 does.
        char *end = nullptr;
        // "20" gives 20, while "20x" stops at the x and gives 0. An overflowing number is clamped
        // by strtol to the end of the long range, which the bounds below reject; they also keep
        // the cast to int exact. A small negative value passes through and acts like 0.
        const long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end != '\0' || value > 1000000000L || value < -1000000000L)
            return 0;
        return static_cast<int>(value);
    }

    // Owned; null once finish() has posted it.
    MSG_I *m_header;
    // Counts ignored assignments beyond the limit too, since finish() needs the surplus. It also
    // marks the first add(), which reads the limit.
    int m_counter = 0;
};

// ---- C: create pass
HDB_INSTANCE_NAME *find_below(const HDB_INSTANCE_NAME &instance, const std::string &relative)
{
    // The search takes a path that starts with the instance's own: for an instance at "cpu" and
    // the relative path "alu|reg" it looks for "cpu|alu|reg".
    return instance.find_in_descendants(instance.get_short_hpath() + "|" + relative, false, HDB_SCOPE_ALL);
}

// Whether an entity assignment made in the top name space applies to an
// instance inside it.
bool applies_inside(const HDB_NAMESPACE &top_ns, const HDB_ASSIGNMENT &a)
{
    const std::string &target = a.get_target();
    // An entity without instances in the top name space falls through to false, and create_pass
    // then drops the assignment.
    for (HDB_INSTANCE_NAME *instance : top_ns.get_entity_instances(a.get_entity_str()))
    {
        HDB_INSTANCE_NAME *at = instance;
        if (!target.empty())
        {
            at = find_below(*instance, target);
            if (at == nullptr)
            {
                const HDB_HPATH path(target);
                const std::string parent = path.get_string_to_level(path.get_levels() - 1);
                // The first instance that lacks the target settles the answer, without a look at
                // later instances: it applies if the path one level shorter exists below that
                // instance. An empty parent path gives false.
                return !parent.empty() && find_below(*instance, parent) != nullptr;
            }
        }
        // Unless the upper partition owns the assignment, the instance is exchanged for its lower
        // equivalent. If that lies in another name space, this instance does not count as inside
        // the top one.
        if (!a.is_owned_by_upper_partition())
            at = hdb_get_lower_equivalent_name(at);
        if (at->get_namespace() == &top_ns)
            return true;
    }
    return false;
}

// The name space of a path from its walk below the top name space's root
// (through the linked name spaces of a loaded design); null (writable) when
// the walk did not find the whole path.
HDB_NAMESPACE *namespace_of_walk(HDB_INSTANCE_NAME *found, const std::string &rest, const std::string &hpath,
                                 bool as_found)
{
    // A leftover rest means the walk stopped early, so the instance it reached says nothing about
    // the name space of the full path.
    if (!rest.empty())
    {
        khd_print_debug(MSG_D_LEVEL_4, "Assume namespace is writeable. hpath not found:  %s", hpath.c_str());
        return nullptr;
    }
    // Same step as in applies_inside: without the as-found trait, the lower equivalent decides
    // which name space the assignment belongs to.
    if (!as_found)
        found = hdb_get_lower_equivalent_name(found);
    return found->get_namespace();
}

// Makes the current settings assignments in the name spaces that may take them, reports those
// aimed at read-only ones and fills the affected set for the digest update. Entity assignments
// that turn out to apply nowhere inside the top name space are made first and removed at the end.
void create_pass(const KHD_KSF_REREAD_CONTEXT &ctx, HDB_NAMESPACE &top_ns, const HDB_MODEL_LINKER *linker,
                 AFFECTED_SET &affected)
{
    HDB_CAP_ASSIGNMENT_MAKER maker(top_ns, true);
    maker.set_model_linker(linker);
    maker.set_processing_flag(1, true);
    maker.set_processing_flag(0, true);
    maker.set_processing_flag(2, true);
    const bool device_flag = ctx.device_flag;
    // The smart actions a variable affects are taken once per variable.
    std::unordered_set<int> affecting;
    // Holds pointers to made assignments, which are destroyed only after the bulk expansion has
    // run.
    std::vector<HDB_ASSIGNMENT *> drop;
    {
        // The lock covers the whole loop and the report, as both read assignments belonging to the
        // manager. It ends with this block, before the expansion.
        ACF_SCOPED_READ_LOCK lock(ACF_MANAGER::get_acf_manager());
        IGNORED_REPORT report;
        const bool print_each = khd_debug_wanted(MSG_D_LEVEL_3);
        for (const ACF_ASSIGNMENT *a : khd_reread_all_settings_assignments())
        {
            const std::string &target = a->get_target();
            const std::string &source = a->get_source();
            const std::string &entity = a->get_entity_name();
            // An assignment with no target, source or entity is a global one and is not made here.
            if ((target.empty() && source.empty() && entity.empty()) || !khd_reread_is_eligible(ctx, a->get_type()))
                continue;
            if (print_each)
                khd_print_debug(MSG_D_LEVEL_3, "Processing instance assignment -to %s %s  = %s", target.c_str(),
                                acf_get_variable_user_name(a->get_type()).c_str(), a->get_value(false).c_str());
            // This stands ahead of the read-only and recreated tests, so a variable's smart
            // actions count as affected even if each of its assignments is skipped below.
            if (affecting.insert(static_cast<int>(a->get_type())).second)
                for (std::string &name :
                     acf_split_smart_action_names(acf_get_variable_cmp_smart_action_string(a->get_type(), device_flag)))
                    affected.insert(std::move(name));

            HDB_NAMESPACE *found_ns = nullptr;
            // The maker makes on the target, else the source: its walk here
            // is handed to the maker, so each path is walked once.
            HDB_INSTANCE_NAME *walked = nullptr;
            std::string walked_rest;
            if (entity.empty())
            {
                const bool as_found = a->test_trait_of(68);
                bool skip = false;
                // The pairs hold references, not copies, because the address comparison below
                // tells the target from the source. The target comes first, so it is the one
                // reported if both ends are read-only.
                for (const auto &[path, role] : {std::pair<const std::string &, const char *>(target, "target"),
                                                 std::pair<const std::string &, const char *>(source, "source")})
                {
                    if (path.empty())
                        continue;
                    std::string rest;
                    HDB_INSTANCE_NAME *found = hdb_walk_path(top_ns.get_root(), path, linker, rest);
                    // The rest of the path is read here, before it may be moved away below.
                    found_ns = namespace_of_walk(found, rest, path, as_found);
                    // With a target "a|b" and a source "c", both paths are walked for their name
                    // spaces, but only the target's walk is kept. The source's walk is kept when
                    // there is no target.
                    if (&path == &target || target.empty())
                    {
                        walked = found;
                        walked_rest = std::move(rest);
                    }
                    // A null name space counts as writable, so a path that was not found never
                    // lands in the report.
                    if (found_ns != nullptr && !khd_reread_namespace_is_writable(ctx, found_ns))
                    {
                        khd_print_debug(MSG_D_LEVEL_2,
                                        "Skip processing assignment because %s belongs to readonly partition: %s",
                                        role, path.c_str());
                        report.add(role, *a, *found_ns, linker);
                        skip = true;
                        break;
                    }
                }
                if (skip)
                    continue;
            }
            // Placed after the read-only test, so a variable that is not recreated can still
            // appear in the ignored-assignment report.
            if (!khd_reread_is_recreated(ctx, a->get_type()))
            {
                khd_print_debug(MSG_D_LEVEL_2, "Assignment should not be re-read");
                continue;
            }
            HDB_NAMESPACE *receiver = found_ns;
            // Entity assignments were not walked above, so the maker resolves those itself. The
            // receiver tells which name space took the assignment and is compared with the top one
            // below.
            const HDB_MAKE_RESULT made =
                walked != nullptr ? maker.make_walked(*a, walked, walked_rest, &receiver) : maker.make(*a, true, &receiver);
            // Null when the result holds something other than an assignment; there is then nothing
            // to drop.
            HDB_ASSIGNMENT *const *made_assignment = std::get_if<HDB_ASSIGNMENT *>(&made);
            if (made_assignment != nullptr && !(*made_assignment)->get_entity_str().empty() && receiver == &top_ns &&
                !applies_inside(top_ns, **made_assignment))
                drop.push_back(*made_assignment);
        }
        report.finish();
    }
    maker.bulk_expand_entity_and_wildcard_assignments();
    // A dropped assignment is searched for in the entity sections of its component, and the search
    // ends at the first section that reports destroying it.
    for (HDB_ASSIGNMENT *a : drop)
        if (HDB_SOURCE_COMPONENT *component = top_ns.find_component(a->get_entity_str()))
            for (HDB_SECTION *section : component->get_sections())
                if (section->get_type() == k_entity_section_type && section->destroy_assignment(a))
                    break;
}
} // namespace

// Merges two lists from the manager: all assignments, then those of the second collection whose
// pointers the first did not hold. Identity is by address, so equal assignments at different
// addresses both stay.
ACF_ASSIGNMENT_COLL khd_reread_all_settings_assignments()
{
    ACF_MANAGER *mgr = ACF_MANAGER::get_acf_manager();
    ACF_SCOPED_READ_LOCK lock(mgr);
    ACF_ASSIGNMENT_COLL all;
    mgr->get_all_assignments(true, all);
    // Variables the file leaves at their default count with their default.
    // The listed ones in one flat table (linear probing over their addresses,
    // no allocation per assignment): the settings may hold hundreds of
    // thousands.
    int bits = 4;
    // Keeps the table at most half full: 100 assignments give 256 slots with 8 bits, and 5 give
    // the minimum of 16. The free slots are what ends a probe.
    while ((size_t{1} << bits) < all.size() * 2)
        ++bits;
    const size_t mask = (size_t{1} << bits) - 1;
    std::vector<const ACF_ASSIGNMENT *> listed(mask + 1, nullptr);
    // Returns the slot that holds the pointer, or the empty one where it would go, so the same
    // function serves both inserting and testing.
    const auto slot_of = [&](const ACF_ASSIGNMENT *a) {
        // The multiplication is done before the shift, which keeps the top bits of the product: 8
        // bits mean a shift by 56 and an index from 0 to 255, within the table.
        size_t i = static_cast<size_t>((reinterpret_cast<uintptr_t>(a) >> 4) * 0x9E3779B97F4A7C15ull >> (64 - bits));
        // The mask wraps the probe from the last slot to the first.
        while (listed[i] != nullptr && listed[i] != a)
            i = (i + 1) & mask;
        return i;
    };
    // A null entry cannot go into the table, where null marks a free slot, so it is tracked
    // separately.
    bool null_listed = false;
    for (const ACF_ASSIGNMENT *a : all)
    {
        if (a == nullptr)
            null_listed = true;
        else
            listed[slot_of(a)] = a;
    }
    // Appended entries are not entered in the table; only the first list is checked against.
    for (const ACF_ASSIGNMENT *a : mgr->get_assignment_coll(nullptr, true))
        if (a == nullptr ? !null_listed : listed[slot_of(a)] == nullptr)
            all.push_back(a);
    return all;
}

// Checks entity names, deletes the old instance assignments, makes the current ones, rebuilds the
// SDC files and updates the digests, in that order. Returns true at once when the feature is
// switched off, and false when the name check or the SDC step fails.
bool khd_reread_instance_asgns_from_ksf(const std::string &exe_name, KHD_SNAPSHOT snapshot, HDB_NAMESPACE &top_ns)
{
    if (!cfg_is_on("khd_reread_instance_assignments", true))
        return true;
    const std::string stage = snapshot.to_string();
    khd_print_debug(MSG_D_LEVEL_2, "Reading instance assignments from KSF in '%s' (stage '%s') to discover new settings.",
                    exe_name.c_str(), stage.c_str());
    KHD_DESIGN &design = KHD_ROOT::get().get_design("");
    HDB_NAMESPACE &flat = design.get_flat_state().get_hdb();
    // A missing option counts like one that is off: entity name problems then only give warnings.
    const HDB_OPTION *strict = HDB_OPTION::get_option(flat, k_strict_entity_check_option, true, 4);
    const bool warnings_only = !(strict != nullptr && strict->get_bool_value());
    // Runs before the delete pass, so a failed check returns while the old assignments are still
    // in place.
    if (!KHD_CHECK_DESIGN::check_assignment_entity_name(design, warnings_only))
        return false;

    const bool debug = cfg_is_on("khd_debug_reread_instance_assignments", false);
    KHD_PARTITION &top = design.get_top_partition();
    if (debug)
        dump_partitions(top, "hdb_before_reread_instance_asgns");
    // Both passes share this context, so they judge eligibility for the same executable and
    // snapshot.
    const KHD_KSF_REREAD_CONTEXT ctx(exe_name, snapshot);
    if (debug)
        if (const auto *impl = dynamic_cast<const KHD_DESIGN_IMPL *>(&design))
            impl->print_partition_namespaces(std::cout);
    // Must precede the create pass, so that outdated assignments are gone before the current ones
    // are made.
    delete_pass(ctx, design);
    if (debug)
        dump_partitions(top, "hdb_after_delete_all_instance_assignments");

    // Sized for a few dozen smart actions before it grows.
    AFFECTED_SET affected;
    affected.max_load_factor(0.8f);
    // At least 61 buckets at a load of 0.8 take 48 names before the set has to grow.
    affected.rehash(61);
    // A loaded design's partitions are joined through its model linker.
    const HDB_MODEL_LINKER *linker =
        KHD_ROOT::get().get_kdb_service() != nullptr ? design.get_db_utils().get_model_linker() : nullptr;
    create_pass(ctx, top_ns, linker, affected);

    KHD_SDC_DIR_MODEL_UTILS::delete_sdc_entity_file_src_files();
    // The move runs only if the creation succeeded. A failure does not stop the function: the
    // digests are still updated and the result is returned at the end.
    const bool sdc_ok =
        KHD_SDC_DIR_MODEL_UTILS::create_sdc_read_order_and_src() && KHD_SDC_DIR_MODEL_UTILS::move_from_src_to_models();
    if (debug)
        dump_partitions(top, "hdb_after_create_instance_assignments");
    khd_print_debug(MSG_D_LEVEL_2, "Done reading instance assignments from KSF in '%s' (stage '%s') to discover new settings.",
                    exe_name.c_str(), stage.c_str());
    khd_regtest_assignments(design);
    // Has to follow the create pass, which fills the affected set.
    khd_reread_update_smart_action_digests(flat, snapshot, affected);
    return sdc_ok;
}
