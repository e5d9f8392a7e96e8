// Entity-bound constraint files: source records, the read order, the
// per-partition SDC models and the design's file list.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "flownames/flownames.h"
#include "instancetree/instancetree.h"
#include "khd_root_fixture.h"
#include "kvsdc_design.h"
#include "khd_sdc_dir_model_utils_sys.h"
#include "khd_settings_design_fixture.h"
#include "khd_state_details_sys.h"
#include "pathkit/pathkit.h"
#include "runtimeinfo/runtimeinfo.h"
#include "sourcemodels/sourcemodels.h"

namespace
{
namespace fs = std::filesystem;

// The message ids posted() lines are checked against. Tests compare whole formatted lines, so a
// changed id, severity or wording fails them.
constexpr uint32_t WKHD_SDC_ENTITY_FILE_MISSING = 19182;
constexpr uint32_t EKHD_SDC_TCL_ENTITY_NO_ENTITY_OPTION = 19344;

// Builds the expected warning text. kind ("SDC" or "TCL") appears twice in the sentence, and path
// must be the absolute one, since the callers pass d.abs(...) and the comparison is exact.
std::string missing_text(const std::string &path, const std::string &kind)
{
    return "The Entity " + kind + " source file cannot be located: \"" + path + "\". Evaluation of this " + kind +
           " file will be skipped.";
}

// Renders the recorded messages in posting order, so one vector comparison checks count, order,
// severity, id and text together. It does not clear the recording; a test that wants just the
// messages of a later call runs msg_clear_recorded() first.
std::vector<std::string> posted()
{
    std::vector<std::string> lines;
    for (const MSG_RECORD &r : msg_recorded())
        lines.push_back(msg_format_line(r.type, r.id, r.text));
    return lines;
}

// Reads the debug recording, which is separate from what posted() reads. rfind with position 0 can
// match at the start of the text alone, so this is a prefix test; other channels are dropped.
std::vector<std::string> debug_lines(const std::string &prefix)
{
    std::vector<std::string> lines;
    for (const MSG_DEBUG_RECORD &r : msg_recorded_debug())
        if (r.channel == "KHD" && r.text.rfind(prefix, 0) == 0)
            lines.push_back(r.text);
    return lines;
}

// "file|library|entity|instance=number" per item, in list order.
std::vector<std::string> order_of(const std::vector<HDB_SDC_ORDER_ITEM> &items)
{
    // Empty fields leave their bars side by side: a global file numbered 1 reads "g.sdc|||=1". The
    // bar inside an instance path is not escaped, so "./i.sdc|||top|a=2" means instance top|a.
    std::vector<std::string> out;
    for (const HDB_SDC_ORDER_ITEM &i : items)
        out.push_back(i.file + "|" + i.library + "|" + i.entity + "|" + i.instance + "=" + std::to_string(i.order));
    return out;
}

using SDC_DESIGN = kvfixtures::SDC_DESIGN;

// Lists the names as the source records hold them, not absolute paths, so expectations can stay
// short. Each entry needs a non-null src_file, because it is dereferenced unchecked.
std::vector<std::string> file_names(const std::vector<KHD_SDC_FILE_INTERFACE> &files)
{
    std::vector<std::string> out;
    for (const KHD_SDC_FILE_INTERFACE &f : files)
        out.push_back(f.src_file->get_unmodified_filename());
    return out;
}
} // namespace

// No explicit read call comes before the first check: the flat name space must already hold its
// numbers when flat() hands it out.
TEST(KhdSdcReadOrder, OpeningTheFlatBlockNumbersSdcAssignmentsInFileOrder)
{
    // The Tcl entity file takes no number, so the three SDC assignments get 1, 2 and 3 without a
    // gap. In the names, "sub/../s.sdc" is reduced to "s.sdc" while the leading "./" of "./i.sdc"
    // survives.
    SDC_DESIGN d("set_global_assignment -name SDC_FILE g.sdc\n"
                 "set_global_assignment -name TCL_ENTITY_FILE t.tcl -entity e\n"
                 "set_instance_assignment -name SDC_INSTANCE_FILE ./i.sdc -to top|a\n"
                 "set_global_assignment -name SDC_ENTITY_FILE sub/../s.sdc -entity e -library lib\n");
    EXPECT_EQ(order_of(d.flat().get_sdc_order_list()),
              (std::vector<std::string>{"g.sdc|||=1", "./i.sdc|||top|a=2", "s.sdc|lib|e|=3"}));
    // The begin and end lines bracket the numbering.
    msg_clear_recorded();
    KHD_SDC_DIR_MODEL_UTILS::read_sdc_read_order(d.flat());
    EXPECT_EQ(debug_lines("create_sdc_read_order"),
              (std::vector<std::string>{"create_sdc_read_order:begin", "create_sdc_read_order:end"}));
    // Rereading unchanged assignments gives the same list as before, so nothing counts as a
    // difference.
    EXPECT_TRUE(d.flat().get_sdc_order_diff_list().empty());

    // A removed file lands in the difference list; renumbered ones do not.
    ASSERT_TRUE(ACF_MANAGER::get_acf_manager()->remove_global_assignment(ACF_VARIABLE_TYPE_SDC_FILE));
    // With g.sdc gone the two others move up, from 2 to 1 and from 3 to 2. The difference list
    // shows g.sdc with its former number 1; a change of number alone does not put a file there.
    KHD_SDC_DIR_MODEL_UTILS::read_sdc_read_order(d.flat());
    EXPECT_EQ(order_of(d.flat().get_sdc_order_list()),
              (std::vector<std::string>{"./i.sdc|||top|a=1", "s.sdc|lib|e|=2"}));
    EXPECT_EQ(order_of(d.flat().get_sdc_order_diff_list()), (std::vector<std::string>{"g.sdc|||=1"}));
}

