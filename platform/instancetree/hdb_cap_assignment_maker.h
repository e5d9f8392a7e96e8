#pragma once
// Builds a design's flat names model from the open project's settings: the
// tree top, the design root named after the top-level entity, one instance
// per hierarchy path that an instance assignment targets (with that
// assignment as its option) and the global assignments as options of the
// name space. Every option made here comes from the settings file.
#include <string>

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

    // A new model (the caller owns it) whose path is the block at the
    // snapshot, model "names"; null while no project is open or when an
    // instance assignment's target does not lie below the design root. The
    // category selects the settings file; only the project's own (24) is
    // kept here.
    static HDB_MODEL *create_hdb_from_acf(const KDB_VLNV &vlnv, const std::string &snapshot, int category);

private:
    HDB_NAMESPACE &m_namespace;
    uint32_t m_flags = 0;
};
