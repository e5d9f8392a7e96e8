// Block-configuration intents per part: the core intents a part starts
// with, added intents with attributes and sub-intents, reset.
#include <gtest/gtest.h>

#include "blocksettings/blocksettings.h"
#include "blocksettings/dbcm_intents.h"

// Intent models are shared per part and outlive a chip, so the test resets them at the start to be
// independent of earlier tests, and again at the end to leave none of its own intents behind.
TEST(DbcmIntents, PerPartWithAttributesAndSubIntents)
{
    DBCM_INTENT_MODEL::reset_all();
    DBCM_CHIP chip(DEV_PART_DRV45F1152I5);
    DBCM_INTENT_MODEL &model = DBCM_INTENT_MODEL::of(chip);
    // A chip and its part number lead to the same model object, while another part has its own.
    EXPECT_EQ(&model, &DBCM_INTENT_MODEL::of(DEV_PART_DRV45F1152I5));
    EXPECT_NE(&model, &DBCM_INTENT_MODEL::of(DEV_PART_DRV16F672C6));
    const DBCM_INTENT *lab = model.find_intent(KSYM::use(1u, "cw_la_lab"));
    ASSERT_NE(lab, nullptr);
    ASSERT_EQ(lab->get_sub_intents().size(), 1u);
    EXPECT_EQ(lab->get_sub_intents()[0]->get_name().name(), "cw_la_lcb");

    DBCM_INTENT *mine = model.add_intent("my_block");
    // The bit count exceeds 32 bits, so it shows that the value is kept in 64 bits.
    mine->add_attribute("a", DBCM_ATTRIBUTE::CAT_LENT, 5000000000LL);
    // Adding the name again returns the existing intent with its attribute, as the count of 1
    // confirms.
    EXPECT_EQ(model.add_intent("my_block"), mine);
    ASSERT_EQ(model.find_intent(KSYM::use(1u, "my_block"))->get_attributes().size(), 1u);
    EXPECT_EQ(mine->get_attributes()[0].get_bit_count(), 5000000000LL);
    EXPECT_EQ(mine->get_attributes()[0].get_category(), DBCM_ATTRIBUTE::CAT_LENT);
    model.remove_intent("my_block");
    EXPECT_EQ(model.find_intent(KSYM::use(1u, "my_block")), nullptr);
    DBCM_INTENT_MODEL::of(chip).add_intent("other");
    DBCM_INTENT_MODEL::reset_all();
    // The model is fetched anew after the reset instead of through the reference taken earlier.
    EXPECT_EQ(DBCM_INTENT_MODEL::of(chip).find_intent(KSYM::use(1u, "other")), nullptr);
}
