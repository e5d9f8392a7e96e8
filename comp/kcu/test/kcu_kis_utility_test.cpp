// The synthesis reports: the panel order, the source-file, design-unit and
// hierarchy panels, the shared smaller panels and the five printers.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <tcl.h>

#include "atomutils/atomutils_report.h"
#include "cmp_facade.h"
#include "instancetree/hdb_name_mgr.h"
#include "instancetree/instancetree.h"
#include "kcu_fake_fitter_env.h"
#include "kcu_framework_fixture.h"
#include "kcu_kis_utility_sys.h"
#include "kcu_reporting_sys.h"
#include "kcu_utility_sys.h"
#include "khd_design_sys.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "khd_state_sys.h"
#include "kvtest.h"
#include "partcatalog/partcatalog.h"
#include "partloader/partloader.h"
#include "programshell/programshell.h"
#include "reportstore/rdb_report_kinds.h"
#include "reportstore/rdb_tcl_table.h"
#include "reportstore/reportstore.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

namespace
{
using ROWS = std::vector<std::vector<std::string>>;
using NAMES = std::vector<std::string>;

// Keeps the folder's own order, which is what most callers compare.
NAMES names_of(const RDB_FOLDER_OBJECT *folder)
{
    NAMES names;
    for (const RDB_OBJECT *o : folder->get_objects())
        names.push_back(o->get_name());
    return names;
}

// Records every reorder call: the folder's name and both lists.
struct REORDER_RECORDER
{
    // Holds copies, because the observer gets references that need not outlive the call.
    struct CALL
    {
        std::string folder;
        NAMES head;
        NAMES tail;
    };
    REORDER_RECORDER()
    {
        // The observer keeps a pointer to this recorder, so the recorder must stay where it was
        // built and live until its destructor removes the observer. One recorder at a time can
        // listen, since setting an observer replaces the last one with this call or with null.
        rdb_set_reorder_observer([this](const RDB_FOLDER_OBJECT &folder, const NAMES &head, const NAMES &tail) {
            calls.push_back({folder.get_name(), head, tail});
        });
    }
    ~REORDER_RECORDER() { rdb_set_reorder_observer(nullptr); }
    // Gives the folders in the order in which they were reordered, so the tests can check that
    // inner folders come before outer ones.
    NAMES folders() const
    {
        NAMES out;
        for (const CALL &c : calls)
            out.push_back(c.folder);
        return out;
    }
    // Returns the first call for the folder, or null if it was not reordered. The pointer leads
    // into the vector and must not be kept across another reorder, which may move the elements.
    const CALL *of(const std::string &folder) const
    {
        for (const CALL &c : calls)
            if (c.folder == folder)
                return &c;
        return nullptr;
    }
    std::vector<CALL> calls;
};

RDB_OBJECT *table_in(RDB_FOLDER_OBJECT *folder, const std::string &name)
{
    auto *table = rdb_create_table(name);
    folder->add_object_to_list(table);
    return table;
}

// The head list entries 1 to 22 of a folder named f.
NAMES head_of(const std::string &f)
{
    // Some entries carry the folder's name in front and some are bare. A bare name such as the
    // settings folder matches under any parent, while a prefixed one matches only in the folder it
    // was made for. The order is the expected panel order, so entries must not be sorted or
    // regrouped.
    return {f + " Summary",
            RDB_SETTINGS,
            RDB_PARALLEL_COMPILATION,
            f + " " + RDB_SYNTH_FILES_READ,
            f + " " + RDB_RESOURCE_USAGE_SUMMARY_NAME,
            f + " " + RDB_ENTITY_RESOURCE_UTILIZATION,
            f + " " + RDB_MEMORY_TABLE_NAME,
            f + " " + RDB_TBLE_DSP_BLOCK_SUMMARY,
            f + " " + RDB_SYNTH_IP_CORES_SUMMARY,
            f + " " + RDB_SYNTH_PARTITION_SUMMARY,
            RDB_STATE_MACHINE_SECTION_FOLDER_NAME,
            f + " " + RDB_SYNTH_OPTIMIZATION_RESULTS,
            f + " " + RDB_SYNTH_FORMAL_VERIFICATION_SUB_FOLDER,
            RDB_SYNTH_SOURCE_ASSIGNMENTS,
            RDB_SYNTH_PARAMETERS_PER_ENTITY_INSTANCE,
            "Design Partition Status",
            "Partition Status",
            "Partition \"root_partition\"",
            RDB_SYNTH_PARTITION_DEPENDENTS,
            RDB_SYNTH_REGISTER_STATS,
            f + " " + RDB_NETLIST_OPTIMIZATIONS,
            RDB_SYNTH_MAST_MUX_STATS};
}
NAMES tail_of(const std::string &f)
{
    return {"Estimated Delay Histogram", f + " " + RDB_EQUATIONS, f + " " + RDB_INI_USAGE_TABLE_NAME,
            f + " " + RDB_INI_STATS_TABLE_NAME, f + " " + RDB_MESSAGE_OBJECT_NAME};
}
// The partition group goes after the 22 fixed entries and before the last two, so the full head
// list has 24 names plus the group. The head is taken by value because it is extended here.
NAMES with_group(NAMES head, const NAMES &group)
{
    head.insert(head.end(), group.begin(), group.end());
    head.push_back("XCB Migration Guide");
    head.push_back(RDB_SYNTH_LPM_PARAMETER_SETTINGS);
    return head;
}
} // namespace

