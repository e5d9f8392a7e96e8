// The flow tracker: flows by block type and by block instance, flow types,
// default flows and the import mode.
#include <gtest/gtest.h>

#include "bsgi_flow_tracker.h"
#include "bsgi_test_device.h"
#include "switchreader/switchreader.h"

using namespace bsgitest;

namespace
{
// Feeds flow names to trackers and checks what they then report, with the state flattened to text.
// One helper writes the set of flows and the other the set of enabled blocks as a single string,
// so one comparison covers membership, order and flow type. Each test builds its own
// BSGI_FLOW_TRACKER_IMPL, so no flow carries over from one test to the next. The default-flow test
// also needs a loaded device, because the default names come from its block types.
std::string flows_text(const BSGI_FLOW_TRACKER &tracker)
{
    std::string text;
    // Held in a local so that the set outlives the loop; the loop walks it in sorted order,
    // whatever the order of adding.
    const std::unique_ptr<std::set<std::string>> flows = tracker.get_all_flows();
    for (const std::string &flow : *flows)
        text += (text.empty() ? "" : " ") + flow + "=" + tracker.get_flow_type(flow);
    return text;
}

// The brackets make an empty uid visible: "<>" is one block with an empty uid, "" is no block.
std::string enabled_text(const BSGI_FLOW_TRACKER &tracker)
{
    std::string text;
    for (const BSGI_ICD_BLOCK_INSTANCE &block : tracker.get_enabled_block_set())
        text += "<" + block.get_uid() + ">";
    return text;
}

// A device whose configuration model has a block of each named type.
kvfixtures::DEVICE_FILE device_with_types(const std::vector<std::string> &types)
{
    kvfixtures::DEVICE_FILE f = make_small_device().file;
    int y = 0;
    for (const std::string &type : types)
    {
        f.block_type(type);
        f.instance("u_" + type, type, 5, y++);
    }
    return f;
}
} // namespace

TEST(BsgiFlowTracker, FlowsByTypeAndByInstance)
{
    BSGI_FLOW_TRACKER_IMPL tracker;
    // What follows the prefix is a block uid, even an empty one. Adding B7 twice is harmless here,
    // while "xinstance:B" does not start with the prefix and so counts as a block type.
    tracker.add_flow("instance:");
    tracker.add_flow("instance:B7");
    tracker.add_flow("instance:B7");
    tracker.add_flow("xinstance:B");
    tracker.add_flow("la_lab");
    // Affects flows added later and names not tracked, not those already held: la_lab stays bcm,
    // dsp becomes bits.
    tracker.force_all_flows_to_bits();
    tracker.add_flow("dsp");
    EXPECT_EQ(enabled_text(tracker), "<><B7>");
    EXPECT_EQ(flows_text(tracker), "dsp=bits la_lab=bcm xinstance:B=bcm");
    EXPECT_EQ(tracker.get_flow_type("untracked"), "bits");

    EXPECT_FALSE(tracker.is_routing_mode());
    tracker.set_routing_mode();
    // Drops the flows, the blocks and the forced bits mode, but leaves routing mode on.
    tracker.reset();
    EXPECT_TRUE(tracker.is_routing_mode());
    EXPECT_EQ(flows_text(tracker), "");
    EXPECT_EQ(enabled_text(tracker), "");
    EXPECT_EQ(tracker.get_flow_type("la_lab"), "bcm");

    tracker.add_flow("la_lab");
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(tracker.add_flow("la_lab"), "Flow la_lab is already being tracked. Cannot add it again.");
}

