// The settings object's assignments file: includes, merging, selectors,
// device checks, parser reports, the dump and the netlist description.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "asm_options.h"
#include "asm_options_fixture.h"
#include "bitfieldmodel/bitfieldmodel.h"
#include "chipstate/chipstate.h"
#include "instancetree/instancetree.h"
#include "kvfacade.h"
#include "kvtest.h"
#include "partloader/partloader.h"
#include "runtimeinfo/gen_module_path.h"
#include "switchreader/switchreader.h"

namespace fs = std::filesystem;
using asm_test::ASSIGNMENTS_DIR;

namespace
{
// Returns the paths of the files parsed so far, in parse order, taken from the "ASM" debug lines.
// The recorder has to be empty beforehand, which ASSIGNMENTS_DIR sees to; otherwise files from an
// earlier load would be listed too.
std::vector<std::string> parsed_lines()
{
    std::vector<std::string> out;
    for (const std::string &line : kvtest::debug_lines("ASM"))
    {
        // rfind with start position 0 can match only at the front, so this is a "starts with"
        // test. The 29 below is the length of that prefix, its closing space included, and must
        // change along with the text.
        if (line.rfind("Successfully parsed XML file ", 0) == 0)
            out.push_back(line.substr(29));
    }
    return out;
}

// The filename of every token_file in the merged section, in order.
std::vector<std::string> merged_token_files(const ASM_OPTIONS &options)
{
    ASM_OPTIONS::DOMElementList files;
    ASM_OPTIONS::get_child_elements(files, options.get_dom_element(), "token_file");
    std::vector<std::string> names;
    for (const auto *file : files)
        names.push_back(ASM_OPTIONS::get_attribute("filename", file));
    return names;
}

// What the description reads when no netlist_spec applies. A loaded spec differs visibly: the
// source number here is 2, while post_map gives 0.
std::string default_faq()
{
    return "source 2 prewired 1 processing ex [] transform ex [] parameters in []";
}

// The caller owns what get_netlist_faq returns, so it is held in a unique_ptr and freed even if
// describe throws.
std::string faq_of(const ASM_OPTIONS &options)
{
    std::unique_ptr<ASMCC_NETLIST_FAQ> faq(options.get_netlist_faq());
    return faq->describe();
}
} // namespace

TEST(AsmOptionsLoad, IncludesParseDepthFirstOnceEachAndMergeInParseOrder)
{
    // Must come before the load: it makes the copied folder current, so the bare name "top.asm"
    // resolves, and it empties the recorder that parsed_lines reads.
    ASSIGNMENTS_DIR dir;
    ASM_OPTIONS options;
    const std::string long_cmp = "proj";
    // The arguments after the file name are the cmp, device and keyword selectors, which come back
    // as attributes of the merged section below.
    options.load("top.asm", "proj", "SRN110F1517C2", "kw");
    ASSERT_TRUE(options.is_initialized());
    // c.asm names a.asm while it still waits, a.asm names c.asm once parsed:
    // neither is parsed twice; the include inside a section is not followed.
    const std::vector<std::string> expected = {dir.file("top.asm"), dir.file("b.asm"), dir.file("c.asm"),
                                               dir.file("a.asm")};
    EXPECT_EQ(parsed_lines(), expected);
    // Merging goes file by file in the parse order above: both entries of top.asm come first, then
    // b, c and a, although the includes are parsed depth first.
    EXPECT_EQ(merged_token_files(options), (std::vector<std::string>{"top", "top2", "b", "c", "a"}));
    // The merged section names the run instead of "any".
    const auto *merged = options.get_dom_element();
    EXPECT_EQ(ASM_OPTIONS::get_attribute("cmp", merged), "proj");
    EXPECT_EQ(ASM_OPTIONS::get_attribute("device", merged), "SRN110F1517C2");
    EXPECT_EQ(ASM_OPTIONS::get_attribute("keyword", merged), "kw");
}

