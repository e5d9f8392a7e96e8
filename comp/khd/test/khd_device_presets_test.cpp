/*
 * Checks four KHD_UTILS services against fixture designs: writing a preset floorplan for a device,
 * applying ini settings held in an option, deciding whether a shared gid may be used, and copying
 * source file records between namespaces. Results are read back from the options, the design or
 * the namespace, and also from the recorded messages and debug lines. Those recordings build up
 * across calls, so the tests clear them first and the order of the steps inside a test matters.
 */
#include <gtest/gtest.h>

#include "instancetree/instancetree.h"
#include "khd_routing_split_fixture.h"
#include "khd_utils_clock_sys.h"
#include "kpr_interface.h"
#include "kvfixtures.h"
#include "kvtest.h"

namespace
{
class ONE_GID_SPLITTER_DATA : public KPR::SPLITTER_DATA
{
public:
    int get_shared_fxpi_region(uint32_t gid) const override { return gid == 0x80000010u ? 2 : -1; }
    bool is_routed_through(uint32_t) const override { return false; }
};
} // namespace

TEST(KhdDevicePresets, PresetFloorplanIsWrittenOnceUnlessSkippedOrPresent)
{
    KHD_SPLIT_DESIGN d;
    KHD_PARTITION &top = d.top_partition();
    // The top partition's own names, where the floorplan is written.
    auto names = kvfixtures::build_instance_tree("top|a\n");
    // The model is released from its owner here, so after this call the test no longer holds it.
    top.get_state(KHD_PARTITION::s_unspecified)->get_kdb_state()->put_model(names.release_as_model().release());
    const HDB_OPTION_INTERFACE *root = top.get_hdb().get_root();
    const std::string applied = msg_format_line(
        MSG_POST_TYPE_WARNING, 20733,
        "Automatically applying the floorplan \"0 0 171 211\" to the whole design for selected device: SRN110F1517C2");

    // A part without a preset: nothing.
    msg_clear_recorded();
    KHD_UTILS::apply_pgd_floorplan();
    EXPECT_TRUE(msg_recorded().empty());
    EXPECT_TRUE(kvtest::debug_lines("KHD").empty());

    // From here on the selected part has a preset, so the calls below differ only in the skip
    // setting and in what floorplan is already present.
    d.chip->set_part_enum(DEV_PART_SRN110F1517C2);
    {
        // The setting lasts only for this block. The absence of debug lines shows that a skipped
        // call stops before it reports finding a preset.
        KHD_SCOPED_INI skip("khd_skip_pgd_floorplan", "on");
        KHD_UTILS::apply_pgd_floorplan();
        EXPECT_EQ(HDB_OPTION::get_option(root, 1632), nullptr);
        EXPECT_TRUE(kvtest::debug_lines("KHD").empty());
    }
    // An existing floorplan on the top's instance stays the only one.
    top.get_instance_name()->set_string_option(1632, "1 1 2 2");
    KHD_UTILS::apply_pgd_floorplan();
    EXPECT_EQ(HDB_OPTION::get_option(root, 1632), nullptr);
    EXPECT_TRUE(msg_recorded().empty());
    EXPECT_EQ(kvtest::debug_lines("KHD"),
              (std::vector<std::string>{"Found PGD floorplan for current device: SRN110F1517C2",
                                        "Skipping PGD floorplan. Found existing floorplan."}));

    // With the instance's own floorplan gone, the same call now writes the preset to the root,
    // together with option 1636 set to ON.
    top.get_instance_name()->remove_option(1632);
    KHD_UTILS::apply_pgd_floorplan();
    ASSERT_NE(HDB_OPTION::get_option(root, 1632), nullptr);
    EXPECT_EQ(HDB_OPTION::get_option(root, 1632)->get_string_value(), "0 0 171 211");
    EXPECT_EQ(HDB_OPTION::get_option(root, 1636)->get_string_value(), "ON");
    // Nothing was cleared since the first of the four calls, so a single recorded message proves
    // that only the last one applied the floorplan.
    EXPECT_EQ(posted_lines_with_subs(), std::vector<std::string>{applied});
}