// The check for the entity option has to cover the assignments before records or order numbers are
// touched; a failure halfway through would leave the name space with a mix of old and new state.
TEST(KhdSdcReadOrder, EntityFilesWithoutEntityFailBeforeAnythingChanges)
{
    SDC_DESIGN d("set_global_assignment -name PARTITION a\n"
                 "set_global_assignment -name TCL_ENTITY_FILE t.tcl\n"
                 "set_global_assignment -name SDC_ENTITY_FILE s.sdc\n"
                 "set_global_assignment -name SDC_ENTITY_FILE ok.sdc -entity e\n");
    HDB_NAMESPACE &ns = d.top().get_hdb();
    // State from before the call, with the unlikely number 7. If the failing call deleted,
    // renumbered or rebuilt anything, these values would no longer match below.
    ns.create_source_file("old.sdc", FIO_FILE_TYPE_SDC, d.dir.str(), "", "e", 1);
    ns.set_sdc_order("old.sdc", "", "e", "", 7);
    SDC_DESIGN::bind(ns, "e", 84, "ok.sdc");

    // Both faulty assignments are reported in one call, in file order, instead of stopping at the
    // first one. The valid ok.sdc adds no message.
    EXPECT_FALSE(KHD_SDC_DIR_MODEL_UTILS::create_sdc_read_order_and_src());
    EXPECT_EQ(posted(), (std::vector<std::string>{
                            error_line(EKHD_SDC_TCL_ENTITY_NO_ENTITY_OPTION,
                                       "The Entity TCL file assignment for source file \"t.tcl\" does not have the "
                                       "-entity option defined."),
                            error_line(EKHD_SDC_TCL_ENTITY_NO_ENTITY_OPTION,
                                       "The Entity SDC file assignment for source file \"s.sdc\" does not have the "
                                       "-entity option defined."),
                        }));
    // One record means that old.sdc was kept and that ok.sdc, although valid and bound, did not
    // get a record either.
    EXPECT_EQ(ns.get_source_file_records().size(), 1u);
    EXPECT_EQ(order_of(ns.get_sdc_order_list()), (std::vector<std::string>{"old.sdc||e|=7"}));
}

TEST(KhdSdcReadOrder, RecordsOfAnEntityAndOnlyTheSdcFileOrdered)
{
    // g.sdc takes number 1 and s.sdc number 2; the Tcl file is not numbered.
    SDC_DESIGN d("set_global_assignment -name SDC_FILE g.sdc\n"
                 "set_global_assignment -name SDC_ENTITY_FILE s.sdc -entity e -library lib -flag 13\n"
                 "set_global_assignment -name TCL_ENTITY_FILE t.tcl -entity e\n");
    HDB_NAMESPACE &ns = d.top().get_hdb();
    SDC_DESIGN::bind(ns, "e", 85, "t.tcl");
    SDC_DESIGN::bind(ns, "e", 84, "s.sdc", {{10, "lib"}, {13, "on"}});
    // A stale record of an earlier reread goes.
    ns.create_source_file("stale.sdc", FIO_FILE_TYPE_SDC, d.dir.str(), "", "e", 1);
    // Deleting comes before creating: the delete clears what an earlier run left, and the create
    // call then makes records from the current bindings. stale.sdc has no assignment, so nothing
    // brings it back.
    KHD_SDC_DIR_MODEL_UTILS::delete_sdc_entity_file_src_files();
    ASSERT_TRUE(KHD_SDC_DIR_MODEL_UTILS::create_sdc_read_order_and_src());

    std::vector<std::string> records;
    // One line per record: name, user type, entity, library, then which of the arguments 13 and 14
    // are present. The library pointer can be null, and appending a null pointer to a std::string
    // is undefined, hence the "(null)" branch.
    for (const HDB_SOURCE_FILE *f : ns.get_source_file_records())
        records.push_back(f->get_unmodified_filename() + " " + std::to_string(f->get_fio_user_type()) + " " +
                          f->get_entity_name() + " " + (f->get_library() ? f->get_library() : "(null)") + " " +
                          (f->has_argument(13) ? "13" : "-") + (f->has_argument(14) ? "14" : "-"));
    // s.sdc comes first although t.tcl was bound first. "13-" means that argument 13 is present
    // and 14 is not; the argument's value is not compared.
    EXPECT_EQ(records, (std::vector<std::string>{"s.sdc 47 e lib 13-", "t.tcl 46 e (null) --"}));
    // s.sdc keeps the 2 it has in the whole design's numbering, even though g.sdc, number 1, is
    // not in this partition's list. The Tcl record exists but has no place in the order.
    EXPECT_EQ(order_of(ns.get_sdc_order_list()), (std::vector<std::string>{"s.sdc|lib|e|=2"}));
}

