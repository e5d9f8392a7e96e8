#pragma once
// Builds a design's flat names model from the open project's settings: the
// tree top, the design root named after the top-level entity, one instance
// per hierarchy path that an instance assignment targets (with that
// assignment as its option) and the global assignments as options of the
// name space. Every option made here comes from the settings file.
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "instancetree/instancetree.h"
#include "modelstore/modelstore.h"

// One assignment as the settings library hands it over: the variable, the
// target ("|" for the name space's root instance, else an instance path
// below it) and the value text.
struct HDB_RAW_ASSIGNMENT_DATA
{
    int variable = 0;
    std::string target;
    std::string value;
};

class ACF_ASSIGNMENT;

// What the maker made of a settings assignment.
using HDB_MAKE_RESULT = std::variant<std::monostate, HDB_ASSIGNMENT *, HDB_DEVICE *, HDB_SOURCE_FILE *>;

class HDB_CAP_ASSIGNMENT_MAKER
{
public:
    // A maker that writes into the name space.
    HDB_CAP_ASSIGNMENT_MAKER(HDB_NAMESPACE &name_space, bool) : m_namespace(name_space) {}
    void set_processing_flag(int flag, bool on)
    {
        if (on)
            m_flags |= 1u << (flag & 31);
        else
            m_flags &= ~(1u << (flag & 31));
    }
    bool test_processing_flag(int flag) const { return (m_flags & (1u << (flag & 31))) != 0; }
    // Sets the value as a string option of the target instance (origin:
    // other); false when the target names no instance of the name space.
    bool make(const HDB_RAW_ASSIGNMENT_DATA &data, bool);

    // Makes one settings-file assignment (instancetree_reread.cpp):
    // - with an entity: a record in the section (type 38) of the entity's
    //   component of this maker's name space, its target relative to the
    //   entity's instances; applied by the bulk expansion below;
    // - with a target (or else a source): the option on that instance,
    //   origin settings file, in the name space that holds the instance; a
    //   missing path is made below its deepest existing level unless that
    //   level lies in a read-only name space (then nothing is made);
    // - the entity-file and SDC-file variables (83 to 86, 1812) make nothing
    //   here (their records are the constraint-file code's), nor does a
    //   global assignment.
    // The answer points at the assignment made; *receiver (when given) is
    // set to the name space that holds it, null when nothing was made.
    HDB_MAKE_RESULT make(const ACF_ASSIGNMENT &assignment, bool, HDB_NAMESPACE **receiver);
    // The same, for a caller that has already walked the assignment's path
    // (its target, else its source) with hdb_walk_path from this maker's
    // root through this maker's linker, and has changed no name since: base
    // and rest as the walk answered them, so the path is not walked again.
    HDB_MAKE_RESULT make_walked(const ACF_ASSIGNMENT &assignment, HDB_INSTANCE_NAME *base, const std::string &rest,
                                HDB_NAMESPACE **receiver);
    // Applies every entity record this maker made to the entity's instances
    // in the maker's name space (the target below each instance when it
    // exists), as options of origin settings file; then forgets the records.
    void bulk_expand_entity_and_wildcard_assignments();
    // Links to follow from an instance into the name space it stands for
    // (a loaded design's partitions are separate trees); none by default.
    void set_model_linker(const HDB_MODEL_LINKER *linker) { m_linker = linker; }

    // A new model (the caller owns it) whose path is the block at the
    // snapshot, model "names"; null while no project is open or when an
    // instance assignment's target does not lie below the design root
    // (assignments scoped to an entity are left out here). The
    // category selects the settings file; only the project's own (24) is
    // kept here.
    static HDB_MODEL *create_hdb_from_acf(const KDB_VLNV &vlnv, const std::string &snapshot, int category);

private:
    HDB_NAMESPACE &m_namespace;
    uint32_t m_flags = 0;
    std::vector<std::pair<std::string, HDB_ASSIGNMENT *>> m_entity_records; // entity, record
    const HDB_MODEL_LINKER *m_linker = nullptr;
};
