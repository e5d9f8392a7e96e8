// An expert that holds no design: nothing loads, commits or reports, so every
// step that needs the database fails cleanly.
#include "fit2_database_expert.h"

namespace
{
class FIT2_DATABASE_EXPERT_EMPTY final : public FIT2_DATABASE_EXPERT
{
public:
    bool load(FIT2_ENV::STAGE, std::string, unsigned *, bool, bool, bool) override { return false; }
    bool commit(bool, bool, bool) override { return false; }
    bool write_fitter_report() override { return false; }
    bool write_per_stage_report(FIT2_ENV::STAGE) override { return false; }
    void unload() override {}
    CMP_FACADE *get_facade() override { return nullptr; }
    bool query_flag() override { return false; }
};
} // namespace

FIT2_DATABASE_EXPERT *fit2_create_database_expert()
{
    return new FIT2_DATABASE_EXPERT_EMPTY;
}
