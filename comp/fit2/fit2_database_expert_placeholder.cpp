// An expert that holds no design: nothing loads, commits or reports, so every
// step that needs the database fails cleanly.
#include "fit2_database_expert.h"
#include "fit2_stage_reports.h"

namespace
{
class FIT2_DATABASE_EXPERT_EMPTY final : public FIT2_DATABASE_EXPERT
{
public:
    bool load(FIT2_ENV::STAGE, std::string, unsigned *, bool, bool, bool) override { return false; }
    bool commit(bool, bool, bool) override { return false; }
    bool write_fitter_report() override { return false; }
    // Writes through the real stage report; without a design there is no
    // facade, so the report is refused.
    bool write_per_stage_report(FIT2_ENV::STAGE stage) override { return fit2_write_stage_report(get_facade(), stage); }
    void unload() override {}
    CMP_FACADE *get_facade() override { return nullptr; }
    bool query_flag() override { return false; }
};
} // namespace

FIT2_DATABASE_EXPERT *fit2_create_database_expert()
{
    return new FIT2_DATABASE_EXPERT_EMPTY;
}
