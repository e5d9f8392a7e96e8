// The synthesis report's hierarchy and source-file tables: the
// entity-instance and all-pins tables of a design of 200,000 instances (a
// tree of fan-out 8 below the root, one pin per ten instances on the root)
// and the files-read table of 20,000 source files; against writing the same
// rows (the same cell texts, through the same row builder) in one plain
// pre-order walk of the tree in its stored order and one pass over the file
// records.
//
//   kcu_kis_tables_bench [instances] [files]
// Prints the first run and a repeated one, each against the plain writer.
#include "bench_clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "cmp_facade.h"
#include "instancetree/instancetree.h"
#include "kcu_fake_fitter_env.h"
#include "kcu_framework.h"
#include "kcu_kis_utility_sys.h"
#include "kcu_utility_sys.h"
#include "partloader/partloader.h"
#include "reportstore/rdb_table.h"
#include "reportstore/rdb_tcl_table.h"
#include "reportstore/reportstore.h"

namespace
{
// Fills an empty namespace with one component, sub, shared by every instance, so the tables differ
// in instance paths rather than entities. Only sub gets a design unit here; top has none, which is
// why plain_row checks the looked-up unit for null.
void build(HDB_NAMESPACE &ns, int instances, int files)
{
    HDB_SOURCE_COMPONENT *top = ns.create_component("top");
    HDB_SOURCE_COMPONENT *sub = ns.create_component("sub");
    sub->set_second_name("work");
    HDB_SOURCE_FILE *file = ns.create_source_file("rtl/sub.v", 5);
    HDB_DESIGN_UNIT *unit = ns.create_design_unit("sub", HDB_DESIGN_UNIT_TYPE_MODULE, "work", file);
    unit->set_location(std::make_shared<MSG_LOCATION_SCHEMA>("rtl/sub.v", 1, "module sub"));
    const auto location = std::make_shared<MSG_LOCATION_SCHEMA>("rtl/top.v", 9, "sub u");
    HDB_INSTANCE_NAME *root = ns.get_rooted_at();
    root->set_source_component(top);
    // Breadth first: instance i is a child of instance (i - 1) / 8.
    std::vector<HDB_INSTANCE_NAME *> made{root};
    // The bound is inclusive, so the tree holds the root plus the requested number of instances.
    // Instances 1 to 8 get parent 0, the root, and instance 9 gets parent (9 - 1) / 8 = 1. The
    // parent's index is always below i, so it is already in the vector.
    for (int i = 1; i <= instances; ++i)
    {
        HDB_INSTANCE_NAME *parent = made[static_cast<size_t>((i - 1) / 8)];
        HDB_INSTANCE_NAME *child = parent->create_child("u" + std::to_string(i));
        child->set_source_component(sub);
        child->set_location_schema(location);
        made.push_back(child);
    }
    // Pins hang directly on the root and get no location. Even numbers are inputs, odd ones
    // outputs; fewer than ten instances give no pins.
    for (int i = 0; i < instances / 10; ++i)
    {
        HDB_INSTANCE_NAME *pin = root->create_child("p" + std::to_string(i));
        pin->set_kind(i % 2 == 0 ? HDB_INSTANCE_KIND_INPUT_PIN : HDB_INSTANCE_KIND_OUTPUT_PIN);
        pin->set_source_component(top);
    }
    // Counting starts at 1 because rtl/sub.v above is already the first record: 20,000 files means
    // 19,999 made here.
    for (int i = 1; i < files; ++i)
    {
        HDB_SOURCE_FILE *f = ns.create_source_file("rtl/f" + std::to_string(i) + ".v", 5);
        f->set_flag(9);
        f->set_md5_digest("0123456789abcdef0123456789abcdef");
    }
}

// The tables as the report makes them; answers the rows made.
size_t report_tables(KCU_FRAMEWORK &frame, RDB_FOLDER_OBJECT *folder)
{
    // The rows of both panels are counted from the folder afterwards, so main makes that folder
    // the report's current one before timing starts. The files table is returned instead and is
    // owned here.
    kcu_kis_create_entity_instances_panel(&frame);
    kcu_kis_create_all_pins_panel(&frame);
    std::unique_ptr<RDB_TCL_TABLE_OBJECT> files(kcu_kis_create_files_read_table(frame.get_facade(), "Files"));
    size_t rows = static_cast<size_t>(files->get_number_of_rows());
    // The loop walks a copy because each removal changes the folder's own list. Emptying the
    // folder also keeps a repeated run from counting the tables of the run before. Every object in
    // it must be a table, as the cast is unchecked.
    for (RDB_OBJECT *object : std::vector<RDB_OBJECT *>(folder->get_objects()))
    {
        rows += static_cast<size_t>(static_cast<RDB_TABLE_OBJECT *>(object)->get_number_of_rows());
        folder->remove_object_from_list(object);
    }
    return rows;
}

// The same cell texts of one instance, made directly.
RDB_TABLE_ROW *plain_row(const HDB_NAMESPACE &ns, const HDB_INSTANCE_NAME *instance, bool root)
{
    const HDB_SOURCE_COMPONENT *component = instance->get_source_component();
    const std::string entity = component->get_component_name();
    const std::string library = ns.get_iname_library(instance);
    const HDB_DESIGN_UNIT *unit = ns.find_entity(entity, library);
    std::string node = "|";
    if (!root)
    {
        const std::string path = instance->get_short_hpath();
        // The indent is one space more than the bars in the short path: u1|u9 has one bar, giving
        // two spaces and then |u9|. The assign replaces the lone bar that the root keeps.
        node.assign(static_cast<size_t>(std::count(path.begin(), path.end(), '|')) + 1, ' ');
        node += "|" + instance->get_unit_name_str() + "|";
    }
    // Both file cells depend on the design unit: without one they stay empty, even if the instance
    // has a location.
    return rdb_create_row({node, root ? std::string("|") : instance->get_full_hierarchy_name(), entity,
                           library.empty() ? std::string("N/A") : library,
                           unit != nullptr && unit->get_file() ? unit->get_file()->get_unmodified_filename() : "",
                           unit != nullptr && instance->get_location_schema() ? instance->get_location_schema()->get_file()
                                                                               : "",
                           "No"});
}

size_t plain_tables(const HDB_NAMESPACE &ns)
{
    size_t rows = 0;
    // Each pass starts at the root and follows only children whose kind is in the mask, so the
    // root has a row in both. The pin pass never enters the entity subtrees.
    for (const uint32_t kinds : {uint32_t(HDB_INSTANCE_KIND_ENTITY), uint32_t(HDB_INSTANCE_KIND_PINS)})
    {
        RDB_TABLE_OBJECT table("Plain");
        std::vector<const HDB_INSTANCE_NAME *> stack{ns.get_rooted_at()};
        while (!stack.empty())
        {
            const HDB_INSTANCE_NAME *current = stack.back();
            stack.pop_back();
            table.add_row(plain_row(ns, current, current == ns.get_rooted_at()));
            const auto &children = current->get_children();
            // Children are pushed last to first so that the first is popped next, and its whole
            // subtree comes out before its sibling.
            for (auto it = children.rbegin(); it != children.rend(); ++it)
                if (((*it)->get_kind() & kinds) != 0)
                    stack.push_back(*it);
        }
        rows += static_cast<size_t>(table.get_number_of_rows());
    }
    RDB_TABLE_OBJECT files("Plain files");
    for (const HDB_SOURCE_FILE &file : ns.get_source_files())
        files.add_row(rdb_create_row({file.get_unmodified_filename(), "Synth File Type User Verilog HDL File ",
                                      file.get_filename(), "", file.get_md5_digest()}));
    return rows + static_cast<size_t>(files.get_number_of_rows());
}
} // namespace