TEST(KhdSdcReadOrder, PreservedSubTreesMergeAtTheirTopAndChildrenMergeBottomUp)
{
    SDC_DESIGN d("set_instance_assignment -name PARTITION a -to top|a\n"
                 "set_instance_assignment -name PARTITION b -to top|a|b\n"
                 "set_instance_assignment -name PARTITION c -to top|c\n"
                 "set_global_assignment -name SDC_ENTITY_FILE a.sdc -entity ea\n"
                 "set_global_assignment -name SDC_ENTITY_FILE c.sdc -entity ec\n");
    KHD_PARTITION &a = d.part("top|a");
    KHD_PARTITION &b = d.part("top|a|b");
    KHD_PARTITION &c = d.part("top|c");
    // Of the three child partitions, c is the one treated normally: its order must come from this
    // binding and the settings.
    SDC_DESIGN::bind(c.get_hdb(), "ec", 84, "c.sdc");
    // a and b came preserved with their snapshots.
    for (KHD_PARTITION *p : {&a, &b})
        dynamic_cast<KDB_BASIC_STATE *>(p->get_state(KHD_PARTITION::s_unspecified)->get_kdb_state())
            ->set_sdc_preserved(true);
    // The stored orders stand in for what the snapshots brought along. The 9 of b.sdc is there to
    // be noticed: if b were merged on its own, b.sdc would turn up in one of the lists below.
    a.get_hdb().set_sdc_order("a.sdc", "", "ea", "", 1);
    b.get_hdb().set_sdc_order("b.sdc", "", "eb", "", 9);
    // A preserved partition must not pick up new bindings. The name differs from a.sdc, so a
    // record or order entry made from this binding would be visible at once.
    SDC_DESIGN::bind(a.get_hdb(), "ea", 84, "ignored.sdc");

    msg_clear_recorded();
    ASSERT_TRUE(KHD_SDC_DIR_MODEL_UTILS::create_sdc_read_order_and_src());
    // Only a, the top of the preserved chain, was merged into the design's order.
    EXPECT_EQ(debug_lines("Merge sdc order").size(), 1u);
    // b.sdc is missing because a's own list does not contain it and b, lying below a preserved
    // partition, is not merged separately.
    EXPECT_EQ(order_of(d.flat().get_sdc_order_list()), (std::vector<std::string>{"a.sdc||ea|=1", "c.sdc||ec|=2"}));
    // The preserved partition keeps its records (none made) and order.
    EXPECT_TRUE(a.get_hdb().get_source_file_records().empty());
    // a's list is the one set by hand above, while c's list was built by the call and carries
    // c.sdc's number in the whole design, 2.
    EXPECT_EQ(order_of(a.get_hdb().get_sdc_order_list()), (std::vector<std::string>{"a.sdc||ea|=1"}));
    EXPECT_EQ(order_of(c.get_hdb().get_sdc_order_list()), (std::vector<std::string>{"c.sdc||ec|=2"}));
    // The top holds its children's lists, child by child; b reaches it only
    // through what a's own list held.
    EXPECT_EQ(order_of(d.top().get_hdb().get_sdc_order_list()),
              (std::vector<std::string>{"a.sdc||ea|=1", "c.sdc||ec|=2"}));
}

