#pragma once
// The fitter environment's only link to the design database: loads the design
// for a stage, commits the stage's result, writes the reports and releases
// everything at the end.
#include <string>

#include "fit2_env.h"
#include "korvane_export.h"

class CMP_FACADE;

class FIT2_API FIT2_DATABASE_EXPERT
{
public:
    virtual ~FIT2_DATABASE_EXPERT() = default;
    virtual bool load(FIT2_ENV::STAGE stage, std::string part, unsigned *seed, bool read_settings_files,
                      bool incremental_op, bool pdp_mode) = 0;
    virtual bool commit(bool ok, bool final_commit, bool write_settings_files) = 0;
    virtual bool write_fitter_report() = 0;
    virtual bool write_per_stage_report(FIT2_ENV::STAGE stage) = 0;
    virtual void unload() = 0;
    virtual CMP_FACADE *get_facade() = 0;
    virtual bool query_flag() = 0;
};

// The expert of a new fitter environment; the caller owns it.
FIT2_API FIT2_DATABASE_EXPERT *fit2_create_database_expert();
