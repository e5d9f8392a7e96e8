#pragma once
// Which database expert a new fitter environment gets: the library's own
// (fit2_create_database_expert) unless a test installs another factory.
#include "korvane_export.h"

class FIT2_DATABASE_EXPERT;

using FIT2_EXPERT_FACTORY = FIT2_DATABASE_EXPERT *(*)();
// Null goes back to the library's own expert.
FIT2_API void fit2_set_database_expert_factory(FIT2_EXPERT_FACTORY factory);
FIT2_DATABASE_EXPERT *fit2_new_database_expert();
