#include <gtest/gtest.h>

#include "ioplacement/ioplacement.h"

namespace
{
// The database's load hands the handler the service and the state it read;
// the placement model is found there by its type until the database clears
// the slots.
TEST(IoPlacement, HandlerReadsTheModelFromTheStateTheLoadHandsIt)
{
    KDB_BASIC_STATE state;
    auto *model = new FPP_PLACEMENT_STATE_MODEL();
    model->set_bytes(std::string("\0pins\n", 6));
    state.put_model(model);
    KDB_SERVICE *service = reinterpret_cast<KDB_SERVICE *>(&state); // only compared
    FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_service(service);
    FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_state(&state);
    EXPECT_EQ(FPP_PLACEMENT_STATE_MODEL_HANDLER::get_kdb_service(), service);
    ASSERT_EQ(FPP_PLACEMENT_STATE_MODEL_HANDLER::get_kdb_state(), &state);
    const auto *found = kdb_model_cast_to<FPP_PLACEMENT_STATE_MODEL>(
        FPP_PLACEMENT_STATE_MODEL_HANDLER::get_kdb_state()->get_model(FPP_PLACEMENT_STATE_MODEL_HANDLER::s_model_type_string));
    ASSERT_EQ(found, model);
    EXPECT_EQ(found->get_bytes(), std::string("\0pins\n", 6));

    FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_service(nullptr);
    FPP_PLACEMENT_STATE_MODEL_HANDLER::set_kdb_state(nullptr);
    EXPECT_EQ(FPP_PLACEMENT_STATE_MODEL_HANDLER::get_kdb_service(), nullptr);
    EXPECT_EQ(FPP_PLACEMENT_STATE_MODEL_HANDLER::get_kdb_state(), nullptr);
}
} // namespace
