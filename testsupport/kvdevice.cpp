/*
 * Builds a small device in memory, piece by piece, for tests. The die, pad and package helpers
 * work on the one current device that DMGR_UTILITY holds, so make_toy_device has to run before
 * them. Elements come first and edges after, because an edge is given by the global ids that
 * adding the elements answered. The assembler helpers instead build plain values, which
 * set_asm_bit_model then registers for a base device.
 */
#include "kvdevice.h"

#include <gtest/gtest.h>

#include "partloader/partloader.h"

namespace kvfixtures
{
DEV_DEVICE *make_toy_device(DEV_PART_ENUM part)
{
    // Dropping the old device first keeps its elements and pads out of the next test. A failed
    // creation is recorded but does not stop the function.
    DMGR_UTILITY::destroy_device();
    EXPECT_TRUE(DMGR_UTILITY::create_device(part));
    return DMGR_UTILITY::get_current_device();
}

DYGR_ROUTE_INFO &toy_route_info()
{
    return *DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info()->get_route_info();
}

uint32_t add_re(DYGR_ROUTE_INFO &route_info, int type, int x, int y, int index)
{
    return route_info.get_global_id(route_info.add_element(type, x, y, index));
}

void add_path(DYGR_ROUTE_INFO &route_info, std::initializer_list<uint32_t> gids, DYGR_GRAPH_TYPE graph)
{
    // Points into the list's own storage, which outlives the loop. Ids a, b, c give the edges a to
    // b and b to c; a single id gives none.
    const uint32_t *prev = nullptr;
    for (const uint32_t &g : gids)
    {
        if (prev)
            route_info.add_edge(*prev, g, graph);
        prev = &g;
    }
}

uint32_t add_block(int element, int x, int y, int z)
{
    return DMGR_UTILITY::get_current_device()->get_die_info()->get_dygr_die_info()->add_place_block(element, x, y, z);
}
void add_toy_pad(int32_t gid, const std::string &name, int x, int y, int z, int bank,
                 const std::string &migration_pin_id)
{
    DEV_DEVICE *device = DMGR_UTILITY::get_current_device();
    ASSERT_NE(device, nullptr);
    device->get_die_info()->set_location(gid, name, DEV_ELEMENT_IO,
                                         DEV_LOCATION({{DEV_LOCATION_X, x}, {DEV_LOCATION_Y, y}, {DEV_LOCATION_Z, z}}));
    const int pad = device->get_pad_info()->add_pad(name, gid, bank);
    // A bonded user I/O pad on a bonded pin.
    device->get_pad_info()->get_pad(pad)->set_bool_data(0, true);
    device->get_pad_info()->get_pad(pad)->set_bool_data(7, true);
    const int pin = device->get_pkg_info()->add_pin(name);
    device->get_pkg_info()->set_pin_bool_data(pin, 0, true);
    device->get_pkg_info()->add_pin_pad(pin, pad);
    // Pin and pad are linked both ways: the package lists the pad, and the pad holds the pin's
    // index.
    device->get_pad_info()->get_pad(pad)->set_int_data(1, pin);
    if (!migration_pin_id.empty())
        device->get_pkg_info()->set_pin_string_data(pin, DEV_PKG_INFO::STRING_MIGRATION_PIN_ID, migration_pin_id);
}

void ensure_route_graph()
{
    // The null test must come first, since toy_route_info dereferences the device.
    if (DMGR_UTILITY::get_current_device() != nullptr && toy_route_info().get_num_route_nodes() == 0)
        add_re(toy_route_info(), 1, 0, 0);
}

ASMMDB_BIT_FIELD asm_segment_field(int kind, std::vector<int> widths)
{
    ASMMDB_BIT_FIELD field;
    field.kind = kind;
    field.segment_widths = std::move(widths);
    return field;
}

ASMMDB_BIT_FIELD asm_row_field(int kind, int rows, int width)
{
    ASMMDB_BIT_FIELD field;
    field.kind = kind;
    field.rows = true;
    field.row_count = rows;
    field.width = width;
    return field;
}

ASMMDB_BIT_RULE asm_rule(const std::string &attribute, const std::string &value, int kind, int bit, bool on, int sub)
{
    // The structure takes sub before on, the reverse of the parameters.
    return ASMMDB_BIT_RULE{attribute, value, kind, bit, sub, on};
}

void set_asm_bit_model(DEV_PART_ENUM part, std::vector<ASMMDB_TYPE_MODEL> types)
{
    // The model is kept per base device, so parts with the same base share it.
    asmmdb_set_device_bit_model(DEV_PART_MANAGER::get().get_base_device_of(part), std::move(types));
}
} // namespace kvfixtures