TEST(AsmOptionsLoad, SelectorsDecideWhichSectionsJoin)
{
    ASSIGNMENTS_DIR dir;
    ASM_OPTIONS options;
    // Another device and no keyword: b.asm's and c.asm's sections stay out.
    options.load(dir.file("top.asm"), "proj", "PLH040F1152C1", "");
    ASSERT_TRUE(options.is_initialized());
    // Compared with the full list of the test above, "top2" has dropped out along with "b" and
    // "c".
    EXPECT_EQ(merged_token_files(options), (std::vector<std::string>{"top", "a"}));
}

TEST(AsmOptionsLoad, IncludeKeepsItsLetterCaseAndTheNetlistDescriptionIsRead)
{
    ASSIGNMENTS_DIR dir;
    ASM_OPTIONS options;
    options.load("case.asm", "proj", "", "");
    ASSERT_TRUE(options.is_initialized());
    // The included path is compared letter for letter, so folding it to lower case anywhere on the
    // way would show up here, even where the file system ignores case.
    EXPECT_EQ(parsed_lines(), (std::vector<std::string>{dir.file("case.asm"), dir.file("Sub/Opts.asm")}));
    // In the description "in" marks an inclusive list and "ex" an exclusive one, with the block
    // names in brackets. The sets that hold no names read the same as in default_faq.
    EXPECT_EQ(faq_of(options), "source 1 prewired 0 processing ex [] transform in [lab io] parameters in []");
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "block_name -> io"));
}

TEST(AsmOptionsLoad, LongSelectorMatchesInFullAndIsCutInTheMergedSection)
{
    ASSIGNMENTS_DIR dir;
    dir.write("long.asm", "<assembler_assignments><asm_assignments/></assembler_assignments>");
    // Longer than the 99 characters the merged section keeps, so the cut is visible: 120 go in,
    // positions 0 to 98 come out. The section in long.asm has no cmp attribute, so it joins
    // whatever the selector is.
    const std::string cmp(120, 'p');
    ASM_OPTIONS options;
    options.load("long.asm", cmp, "", "");
    ASSERT_TRUE(options.is_initialized());
    EXPECT_EQ(ASM_OPTIONS::get_attribute("cmp", options.get_dom_element()), cmp.substr(0, 99));
}

TEST(AsmOptionsLoad, DefaultAnswerUnlessLoadedWithANetlistSpec)
{
    // Asking for the description before any load is allowed and gives the default answer rather
    // than an error.
    ASM_OPTIONS never_loaded;
    EXPECT_EQ(faq_of(never_loaded), default_faq());

    ASSIGNMENTS_DIR dir;
    // The section asks for cmp 'x' while the load below passes "proj", so the file parses but no
    // section is left to merge.
    dir.write("none.asm", "<assembler_assignments><asm_assignments cmp='x'/></assembler_assignments>");
    ASM_OPTIONS unmatched;
    unmatched.load("none.asm", "proj", "", "");
    EXPECT_FALSE(unmatched.is_initialized());
    EXPECT_EQ(faq_of(unmatched), default_faq());
    EXPECT_TRUE(kvtest::has_debug_line(
        "ASM", "ASM_OPTIONS failed to initialize... no valid asm_assignments elements found in XML file"));
    // A file in which nothing matches is reported only as a debug line; no message is posted to
    // the user.
    EXPECT_TRUE(kvtest::posted_lines().empty());
}

TEST(AsmOptionsLoad, ParserReportIsPostedAndFailsTheLoadWithoutADump)
{
    ASSIGNMENTS_DIR dir;
    // Has to follow the fixture, whose constructor clears all settings. The switch is on during
    // the load so that the absence of a dump at the end is due to the failed load and not to a
    // switch that was off.
    cfg_set_on("asm_dump_options");
    dir.write("bad.asm", "<assembler_assignments>\n"
                         "  <asm_assignments><unknown_element/></asm_assignments>\n"
                         "</assembler_assignments>\n");
    ASM_OPTIONS options;
    options.load("bad.asm", "proj", "", "");
    cfg_clear_all_values();
    EXPECT_FALSE(options.is_initialized());
    EXPECT_GT(options.get_num_errors(), 0);
    const std::vector<std::string> posted = kvtest::posted_lines();
    ASSERT_FALSE(posted.empty());
    EXPECT_EQ(posted[0].rfind("Error (115013): Assembler Options File \"" + dir.file("bad.asm") + "\", line 2, column ", 0),
              0u)
        << posted[0];
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "ASM_OPTIONS failed to initialize... errors found in XML file"));
    EXPECT_EQ(faq_of(options), default_faq());
    // After a failed load this call must do nothing. The file looked for is the one a good load
    // would produce: the name without its extension plus "_debug.xml".
    options.write_dump();
    EXPECT_FALSE(fs::exists(dir.path() / "bad_debug.xml"));
}

