// Block nodes of the configured device: ports, port inversions, assembler
// bits, attribute parameters in the three reading forms, firmware bits,
// wrapper types, tie-offs and the flow-type property.
#include <gtest/gtest.h>

#include <cstdlib>

#include "blockgraph/blockgraph.h"
#include "bsgi_cdb_block_mapper.h"
#include "bsgi_flow_tracker.h"
#include "bsgi_icd_block_importer.h"
#include "bsgi_import_fixture.h"
#include "bsgi_test_device.h"
#include "switchreader/switchreader.h"

using namespace bsgitest;

namespace
{
using PARAMS = std::vector<BSG_NODE::PARAM>;

// A "bits" LAB c0 (assembler bits and port inversions), a "bcm" block top
// (of a type whose built-in tie-offs need no CRF walk)
// with attributes and a child tree (sub, sub/leaf, clk), a second one k1,
// and a soc_sdm block with firmware bits.
kvfixtures::DEVICE_FILE importer_device()
{
    kvfixtures::DEVICE_FILE f;
    f.grid(8, 4);
    f.block_type("la_lab");
    for (const char *port : {"d[0]", "d[1]", "labclka"})
        f.ihc_port("la_lab", IHC_PORT_TYPE_INPUT, port);
    f.ihc_port("la_lab", IHC_PORT_TYPE_OUTPUT, "q");
    f.ihc_port("la_lab", IHC_PORT_TYPE_BIDIR, "io");
    f.block_type("rt_hior_base");
    f.ihc_port("rt_hior_base", IHC_PORT_TYPE_INPUT, "a");
    f.block_type("soc_sdm");
    f.ihc_port("soc_sdm", IHC_PORT_TYPE_INPUT, "s");
    // The last argument returns as the parameter's tag. Kind "s" is a symbol, imported as a quoted
    // text, and "v" a bit vector. The attribute "unset" gets no setting further down, so it must
    // not appear among the parameters.
    f.attr("rt_hior_base", "mode", "s", "MODE_D");
    f.attr("rt_hior_base", "init", "v", "INIT_D");
    f.attr("rt_hior_base", "unset", "s", "UNSET_D");
    f.child("rt_hior_base", "sub", "cfg_sub");
    f.child("rt_hior_base", "clk", "cfg_clk");
    f.attr("cfg_sub", "en", "s", "EN_D");
    // The leaf repeats the attribute name "en" of its parent. Forms that name parameters by path
    // keep both, while the flat form without paths keeps one.
    f.child("cfg_sub", "leaf", "cfg_leaf");
    f.attr("cfg_leaf", "en", "s", "EN_D");
    f.attr("cfg_clk", "sel", "s", "SEL_D");
    f.attr("soc_sdm", "mode", "s", "MODE_D");
    // One LAB is made for each of the four instances placed below, at x = 2 to 5 in row 1.
    for (int x = 2; x <= 5; ++x)
        f.block(DEV_ELEMENT_LAB, x, 1);
    f.instance("c0", "la_lab", 2, 1);
    f.instance("top", "rt_hior_base", 3, 1);
    f.instance("k1", "rt_hior_base", 4, 1);
    f.instance("top_soc_sdm_0", "soc_sdm", 5, 1);
    f.setting("c0", "mode", "fast");
    f.setting("top", "mode", "fast");
    f.bitsetting("top", "init", "1010");
    f.setting("top/sub", "en", "on");
    f.setting("top/sub/leaf", "en", "off");
    f.setting("top/clk", "sel", "a");
    // This value already begins with "clk", unlike the plain "a" of top. The pair shows which
    // values get a path prefix in the flat form.
    f.setting("k1/clk", "sel", "clk_mux_a");
    f.setting("top_soc_sdm_0", "mode", "x");
    f.rpi("c0", "d[1]", true);
    // An entry with false is recorded as well, so that the import has to look at the value: only
    // d[1] may be inverted.
    f.rpi("c0", "d[0]", false);
    // The name "a/b_c" comes out as A__B_C: upper case, the slash as two underscores, and no P_ in
    // front. The two digits become the eight-bit value 8'h3f. The second record belongs to another
    // uid and must not reach this block.
    f.fwbits("3f", {{"a/b_c", "top_soc_sdm_0"}});
    f.fwbits("12", {{"other/x", "other_uid"}});
    // Bits of la_lab: kind 3 of segments 3 and 2, kind 2 of two rows of 2
    // bits, kind 4 of three rows of none; mode=fast gives segment 0 110.
    f.asmseg("la_lab", 3, {3, 2});
    f.asmrows("la_lab", 2, 2, 2);
    f.asmrows("la_lab", 4, 3, 0);
    // The three rules set bits 0, 1 and 2 of segment 0 to 0, 1 and 1. Written with the highest bit
    // first this is 110. Segment 1 gets no rule and stays undefined.
    f.asmrule("la_lab", "mode", "fast", 3, 0, 0, false);
    f.asmrule("la_lab", "mode", "fast", 3, 1, 0, true);
    f.asmrule("la_lab", "mode", "fast", 3, 2, 0, true);
    return f;
}

struct IMPORTER_FIXTURE
{
    explicit IMPORTER_FIXTURE(DEV_FAMILY_ENUM family = DEV_FAMILY_DROVENAL) : design(family)
    {
        // The device must be installed before it is loaded, and the mapper is made last, when both
        // the device and the flows are set up.
        scope.install(importer_device());
        bsgi_load_device(k_part_name);
        cfg_set_on("bsgi_use_dvl_tie_off_manager");
        BSGI_FLOW_TRACKER &tracker = BSGI_FLOW_TRACKER::get_instance();
        tracker.reset();
        tracker.add_flow("rt_hior_base");
        tracker.add_flow("soc_sdm");
        // The place of this call matters. rt_hior_base, added before it, is expected to import as
        // "bcm", and la_lab, added after it, as "bits".
        tracker.force_all_flows_to_bits();
        tracker.add_flow("la_lab");
        mapper = std::make_unique<BSGI_CDB_BLOCK_MAPPER>();
    }
    // The tracker and the switches are shared by the whole process, so they are put back here and
    // not left to the next fixture.
    ~IMPORTER_FIXTURE()
    {
        BSGI_FLOW_TRACKER::get_instance().reset();
        cfg_clear_all_values();
    }
    BSG_NODE *import(const char *uid, BSG_RECIPE &recipe)
    {
        return block_importer().import_block(BSGI_ICD_BLOCK_INSTANCE(uid), &netlist, &recipe);
    }
    BSGI_DBCM_ICD_BLOCK_IMPORTER &block_importer()
    {
        // The importer is made on first use, not in the constructor, so a test can still change
        // switches or flows after building the fixture and have them in place when the importer is
        // constructed.
        if (!importer)
            importer = std::make_unique<BSGI_DBCM_ICD_BLOCK_IMPORTER>();
        return *importer;
    }
    // The soc_sdm block's parameters as the node pass reads them (its type
    // takes CRF tie-offs, which this test leaves out): attributes in the
    // given form, then firmware bits.
    PARAMS soc_sdm_params(int form)
    {
        const DBCM_CHIP *chip = BSGI_DBCM_PROXY::get_instance().m_dbcm_chip;
        const DBCM_INSTANCE *instance = chip->get_instance("top_soc_sdm_0");
        // A second call returns the node that exists, so parameters would add up on it. Each test
        // therefore asks for one form only.
        BSG_NODE *node = netlist.create_node_if_needed("top_soc_sdm_0").first;
        BSGI_DBCM_ICD_BLOCK_IMPORTER &imp = block_importer();
        if (form == 0)
        {
            // The flattened object is a temporary that lives to the end of this statement. The
            // pointer from get() is good for this call and must not be kept.
            imp.import_flattened_attributes(node, chip->flatten(*instance).get());
            imp.import_firmware_bits(node, instance, chip);
        }
        else if (form == 1)
        {
            const DBCM_FLAT_INTENT flat = DBCM_FLATTENER(DBCM_FLATTENER::MODE_ATTRIBUTES)
                                              .flatten(*instance->get_intent(), chip->get_device()->get_config_model());
            // The flat instance is built on the local flat intent, so both stay in scope until the
            // attributes have been read.
            const DBCM_FLAT_INSTANCE flat_instance(flat, chip, instance->get_name());
            imp.import_flat_attributes(node, &flat_instance);
            imp.import_firmware_bits(node, instance, chip);
        }
        else
        {
            // Form 2 reads no firmware bits, which leaves the walk's own result to be seen, namely
            // that it adds nothing for this instance.
            imp.import_instance_attributes(node, instance);
        }
        return node->get_params();
    }

