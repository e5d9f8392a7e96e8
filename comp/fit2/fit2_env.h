#pragma once
// The one fitter environment of a fitter run: its database expert, the stage
// the fitter is in with the machine that decides which stage may follow
// which, the ok flag of the run, and the stage and snapshot name mappings.
#include <cstdint>
#include <string>
#include <utility>

#include "korvane_export.h"

struct Tcl_Interp;
class FIT2_DATABASE_EXPERT;
class CMP_FACADE;
class CDB_CHIP_DB_ENTRY;

class FIT2_API FIT2_ENV
{
public:
    enum STAGE : int32_t
    {
        NONE = 0,
        PLAN = 1,
        EARLY_PLACE = 2,
        LATE_PLACE = 3,
        PLACE = 4,
        GLOBAL_ROUTE = 5,
        ROUTE = 6,
        RETIME = 7,
        FASTFORWARD = 8,
        FINALIZE = 9,
    };

    static FIT2_ENV *create();
    static void destroy();
    // Without an instance and with an interpreter, the interpreter's result
    // says that the fitter netlist does not exist.
    static bool exists(Tcl_Interp *interp);
    static FIT2_ENV *get(Tcl_Interp *interp);
    static bool is_full_fit();

    FIT2_DATABASE_EXPERT *get_db() { return m_db; }
    CMP_FACADE *get_facade();
    CDB_CHIP_DB_ENTRY *get_chip_entry();
    STAGE get_stage() const { return m_stage; }
    bool get_ok() const { return m_ok; }
    void set_ok(bool ok) { m_ok = ok; }

    // The stage machine's transition; on refusal the interpreter's result
    // holds the reason and the stage is unchanged.
    bool set_stage(Tcl_Interp *interp, STAGE next);
    bool ensure_stage(Tcl_Interp *interp, STAGE required) const;
    const char *stage_name(STAGE stage) const;
    STAGE parse_stage_name(const std::string &name, bool *ok = nullptr) const;
    // The stage whose load corresponds to a snapshot, and whether the
    // snapshot is that stage's own output.
    std::pair<STAGE, bool> get_stage_to_load_from_snapshot_name(const std::string &name, bool *ok = nullptr) const;
    std::pair<STAGE, bool> pdp_get_stage_to_load_from_snapshot_name(const std::string &name,
                                                                     bool *ok = nullptr) const;

private:
    friend void fit2_set_full_fit(bool on);

    FIT2_ENV();
    ~FIT2_ENV();
    FIT2_ENV(const FIT2_ENV &) = delete;
    FIT2_ENV &operator=(const FIT2_ENV &) = delete;

    static void set_full_fit(bool on);

    bool set_stage_plan(Tcl_Interp *interp);
    bool set_stage_early_place(Tcl_Interp *interp);
    bool set_stage_detailed_place(Tcl_Interp *interp);
    bool set_stage_place(Tcl_Interp *interp);
    bool set_stage_global_route(Tcl_Interp *interp);
    bool set_stage_route(Tcl_Interp *interp);
    bool set_stage_retime(Tcl_Interp *interp);
    bool set_stage_fastforward(Tcl_Interp *interp);
    bool set_stage_finalize(Tcl_Interp *interp);
    void validate_stage(STAGE stage, const char *what) const;

    static FIT2_ENV *s_instance;
    static bool s_full_fit;

    FIT2_DATABASE_EXPERT *m_db = nullptr;
    STAGE m_stage = NONE;
    bool m_ok = true;
};