TEST(AsmOptionsLoad, DumpHoldsOneSectionNamingTheRunWithDefaultsSpelledOut)
{
    ASSIGNMENTS_DIR dir;
    cfg_set_on("asm_dump_options");
    ASM_OPTIONS options;
    options.load("top.asm", "proj", "SRN110F1517C2", "kw");
    // Turning the switch off before write_dump shows that the object uses the value it saw during
    // load.
    cfg_clear_all_values();
    ASSERT_TRUE(options.is_initialized());
    // The load writes nothing; the dump is written when asked for, with the
    // switch as it was at the load.
    const fs::path dump = dir.path() / "top_debug.xml";
    EXPECT_FALSE(fs::exists(dump));
    options.write_dump();
    ASSERT_TRUE(fs::exists(dump));
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "Successfully generated output XML file " + dump.string()));
    const std::string text = kvtest::read_file(dump);
    size_t sections = 0;
    // Counts opening tags only, since a closing tag has a slash after the bracket. Each search
    // restarts one character past the last hit so the same tag is not found twice. Source sections
    // left behind by the merge would raise the count above 1.
    for (size_t at = text.find("<asm_assignments"); at != std::string::npos; at = text.find("<asm_assignments", at + 1))
        ++sections;
    EXPECT_EQ(sections, 1u);
    // device_check is not an argument of load, yet it must appear with its default "any", in this
    // attribute order.
    EXPECT_NE(text.find("<asm_assignments cmp=\"proj\" device=\"SRN110F1517C2\" device_check=\"any\" keyword=\"kw\">"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("include path=\"a.asm\""), std::string::npos);
    // The whole top level of the folder is listed, to show that the dump is the one file added. A
    // new file or folder in the assignments fixtures must be added to this list as well.
    EXPECT_EQ(kvtest::folder_entries(dir.path()), (std::vector<std::string>{"Sub", "a.asm", "b.asm", "c.asm", "case.asm", "top.asm", "top_debug.xml"}));

    // A dump that cannot be written is an error naming it, not a crash.
    const std::string nowhere = (dir.path() / "missing" / "x.xml").string();
    // The folder "missing" does not exist, so the output file cannot be created. The comparison
    // covers the start of the error text and leaves room for a reason after the path.
    const MSG_INTERNAL_ERROR_EXCEPTION error =
        kvtest::internal_error_of([&] { ASM_OPTIONS::write_dom_to_file(options.get_dom_document_node(), nowhere); });
    EXPECT_EQ(error.expression.rfind("Cannot write Assembler XML file " + nowhere, 0), 0u) << error.expression;
}