// Each push must enter the file in the given name space, in the partition's own and in those of
// the partitions above it, with the same number everywhere.
TEST(KhdSdcReadOrder, DebugFabricFilesTakeSuccessiveNumbersUpToTheTop)
{
    SDC_DESIGN d("set_instance_assignment -name PARTITION a -to top|a\n"
                 "set_instance_assignment -name PARTITION b -to top|a|b\n");
    KHD_PARTITION &b = d.part("top|a|b");
    HDB_NAMESPACE &given = d.flat();
    // The counter is static and may have advanced before this test, so the expected numbers are
    // taken relative to its present value instead of starting at a constant.
    const int n = HDB_SDC_ORDER::s_curr_dbh_order.load();
    for (const char *name : {"d1.sdc", "d2.sdc", "d3.sdc"})
    {
        HDB_SOURCE_FILE *f = b.get_hdb().create_source_file(name, FIO_FILE_TYPE_SDC, "", "", "dbg", 1);
        KHD_SDC_DIR_MODEL_UTILS::push_dbh_sdc_entity_file_to_sdc_ordering(given, b, f);
    }
    // If n is 5, the files get 5, 6 and 7. The counter moves once per pushed file, not once per
    // list, although each file lands in four lists.
    const std::vector<std::string> expected{"d1.sdc||dbg|=" + std::to_string(n), "d2.sdc||dbg|=" + std::to_string(n + 1),
                                            "d3.sdc||dbg|=" + std::to_string(n + 2)};
    for (HDB_NAMESPACE *ns : {&given, &b.get_hdb(), &d.part("top|a").get_hdb(), &d.top().get_hdb()})
        EXPECT_EQ(order_of(ns->get_sdc_order_list()), expected);
    {
        MSG_INTERNAL_ERROR_TRAP trap;
        // A null source file is a programming error and must raise an internal error, not be
        // skipped. The trap lives in its own block so that it covers this call alone.
        EXPECT_THROW(KHD_SDC_DIR_MODEL_UTILS::push_dbh_sdc_entity_file_to_sdc_ordering(given, b, nullptr),
                     MSG_INTERNAL_ERROR_EXCEPTION);
    }
}

// Two kinds of failure are kept apart here: a missing file gives a warning and the call still
// succeeds, whereas something that exists but cannot be read gives an error and makes the call
// return false.
TEST(KhdSdcModels, MissingFilesWarnOnceAndUnreadableFilesFail)
{
    SDC_DESIGN d("set_global_assignment -name SDC_ENTITY_FILE here.sdc -entity e\n");
    HDB_NAMESPACE &ns = d.top().get_hdb();
    d.file("here.sdc", "set_false_path\n");
    // Four records but one file on disk. The entity argument is what matters for global.sdc: with
    // an empty entity it is passed over, so its absence from disk draws no warning.
    ns.create_source_file("gone.sdc", FIO_FILE_TYPE_SDC, "", "", "e", 1);
    ns.create_source_file("here.sdc", FIO_FILE_TYPE_SDC, "", "", "e", 1);
    ns.create_source_file("gone.tcl", FIO_FILE_TYPE_TCL, "", "", "e", 1);
    ns.create_source_file("global.sdc", FIO_FILE_TYPE_SDC, "", "", "", 1); // not entity-bound

    // Missing files do not make the call fail; the warnings follow the order in which the records
    // were created.
    EXPECT_TRUE(KHD_SDC_DIR_MODEL_UTILS::move_from_src_to_models());
    EXPECT_EQ(posted(), (std::vector<std::string>{
                            warning_line(WKHD_SDC_ENTITY_FILE_MISSING, missing_text(d.abs("gone.sdc"), "SDC")),
                            warning_line(WKHD_SDC_ENTITY_FILE_MISSING, missing_text(d.abs("gone.tcl"), "TCL")),
                        }));
    // The models are keyed by absolute path, so the lookups below have to pass d.abs(...) and not
    // the name in the record.
    EXPECT_EQ(KHD_SDC_DIR_MODEL_UTILS::get_list_of_sdc_files_from_partition(d.top()),
              (std::vector<std::string>{d.abs("here.sdc")}));
    EXPECT_EQ(KHD_SDC_DIR_MODEL_UTILS::get_contents_of_sdc_file(d.top(), d.abs("here.sdc")), "set_false_path\n");
    EXPECT_TRUE(KHD_SDC_DIR_MODEL_UTILS::file_exists_in_sdc_database(&d.top(), d.abs("here.sdc")));
    EXPECT_FALSE(KHD_SDC_DIR_MODEL_UTILS::file_exists_in_sdc_database(&d.top(), d.abs("gone.sdc")));
    // A file without a library still gives a pair, with an empty first string. A file not in the
    // model gives nullopt, so callers can tell the two apart.
    EXPECT_EQ(KHD_SDC_DIR_MODEL_UTILS::get_library_and_entity_from_sdc_entity_file(d.top(), d.abs("here.sdc")),
              std::make_pair(std::string(), std::string("e")));
    EXPECT_EQ(KHD_SDC_DIR_MODEL_UTILS::get_library_and_entity_from_sdc_entity_file(d.top(), d.abs("gone.sdc")),
              std::nullopt);

    // A rerun warns no more.
    msg_clear_recorded();
    // The records of the missing files are still there, so the silence shows that a warning
    // already given is remembered between calls.
    EXPECT_TRUE(KHD_SDC_DIR_MODEL_UTILS::move_from_src_to_models());
    EXPECT_TRUE(msg_recorded().empty());

    // A folder or a FIFO where a file should be cannot be added: false, each
    // named at once, the rest added.
    fs::create_directory(d.dir.path() / "folder.sdc");
    ns.create_source_file("folder.sdc", FIO_FILE_TYPE_SDC, "", "", "e", 1);
    // Opening a FIFO for reading blocks until a writer appears. The file type therefore has to be
    // checked before the open; otherwise this test would hang instead of failing.
    ASSERT_EQ(mkfifo(d.abs("fifo.sdc").c_str(), 0600), 0);
    ns.create_source_file("fifo.sdc", FIO_FILE_TYPE_SDC, "", "", "e", 1);
    d.file("later.sdc");
    ns.create_source_file("later.sdc", FIO_FILE_TYPE_SDC, "", "", "e", 1);
    msg_clear_recorded();
    // The result is false, yet the loop goes on past both bad entries: later.sdc, created after
    // them, is in the model below.
    EXPECT_FALSE(KHD_SDC_DIR_MODEL_UTILS::move_from_src_to_models());
    const auto unreadable = [&](const char *name) {
        return error_line(21906, "The Tavrin Korvane software is unable to read a file: \"" + d.abs(name) +
                                     "\" is not a regular file.");
    };
    // Exactly two messages: the files still missing from before are not reported again next to the
    // new errors.
    EXPECT_EQ(posted(), (std::vector<std::string>{unreadable("folder.sdc"), unreadable("fifo.sdc")}));
    EXPECT_EQ(KHD_SDC_DIR_MODEL_UTILS::get_list_of_sdc_files_from_partition(d.top()),
              (std::vector<std::string>{d.abs("here.sdc"), d.abs("later.sdc")}));
    // The two files in the model have different paths, so neither mode of the check finds a
    // collision.
    EXPECT_TRUE(KHD_SDC_DIR_MODEL_UTILS::check_for_sdc_entity_collisions(false));
    EXPECT_TRUE(KHD_SDC_DIR_MODEL_UTILS::check_for_sdc_entity_collisions(true));
}

