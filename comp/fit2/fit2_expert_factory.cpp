/*
 * A static pointer picks the expert's maker at each call, so install a factory before creating the
 * environment.
 */
#include "fit2_expert_factory.h"

#include "fit2_database_expert.h"

namespace
{
FIT2_EXPERT_FACTORY s_factory = nullptr;
} // namespace

void fit2_set_database_expert_factory(FIT2_EXPERT_FACTORY factory)
{
    s_factory = factory;
}

FIT2_DATABASE_EXPERT *fit2_new_database_expert()
{
    return s_factory != nullptr ? s_factory() : fit2_create_database_expert();
}
