#pragma once
// Builds a design's flat names model from the open project's settings: the
// tree top, the design root named after the top-level entity, one instance
// per hierarchy path that an instance assignment targets (with that
// assignment as its option) and the global assignments as options of the
// name space. Every option made here comes from the settings file.
#include <string>

#include "instancetree/instancetree.h"
#include "modelstore/modelstore.h"

class HDB_CAP_ASSIGNMENT_MAKER
{
public:
    // A new model (the caller owns it) whose path is the block at the
    // snapshot, model "names"; null while no project is open or when an
    // instance assignment's target does not lie below the design root. The
    // category selects the settings file; only the project's own (24) is
    // kept here.
    static HDB_MODEL *create_hdb_from_acf(const KDB_VLNV &vlnv, const std::string &snapshot, int category);
};