TEST(BsgiFlowTracker, SupportedBlockTypes)
{
    BSGI_FLOW_TRACKER_IMPL tracker;
    const struct
    {
        const char *type;
        bool before;
        bool after;
    } cases[] = {
        {"cs_css", false, false},  {"sn_adc_vs", false, false}, {"sn_adc_ts", false, false},
        {"soc_top", false, false}, {"cc_dcm_io_filler_1lab", false, false},
        {"soc_sdm", false, true},  {"SOC_SDM", true, true},     {"la_lab", true, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(tracker.is_block_type_supported(c.type), c.before) << c.type;
    tracker.enable_soc_sdm();
    // The soc_sdm permission outlasts a reset. Names are compared with their case, so "SOC_SDM" is
    // supported from the start.
    tracker.reset();
    for (const auto &c : cases)
        EXPECT_EQ(tracker.is_block_type_supported(c.type), c.after) << c.type;
}

TEST(BsgiFlowTracker, DefaultFlowsLeaveOutUnsupportedTypesAndPrefixes)
{
    DEVICE_SCOPE scope;
    scope.install(device_with_types({"cs_css", "soc_top", "soc_sdm", "dsp_mult", "dsp_acc", "io_pad", "mm_r20k"}));
    bsgi_load_device(k_part_name);
    const struct
    {
        // Null leaves the setting unset. Commas separate the prefixes and blanks around them are
        // dropped; empty pieces are ignored, since an empty prefix would match every type.
        // "\tmm_,,la_\t" thus gives mm_ and la_.
        const char *prefixes;
        bool soc_sdm;
        std::string flows;
    } cases[] = {
        {nullptr, false,
         "dsp_acc=bcm dsp_mult=bcm io_pad=bcm la_lab=bcm mm_r20k=bcm"},
        {" ,\t, ", false,
         "dsp_acc=bcm dsp_mult=bcm io_pad=bcm la_lab=bcm mm_r20k=bcm"},
        {"dsp_, io", false, "la_lab=bcm mm_r20k=bcm"},
        {"\tmm_,,la_\t", true,
         "dsp_acc=bcm dsp_mult=bcm io_pad=bcm soc_sdm=bcm"},
    };
    for (const auto &c : cases)
    {
        BSGI_FLOW_TRACKER_IMPL tracker;
        if (c.prefixes != nullptr)
            cfg_set_value("bsgi_skip_bcm_with_prefix", c.prefixes);
        if (c.soc_sdm)
            tracker.enable_soc_sdm();
        tracker.add_all_default_flows();
        EXPECT_EQ(flows_text(tracker), c.flows) << (c.prefixes ? c.prefixes : "(none)");
        // Without this the last case's mm_ prefix would still hold below, mm_r20k would be left
        // out and the expected duplicate error would not come.
        cfg_clear_all_values();
    }

    BSGI_FLOW_TRACKER_IMPL twice;
    twice.add_flow("mm_r20k");
    MSG_INTERNAL_ERROR_TRAP trap;
    EXPECT_INTERNAL_ERROR(twice.add_all_default_flows(), "Flow mm_r20k is already being tracked. Cannot add it again.");
}

TEST(BsgiFlowTracker, BlocksInTheFlowList)
{
    SMALL_DEVICE_FIXTURE f;
    BSGI_FLOW_TRACKER_IMPL tracker;
    const BSGI_ICD_BLOCK_INSTANCE lab_a(std::string("lab_a"));
    EXPECT_FALSE(tracker.is_block_uid_in_flow_list(lab_a));
    tracker.add_flow("instance:lab_a");
    EXPECT_TRUE(tracker.is_block_uid_in_flow_list(lab_a));
    EXPECT_FALSE(tracker.is_block_uid_in_flow_list(BSGI_ICD_BLOCK_INSTANCE(std::string("lab_b"))));
    // lab_b now matches through its block type, without being listed itself; "nowhere" still
    // matches neither way.
    tracker.add_flow("la_lab");
    EXPECT_TRUE(tracker.is_block_uid_in_flow_list(BSGI_ICD_BLOCK_INSTANCE(std::string("lab_b"))));
    EXPECT_FALSE(tracker.is_block_uid_in_flow_list(BSGI_ICD_BLOCK_INSTANCE(std::string("nowhere"))));
    // The process's tracker is one object.
    EXPECT_EQ(&BSGI_FLOW_TRACKER::get_instance(), &BSGI_FLOW_TRACKER::get_instance());
}