int main(int argc, char **argv)
{
    const int instances = argc > 1 ? std::atoi(argv[1]) : 200000;
    const int files = argc > 2 ? std::atoi(argv[2]) : 20000;
    const std::filesystem::path work =
        std::filesystem::temp_directory_path() / ("kcu_kis_tables_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    std::filesystem::current_path(work);

    CMP_FACADE *facade = kcu_create_fake_fitter_environment("DRE25F256C8");
    KCU_FRAMEWORK &frame = kcu_get_fake_fitter_env_framework();
    frame.make_current();
    HDB_NAMESPACE *ns = facade->get_revision_section();
    build(*ns, instances, files);
    RDB_REPORT *report = facade->get_current_rdb_report();
    RDB_FOLDER_OBJECT *folder = rdb_get_folder_by_name(report->get_main_folder(), "Bench", true);
    report->set_current_folder(folder);

    size_t rows = 0;
    size_t plain = 0;
    // Both lambdas run more than once, so they assign their counts instead of adding to them.
    time_first_and_repeated(
        "report tables", "plain pre-order writer", [&] { rows = report_tables(frame, folder); },
        [&] { plain = plain_tables(*ns); });
    // With the defaults the plain count is 200,001 + 20,001 + 20,000 = 240,002 and the report
    // count should be 240,005.
    std::printf("instances %d, files %d, report rows %zu, plain rows %zu\n", instances, files, rows, plain);
    report->set_current_folder(nullptr);
    kcu_destroy_fake_fitter_environment();
    // The framework outlives the environment, so its facade pointer is cleared.
    frame.set_facade(nullptr);
    RDB_REPORT::free_all_reports();
    DMGR_UTILITY::destroy_device();
    // The process leaves the work folder before deleting it, as it would otherwise remove its own
    // current directory.
    std::filesystem::current_path(std::filesystem::temp_directory_path());
    std::filesystem::remove_all(work);
    // The report tables carry a header row each.
    return rows == plain + 3 && plain > 0 ? 0 : 1;
}