TEST(KhdSdcModels, RefillDropsUnassignedFilesButPreservedModelsStay)
{
    SDC_DESIGN d("set_instance_assignment -name PARTITION a -to top|a\n");
    KHD_PARTITION &a = d.part("top|a");
    d.file("one.sdc");
    d.file("two.sdc");
    // The pointer is kept so that this record can be destroyed later, which imitates a file whose
    // assignment was removed.
    HDB_SOURCE_FILE *one = d.top().get_hdb().create_source_file("one.sdc", FIO_FILE_TYPE_SDC, "", "", "e", 1);
    a.get_hdb().create_source_file("two.sdc", FIO_FILE_TYPE_SDC, "", "", "ea", 1);
    // This first fill has to run before a is marked preserved: it gives a the model it will keep,
    // and a preserved partition without a model is an internal error.
    ASSERT_TRUE(KHD_SDC_DIR_MODEL_UTILS::move_from_src_to_models());

    dynamic_cast<KDB_BASIC_STATE *>(a.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state())
        ->set_sdc_preserved(true);
    // Now the records and the models disagree in both partitions: the top has lost one.sdc, and a
    // has gained it. The next call may act on the top's change alone.
    d.top().get_hdb().destroy_source_file(one);
    a.get_hdb().create_source_file("one.sdc", FIO_FILE_TYPE_SDC, "", "", "ea", 1);
    ASSERT_TRUE(KHD_SDC_DIR_MODEL_UTILS::move_from_src_to_models());
    // The top's model is rebuilt from its records and ends up empty, while a still lists two.sdc
    // and has not taken in the new one.sdc record.
    EXPECT_TRUE(KHD_SDC_DIR_MODEL_UTILS::get_list_of_sdc_files_from_partition(d.top()).empty());
    EXPECT_EQ(KHD_SDC_DIR_MODEL_UTILS::get_list_of_sdc_files_from_partition(a),
              (std::vector<std::string>{d.abs("two.sdc")}));
}

TEST(KhdSdcModels, PreservedPartitionWithoutModelIsAnInternalError)
{
    SDC_DESIGN d("");
    // Marked preserved without a model ever having been filled, a state that the call must refuse
    // instead of quietly building a model.
    dynamic_cast<KDB_BASIC_STATE *>(d.top().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state())
        ->set_sdc_preserved(true);
    MSG_INTERNAL_ERROR_TRAP trap;
    try
    {
        KHD_SDC_DIR_MODEL_UTILS::move_from_src_to_models();
        // Reached when the call returns normally, so a missing internal error fails the test
        // instead of passing unnoticed.
        ADD_FAILURE();
    }
    catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
    {
        // Comparing the expression pins down which check fired; another internal error raised on
        // the way would not be accepted.
        EXPECT_EQ(e.expression, "!sdc_preserved_for_partition");
    }
}