// ---- panel order ------------------------------------------------------------------
TEST(KcuKisReorder, ListsPerFolderAndThePartitionGroupOnlyInTheMapperFolder)
{
    KCU_FRAME_FIXTURE f;
    REORDER_RECORDER recorder;
    const std::string mapper = RDB_TECHNOLOGY_MAPPER2;
    RDB_FOLDER_OBJECT root(mapper);
    const std::string f_ = mapper + " ";
    // The names are added out of order on purpose. "Part" looks like the start of a partition
    // panel but must not join the group, and the root partition already has its own place in the
    // head list, so it must not appear twice.
    for (const std::string &name : {std::string("Zeta"), f_ + RDB_MESSAGE_OBJECT_NAME, std::string("Partition \"b\""),
                                    std::string("partition \"c\""), std::string("Partition \"root_partition\""),
                                    std::string("Estimated Delay Histogram"), std::string("Partition \"a\""),
                                    std::string(RDB_SYNTH_MAST_MUX_STATS), f_ + "Summary", std::string("Part")})
        table_in(&root, name);
    // Nested folders, each ordered before its parent under its own name.
    RDB_FOLDER_OBJECT *l1 = rdb_get_folder_by_name(&root, "Level One", true);
    RDB_FOLDER_OBJECT *l2 = rdb_get_folder_by_name(l1, "Level Two", true);
    RDB_FOLDER_OBJECT *l3 = rdb_get_folder_by_name(l2, "Level Three", true);
    // A partition table outside the mapper folder. It shows that the group depends on the folder's
    // name and not on what the folder holds.
    table_in(l3, "Partition \"x\"");
    table_in(l3, "Level Three Summary");
    // The two closed folders, in other letter case: placed, not entered.
    RDB_FOLDER_OBJECT *assignments = rdb_get_folder_by_name(&root, "SYNTH source ASSIGNMENTS", true);
    // A folder inside each closed folder. If the walk entered them, the recorder would see more
    // than the four folders expected below.
    rdb_get_folder_by_name(assignments, "Inside", true);
    RDB_FOLDER_OBJECT *parameters = rdb_get_folder_by_name(&root, RDB_SYNTH_PARAMETERS_PER_ENTITY_INSTANCE, true);
    rdb_get_folder_by_name(parameters, "Inside Too", true);

    kcu_kis_reorder_report_panels(&root);
    // The deepest folder is reported first and the mapper folder last. Neither closed folder nor
    // its content is in the list.
    EXPECT_EQ(recorder.folders(), (NAMES{"Level Three", "Level Two", "Level One", mapper}));
    const REORDER_RECORDER::CALL *top = recorder.of(mapper);
    ASSERT_NE(top, nullptr);
    // Sorted by bytes: the lower-case "partition" after the upper-case ones.
    EXPECT_EQ(top->head, with_group(head_of(mapper), {"Partition \"a\"", "Partition \"b\"", "partition \"c\""}));
    // Index 17 is entry 18 of the head list, the fixed place of the root partition.
    EXPECT_EQ(top->head[17], "Partition \"root_partition\"");
    EXPECT_EQ(top->tail, tail_of(mapper));
    // Elsewhere no group, whatever the folder holds.
    EXPECT_EQ(recorder.of("Level Three")->head, with_group(head_of("Level Three"), {}));
    EXPECT_EQ(recorder.of("Level One")->tail, tail_of("Level One"));

    // Panels named in the head list come first, then the unlisted ones in their old relative
    // order, then those of the tail list. Names are matched exactly when placing: the parameters
    // folder moves to the head, while "SYNTH source ASSIGNMENTS" differs in case from its entry
    // and stays among the unlisted ones. The test that keeps the walk out of it does ignore case.
    EXPECT_EQ(names_of(&root),
              (NAMES{f_ + "Summary", RDB_SYNTH_PARAMETERS_PER_ENTITY_INSTANCE, "Partition \"root_partition\"",
                     RDB_SYNTH_MAST_MUX_STATS, "Partition \"a\"", "Partition \"b\"", "partition \"c\"", "Zeta",
                     "Part", "Level One", "SYNTH source ASSIGNMENTS", "Estimated Delay Histogram",
                     f_ + RDB_MESSAGE_OBJECT_NAME}));
    // The summary was added after the partition table and is moved in front of it by the head
    // list.
    EXPECT_EQ(names_of(l3), (NAMES{"Level Three Summary", "Partition \"x\""}));
    EXPECT_TRUE(KCU_FRAME_FIXTURE::has_debug_line("Report folder to reorder: Level Two"));
    EXPECT_INTERNAL_ERROR(kcu_kis_reorder_report_panels(nullptr), "results_folder != NULL");
}

// ---- source-file type texts ----------------------------------------------------------
TEST(KcuKisFilesRead, TypeTexts)
{
    // Turns bit numbers into a flag word, so the rows can name bits: {3, 9} gives 8 + 512 = 520.
    auto flags = [](std::initializer_list<int> bits) {
        int word = 0;
        for (int b : bits)
            word |= 1 << b;
        return word;
    };
    // The blank at the end belongs to each text. The pieces are joined without a separator, so the
    // finished texts end with a blank too.
    const std::string user = std::string(RDB_SYNTH_FILE_TYPE_USER) + " ";
    const std::string found = std::string(RDB_SYNTH_FILE_TYPE_AUTOFOUND) + " ";
    const std::string megafn = std::string(RDB_SYNTH_FILE_TYPE_MEGAFN) + " ";
    const std::string autogen = std::string(RDB_SYNTH_FILE_TYPE_AUTOGEN) + " ";
    struct ROW
    {
        const char *what;
        int flags;
        uint16_t fio_type;
        int file_type;
        const char *name;
        std::string text;
    };
    // Bit 9 (user) wins over bit 3 (found). A recorded type wins over the extension: type 5 with
    // a.vhd reads as Verilog. Without one the extension decides, ignoring case. Bit 16 replaces
    // the language, and bit 8 puts the encrypted text in front. With bit 12 the last number
    // decides: 12 gives a plain file, 13 adds the user text and the language, and the other two
    // values tried give a megafunction, even with the user bit set.
    const ROW rows[] = {
        {"no flags", 0, 0, 0, "a.v", std::string(RDB_SYNTH_FILE_TYPE_OTHER) + " "},
        {"user, unknown extension", flags({9}), 0, 0, "a.xyz",
         user + RDB_SYNTH_FILE_TYPE_UNSPECIFIED + " File "},
        {"user, type from the name", flags({9}), 0, 0, "/p/a.VHD", user + "VHDL File "},
        {"user, recorded type wins", flags({9}), 5, 0, "a.vhd", user + "Verilog HDL File "},
        {"found, undescribed type", flags({3}), 46, 0, "a.tcl", found + "File "},
        {"user and found: user", flags({3, 9}), 47, 0, "a.sdc", user + "Timing Constraints File "},
        {"wizard", flags({9, 16}), 5, 0, "a.v", user + RDB_SYNTH_FILE_TYPE_WIZGEN + " File "},
        {"encrypted megafunction", flags({5, 8}), 5, 0, "a.v",
         std::string(RDB_SYNTH_FILE_TYPE_ENCRYPTED) + " " + megafn},
        {"maker's IP", flags({13}), 0, 0, "a.v", std::string(RDB_SYNTH_FILE_TYPE_LUMETAIP) + " File "},
        {"automatic, type 12", flags({12}), 0, 12, "a.v", autogen + "File "},
        {"automatic, type 13, user", flags({12, 9}), 7, 13, "a.vhd", autogen + user + "VHDL File "},
        {"automatic, other type", flags({12, 9}), 7, 2, "a.vhd", autogen + megafn},
        {"automatic, encrypted", flags({12, 8}), 0, 4, "a", std::string(RDB_SYNTH_FILE_TYPE_ENCRYPTED) + " " +
                                                              autogen + megafn},
    };
    for (const ROW &r : rows)
        EXPECT_EQ(kcu_kis_source_file_type_text(r.flags, r.fio_type, r.file_type, r.name), r.text) << r.what;
}

