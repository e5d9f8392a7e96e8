#pragma once
// The device-data file of a part: one declarative line per item, read when
// the part's device is created. It is outside input, so the reader bounds
// every count and size and answers false with a reason for anything
// malformed; the device it filled is then thrown away.
//
//   kvdevice 1                                first line (after comments)
//   grid <columns> <rows>
//   trait <device trait> <0|1>
//   dietype <die location> <die type>
//   block <element> <x> <y> <z> [<parent gid>]   a place block: the next gid
//   re <element> <x> <y> <z> <index>            a route element: the next gid
//   port <element> <index> <block element> <port type 1-3> <name>
//   edge <from gid> <to gid> <graph 0-3>        0 none, 1 BLC, 2 CRF, 3 FCD
//   pad <gid> <bank> <name>                     a pad at the gid (see below)
//   padint|padbool|padstr <pad> <item> <value>  <pad>: the pad lines from 0
//   pinint <pad> <item> <value>                 of the package pin on that pad
//                                               (item 9: its trace delay in ps)
//   blocktype <type name>                       the configuration model
//   ihcport <type name> <port type 1-3> <name>
//   instance <name> <type name> <x> <y> <z>
//   attr <type name> <attribute> <s|v|sv|-> <descriptor>   the type's intent:
//                                               symbol and/or bit-vector values
//   child <type name> <child name> <child type>
//   setting <instance path> <attribute> <symbol>   a path: "inst" or "inst/child"
//   bitsetting <instance path> <attribute> <bits>  bits "0"/"1", highest first
//   rpi <instance> <port text> <0|1>            a port inversion
//   fwbits <hex> [<rtl path> <uid>]...          a firmware-bit record
//   asmtype <type name> <0|1>                   assembler type, has bits
//   asmseg <type name> <kind> <width>...        a field of segments
//   asmrows <type name> <kind> <rows> <width>   a field of rows
//   asmrule <type name> <attribute> <value> <kind> <bit> <sub> <0|1>
//
// Gids count the block and re lines from 0 in file order. A pad line names
// a pad the catalogue knows by name only (which then sits at the gid, in the
// bank given) or makes a bonded user pad on a bonded pin of its name. Blank
// lines and lines starting with "#" are skipped. Names hold no blanks.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "bitmodelreg/bitmodelreg.h"
#include "blocksettings/blocksettings.h"
#include "partcatalog/dev_device.h"

// Larger files are refused before they are read.
constexpr size_t DMGR_DEVICE_FILE_MAX_BYTES = size_t(256) << 20;
constexpr size_t DMGR_DEVICE_FILE_MAX_LINE = 4096;
constexpr size_t DMGR_DEVICE_FILE_MAX_GIDS = size_t(1) << 24;
constexpr int DMGR_DEVICE_FILE_MAX_GRID = 1 << 16;

// What a device file holds besides the device's own data.
struct DMGR_DEVICE_FILE_EXTRAS
{
    DBCM_CONFIG_MODEL config_model;
    // (device trait, on), in file order.
    std::vector<std::pair<int, bool>> traits;
    // (die location, die type), in file order.
    std::vector<std::pair<int, int>> die_types;
    // The device's assembler types, in order of first mention.
    std::vector<ASMMDB_TYPE_MODEL> asm_types;
};

// Reads the text into a device fresh from DEV_DEVICE::create. False, with
// the reason ("line <n>: <what>"), for a malformed text; the device is then
// half filled and must be thrown away.
bool dmgr_read_device_file(const std::string &text, DEV_DEVICE &device, DMGR_DEVICE_FILE_EXTRAS &extras,
                           std::string *why);
// The part's device file: "<family data folder><part name in lower
// case>.kvdev"; empty when the family has no data folder.
std::string dmgr_device_file_path(DEV_PART_ENUM part);
