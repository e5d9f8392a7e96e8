/*
 * Loads the same text into two separately created devices and compares what came out.
 * read_device_summary does one load, cross-checks the blocks, edges and pads against the route
 * graph, and fills a summary of counts. kvfuzz_device_file uses the first load to tell refused
 * text from accepted text, and only accepted text is loaded again.
 */
#pragma once
// The device-data file of a part: the reader refuses malformed text with a
// reason naming its line, and what it accepts is a consistent device (every
// place block a route element that is no routing element, every pad on an
// element, every edge between elements) that reads the same twice.
#include <string>

#include "fuzz_support.h"
#include "partcatalog/dev_device.h"
#include "partloader/dmgr_device_file.h"

namespace kvfuzz
{
struct DEVICE_SUMMARY
{
    int gids = 0;
    size_t edges = 0;
    int blocks = 0;
    int pads = 0;
    size_t types = 0;
    size_t instances = 0;
    // Being defaulted, the comparison takes in each field, so a count added here joins the
    // repeat-load check by itself.
    bool operator==(const DEVICE_SUMMARY &) const = default;
};

// On refusal this returns false before summary is touched.
inline bool read_device_summary(const std::string &text, DEVICE_SUMMARY &summary, std::string &why)
{
    std::unique_ptr<DEV_DEVICE> device = DEV_DEVICE::create(DEV_PART_DRV16F672C6);
    // Taken before the file is read, because the pads already present must not count as the
    // file's. With 100 before and 103 after, summary.pads is 3 and the last loop checks pads 100
    // to 102.
    const int catalogue_pads = device->get_pad_info()->get_number_of_pads();
    DMGR_DEVICE_FILE_EXTRAS extras;
    if (!dmgr_read_device_file(text, *device, extras, &why))
        return false;
    const DYGR_DIE_INFO *dygr = device->get_die_info()->get_dygr_die_info();
    const DYGR_ROUTE_INFO *route = dygr->get_route_info();
    const DYGR_PLACE_INFO *place = dygr->get_place_info();
    summary.gids = route->get_num_route_nodes();
    summary.edges = route->get_num_edges();
    summary.blocks = place->get_num_place_blocks();
    summary.pads = device->get_pad_info()->get_number_of_pads() - catalogue_pads;
    summary.types = extras.config_model.block_types.size();
    summary.instances = extras.config_model.instances.size();
    for (const DYGR_PLACE_BLOCK &block : place->get_place_blocks())
    {
        FUZZ_CHECK(route->get_route_element(block.get_gid()) != nullptr);
        FUZZ_CHECK(!dygr->is_router_id(block.get_gid()));
        // Looking the block up by element and position must lead back to its own id, so two blocks
        // sharing a position but not an id would fail.
        FUZZ_CHECK(place->get_block_gid(block.get_element_enum(), block.get_x(), block.get_y(), block.get_z()) ==
                   block.get_gid());
    }
    size_t edges = 0;
    for (int node = 0; node < summary.gids; ++node)
    {
        const uint32_t gid = route->get_global_id(node);
        for (auto it = route->begin_fanout_gids(gid); it != route->end_fanout_gids(gid); ++it, ++edges)
        {
            FUZZ_CHECK(route->get_route_element(*it) != nullptr);
            FUZZ_CHECK(route->get_top_level_graph_from_edge(gid, *it) <= DYGR_GRAPH_TYPE_FCD);
        }
        if (route->is_top_level_blc_port(gid))
        {
            const DYGR_ROUTE_ELEMENT *e = route->get_route_element(gid);
            int block = 0;
            std::string name;
            FUZZ_CHECK(route->get_blc_port_info(e->get_element_enum(), e->get_index(), block, name));
        }
        (void)device->get_die_info()->get_gid_name(gid);
    }
    // The edges walked through the fanout lists must add up to the count the graph reports.
    FUZZ_CHECK(edges == summary.edges);
    for (int pad = catalogue_pads; pad < device->get_pad_info()->get_number_of_pads(); ++pad)
    {
        const int32_t gid = device->get_pad_info()->get_pad_global_id(pad);
        // The sign is tested first, since the cast would turn -1 into a large unsigned id.
        FUZZ_CHECK(gid >= 0 && route->get_route_element(static_cast<uint32_t>(gid)) != nullptr);
    }
    return true;
}
} // namespace kvfuzz

inline int kvfuzz_device_file(const uint8_t *data, size_t size)
{
    const std::string text = kvfuzz::bytes(data, size);
    kvfuzz::DEVICE_SUMMARY first;
    std::string why;
    if (!kvfuzz::read_device_summary(text, first, why))
    {
        // The version refusal is the one reason accepted without a line number.
        FUZZ_CHECK(why.rfind("line ", 0) == 0 || why == "not a device file of version 1");
        return 0;
    }
    FUZZ_CHECK(why.empty());
    kvfuzz::DEVICE_SUMMARY second;
    FUZZ_CHECK(kvfuzz::read_device_summary(text, second, why));
    FUZZ_CHECK(first == second);
    return 0;
}