// ---- a synthesis run over the design fixture --------------------------------------------
namespace
{
// The design environment of the fake fitter over a project "syn" in the
// fixture's folder, its frame current, and the tool report's folder "Syn".
struct SYN_RUN : KCU_FRAME_FIXTURE
{
    // The order matters. Old reports and switch usage are cleared first because the panels under
    // test show both. The project directory is set before the environment is created, and the
    // framework must be current before its application name is used to make the report folder.
    SYN_RUN()
    {
        pin_report_machine();
        RDB_REPORT::free_all_reports();
        cfg_clear_usage();
        gen_set_project_dir_path(dir.str());
        facade = kcu_create_khd_fake_fitter_environment(DEV_PART_DRE25F256C8, "syn", true);
        fw = &kcu_get_fake_fitter_env_framework();
        fw->make_current();
        gen_set_project_output_directory(dir.str());
        report = facade->get_current_rdb_report();
        // An application folder carries the application's name.
        folder = rdb_get_folder_by_name(report->get_main_folder(), fw->get_app_name(), true);
        // The panel functions add to the report's current folder and treat a missing one as an
        // internal error.
        report->set_current_folder(folder);
        ns = facade->get_revision_section();
        // A synthesis revision carries its synthesis settings.
        ns->get_or_create_section(12, "");
        // Nothing the set-up posted is part of the run.
        msg_clear_recorded();
    }
    ~SYN_RUN()
    {
        // The command line and the customer build flag are process-wide and are changed by single
        // tests, so they are put back here for the tests that follow.
        kexe_set_command_line(nullptr);
        gen_set_customer_build(false);
        kcu_destroy_khd_fake_fitter_environment();
        // The framework outlives the environment, so its pointer to the destroyed facade has to be
        // cleared.
        kcu_get_fake_fitter_env_framework().set_facade(nullptr);
        RDB_REPORT::free_all_reports();
        gen_set_project_output_directory("");
        gen_unpin_all_for_test();
        hdb_reset_simple_name_mode();
    }
    std::string app() const { return fw->get_app_name(); }
    HDB_INSTANCE_NAME *root() const { return ns->get_rooted_at(); }

    // Design entities: the root's "top", and "sub" in library "work" read
    // from sub.v, declared at line 3.
    void add_hierarchy()
    {
        // Two entities that differ in what can be reported. "sub" has a design unit with library,
        // file and line. "top" has none, so its library reads "N/A" and its file cell is empty.
        HDB_SOURCE_COMPONENT *top = ns->create_component("top");
        HDB_SOURCE_COMPONENT *sub = ns->create_component("sub");
        sub->set_second_name("work");
        HDB_SOURCE_FILE *sub_file = ns->create_source_file("sub.v", 5);
        HDB_DESIGN_UNIT *unit = ns->create_design_unit("sub", HDB_DESIGN_UNIT_TYPE_MODULE, "work", sub_file);
        unit->set_location(std::make_shared<MSG_LOCATION_SCHEMA>("sub.v", 3, "module sub"));
        root()->set_source_component(top);
        // Created out of order so that the sorted output can be told from creation order. By text
        // u10 comes before u2.
        for (const char *name : {"u2", "u10", "u1"})
        {
            HDB_INSTANCE_NAME *child = root()->create_child(name);
            child->set_source_component(sub);
            // The place of the instantiation, not of the declaration. It supplies the "Hierarchy
            // Up File" column, while sub.v above supplies the file name column.
            child->set_location_schema(std::make_shared<MSG_LOCATION_SCHEMA>("top.v", 7, name));
        }
        // Bit 31 is what makes the last column read "Yes", and u1 is the one instance that has it.
        // The constant is unsigned because shifting a signed 1 that far would overflow an int.
        root()->find_child("u1")->set_flag(1U << 31);
        HDB_INSTANCE_NAME *leaf = root()->find_child("u2")->create_child("leaf");
        leaf->set_source_component(top); // "top" has no design unit
        // A map runs in key order, so the pins are created as clk, dout, io whatever the order
        // written here.
        for (const auto &[name, kind] : std::map<std::string, uint32_t>{
                 {"dout", HDB_INSTANCE_KIND_OUTPUT_PIN}, {"clk", HDB_INSTANCE_KIND_INPUT_PIN},
                 {"io", HDB_INSTANCE_KIND_BIDIR_PIN}})
        {
            HDB_INSTANCE_NAME *pin = root()->create_child(name);
            // The kind separates the two panels: pins are left out of the entity instances and,
            // with the root, make up the pin panel.
            pin->set_kind(kind);
            pin->set_source_component(top);
        }
    }

    CMP_FACADE *facade = nullptr;
    KCU_FRAMEWORK *fw = nullptr;
    RDB_REPORT *report = nullptr;
    RDB_FOLDER_OBJECT *folder = nullptr;
    HDB_NAMESPACE *ns = nullptr;
};
} // namespace

TEST(KcuKisInstances, EntityInstancesAndAllPins)
{
    SYN_RUN run;
    ASSERT_NE(run.facade, nullptr);
    run.add_hierarchy();
    // Full names carry the entities outside simple name mode.
    hdb_reset_simple_name_mode();
    kcu_kis_create_entity_instances_panel(run.fw);
    kcu_kis_create_all_pins_panel(run.fw);
    auto *instances = run.folder->find_object(run.app() + " Entity Instances");
    auto *pins = run.folder->find_object(run.app() + " All Pins");
    ASSERT_NE(instances, nullptr);
    ASSERT_NE(pins, nullptr);
    // Both panels share these columns. For u1 they read: node, full name sub:u1, entity sub,
    // library work from the design unit's side, sub.v where it is declared, top.v where it is
    // instantiated, and Yes from bit 31.
    const std::vector<std::string> header = {RDB_COMPILATION_HIERARCHY_NODE, RDB_FULL_HIERARCHY_NAME, RDB_ENTITY_NAME,
                                             RDB_LIBRARY_NAME, RDB_SYNTH_FILE_NAME, "Hierarchy Up File",
                                             "DBH Tappable"};
    // Children by unit name ("u10" before "u2"), each with its sub-tree;
    // the node text is indented by the bars of the path plus one.
    EXPECT_EQ(kvtest::table_texts(instances),
              (ROWS{header,
                    {"|", "|", "top", "N/A", "", "", "No"},
                    {" |u1|", "sub:u1", "sub", "work", "sub.v", "top.v", "Yes"},
                    {" |u10|", "sub:u10", "sub", "work", "sub.v", "top.v", "No"},
                    {" |u2|", "sub:u2", "sub", "work", "sub.v", "top.v", "No"},
                    {"  |leaf|", "sub:u2|top:leaf", "top", "N/A", "", "", "No"}}));
    // The root and its pins of all three kinds.
    EXPECT_EQ(kvtest::table_texts(pins), (ROWS{header,
                                               {"|", "|", "top", "N/A", "", "", "No"},
                                               {" |clk|", "top:clk", "top", "N/A", "", "", "No"},
                                               {" |dout|", "top:dout", "top", "N/A", "", "", "No"},
                                               {" |io|", "top:io", "top", "N/A", "", "", "No"}}));
    // The entity cell points at the declaration; the node cell at the instance.
    const auto *table = static_cast<RDB_TABLE_OBJECT *>(instances);
    // Row 0 is the header and row 1 the root, so row 2 is u1, and column 2 holds its entity. The
    // cell must be of the kind that carries a location, or the report could not link to the
    // source.
    const auto *entity = dynamic_cast<const RDB_TABLE_LOCATION_SCHEMA_ELEMENT *>(table->get_element(2, 2));
    ASSERT_NE(entity, nullptr);
    ASSERT_NE(entity->get_location(), nullptr);
    EXPECT_EQ(entity->get_location()->get_line(), 3);
    EXPECT_EQ(static_cast<const RDB_TABLE_LOCATION_SCHEMA_ELEMENT *>(table->get_element(2, 0))->get_hpath(), "u1");
    EXPECT_EQ(instances->get_creator_module(), run.fw->get_dbg_name());
    // Hidden unless the switch is on (one switch for both).
    EXPECT_FALSE(instances->get_visible());
    EXPECT_FALSE(pins->get_visible());
}