    // Members are destroyed in reverse order: importer and mapper first, then netlist and design,
    // and the device scope last. Moving the scope down would take the device away while the others
    // still exist.
    DEVICE_SCOPE scope;
    IMPORT_DESIGN design;
    BSG_NETLIST netlist;
    std::unique_ptr<BSGI_CDB_BLOCK_MAPPER> mapper;
    std::unique_ptr<BSGI_DBCM_ICD_BLOCK_IMPORTER> importer;
};

// Name, direction and connection are joined into one text per port, so a single comparison covers
// the set, the order and the state of the ports.
std::vector<std::string> port_texts(const BSG_NODE *node)
{
    std::vector<std::string> texts;
    for (const BSG_PORT *port : node->get_ports())
        texts.push_back(port->get_full_name() + " " + BSG_END_POINT::direction_to_str(port->get_direction()) + " " +
                        BSG_PORT::connection_to_str(port->get_connection_type()));
    return texts;
}
} // namespace

TEST(BsgiBlockImporter, MakesParameterNames)
{
    EXPECT_EQ(bsgi_make_param_name("mode"), "P_MODE");
    EXPECT_EQ(bsgi_make_param_name("sub__leaf__en"), "P_SUB__LEAF__EN");
    KTL_BOOL_VECTOR bits(4);
    // Bits 1 and 3 are set, and the highest bit is written first, which gives 1010. An empty
    // vector keeps the prefix with size 0.
    bits.set_bit(1);
    bits.set_bit(3);
    EXPECT_EQ(bsgi_bitvec_param_value(bits), "4'b1010");
    EXPECT_EQ(bsgi_bitvec_param_value(KTL_BOOL_VECTOR()), "0'b");
}