TEST(KhdSdcDesignFiles, WalkOrderReadOrderAndDuplicates)
{
    // The order of these lines sets the read order: b.sdc 1, g.sdc 2, a.sdc 3, top.sdc 4. It
    // differs from the walk's order, so the two kinds of list cannot be confused.
    SDC_DESIGN d("set_instance_assignment -name PARTITION a -to top|a\n"
                 "set_instance_assignment -name PARTITION b -to top|b\n"
                 "set_global_assignment -name SDC_ENTITY_FILE b.sdc -entity eb\n"
                 "set_global_assignment -name SDC_FILE g.sdc\n"
                 "set_global_assignment -name SDC_ENTITY_FILE a.sdc -entity ea\n"
                 "set_global_assignment -name SDC_ENTITY_FILE top.sdc -entity et\n");
    for (const char *f : {"a.sdc", "b.sdc", "top.sdc", "g.sdc", "t.tcl"})
        d.file(f);
    d.top().get_hdb().create_source_file("top.sdc", FIO_FILE_TYPE_SDC, "", "", "et", 1);
    d.top().get_hdb().create_source_file("t.tcl", FIO_FILE_TYPE_TCL, "", "", "et", 1);
    d.part("top|a").get_hdb().create_source_file("a.sdc", FIO_FILE_TYPE_SDC, "", "", "ea", 1);
    d.part("top|b").get_hdb().create_source_file("b.sdc", FIO_FILE_TYPE_SDC, "", "", "eb", 1);
    d.flat().create_source_file("g.sdc", FIO_FILE_TYPE_SDC, "", "", "", 1);

    // With this switch off, the list comes back in walk order: the top's files, then those of the
    // children, here b before a, and the global file of the flat name space at the end.
    cfg_set_value("khd_sdc_order_ea", "off");
    auto walk = KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design(nullptr, false, false);
    ASSERT_TRUE(walk);
    EXPECT_EQ(file_names(*walk), (std::vector<std::string>{"top.sdc", "b.sdc", "a.sdc", "g.sdc"}));
    // A global file belongs to no partition, so its entry carries a null pointer that users of the
    // list must expect.
    EXPECT_EQ((*walk)[3].partition, nullptr);
    EXPECT_EQ((*walk)[1].partition, &d.part("top|b"));
    // Passing true as the last argument adds Tcl files, each at its place in the walk: t.tcl
    // directly follows top.sdc, the record created before it.
    walk = KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design(nullptr, false, true);
    EXPECT_EQ(file_names(*walk), (std::vector<std::string>{"top.sdc", "t.tcl", "b.sdc", "a.sdc", "g.sdc"}));

    // Sorted by read order; t.tcl has none and the unnumbered keep their order.
    cfg_set_value("khd_sdc_order_ea", "on");
    auto sorted = KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design(nullptr, false, true);
    ASSERT_TRUE(sorted);
    // A file without a read order sorts ahead of the numbered ones, so t.tcl precedes number 1.
    EXPECT_EQ(file_names(*sorted), (std::vector<std::string>{"t.tcl", "b.sdc", "g.sdc", "a.sdc", "top.sdc"}));
    EXPECT_EQ((*sorted)[1].read_order, 1);

    // A file that cannot be reread makes the list none.
    fs::remove(d.dir.path() / "a.sdc");
    // A directory under the old name makes the reread fail. Merely removing a.sdc would not do,
    // since a missing file gives a warning and no failure.
    fs::create_directory(d.dir.path() / "a.sdc");
    // One unreadable file gives nullopt for the whole design, not a shortened list, so a caller
    // cannot mistake a partial result for a complete one.
    EXPECT_EQ(KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design(nullptr, false, false), std::nullopt);
    // Without the reread the files on disk are not loaded again, so the directory does no harm and
    // the list is returned.
    cfg_set_value("khd_sdc_database_model_reread", "off");
    EXPECT_TRUE(KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design(nullptr, false, false));
}

// Many files without a read order keep the order of the walk among
// themselves: the sort by read order is stable at any length.
TEST(KhdSdcDesignFiles, SortingByReadOrderKeepsTheWalkOrderOfEqualKeys)
{
    SDC_DESIGN d("set_global_assignment -name SDC_ENTITY_FILE top.sdc -entity et\n");
    d.file("top.sdc");
    d.top().get_hdb().create_source_file("top.sdc", FIO_FILE_TYPE_SDC, "", "", "et", 1);
    // The number of files matters. Common std::sort implementations handle short ranges by
    // insertion sort, which happens to keep equal keys in order; with a handful of files an
    // unstable sort could pass by luck.
    for (int i = 0; i < 45; ++i)
    {
        const std::string name = "t" + std::to_string(i) + ".tcl";
        d.file(name);
        d.top().get_hdb().create_source_file(name, FIO_FILE_TYPE_TCL, "", "", "et", 1);
    }
    cfg_set_value("khd_sdc_database_model_reread", "on");
    cfg_set_value("khd_sdc_order_ea", "off");
    auto walk = KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design(nullptr, false, true);
    ASSERT_TRUE(walk);
    // The expectation is derived from the unsorted walk, so the test does not depend on how
    // records are enumerated. top.sdc, the one file with a read order, goes to the end because the
    // unnumbered files sort before it.
    std::vector<std::string> expected;
    for (const std::string &name : file_names(*walk))
        if (name != "top.sdc")
            expected.push_back(name);
    ASSERT_EQ(expected.size(), 45u);
    expected.push_back("top.sdc");

    cfg_set_value("khd_sdc_order_ea", "on");
    auto sorted = KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design(nullptr, false, true);
    ASSERT_TRUE(sorted);
    EXPECT_EQ(file_names(*sorted), expected);
}