TEST(KcuKisInstances, SwitchesAndErrors)
{
    SYN_RUN run;
    run.add_hierarchy();
    // The switch is named after one panel but also shows the other, which is why the pin panel is
    // the one checked for visibility.
    cfg_set_value("kcu_kis_show_entity_instances_panel", "on");
    cfg_set_value("khd_use_entity_inst_naming_in_reports", "on");
    kcu_kis_create_all_pins_panel(run.fw);
    RDB_OBJECT *pins = run.folder->find_object(run.app() + " All Pins");
    ASSERT_NE(pins, nullptr);
    EXPECT_TRUE(pins->get_visible());
    kcu_kis_create_entity_instances_panel(run.fw);
    // Short paths in the nodes.
    const ROWS rows = kvtest::table_texts(run.folder->find_object(run.app() + " Entity Instances"));
    // Header, root, u1, u10, u2 and leaf. The three pins are not entity instances. The size is
    // asserted because the lines below index up to row 5.
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[1][0], "|");
    EXPECT_EQ(rows[5][0], "  |u2|leaf|");
    // In simple name mode full names carry the instance names alone.
    ASSERT_TRUE(hdb_is_simple_name_mode());
    // Outside simple name mode the same instance reads "sub:u2|top:leaf".
    EXPECT_EQ(rows[5][1], "u2|leaf");
    // A second panel of the same name is refused (and freed).
    kcu_kis_create_all_pins_panel(run.fw);
    // The pin panel was created first and appears once, so the second attempt left the folder
    // unchanged.
    EXPECT_EQ(names_of(run.folder), (NAMES{run.app() + " All Pins", run.app() + " Entity Instances"}));

    // A child without a source component has no entity name to show, and the walk stops with an
    // internal error when it gets there.
    HDB_INSTANCE_NAME *orphan = run.root()->create_child("orphan");
    (void)orphan;
    EXPECT_INTERNAL_ERROR(kcu_kis_create_entity_instances_panel(run.fw), "component_name != nullptr");
    // Without a current folder there is nowhere to put the panel, which is caught as an internal
    // error as well.
    run.report->set_current_folder(nullptr);
    EXPECT_INTERNAL_ERROR(kcu_kis_create_entity_instances_panel(run.fw), "saved_folder != 0");
}

TEST(KcuKisDesignUnits, JsonPanelVisibleOnlyWithItsSwitchAndBytesThatAreNotUtf8)
{
    SYN_RUN run;
    // The byte 0xff can't occur in UTF-8, and JSON text must be valid Unicode.
    run.ns->create_design_unit("ent\xff", HDB_DESIGN_UNIT_TYPE_ENTITY, "work");
    kcu_kis_add_design_units_panel(run.fw);
    const auto *panel = dynamic_cast<RDB_TEXT_OBJECT *>(run.folder->find_object("Design Units"));
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->get_is_json());
    EXPECT_FALSE(panel->get_visible());
    ASSERT_NE(panel->get_text(), nullptr);
    // The bad byte becomes U+FFFD, which is the three bytes ef bf bd in UTF-8. The comparison is
    // of the whole text, so the indentation and the order of the keys are fixed by it as well.
    EXPECT_EQ(*panel->get_text(), "[\n"
                                  "    {\n"
                                  "        \"entity\": \"ent\xef\xbf\xbd\",\n"
                                  "        \"library\": \"work\",\n"
                                  "        \"type\": \"entity\",\n"
                                  "        \"type_enum\": 1\n"
                                  "    }\n"
                                  "]");
    cfg_set_value("kcu_kis_show_design_units", "on");
    // The hidden panel is taken out first, so the lookup below can only find the one made with the
    // switch on.
    run.folder->remove_object_from_list(run.folder->find_object("Design Units"));
    kcu_kis_add_design_units_panel(run.fw);
    EXPECT_TRUE(run.folder->find_object("Design Units")->get_visible());
}