TEST(AsmOptionsLoad, NetlistSpecsAndSetsMayAppearOnce)
{
    struct CASE
    {
        const char *name;
        std::vector<std::pair<std::string, std::string>> files; // first is the top file
        const char *expected;
    };
    // A spec that is acceptable on its own, so in the first two cases its second appearance is the
    // only thing wrong.
    const std::string netlist_section = "<netlist_spec source_netlist='post_map' prewired_periphery='on'/>";
    auto doc = [](const std::string &body) { return "<assembler_assignments>" + body + "</assembler_assignments>"; };
    const CASE cases[] = {
        {"two specs in one file",
         {{"t.asm", doc("<asm_assignments>" + netlist_section + "</asm_assignments><asm_assignments>" + netlist_section +
                        "</asm_assignments>")}},
         "num_netlist_specs <= 1"},
        {"two specs in two files",
         {{"t.asm", doc("<include path='u.asm'/><asm_assignments>" + netlist_section + "</asm_assignments>")},
          {"u.asm", doc("<asm_assignments>" + netlist_section + "</asm_assignments>")}},
         "num_netlist_specs <= 1"},
        {"two transform sets",
         {{"t.asm", doc("<asm_assignments><netlist_spec source_netlist='post_map' prewired_periphery='on'>"
                        "<bcm_transform_set list_type='inclusive'/><bcm_transform_set list_type='inclusive'/>"
                        "</netlist_spec></asm_assignments>")}},
         "num_bcm_transform_sets <= 1"},
        {"no source",
         {{"t.asm", doc("<asm_assignments><netlist_spec prewired_periphery='on'/></asm_assignments>")}},
         "source_netlist_name.size() > 0"},
        {"bad periphery",
         {{"t.asm", doc("<asm_assignments><netlist_spec source_netlist='post_map' prewired_periphery='ON'/>"
                        "</asm_assignments>")}},
         "Illegal string"},
        {"bad list type",
         {{"t.asm", doc("<asm_assignments><netlist_spec source_netlist='post_map' prewired_periphery='on'>"
                        "<bcm_parameters_mapped_to_bits_set list_type='both'/></netlist_spec></asm_assignments>")}},
         "Illegal string"},
        {"empty block name",
         {{"t.asm", doc("<asm_assignments><netlist_spec source_netlist='post_map' prewired_periphery='on'>"
                        "<assembler_block_processing_set list_type='exclusive'><block_name/>"
                        "</assembler_block_processing_set></netlist_spec></asm_assignments>")}},
         "temp_text_node != NULL"},
    };
    for (const CASE &c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new folder for each case, so a file such as u.asm from one case cannot be picked up by
        // the next.
        ASSIGNMENTS_DIR dir;
        for (const auto &[name, text] : c.files)
            dir.write(name, text);
        ASM_OPTIONS options;
        options.load(c.files[0].first, "proj", "", "");
        // Each of these files loads without complaint; the broken rule is noticed only when
        // get_netlist_faq reads the spec. A check moved into load would fail here first.
        ASSERT_TRUE(options.is_initialized());
        // The delete frees the result if the call unexpectedly returns instead of raising the
        // error.
        EXPECT_INTERNAL_ERROR(delete options.get_netlist_faq(), c.expected);
    }
}

TEST(AsmOptionsLoad, FileErrorsAreInternalErrorsNamingThePath)
{
    ASSIGNMENTS_DIR dir;
    // The include names only 'missing.asm', but the error must give the full path it resolved to
    // in the current folder.
    const std::string missing = dir.file("missing.asm");
    struct CASE
    {
        const char *top;
        std::string expected;
    };
    const CASE cases[] = {
        {"<assembler_assignments><include path='missing.asm'/></assembler_assignments>",
         "Can't find Assembler Options XML file " + missing},
        {"<assembler_assignments><include path=''/></assembler_assignments>",
         "illegal filename found in INCLUDE statement in ASM Options file"},
    };
    for (const CASE &c : cases)
    {
        dir.write("t.asm", c.top);
        ASM_OPTIONS options;
        EXPECT_INTERNAL_ERROR(options.load("t.asm", "", "", ""), c.expected);
    }

    // The options file itself is found this time, so the search for the schema is the step that
    // fails.
    dir.write("t.asm", "<assembler_assignments/>");
    const kvtest::TEMP_DIR empty;
    // The module path is where the schema is looked for, and this folder has none. The path is
    // passed with its closing slash; the expected message has a single slash before the file name.
    gen_set_module_path_for_test(empty.str() + "/");
    ASM_OPTIONS options;
    // The error is caught into a variable so that the module path, which is shared by the whole
    // process, is reset before any check runs. Later loads would otherwise look for the schema in
    // the empty folder.
    const MSG_INTERNAL_ERROR_EXCEPTION error = kvtest::internal_error_of([&] { options.load("t.asm", "", "", ""); });
    gen_set_module_path_for_test("");
    EXPECT_EQ(error.expression, "Can't find Assembler XML schema file " + empty.str() + "/assembler_asgn.xsd");
    EXPECT_EQ(error.module, "ASM");
    EXPECT_EQ(error.file, "comp/asm/asm_options");
}