TEST(BsgiBlockImporter, BitsBlockGetsPortsInversionsBitsWrapperAndTieOffs)
{
    IMPORTER_FIXTURE f;
    BSG_RECIPE recipe;
    // Output is captured to show that nothing is printed for a type that has assembler bits; the
    // case without them prints a warning.
    testing::internal::CaptureStdout();
    BSG_NODE *node = f.import("c0", recipe);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->get_name(), "c0");
    EXPECT_EQ(node->get_node_type(), "la_lab");
    EXPECT_EQ(f.importer->get_node(BSGI_ICD_BLOCK_INSTANCE("c0")), node);
    // Inputs, outputs, then bidirectional ports; labclka tied off by the
    // built-in table.
    EXPECT_EQ(port_texts(node), (std::vector<std::string>{"d[0] input UNCONNECTED", "d[1] input UNCONNECTED",
                                                          "labclka[0] input VCC", "q[0] output UNCONNECTED",
                                                          "io[0] inout UNCONNECTED"}));
    // Bits that no rule sets read as x, at their full width. The rows of kind 4 hold no bits and
    // are still listed, each as 0'b, so the numbering has no gaps.
    EXPECT_EQ(node->get_params(), (PARAMS{{"CFF_SEGMENT0", "3'b110", ""},
                                          {"CFF_SEGMENT1", "2'bxx", ""},
                                          {"CRAM_DATA0", "2'bxx", ""},
                                          {"CRAM_DATA1", "2'bxx", ""},
                                          {"ERAM_DATA0", "0'b", ""},
                                          {"ERAM_DATA1", "0'b", ""},
                                          {"ERAM_DATA2", "0'b", ""}}));
    // Only d[1] is inverted, as the record for d[0] is false. The node type stays la_lab on the
    // node; the wrapper is merely an entry in the recipe.
    EXPECT_EQ(recipe.to_string(), "RECIPE \n"
                                  "  INVERT_PORT c0:d[1]\n"
                                  "  CHANGE_NODE_TYPE c0 la_lab_bit_wrapper\n");
    EXPECT_EQ(f.netlist.get_properties().get_string("la_lab"), "bits");

    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(f.import("c0", recipe), "m_uid_bsg_node_map.find(block) == m_uid_bsg_node_map.end()");
    // c0 fails because the importer has it in its own map. k1 was never imported, but a node of
    // that name is put into the netlist here, so it gets past the first check and fails the
    // second.
    f.netlist.create_node_if_needed("k1");
    EXPECT_INTERNAL_ERROR(f.import("k1", recipe), "netlist->lookup_node(block.get_uid()) == NULL");
}