TEST(KcuKisFilesRead, RowsConstraintFilesAndTheEditorCommand)
{
    SYN_RUN run;
    // An ordinary file with known content, so its digest can be computed and compared. The pipe
    // made next to it must not be read: opening a pipe that has no writer would block the test,
    // and its digest cell stays empty.
    kvtest::write_file(run.dir.path() / "user.sdc", "create_clock -period 5 clk\n");
    ::mkfifo((run.dir.path() / "pipe.sdc").c_str(), 0600);
    // The name holds characters that mean something to Tcl: a quote, a command in brackets and a
    // variable. It is used again below to try the editor command.
    HDB_SOURCE_FILE *v = run.ns->create_source_file("a\"[x]$y.v", 5);
    v->set_flag(9);
    v->set_md5_digest("0123");
    HDB_SOURCE_FILE *listed = run.ns->create_source_file("listed.sdc", 0);
    listed->set_fio_type(47);
    listed->set_flag(9);
    // Source files of the recorded types 149 and 153 do not get a row in the table.
    run.ns->create_source_file("hidden.v", 0)->set_fio_type(149);
    run.ns->create_source_file("hidden2.v", 0)->set_fio_type(153);
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    ASSERT_TRUE(acf->is_project_open());
    // listed.sdc is already a source file and must not appear a second time. LISTED.sdc differs in
    // case, counts as another file and gets a row. Its digest is empty, as no such file is written
    // here.
    for (const char *value : {"listed.sdc", "LISTED.sdc", "user.sdc", "pipe.sdc"})
    {
        ACF_MGR_INPUT_PARAMETERS params(static_cast<ACF_VARIABLE_TYPE_ENUM>(84));
        params.set_value(value);
        ASSERT_NE(acf->set_assignment(params), nullptr);
    }
    // Another constraint variable does not count.
    acf->set_global_assignment(static_cast<ACF_VARIABLE_TYPE_ENUM>(83), "global.sdc");

    // The function only builds the table and adds it to no folder, so the caller owns it.
    std::unique_ptr<RDB_TCL_TABLE_OBJECT> table(kcu_kis_create_files_read_table(run.facade, "Files"));
    const std::string dir = run.dir.str();
    const std::string user = std::string(RDB_SYNTH_FILE_TYPE_USER) + " ";
    const char *sdc = "User Synopsys Design Constraints File";
    EXPECT_EQ(kvtest::table_texts(table.get()),
              (ROWS{{RDB_SYNTH_USER_FILE_NAME, RDB_SYNTH_FILE_TYPE, RDB_SYNTH_ABSOLUTE_FILE_NAME, "Library", "MD5"},
                    {"a\"[x]$y.v", user + "Verilog HDL File ", "a\"[x]$y.v", "", "0123"},
                    {"listed.sdc", user + "Timing Constraints File ", "listed.sdc", "", ""},
                    {"LISTED.sdc", sdc, "LISTED.sdc", "", ""},
                    {"user.sdc", sdc, "user.sdc", "", ktl_md5_hex("create_clock -period 5 clk\n")},
                    {"pipe.sdc", sdc, "pipe.sdc", "", ""}}));
    EXPECT_EQ(table->get_option_flags() & 1U, 1U);
    // Collecting the constraint files leaves the assignment manager without a trait filter or a
    // read lock, so later users of it see all assignments.
    EXPECT_EQ(acf->get_variable_trait_filter(), 0);
    EXPECT_FALSE(acf->is_read_locked());
    ASSERT_EQ(table->get_cmd_templates().size(), 1u);
    const RDB_TCL_TABLE_CMD_TEMPLATE *open = table->get_cmd_templates()[0];
    // %COL_2% stands for the cell in column 2 counted from zero, the absolute file name. The
    // quotes around it are part of the template, so the substituted text must be escaped to stay
    // one Tcl word.
    EXPECT_EQ(open->command, "kui_open_editor \"Text Editor\" -path \"%COL_2%\"");
    EXPECT_EQ((std::vector<std::string>{open->name, open->menu_text, open->tool_tip}),
              (std::vector<std::string>{"Open Source File", "Open Source File", "Open Source File"}));
    EXPECT_EQ(open->row, -1);
    EXPECT_EQ(open->column, -1);

    // The file name reaches the editor as one literal argument; nothing in
    // it runs.
    Tcl_Interp *interp = Tcl_CreateInterp();
    ASSERT_EQ(Tcl_Eval(interp, "set ran 0; proc x {} {set ::ran 1}; proc kui_open_editor {args} {set ::got $args}"),
              TCL_OK);
    // Row 1 is the first file, since row 0 holds the column titles.
    const std::string command = table->get_command_for_row(open, 1);
    ASSERT_EQ(Tcl_Eval(interp, command.c_str()), TCL_OK) << command << ": " << Tcl_GetStringResult(interp);
    Tcl_Eval(interp, "list [llength $got] [lindex $got 0] [lindex $got 1] [lindex $got 2] $ran");
    // Three arguments arrive, the file name is unchanged to the character, and ran is still 0.
    EXPECT_STREQ(Tcl_GetStringResult(interp), "3 {Text Editor} -path {a\"[x]$y.v} 0");
    // More names that could split or alter a command: a blank, a backslash, braces, a newline and
    // a semicolon in the first, a tab, a variable and a control character in the second.
    for (const std::string &name : {std::string("two words\\{ }\n;x"), std::string("\t$::ran\x01")})
    {
        RDB_TCL_TABLE_OBJECT one("One");
        one.add_row(rdb_create_row({"", "", name}));
        // This table has no title row, so its only file is in row 0.
        const std::string each = one.get_command_for_row(open, 0);
        ASSERT_EQ(Tcl_Eval(interp, each.c_str()), TCL_OK) << each;
        // The wanted name is set through the C interface, which does not parse it, and is compared
        // inside Tcl. That avoids having to quote it a second time in the test.
        Tcl_SetVar(interp, "want", name.c_str(), 0);
        Tcl_Eval(interp, "list [llength $got] [expr {[lindex $got 2] eq $want}] $ran");
        EXPECT_STREQ(Tcl_GetStringResult(interp), "3 1 0") << each;
    }
    Tcl_DeleteInterp(interp);
}

TEST(KcuKisDefaultParameters, ReportableAssignmentsOnly)
{
    SYN_RUN run;
    // Without default parameters there is no table at all, rather than one with only a header. The
    // caller has to allow for null.
    EXPECT_EQ(kcu_kis_create_default_parameter_table(run.facade, "P"), nullptr);
    HDB_SECTION *section = run.ns->get_or_create_section(11, "");
    HDB_CREATE_ASGN_INFO info;
    info.section_type = 11;
    info.value = "8";
    HDB_ASSIGNMENT *hidden = section->create_assignment(info);
    hidden->set_name("HIDDEN");
    // Flag 5 keeps an assignment out of the report. It is then the only one, so again no table is
    // made.
    hidden->set_flag(5);
    // Every assignment of flag 5: no table.
    EXPECT_EQ(kcu_kis_create_default_parameter_table(run.facade, "P"), nullptr);
    info.value = "16";
    // With one reportable assignment the table appears, and the hidden one still has no row in it.
    section->create_assignment(info)->set_name("WIDTH");
    std::unique_ptr<RDB_TABLE_OBJECT> table(kcu_kis_create_default_parameter_table(run.facade, "P"));
    EXPECT_EQ(kvtest::table_texts(table.get()), (ROWS{{RDB_NAME, RDB_SETTING}, {"WIDTH", "16"}}));
    EXPECT_TRUE(KCU_FRAME_FIXTURE::has_debug_line("default param: WIDTH, value: 16"));
}

