#pragma once
// Toy-device fixture: makes a catalogue part the current device and fills
// its die's route graph with elements and edges.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "bitmodelreg/bitmodelreg.h"

#include "partcatalog/dev_device.h"
#include "routinggraph/routinggraph.h"

namespace kvfixtures
{
// Makes the part the current device (replacing any) and answers it; the
// route graph starts empty on a 16 by 12 grid.
DEV_DEVICE *make_toy_device(DEV_PART_ENUM part);
// The route information of the current device's die.
DYGR_ROUTE_INFO &toy_route_info();
// A new element of the type at (x, y); answers its global id.
uint32_t add_re(DYGR_ROUTE_INFO &route_info, int type, int x, int y, int index = 0);
// Edges along the list: each element drives the next (in the top-level
// graph given: none by default).
void add_path(DYGR_ROUTE_INFO &route_info, std::initializer_list<uint32_t> gids,
              DYGR_GRAPH_TYPE graph = DYGR_GRAPH_TYPE_NONE);
// A place block of the current device; answers its gid. Device files of any
// size, with BLC ports, pads and the configuration model, come from
// kvdevice_file.h.
uint32_t add_block(int element, int x, int y, int z = 0);

// A pad of the current device at die location gid: the location gets the
// name, the I/O element and the coordinates X, Y, Z; the pad its bank (a
// bonded user I/O pad); the package a bonded pin of the same name on the pad
// (with migration_pin_id as its string 3 unless empty).
void add_toy_pad(int32_t gid, const std::string &name, int x, int y, int z, int bank,
                 const std::string &migration_pin_id = std::string());

// A loaded device always has a routing graph; the stand-in's starts empty
// until the stage driver fills it. A commit that runs without the driver (the
// split-route check needs the graph's nodes) calls this first: it adds one
// element when there is a current device whose graph is empty.
void ensure_route_graph();

// ---- assembler bits of the configured device
// A field of segments of the widths / of rows of one width.
ASMMDB_BIT_FIELD asm_segment_field(int kind, std::vector<int> widths);
ASMMDB_BIT_FIELD asm_row_field(int kind, int rows, int width);
// A rule: the attribute's value sets (on) or clears bit (bit, sub) of the
// field of the kind.
ASMMDB_BIT_RULE asm_rule(const std::string &attribute, const std::string &value, int kind, int bit, bool on,
                         int sub = 0);
// The assembler types of the part's base device (an empty list: none).
void set_asm_bit_model(DEV_PART_ENUM part, std::vector<ASMMDB_TYPE_MODEL> types);
} // namespace kvfixtures