TEST(BsgiBlockImporter, UndefinedBitsReadAsZeroUnderTheSwitch)
{
    IMPORTER_FIXTURE f;
    // The switch replaces undefined bits only: segment 1 goes from 2'bxx to 2'b00, while segment
    // 0, set by rules, keeps 110.
    cfg_set_on("bsgi_set_undefined_bit_to_0");
    BSG_RECIPE recipe;
    BSG_NODE *node = f.import("c0", recipe);
    ASSERT_NE(node->find_param("CFF_SEGMENT1"), nullptr);
    EXPECT_EQ(node->find_param("CFF_SEGMENT1")->value, "2'b00");
    EXPECT_EQ(node->find_param("CFF_SEGMENT0")->value, "3'b110");
}

TEST(BsgiBlockImporter, ATypeWithoutBitsWarnsAndKeepsItsWrapper)
{
    IMPORTER_FIXTURE f;
    // The reset drops the fixture's flows, so rt_hior_base is no longer held back from the forced
    // bits mode. The device describes no assembler bits for that type, which leads to the warning.
    BSGI_FLOW_TRACKER::get_instance().reset();
    BSGI_FLOW_TRACKER::get_instance().force_all_flows_to_bits();
    BSG_RECIPE recipe;
    testing::internal::CaptureStdout();
    BSG_NODE *node = f.import("top", recipe);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Warning: Failed to import ASM bits for the node 'top'!\n");
    // The block has attributes, yet none are read in their place: a failed bits import does not
    // fall back to them.
    EXPECT_TRUE(node->get_params().empty());
    EXPECT_EQ(recipe.to_string(), "RECIPE \n  CHANGE_NODE_TYPE top rt_hior_base_bit_wrapper\n");
}

TEST(BsgiBlockImporter, FlattenedAttributesAreQuotedSymbolsAndBitVectors)
{
    IMPORTER_FIXTURE f;
    BSG_RECIPE recipe;
    BSG_NODE *node = f.import("top", recipe);
    // Only the block's own settings appear in this form. Those of sub, leaf and clk are left out,
    // as is the attribute without a setting.
    EXPECT_EQ(node->get_params(), (PARAMS{{"P_MODE", "\"fast\"", "MODE_D"}, {"P_INIT", "4'b1010", "INIT_D"}}));
    EXPECT_EQ(recipe.to_string(), "RECIPE \n  CHANGE_NODE_TYPE top rt_hior_base_sw_wrapper\n");
    EXPECT_EQ(f.netlist.get_properties().get_string("rt_hior_base"), "bcm");

    // An intent named soc_sdm gives no attributes; a uid holding soc_sdm
    // gives the firmware bits of its own records.
    EXPECT_EQ(f.soc_sdm_params(0), (PARAMS{{"A__B_C", "8'h3f", "FW BITS"}}));
}

TEST(BsgiBlockImporter, InstanceWalkNamesChildAttributesByTheirPath)
{
    IMPORTER_FIXTURE f;
    // The walk is chosen on the netlist and must be set before the import reads it.
    f.netlist.set_instance_walk(true);
    BSG_RECIPE recipe;
    BSG_NODE *node = f.import("top", recipe);
    // The block's own attributes come first, then the children with their path in the name: "en"
    // of sub/leaf becomes P_SUB__LEAF__EN. Both "en" settings survive here.
    EXPECT_EQ(node->get_params(), (PARAMS{{"P_MODE", "\"fast\"", "MODE_D"},
                                          {"P_INIT", "4'b1010", "INIT_D"},
                                          {"P_SUB__EN", "\"on\"", "EN_D"},
                                          {"P_SUB__LEAF__EN", "\"off\"", "EN_D"},
                                          {"P_CLK__SEL", "\"a\"", "SEL_D"}}));
    // The walk skips an instance path holding soc_sdm.
    EXPECT_TRUE(f.soc_sdm_params(2).empty());
}