// ---- settings, statistics and partition panels ----------------------------------------
TEST(KcuKisPanels, StatisticsNamesReplacementAndSettingsAtTheTop)
{
    SYN_RUN run;
    // The statistics list switches by how often they were read. The limit is lowered to 1 so that
    // the few reads made below are enough.
    cfg_set_value("cfg_min_accessed_to_report", "1");
    cfg_set_value("kcu_demo_switch", "on");
    for (int i = 0; i < 3; ++i)
        cfg_is_on("kcu_demo_switch");
    // The blank at the end stays even when no partition is named, so lookups of the plain table
    // need it too.
    const std::string stats = run.app() + " " + RDB_INI_STATS_TABLE_NAME + " ";
    std::unique_ptr<RDB_TABLE_OBJECT> plain(kcu_kis_create_ini_stats_table(run.fw, ""));
    std::unique_ptr<RDB_TABLE_OBJECT> of_p(kcu_kis_create_ini_stats_table(run.fw, "p"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->get_name(), stats);
    EXPECT_EQ(of_p->get_name(), stats + "for Partition \"p\"");
    const ROWS rows = kvtest::table_texts(plain.get());
    // Titles, the fixed row that names the two control switches, and at least one switch. Switches
    // read elsewhere may add rows, so the exact number is not checked.
    ASSERT_GE(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{RDB_OPTION, RDB_ACCESSES}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"Control with cfg_max_to_report and cfg_min_accessed_to_report", "--"}));

    // A second call replaces the table, which moves to the folder's end.
    const std::string usage = run.app() + " " + RDB_INI_USAGE_TABLE_NAME;
    const std::string summary = run.app() + " " + RDB_SYNTH_PARTITION_SUMMARY;
    kcu_kis_add_ini_usage_panel(run.fw);
    kcu_kis_add_partition_summary_panel(run.fw);
    table_in(run.folder, "Other");
    // Only tested for null here. The next call replaces the table, so this pointer must not be
    // used after it.
    RDB_OBJECT *first_usage = run.folder->find_object(usage);
    ASSERT_NE(first_usage, nullptr);
    kcu_kis_add_ini_usage_panel(run.fw);
    kcu_kis_add_partition_summary_panel(run.fw);
    // "Other" was added after both tables and now stands first, and each table is there once. The
    // second calls therefore took the old ones out and appended new ones.
    EXPECT_EQ(names_of(run.folder), (NAMES{"Other", usage, summary}));
    EXPECT_EQ(run.folder->find_object(usage)->get_creator_module(), run.fw->get_dbg_name());

    // Settings: the folder at the top, the compiler settings at its top,
    // above a default-parameter table added earlier.
    RDB_FOLDER_OBJECT *settings = rdb_get_folder_by_name(run.folder, RDB_SETTINGS, true);
    table_in(settings, run.app() + " " + RDB_DEFAULT_PARAMETER_SETTINGS);
    // Released rather than removed, so the folder survives and can be added again, this time at
    // the end.
    run.folder->release_object(settings);
    run.folder->add_object_to_list(settings);
    kcu_kis_add_settings_panels(run.fw, kcu_compiler_settings_file_categories, kcu_compiler_settings_report_types);
    kcu_kis_add_settings_panels(run.fw, kcu_compiler_settings_file_categories, kcu_compiler_settings_report_types);
    // A settings folder that already exists is filled where it stands. Only a newly made one goes
    // to the front, as the check further down shows after the old folder has been removed.
    EXPECT_EQ(names_of(run.folder).back(), RDB_SETTINGS);
    // Two calls leave one compiler settings table, placed above the parameter table that was there
    // before.
    EXPECT_EQ(names_of(settings), (NAMES{run.app() + " " + RDB_SETTINGS, run.app() + " " + RDB_DEFAULT_PARAMETER_SETTINGS}));
    // The folder is given up here, so the settings pointer must not be used from now on.
    run.folder->remove_object_from_list(settings);
    kcu_kis_add_settings_panels(run.fw, kcu_compiler_settings_file_categories, kcu_compiler_settings_report_types);
    EXPECT_EQ(names_of(run.folder).front(), RDB_SETTINGS);

    kcu_kis_add_ini_stats_panel(run.fw, "");
    EXPECT_NE(run.folder->find_object(stats), nullptr);
    run.report->set_current_folder(nullptr);
    EXPECT_INTERNAL_ERROR(kcu_kis_add_ini_usage_panel(run.fw), "folder != NULL");
    EXPECT_INTERNAL_ERROR(kcu_kis_add_partition_summary_panel(run.fw), "folder");
}

TEST(KcuKisPanels, ResourcePanelsDevicesAndFolders)
{
    SYN_RUN run;
    const std::string results = run.app() + " " + RDB_SYNTH_OPTIMIZATION_RESULTS;
    struct CASE
    {
        const char *what;
        bool current_device;   // else a typical device is made
        bool typical_label;    // the current device reads "Typical"
        bool macrocell;        // the device has element 252
    };
    const CASE cases[] = {
        {"no current device", false, false, false},
        {"current device", true, false, false},
        {"current device labelled typical", true, true, false},
        {"macrocell device", true, false, true},
    };
    for (const CASE &c : cases)
    {
        // The cases share one run, so the device and the panels of the case before have to go
        // first.
        DMGR_UTILITY::destroy_device();
        while (!run.folder->get_objects().empty())
            run.folder->remove_object_from_list(run.folder->get_objects().front());
        if (c.current_device)
        {
            ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_DRE25F256C8));
            DEV_BASIC_INFO *info = DMGR_UTILITY::get_current_device()->get_basic_info();
            // The label alone makes the current device look like one made for the report. It must
            // still be there afterwards, so the clean-up has to go by who made the device and not
            // by its label.
            if (c.typical_label)
                info->set_string_data(0, "Typical");
            if (c.macrocell)
                info->set_element(DEV_ELEMENT_DESC(static_cast<DEV_ELEMENT_ENUM>(252), DEV_DATA_ITEMS({}, {}, {})));
        }
        // Null in the first case. The comparison below then shows that the device made for the
        // panels is gone, and in the others that the current device was not swapped.
        const DEV_DEVICE *before = DMGR_UTILITY::get_current_device();
        kcu_kis_add_resource_usage_panels(run.fw, "root_partition");
        // A typical device made here is gone again; a current one stays.
        EXPECT_EQ(DMGR_UTILITY::get_current_device(), before) << c.what;
        // The register statistics fill the optimization results unless the
        // device has macrocells; the general information stays away.
        RDB_FOLDER_OBJECT *folder = rdb_get_folder_by_name(run.folder, results, false);
        // With element 252 there are no register statistics, and because nothing else here fills
        // the optimization results, their folder must not be made either.
        EXPECT_EQ(folder != nullptr, !c.macrocell) << c.what;
        if (folder != nullptr)
        {
            EXPECT_EQ(rdb_get_folder_by_name(folder, RDB_SYNTH_GENERAL_INFO, false), nullptr) << c.what;
        }
    }
    // The imported partition's report keeps a typical device made for it.
    DMGR_UTILITY::destroy_device();
    // Unlike the resource panels above, this function leaves its typical device in place, so a
    // caller finds a current device where there was none.
    kcu_kis_add_imported_partition_report(run.fw, &KHD_ROOT::get().get_design("").get_top_partition());
    ASSERT_NE(DMGR_UTILITY::get_current_device(), nullptr);
    EXPECT_EQ(DMGR_UTILITY::get_current_device()->get_basic_info()->get_string_data(0), "Typical");
    EXPECT_TRUE(KCU_FRAME_FIXTURE::has_debug_line("kcu_kis_add_imported_partition_report (partition: root_partition)"));
}

