#pragma once
// The name manager: the process-wide current action-point instance (the open
// revision section) through which names and assignments are resolved.
#include "instancetree/instancetree.h"

class HDB_NAME_MGR
{
public:
    static bool is_initialized();
    // Starts the manager on the section; uninit stops it.
    static void init(HDB_NAMESPACE *cap_inst);
    static void uninit();
    // Null while not initialised.
    static HDB_NAME_MGR *get_current_manager();
    // The instance name of a process-wide name id (hdb_name_marks.h); null
    // for an id never given.
    static HDB_INSTANCE_NAME *get_iname(uint32_t id);

    HDB_NAMESPACE *get_current_cap_inst() const { return m_cap_inst; }
    // Makes the section current until close_cap_inst restores the previous one.
    void open_cap_inst(HDB_NAMESPACE *cap_inst);
    void close_cap_inst();

private:
    HDB_NAMESPACE *m_cap_inst = nullptr;
    std::vector<HDB_NAMESPACE *> m_previous;
};