TEST(BsgiBlockImporter, FlatAttributesPrefixValuesWithTheirPath)
{
    IMPORTER_FIXTURE f(DEV_FAMILY_OSTREL);
    cfg_set_on("bsgi_use_dynamic_dbcm_flattener");
    BSG_RECIPE recipe;
    BSG_NODE *top = f.import("top", recipe);
    // The dynamic flattener is confirmed before any parameter is compared, since the expected
    // values hold for this form only.
    ASSERT_TRUE(f.importer->uses_dynamic_flattener());
    // Names carry no path: the leaf's en replaces the sub's; standard
    // settings keep their text.
    EXPECT_EQ(top->get_params(), (PARAMS{{"P_MODE", "\"fast\"", "OOO"},
                                         {"P_INIT", "4'b1010", "OOO"},
                                         {"P_EN", "\"off\"", "OOO"},
                                         {"P_SEL", "\"CLK__A\"", "OOO"}}));
    BSG_RECIPE other;
    BSG_NODE *k1 = f.import("k1", other);
    ASSERT_NE(k1->find_param("P_SEL"), nullptr);
    EXPECT_EQ(k1->find_param("P_SEL")->value, "\"clk_mux_a\"");
    EXPECT_EQ(f.soc_sdm_params(1), (PARAMS{{"A__B_C", "8'h3f", "FW BITS"}}));
}

TEST(BsgiBlockImporter, AnInstanceWithoutIntentEndsTheImport)
{
    IMPORTER_FIXTURE f;
    // The instance is added to the chip by name alone, so the lookup succeeds and the import gets
    // as far as the check of its intent.
    BSGI_DBCM_PROXY::get_instance().m_dbcm_chip->add_instance("loose");
    MSG_INTERNAL_ERROR_TRAP trap;
    BSG_RECIPE recipe;
    EXPECT_INTERNAL_ERROR(f.import("loose", recipe), "bcm_intent != NULL");
}

TEST(BsgiBlockImporterDeathTest, TheRpiSwitchOffAddsNoInversion)
{
    // In this style the child process runs the test from its start instead of continuing from the
    // present state, so a switch value read by an earlier test cannot carry over.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child reports through its exit code: 0 when the recipe holds no INVERT_PORT, 1
    // otherwise. c0 is used because it has an inversion to suppress, that of d[1].
    EXPECT_EXIT(
        {
            IMPORTER_FIXTURE f;
            cfg_set_off("bsgi_enable_import_rpi");
            BSG_RECIPE recipe;
            f.import("c0", recipe);
            std::exit(recipe.to_string().find("INVERT_PORT") == std::string::npos ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(BsgiBlockImporter, FcdFinishStepsPrintEachBlockAndTheRoutingOneSkipsRoutingBlocks)
{
    IMPORTER_FIXTURE f;
    // The recipes passed to import belong to the test. They are not among those counted on the
    // netlist later, which come from the connection steps.
    BSG_RECIPE recipes[3];
    f.import("c0", recipes[0]);
    f.import("k1", recipes[1]);
    f.import("top", recipes[2]);
    // The fixture's blocks have no route-element ports: each block's FCD
    // recipe is empty, but printed and kept.
    testing::internal::CaptureStdout();
    f.block_importer().import_fcd_connections(&f.netlist);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FCD_IMPORT: c0\nRECIPE \n"
                                                      "FCD_IMPORT: k1\nRECIPE \n"
                                                      "FCD_IMPORT: top\nRECIPE \n");
    EXPECT_EQ(f.netlist.get_recipes().size(), 3U);
    // A routing block of the mapper gets no line and no recipe.
    f.mapper->m_routing_uids.insert("k1");
    testing::internal::CaptureStdout();
    f.block_importer().import_fcd_connections_routing(&f.netlist);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "FCD_IMPORT: c0\nRECIPE \n"
                                                      "FCD_IMPORT: top\nRECIPE \n");
    // The second step adds to the first one's recipes: three, then two more for c0 and top, which
    // makes five.
    EXPECT_EQ(f.netlist.get_recipes().size(), 5U);
}