TEST(KhdSdcDesignFiles, DuplicatesGoOnlyWithoutEntityOrWithBothArguments)
{
    struct CASE
    {
        const char *name;
        std::string entity;
        std::vector<int> args;
        // How many of two identical records must remain in the list.
        size_t kept;
    };
    // The rows differ in entity and arguments alone. Two records bound to an entity are merged
    // when both 13 and 14 are present; argument 13 by itself still leaves two.
    const CASE cases[] = {
        {"no entity", "", {}, 1},
        {"entity, no arguments", "e", {}, 2},
        {"entity, argument 13 only", "e", {13}, 2},
        {"entity, arguments 13 and 14", "e", {13, 14}, 1},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        SDC_DESIGN d("");
        // x.sdc is not written to disk here; with the reread off the list is built from the
        // records without loading files.
        cfg_set_value("khd_sdc_database_model_reread", "off");
        // A record without an entity is a global file and goes into the flat name space; an
        // entity-bound one belongs to a partition's.
        HDB_NAMESPACE &ns = c.entity.empty() ? d.flat() : d.top().get_hdb();
        for (int i = 0; i < 2; ++i)
        {
            HDB_SOURCE_FILE *f = ns.create_source_file("x.sdc", FIO_FILE_TYPE_SDC, "", "lib", c.entity, 1);
            for (int arg : c.args)
                f->add_argument(arg, "on");
        }
        auto files = KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design(nullptr, true, false);
        ASSERT_TRUE(files);
        EXPECT_EQ(files->size(), c.kept);
    }
    // Without a design the given name space's global files are listed.
    auto ns = HDB_NAMESPACE::create("n", "");
    ns->create_source_file("g.sdc", FIO_FILE_TYPE_SDC, "", "", "", 1);
    ns->create_source_file("e.sdc", FIO_FILE_TYPE_SDC, "", "", "e", 1);
    auto files = KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design(ns.get(), true, false);
    ASSERT_TRUE(files);
    EXPECT_EQ(file_names(*files), (std::vector<std::string>{"g.sdc"}));
    // With neither a design nor a name space the result is an empty list, not nullopt, which is
    // what allows the direct dereference here.
    EXPECT_TRUE(KHD_SDC_DIR_MODEL_UTILS::get_sdc_files_in_design(nullptr, true, false)->empty());
}

TEST(KhdSdcDesignFiles, EqualityComparesLibraryAndAssignedName)
{
    // Built without a name space and without a library, to compare against records that have one.
    HDB_SOURCE_FILE plain(47, "x.sdc");
    auto ns = HDB_NAMESPACE::create("n", "");
    HDB_SOURCE_FILE *lib = ns->create_source_file("x.sdc", 47, "", "lib", "e", 1);
    HDB_SOURCE_FILE *lib2 = ns->create_source_file("x.sdc", 47, "", "lib", "", 1);
    HDB_SOURCE_FILE *other = ns->create_source_file("./x.sdc", 47, "", "lib", "", 1);
    // The entities differ, "e" against none, and the entries are still equal: the entity plays no
    // part in the comparison.
    EXPECT_TRUE(KHD_SDC_FILE_INTERFACE(lib, nullptr) == KHD_SDC_FILE_INTERFACE(lib2, nullptr));
    EXPECT_FALSE(KHD_SDC_FILE_INTERFACE(lib, nullptr) == KHD_SDC_FILE_INTERFACE(&plain, nullptr));
    // Two sides without a library count as equal, so the comparison has to cope with an absent
    // library on both.
    EXPECT_TRUE(KHD_SDC_FILE_INTERFACE(&plain, nullptr) == KHD_SDC_FILE_INTERFACE(&plain, nullptr));
    // "./x.sdc" and "x.sdc" name the same file, but the names are compared as assigned, without
    // resolving the path.
    EXPECT_FALSE(KHD_SDC_FILE_INTERFACE(lib, nullptr) == KHD_SDC_FILE_INTERFACE(other, nullptr));
}

