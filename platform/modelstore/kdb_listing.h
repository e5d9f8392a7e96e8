#pragma once
// Listings of what a project database holds, by block rather than by state,
// and the name of the block that stands for a whole design.
#include <string>
#include <vector>

#include "modelstore/modelstore.h"

// The distinct paths at or below the filled components of the path, cut after
// the component of the level (0 vendor, 1 library, 2 name, ... 6 model) and
// sorted. Level 2 lists one path per stored block.
std::vector<KDB_PATH> kdb_list_paths(const KDB_SERVICE &service, const KDB_PATH &below, int level);

// The name of the block that holds a whole design in this database: the flat
// block, named after the revision that the service's default library names.
std::string kdb_get_design_block_name(const KDB_SERVICE &service);

// Every stored model path at or below the filled components of the path:
// each stored state's path with the model component set to each model it
// holds, sorted.
std::vector<KDB_PATH> kdb_list_model_paths(const KDB_SERVICE &service, const KDB_PATH &below);