TEST(AsmOptionsLoad, DeviceCheckRunsOnEverySectionAgainstTheCurrentDevice)
{
    ASSIGNMENTS_DIR dir;
    // The second section does not match the "proj" selector used below, yet its device_check must
    // still be examined.
    dir.write("t.asm", "<assembler_assignments>"
                       "<asm_assignments device_check='SRN110'/>"
                       "<asm_assignments cmp='someone_else' device_check='PLH040'/>"
                       "</assembler_assignments>");
    {
        ASM_OPTIONS options;
        options.load("t.asm", "proj", "", "");
        EXPECT_TRUE(options.is_initialized());
        // With no current device there is nothing to compare against: each section's check leaves
        // this debug line and the load still succeeds. The count of 2 includes the section that
        // does not join.
        const std::vector<std::string> lines = kvtest::debug_lines("ASM");
        EXPECT_EQ(std::count(lines.begin(), lines.end(), "Device check is NOT working !!!"), 2);
    }
    // The first section asks for SRN110 and agrees with this device, so the error must come from
    // the second, which asks for PLH040.
    ASSERT_TRUE(DMGR_UTILITY::create_device(DEV_PART_SRN110F1517C2));
    ASM_OPTIONS options;
    EXPECT_INTERNAL_ERROR(options.load("t.asm", "proj", "", ""),
                          "device used in the design is not matching with device specify in ASM option file");
    // The device is shared state outside the options object; left in place, it would take part in
    // the device checks of later tests.
    DMGR_UTILITY::destroy_device();
}

TEST(AsmOptionsLoad, HostileFileReadsNothingElse)
{
    ASSIGNMENTS_DIR dir;
    dir.write("secret.txt", "lab");
    // Declares an entity whose text would be the content of secret.txt, "lab", if the parser
    // opened that file.
    const std::string entity = "<!DOCTYPE assembler_assignments [<!ENTITY secret SYSTEM '" + dir.file("secret.txt") +
                               "'>]>";
    dir.write("t.asm", entity +
                           "<assembler_assignments><asm_assignments><netlist_spec source_netlist='post_map' "
                           "prewired_periphery='on'><bcm_transform_set list_type='inclusive'>"
                           "<block_name>&secret;</block_name></bcm_transform_set></netlist_spec>"
                           "</asm_assignments></assembler_assignments>");
    // Entities that multiply: a is 10 letters, b is ten times a (100), c ten times b (1000), and
    // so on up to j, which would expand to 10 to the power 10 letters if followed.
    std::string laughs = "<!DOCTYPE assembler_assignments [<!ENTITY a 'aaaaaaaaaa'>";
    // First pass: each entity from b to j is declared with ten ampersands as a placeholder.
    for (char c = 'b'; c <= 'j'; ++c)
        laughs += std::string("<!ENTITY ") + c + " '" + std::string(10, '&') + "'>";
    for (char c = 'b'; c <= 'j'; ++c)
    {
        std::string body;
        for (int i = 0; i < 10; ++i)
            body += std::string("&") + static_cast<char>(c - 1) + ";";
        // Replaces the first run of ten ampersands still there. The text put in, such as
        // "&a;&a;...", never has two ampersands side by side, so the next search moves on to the
        // next entity.
        laughs.replace(laughs.find(std::string(10, '&')), 10, body);
    }
    dir.write("laughs.asm", laughs + "]><assembler_assignments><asm_assignments keyword='&j;'/>"
                                     "</assembler_assignments>");
    for (const char *file : {"t.asm", "laughs.asm"})
    {
        SCOPED_TRACE(file);
        ASM_OPTIONS options;
        options.load(file, "proj", "", "");
        // Refusing the file is an accepted outcome; only a load that succeeds has a description to
        // look at.
        if (!options.is_initialized())
            continue;
        // Whatever the entity became, it is not the other file's text.
        MSG_INTERNAL_ERROR_TRAP trap;
        try
        {
            // "transform in [lab]" is what the description would say had the entity been replaced
            // by the file's text. An internal error while the spec is read is accepted too, so the
            // catch below is empty on purpose.
            EXPECT_EQ(faq_of(options).find("transform in [lab]"), std::string::npos);
        }
        catch (const MSG_INTERNAL_ERROR_EXCEPTION &)
        {
        }
    }
}