TEST(KcuKisPanels, FlowLogAndPreservedAssignments)
{
    SYN_RUN run;
    RDB_REPORT flow("flow");
    kcu_kis_append_command_line_to_flow_log(&flow, "syn top"); // no "Flow Log": nothing
    EXPECT_TRUE(flow.get_main_folder()->get_objects().empty());
    auto *log = new RDB_TEXT_OBJECT("Flow Log");
    log->set_text("korvane_syn\n");
    flow.get_main_folder()->add_object_to_list(log);
    kcu_kis_append_command_line_to_flow_log(&flow, "syn top --part=x");
    // The command line is added after the existing text with a newline of its own, so earlier
    // entries are kept.
    EXPECT_EQ(*log->get_text(), "korvane_syn\nsyn top --part=x\n");
    EXPECT_INTERNAL_ERROR(kcu_kis_append_command_line_to_flow_log(&flow, nullptr), "report != 0 && cmd_line != 0");
    // The text object is renamed so that the lookup finds the table of that name instead. An
    // object of the wrong kind is an internal error, while a missing one is ignored.
    log->set_name("Flow Log ");
    table_in(flow.get_main_folder(), "Flow Log");
    EXPECT_INTERNAL_ERROR(kcu_kis_append_command_line_to_flow_log(&flow, "x"), "batch_log != 0");

    // A header-only table is deleted; its folder stays.
    std::unique_ptr<HDB_NAMESPACE> empty = HDB_NAMESPACE::create("p", "p");
    // The namespace has no assignments, so the table would have only its titles.
    kcu_kis_add_preserved_assignmen_panel(run.fw, empty.get(), "blk");
    RDB_FOLDER_OBJECT *preserved = rdb_get_folder_by_name(run.folder, RDB_PRESERVED_ASSIGNMENTS_TABLE_NAME, false);
    ASSERT_NE(preserved, nullptr);
    EXPECT_TRUE(preserved->get_objects().empty());
    // One assignment is enough for a row. The second call then fills the folder that the first one
    // left behind, so the pointer held above is still good.
    hdb_set_assignment(*empty->get_design_root(), 2101, "PIN_A1", "LOCATION");
    kcu_kis_add_preserved_assignmen_panel(run.fw, empty.get(), "blk");
    EXPECT_EQ(names_of(preserved), (NAMES{"Partition \"blk\""}));
}

// ---- the printers --------------------------------------------------------------------------
namespace
{
using PRINTER = void (*)(bool);

// The last printer in the table of printers, its files written.
void print_final(bool successful)
{
    // Gives the printer with a result the same signature as the other four, so that it fits in one
    // table with them, and checks the result on the way.
    EXPECT_TRUE(kcu_kis_print_korvane_syn_final_report(successful));
}

struct PRINTED
{
    NAMES folder;       // the current folder's panels after the printer
    NAMES parent;       // the main folder's objects (the current folder's parent)
    bool same_current;  // the current folder is the one before
    std::string status; // the common summary's status row, when there is one
};

PRINTED print(SYN_RUN &run, PRINTER printer, bool success)
{
    // The folders are read only after the printer has returned, because panels are moved and
    // reordered while it runs.
    printer(success);
    PRINTED out;
    out.folder = names_of(run.folder);
    out.parent = names_of(run.report->get_main_folder());
    out.same_current = run.report->get_current_folder() == run.folder;
    // Not every printer makes a summary. Without one the status stays empty, and it is compared
    // only for the elaboration printer.
    if (const auto *summary = rdb_find_summary(run.folder, 0))
        out.status = summary->get_data(std::string(run.fw->get_app_name()) + " " + RDB_STATUS);
    return out;
}

bool has(const NAMES &names, const std::string &name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}
} // namespace

TEST(KcuKisPrinters, PanelsAndFoldersOfEachPrinter)
{
    struct CASE
    {
        const char *what;
        PRINTER printer;
        bool success;
        bool customer;
        NAMES present;        // suffixes after "<app> " unless they start with "!"
        NAMES absent;
        bool messages_in_parent;
    };
    // The rows list panels without the application's name. A leading "!" marks one whose name has
    // no such prefix, such as the settings folder.
    const std::string files = RDB_SYNTH_FILES_READ;
    const std::string partitions = RDB_SYNTH_PARTITION_SUMMARY;
    const std::string usage = RDB_INI_USAGE_TABLE_NAME;
    const std::string stats = std::string(RDB_INI_STATS_TABLE_NAME) + " ";
    const std::string messages = RDB_MESSAGES_STR;
    const std::string settings = std::string("!") + RDB_SETTINGS;
    // A failed elaboration still reports settings, files and switches but none of the panels that
    // need a finished design. A customer release drops the switch statistics. A failed synthesis,
    // precompiled or not, puts its messages in the parent folder instead of its own. The final
    // printer keeps its messages in its own folder either way.
    const CASE cases[] = {
        {"elaboration succeeded", kcu_kis_print_analysis_and_elaboration_report, true, false,
         {settings, files, partitions, "Entity Instances", "!Design Units", "All Pins", usage, stats, messages},
         {},
         false},
        {"elaboration failed", kcu_kis_print_analysis_and_elaboration_report, false, false,
         {settings, files, usage, stats, messages},
         {partitions, "Entity Instances", "!Design Units", "All Pins"},
         false},
        {"customer release", kcu_kis_print_analysis_and_elaboration_report, true, true, {usage, messages}, {stats},
         false},
        {"quick elaboration", kcu_kis_print_quick_elaboration_report, true, false, {files, messages}, {usage},
         false},
        {"synthesis succeeded", kcu_kis_print_korvane_syn_report, true, false, {stats + "for Partition \"root_partition\""},
         {messages}, false},
        {"synthesis failed", kcu_kis_print_korvane_syn_report, false, false, {}, {messages}, true},
        {"precompiled succeeded", kcu_kis_print_korvane_precompiled_partition_syn_report, true, false, {},
         {messages}, false},
        {"precompiled failed", kcu_kis_print_korvane_precompiled_partition_syn_report, false, false, {}, {messages},
         true},
        {"final succeeded", print_final, true, false,
         {settings, files, partitions, "Entity Instances", "!Design Units", "All Pins", usage, messages}, {},
         false},
        {"final failed", print_final, false, false, {messages}, {files, usage}, false},
    };
    for (const CASE &c : cases)
    {
        // A new run for each case, since panels left by one printer would satisfy the checks of
        // the next.
        SYN_RUN run;
        run.add_hierarchy();
        // The synthesis printers look up the current partition and stop with an internal error
        // without it.
        run.facade->set_kis_current_partition("root_partition");
        gen_set_customer_build(c.customer);
        // One switch that is set and read, with the limit at 1, gives the usage and statistics
        // panels something to show.
        cfg_set_value("cfg_min_accessed_to_report", "1");
        cfg_set_value("kcu_demo_switch", "on");
        cfg_is_on("kcu_demo_switch");
        REORDER_RECORDER recorder;
        const PRINTED printed = print(run, c.printer, c.success);
        // Expands a short name: "All Pins" gets the application's name in front, "!Design Units"
        // only loses its mark.
        auto full = [&](const std::string &name) { return name[0] == '!' ? name.substr(1) : run.app() + " " + name; };
        for (const std::string &name : c.present)
            EXPECT_TRUE(has(printed.folder, full(name))) << c.what << ": " << full(name);
        for (const std::string &name : c.absent)
            EXPECT_FALSE(has(printed.folder, full(name))) << c.what << ": " << full(name);
        EXPECT_EQ(has(printed.parent, full(messages)), c.messages_in_parent) << c.what;
        EXPECT_TRUE(printed.same_current) << c.what;
        // Every printer puts entity naming back as it found it.
        EXPECT_TRUE(hdb_is_simple_name_mode()) << c.what;
        if (c.printer == kcu_kis_print_analysis_and_elaboration_report)
        {
            // Tests the start of the status only, as other text may follow the word.
            EXPECT_EQ(printed.status.rfind(c.success ? RDB_SUCCESSFUL : RDB_FAILED, 0), 0u) << c.what;
        }
        if (c.printer == print_final)
        {
            // Ordered, and the report files written, either way.
            EXPECT_NE(recorder.of(run.app()), nullptr) << c.what;
            EXPECT_TRUE(std::filesystem::exists(run.dir.path() / ("syn." + std::string(run.fw->get_short_app_name()) +
                                                                  ".rpt")))
                << c.what;
        }
    }
}