TEST(KhdDevicePresets, IniSettingsCarriedByAnOption)
{
    auto tree = kvfixtures::build_instance_tree("top|a\n");
    HDB_INSTANCE_NAME *root = tree.top_ns().get_root();
    msg_clear_recorded();
    // The option is not set yet, so there is nothing to apply and nothing to report.
    KHD_UTILS::apply_ini_vars_option(root, 385);
    EXPECT_TRUE(kvtest::debug_lines("KHD").empty());
    root->set_string_option(385, "khd_presets_test_switch=on");
    khd_apply_ini_from_option(root, 385);
    EXPECT_TRUE(cfg_is_on("khd_presets_test_switch", false));
    ASSERT_EQ(kvtest::debug_lines("KHD").size(), 1u);
    // Only the text from the first ": " onwards is compared, which leaves the wording before it
    // free to change.
    EXPECT_EQ(kvtest::debug_lines("KHD")[0].substr(kvtest::debug_lines("KHD")[0].find(": ")),
              ": khd_presets_test_switch=on");
    // Removes the setting again so that it does not carry over into tests that run later in the
    // same process.
    cfg_clear_value("khd_presets_test_switch");
}

TEST(KhdDevicePresets, SharedFxpiGidsByFirstSnapshotOfTheTop)
{
    {
        KHD_SPLIT_DESIGN no_pr(false);
        EXPECT_TRUE(KHD_UTILS::allowed_to_use_fxpi_gid(*no_pr.f.design, 0x80000010u));
    }
    KHD_SPLIT_DESIGN d;
    KHD_DESIGN &design = *d.f.design;
    // No splitter data on a family that needs none.
    EXPECT_TRUE(KHD_UTILS::allowed_to_use_fxpi_gid(design, 0x80000010u));

    design.get_pr_interface().set_splitter_data(std::make_unique<ONE_GID_SPLITTER_DATA>());
    // This gid gets -1 from the stub, so it is allowed whatever the snapshot.
    EXPECT_TRUE(KHD_UTILS::allowed_to_use_fxpi_gid(design, 0x80000011u));
    struct CASE
    {
        KHD_SNAPSHOT first;
        bool allowed;
    };
    // The gid in region 2 is allowed while the top's first snapshot comes before ROUTED and
    // refused from ROUTED on: PLACED gives true, RETIMED gives false.
    const std::vector<CASE> cases = {
        {KHD_SNAPSHOT::NONE, true},    {KHD_SNAPSHOT::PLACED, true},      {KHD_SNAPSHOT::ROUTED, false},
        {KHD_SNAPSHOT::RETIMED, false}, {KHD_SNAPSHOT::FASTFORWARD, false}, {KHD_SNAPSHOT::FINALIZED, false},
    };
    for (const CASE &c : cases)
    {
        design.set_first_snapshot(design.get_top_partition(), c.first);
        EXPECT_EQ(KHD_UTILS::allowed_to_use_fxpi_gid(design, 0x80000010u), c.allowed) << c.first.to_string();
    }
    // Takes the stub away so that the last check runs without splitter data. The same state was
    // accepted above, before the family was changed.
    design.get_pr_interface().set_splitter_data(nullptr);

    // A family that needs splitter data must have it.
    d.chip->set_base_family(DEV_FAMILY_PELLISH);
    EXPECT_INTERNAL_ERROR(KHD_UTILS::allowed_to_use_fxpi_gid(design, 0x80000010u),
                          "!KPR::SPLITTER_DATA::required_for_family(family)");
}

TEST(KhdDevicePresets, MifAndHexRecordsAreCopiedOnce)
{
    auto flat_tree = kvfixtures::build_instance_tree("top|a\n");
    auto part_tree = kvfixtures::build_instance_tree("top|b\n");
    HDB_NAMESPACE &flat = flat_tree.top_ns();
    HDB_NAMESPACE &part = part_tree.top_ns();
    // Already present in the flat namespace, so the record of the same name in the part must not
    // be added a second time.
    flat.add_source_file(12, "old.mif");
    part.add_source_file(12, "a.mif");
    part.add_source_file(1, "top.v");
    part.add_source_file(13, "b.hex");
    part.add_source_file(12, "a.mif");
    part.add_source_file(12, "old.mif");
    msg_clear_recorded();
    KHD_UTILS::copy_mif_hex_file_asgns_to_flat(flat, part);
    std::vector<std::string> names;
    // Each record becomes name:type, with a plus when flag 3 is set. Copied records carry the flag
    // and old.mif, which was there before, does not. Of the five part records two arrive: top.v
    // has type 1, the second a.mif is a repeat and old.mif is already known.
    for (const HDB_SOURCE_FILE &f : flat.get_source_files())
        names.push_back(f.get_unmodified_filename() + ":" + std::to_string(f.get_type()) +
                        (f.test_flag(3) ? "+" : ""));
    EXPECT_EQ(names, (std::vector<std::string>{"old.mif:12", "a.mif:12+", "b.hex:13+"}));
    EXPECT_EQ(kvtest::debug_lines("KHD"),
              (std::vector<std::string>{"Copying the MIF/HEX assignment for a.mif to the flat block",
                                        "Copying the MIF/HEX assignment for b.hex to the flat block"}));
}