TEST(KhdSdcDesignFiles, ExportListIsPreOrderAndCanLeaveOutReconfigurableChildren)
{
    // The tree is top, with children pr and c, and in below pr. The reconfigurable setting is on
    // pr alone, not on in.
    SDC_DESIGN d("set_instance_assignment -name PARTITION pr -to top|pr\n"
                 "set_instance_assignment -name PARTIAL_RECONFIGURATION_PARTITION ON -to top|pr\n"
                 "set_instance_assignment -name PARTITION in -to top|pr|in\n"
                 "set_instance_assignment -name PARTITION c -to top|c\n");
    d.file("t.sdc");
    d.file("pr.sdc");
    d.file("in.sdc");
    d.top().get_hdb().create_source_file("t.sdc", FIO_FILE_TYPE_SDC, "", "L", "et", 1);
    d.part("top|pr").get_hdb().create_source_file("pr.sdc", FIO_FILE_TYPE_SDC, "", "", "epr", 1);
    d.part("top|pr|in").get_hdb().create_source_file("in.sdc", FIO_FILE_TYPE_SDC, "", "", "ein", 1);
    // The export list is read from the models, so they must be filled from the records first.
    ASSERT_TRUE(KHD_SDC_DIR_MODEL_UTILS::move_from_src_to_models());
    using LIST = std::vector<std::pair<std::string, std::string>>;
    // Each partition precedes its children, so pr.sdc comes before in.sdc. c has no files and
    // contributes nothing.
    EXPECT_EQ(KHD_SDC_DIR_MODEL_UTILS::get_list_of_sdc_files_to_export(d.top(), false),
              (LIST{{d.abs("t.sdc"), "et"}, {d.abs("pr.sdc"), "epr"}, {d.abs("in.sdc"), "ein"}}));
    // Leaving out pr drops its whole subtree: in.sdc goes as well, although in is not marked
    // reconfigurable itself.
    EXPECT_EQ(KHD_SDC_DIR_MODEL_UTILS::get_list_of_sdc_files_to_export(d.top(), true), (LIST{{d.abs("t.sdc"), "et"}}));
    EXPECT_EQ(KHD_SDC_DIR_MODEL_UTILS::get_library_and_entity_from_sdc_entity_file(d.top(), d.abs("t.sdc")),
              std::make_pair(std::string("L"), std::string("et")));
}

TEST(KhdSdcPredicates, OnlyTheWriterToolRewritesReadOnlyNameSpacesOrSeesImportsUnpreserved)
{
    SDC_DESIGN d("");
    HDB_NAMESPACE &ns = d.top().get_hdb();
    // A writable name space does not have to be treated as read-only, so the running tool does not
    // come into it yet.
    EXPECT_FALSE(KHD_SDC_DIR_MODEL_UTILS::namespace_must_be_readonly(ns));
    ns.set_readonly(true);
    // The decision depends on the name of the running executable, which the test replaces; the
    // read-only flag set above stays on for the rest of the test.
    gen_set_executable_fullpath_for_test("/opt/bin/korvane_fit");
    EXPECT_TRUE(KHD_SDC_DIR_MODEL_UTILS::namespace_must_be_readonly(ns));
    gen_set_executable_fullpath_for_test(std::string("/opt/bin/") + fstr_get_exe_name(FSTR_EXECUTABLE_CDB));
    EXPECT_FALSE(KHD_SDC_DIR_MODEL_UTILS::namespace_must_be_readonly(ns));

    EXPECT_FALSE(KHD_SDC_DIR_MODEL_UTILS::is_sdc_preserved_partition(d.top()));
    dynamic_cast<KDB_BASIC_STATE *>(d.top().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state())
        ->set_sdc_preserved(true);
    EXPECT_TRUE(KHD_SDC_DIR_MODEL_UTILS::is_sdc_preserved_partition(d.top()));

    // Records of a read-only name space stay when another tool rereads.
    dynamic_cast<KDB_BASIC_STATE *>(d.top().get_state(KHD_PARTITION::s_unspecified)->get_kdb_state())
        ->set_sdc_preserved(false);
    // The name space is still flagged read-only, yet adding a record directly works; the flag
    // matters to the delete call below.
    ns.create_source_file("r.sdc", FIO_FILE_TYPE_SDC, "", "", "e", 1);
    gen_set_executable_fullpath_for_test("/opt/bin/korvane_fit");
    // For this tool the delete leaves the record alone without raising an error. Under the writer
    // tool's name the same call removes it.
    KHD_SDC_DIR_MODEL_UTILS::delete_sdc_entity_file_src_files();
    EXPECT_EQ(ns.get_source_file_records().size(), 1u);
    gen_set_executable_fullpath_for_test(std::string("/opt/bin/") + fstr_get_exe_name(FSTR_EXECUTABLE_CDB));
    KHD_SDC_DIR_MODEL_UTILS::delete_sdc_entity_file_src_files();
    EXPECT_TRUE(ns.get_source_file_records().empty());
}
