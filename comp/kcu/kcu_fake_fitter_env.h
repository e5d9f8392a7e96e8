#pragma once
// The frame object of the fake fitter environments: a tool frame for the
// fitter executable without the preload, whose tool steps all succeed. One
// exists per process (kcu_get_fake_fitter_env_framework).
#include "kcu_framework.h"
#include "kcu_utility_sys.h"
#include "korvane_export.h"

class KCU_API KCU_FAKE_FITTER_ENV_FRAMEWORK final : public KCU_FRAMEWORK
{
public:
    ~KCU_FAKE_FITTER_ENV_FRAMEWORK() override;

    bool check_arguments() override { return true; }
    bool create_facade() override;
    bool open_project() override { return true; }
    bool execute() override { return true; }
    bool write_reports() override { return true; }
    bool close_project() override { return true; }
    bool release_databases() override { return true; }

private:
    friend KCU_FAKE_FITTER_ENV_FRAMEWORK &kcu_get_fake_fitter_env_framework();
    KCU_FAKE_FITTER_ENV_FRAMEWORK();
};