TEST(AsmOptionsLoad, LoadFromProjectFindsTheFileBesideTheProject)
{
    ASSIGNMENTS_DIR dir;
    struct FACADE : TEST_CMP_FACADE_BASE
    {
        explicit FACADE(const std::string &folder)
        {
            m_project = "proj";
            m_project_dir = folder;
        }
    };
    // A different folder from the current one, so opts.asm can be found only through the facade's
    // project folder.
    const kvtest::TEMP_DIR project;
    kvtest::write_file(project.path() / "opts.asm",
                       "<assembler_assignments><asm_assignments keyword='fast'>"
                       "<netlist_spec source_netlist='post_map' prewired_periphery='on'/>"
                       "</asm_assignments></assembler_assignments>");
    FACADE facade(project.str());
    HDB_OPTION_INTERFACE settings;
    CDB_CHIP_DB_ENTRY chip;
    chip.set_device_name("SRN110F1517C2");

    ASM_OPTIONS without_setting;
    EXPECT_FALSE(without_setting.load_from_project(&facade, &settings, &chip));
    // Without the setting the load gives up silently. This check has to come before the other
    // loads, whose debug lines would stay in the recorder.
    EXPECT_TRUE(kvtest::debug_lines("ASM").empty());

    settings.set_string_option(1372, "gone.asm");
    ASM_OPTIONS missing;
    EXPECT_FALSE(missing.load_from_project(&facade, &settings, &chip));
    // A missing top file here means a debug line and a false result, unlike a missing include in
    // load, which is an internal error. The relative name is joined to the project folder.
    EXPECT_TRUE(kvtest::has_debug_line("ASM", "Failed to find Assembler assignments file " +
                                                  (project.path() / "gone.asm").string()));

    settings.set_string_option(1372, "opts.asm");
    // Has to equal the keyword='fast' of the section in opts.asm; otherwise no section would join
    // and the load would fail.
    settings.set_string_option(1302, "fast");
    ASM_OPTIONS options;
    EXPECT_TRUE(options.load_from_project(&facade, &settings, &chip));
    ASSERT_TRUE(options.is_initialized());
    EXPECT_EQ(ASM_OPTIONS::get_attribute("device", options.get_dom_element()), "SRN110F1517C2");
    // From the spec in opts.asm: post_map gives source 0 and 'on' gives prewired 1. The default
    // answer has source 2, so this shows that the spec was read.
    EXPECT_EQ(faq_of(options), "source 0 prewired 1 processing ex [] transform ex [] parameters in []");
    // A file with errors is found and read, and fails.
    kvtest::write_file(project.path() / "broken.asm", "<assembler_assignments><asm_assignments>");
    settings.set_string_option(1372, "broken.asm");
    // Empties the recorder so that the count of one posted line below covers this load alone.
    msg_clear_recorded();
    ASM_OPTIONS broken;
    EXPECT_FALSE(broken.load_from_project(&facade, &settings, &chip));
    EXPECT_FALSE(broken.is_initialized());
    // Stops the test when nothing was posted, before the first line is indexed.
    ASSERT_EQ(kvtest::posted_lines().size(), 1u);
    EXPECT_EQ(kvtest::posted_lines()[0].rfind("Error (115013): Assembler Options File \"" +
                                                  (project.path() / "broken.asm").string() + "\"", 0),
              0u);
}