TEST(KcuKisPrinters, QuickElaborationIgnoresItsFlagAndTheCommandLineGoesToTheFlowLog)
{
    // Kept outside the loop: the first pass, with true, fills these, and the second compares its
    // own panels and rows with them.
    NAMES with_true;
    ROWS files_true;
    for (const bool success : {true, false})
    {
        SYN_RUN run;
        run.add_hierarchy();
        run.ns->create_source_file("top.v", 5)->set_flag(9);
        // The printer takes no command line as an argument. It comes from this process-wide
        // setting, which the run's destructor clears.
        kexe_set_command_line("syn_tool syn --analysis");
        kcu_kis_print_quick_elaboration_report(success);
        const NAMES names = names_of(run.folder);
        const ROWS files = kvtest::table_texts(run.folder->find_object(run.app() + " " + RDB_SYNTH_FILES_READ));
        if (success)
        {
            with_true = names;
            files_true = files;
        }
        else
        {
            EXPECT_EQ(names, with_true);
            EXPECT_EQ(files, files_true);
        }
        const auto *log = dynamic_cast<const RDB_TEXT_OBJECT *>(
            run.facade->get_current_rdb_flow_report()->get_main_folder()->find_object("Flow Log"));
        // The text is looked at only when the flow report has a "Flow Log", since the printer's
        // append does nothing without one.
        if (log != nullptr && log->get_text() != nullptr)
        {
            EXPECT_NE(log->get_text()->find("syn_tool syn --analysis\n"), std::string::npos);
        }
    }
    // The titles, sub.v from the shared hierarchy and top.v added above.
    EXPECT_EQ(files_true.size(), 3u);
}

TEST(KcuKisPrinters, MissingPartitionsAreInternalErrors)
{
    SYN_RUN run;
    // An unset partition is caught before any lookup, with a message other than that for a name
    // that can't be found.
    EXPECT_INTERNAL_ERROR(kcu_kis_print_korvane_syn_report(true), "facade->get_kis_current_partition() != \"\"");
    run.facade->set_kis_current_partition("nowhere");
    EXPECT_INTERNAL_ERROR(kcu_kis_print_korvane_syn_report(true), "Couldn't find partition with block name \"nowhere\".");
    EXPECT_INTERNAL_ERROR(kcu_kis_print_korvane_precompiled_partition_syn_report(true),
                          "Couldn't find partition with block name \"nowhere\".");
    // An internal error leaves the printer early, so the naming mode can't be relied on here and
    // is set again by hand.
    hdb_set_simple_name_mode();
}

// A report file that cannot be written fails the last printer, with the
// error naming it, whether the step succeeded or not.
TEST(KcuKisPrinters, AFinalReportThatCannotBeWrittenFailsThePrinter)
{
    for (const bool successful : {true, false})
    {
        SCOPED_TRACE(successful);
        SYN_RUN run;
        run.add_hierarchy();
        const std::filesystem::path file =
            run.dir.path() / ("syn." + std::string(run.fw->get_short_app_name()) + ".rpt");
        // A directory in the report's place makes opening the file fail for any user, which taking
        // away write permission would not do for an administrator.
        std::filesystem::create_directories(file);
        EXPECT_FALSE(kcu_kis_print_korvane_syn_final_report(successful));
        const std::vector<std::string> lines = kvtest::posted_lines();
        ASSERT_FALSE(lines.empty());
        // The error must be the last line posted and must carry the full path and the system's
        // reason.
        EXPECT_EQ(lines.back(), "Error (20036): Can't write file \"" + file.string() + "\" -- Is a directory");
    }
}

TEST(KcuKisPrinters, FinalReportGolden)
{
    SYN_RUN run;
    run.add_hierarchy();
    HDB_SOURCE_FILE *top = run.ns->create_source_file("top.v", 5);
    top->set_flag(9);
    top->set_md5_digest("d41d8cd98f00b204e9800998ecf8427e");
    // Together with top.v this gives the golden report a user file with a digest and a found file
    // without one. The parameter added next brings in the default parameter table.
    run.ns->create_source_file("pll.kip", 22)->set_flag(3);
    HDB_CREATE_ASGN_INFO info;
    info.section_type = 11;
    info.value = "8";
    run.ns->get_or_create_section(11, "")->create_assignment(info)->set_name("WIDTH");
    EXPECT_TRUE(kcu_kis_print_korvane_syn_final_report(true));
    const std::string file = "syn." + std::string(run.fw->get_short_app_name()) + ".rpt";
    const std::string written = kvtest::read_file(run.dir.path() / file);
    // Checked before it is used, because building a string or path from a null pointer is
    // undefined.
    const char *data = std::getenv("KORVANE_TEST_DATA");
    ASSERT_NE(data, nullptr);
    const std::filesystem::path golden = std::filesystem::path(data) / "syn_final.rpt";
    // With this variable set, the golden file is rewritten before it is read, so the comparison
    // below then passes whatever the report holds. Check the changed file by eye before keeping
    // it. Binary mode keeps the line ends as they were written.
    if (std::getenv("KORVANE_UPDATE_GOLDEN"))
        std::ofstream(golden, std::ios::binary) << written;
    EXPECT_EQ(written, kvtest::read_file(golden));
}
