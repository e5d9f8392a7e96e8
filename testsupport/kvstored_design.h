#pragma once
// A synthetic stored design written through the model store, as a compile
// leaves it: the flat block (names with the chip and the family, the chip
// model and, after synthesis, the block-configuration model "config") and
// one state per partition (names, atom netlist and, after synthesis, the
// routing and port-map models) at each given snapshot. The top partition
// "root_partition" holds the first share of the atoms and one black box per
// child partition "part_<i>" (instance "<design>|u_<i>"); every child holds
// its share of the atoms and, when partitions nest, one black box per
// partition inside it.
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "modelstore/modelstore.h"

namespace kvfixtures
{
struct STORED_DESIGN
{
    std::string revision = "top";
    std::string design = "top";
    std::string family = "Drovenal";
    std::string device = "AUTO";
    // The part a compile chose for the design, kept in the chip model from
    // synthesis on when the device is not a part itself ("AUTO"); empty for
    // the family's default part.
    std::string fitted_part;
    int partitions = 1; // the top partition included
    // Child partitions by (instance below the design root, block name); when
    // given they replace the "u_<i>" and "part_<i>" names and set the count.
    std::vector<std::pair<std::string, std::string>> children;
    // The parent partition of each child partition (by index, in the order
    // of the partitions from 1; missing: 0, the top). A nested child's
    // instance lies below its parent's instance in the parent's names, and
    // its black box in the parent's netlist; the flat names hold the whole
    // tree. A parent is listed before its children.
    std::vector<int> parents;
    // Design entities, each kept in its partition's name space and linked
    // from the partition's instance: the top partition's (empty: the design
    // name) and the children's in the order of children (missing or empty:
    // the child's name space knows no entity).
    std::string top_entity;
    std::vector<std::string> child_entities;
    int atoms = 8;      // over all partitions
    std::vector<std::string> snapshots{"final"};
    // Flat-block validity written with each snapshot (0: completed).
    int validity = 0;
    bool with_chip_model = true;
    // The flat block's block-configuration model, written after synthesis.
    bool with_config_model = true;
    // The chip model names no family: the load takes it from the settings.
    bool chip_without_family = false;
    bool names_complete = true;
    // Partitions (by index, 0 the top) whose netlist model is left out.
    std::vector<int> without_netlist;
    // Atoms as a compile leaves them: each partition's share starts with an
    // input and an output pin ("<p>_pin_in", "<p>_pin_out") when it holds at
    // least four atoms, then LUTs and registers in turn ("<p>_lut_<k>",
    // "<p>_reg_<k>"), chained by nets from the input pin through every LUT
    // and register to the output pin. Off: plain atoms "p<i>_a<k>".
    bool typed_atoms = false;
    // The family synthesis ran with, recorded in the chip model; empty: the
    // family of the settings.
    std::string chip_family;
    // String options stored on child partitions' instances, as synthesis
    // keeps assignments: (partition index, variable id, value); index 0
    // puts one on the root of the top partition's names.
    std::vector<std::tuple<int, int, std::string>> child_options;
    // String options of the flat name space, as synthesis keeps the design's
    // generated settings: (variable id, value).
    std::vector<std::pair<int, std::string>> flat_options;
    // The chip model's device-wide configuration options (by settings
    // variable) and operating conditions (core mV, junction temperatures).
    std::map<int, int> chip_device_options;
    int core_mv = 0;
    int min_tj = 0;
    int max_tj = 0;
};

// The block name of partition i: "root_partition" for 0, else "part_<i>"
// (or the given child's block).
std::string stored_partition_block(int index);
std::string stored_partition_block(const STORED_DESIGN &layout, int index);
// Writes the design; false when a state could not be saved, *failure (when
// given) then "<file>: <reason>": the file the store could not write (else
// the state's folder) and the store's reason.
bool write_stored_design(KDB_SERVICE &service, const STORED_DESIGN &layout, std::string *failure = nullptr);
} // namespace kvfixtures
