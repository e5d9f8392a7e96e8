/*
 * Decides whether a settings variable has a trait by asking three sources in turn: the panels, the
 * small table here, and the traits set apart from both. A check against a list of traits first
 * compares the variable with the highest number that the panels or the table know, and past it
 * asks only for set traits. Two small lookups sit beside this: file type to variable type, and a
 * default value that depends on the variable alone.
 */
#include "settingsbook/settingsbook.h"
#include "settingsbook/settingsbook_panels.h"

#include <algorithm>

bool acf_variable_has_set_trait(ACF_VARIABLE_TYPE_ENUM type, int trait);

bool acf_any_trait_set();
int acf_last_panel_variable();

namespace
{
struct LISTED_TRAIT
{
    int variable;
    int trait;
};
const LISTED_TRAIT k_traits[] = {{726, 1},
                    // Trait 66: a setting that modes do not report as one of their defaults.
                    {1194, 66},
                    {ACF_VARIABLE_TYPE_SDC_FILE, ACF_VARIABLE_TRAIT_TYPE_CONSTRAINT_FILE},
                    {ACF_VARIABLE_TYPE_SDC_ENTITY_FILE, ACF_VARIABLE_TRAIT_TYPE_CONSTRAINT_FILE},
                    {ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION, ACF_VARIABLE_TRAIT_TYPE_OWNED_BY_UPPER_PARTITION},
                    {ACF_VARIABLE_TYPE_PLACEBOUND_ROUTE_REGION, ACF_VARIABLE_TRAIT_TYPE_OWNED_BY_UPPER_PARTITION}};
} // namespace

bool acf_test_variable_trait_of(ACF_VARIABLE_TYPE_ENUM type, int trait)
{
    if (acf_panel_trait_of(type, trait))
        return true;
    for (const LISTED_TRAIT &t : k_traits)
        if (t.variable == static_cast<int>(type) && t.trait == trait)
            return true;
    return acf_variable_has_set_trait(type, trait);
}

// The last variable with a trait of its own (listed here or on the panels).
int acf_last_trait_variable()
{
    // Worked out on the first call and kept, so the panels' last variable must not grow
    // afterwards.
    static const int s_last = [] {
        int last = acf_last_panel_variable();
        for (const LISTED_TRAIT &t : k_traits)
            last = std::max(last, t.variable);
        return last;
    }();
    return s_last;
}

bool acf_variable_has_any_trait(ACF_VARIABLE_TYPE_ENUM type, std::span<const int> traits)
{
    // Most variables have no trait: those past every listed one can only
    // have one set.
    if (static_cast<int>(type) > acf_last_trait_variable())
    {
        // When no trait is set at all the answer is already known, without a call for each trait.
        // An empty list of traits gives false on either path.
        if (!acf_any_trait_set())
            return false;
        return std::any_of(traits.begin(), traits.end(),
                           [type](int trait) { return acf_variable_has_set_trait(type, trait); });
    }
    return std::any_of(traits.begin(), traits.end(),
                       [type](int trait) { return acf_test_variable_trait_of(type, trait); });
}

ACF_VARIABLE_TYPE_ENUM acf_fio_file_type_to_var_type(int file_type, bool)
{
    switch (file_type)
    {
    case 47:
        return ACF_VARIABLE_TYPE_DESIGN_FILE;
    case 191:
        return ACF_VARIABLE_TYPE_IP_FILE;
    default:
        return ACF_VARIABLE_TYPE_INVALID;
    }
}

std::string acf_get_variable_default_value(ACF_VARIABLE_TYPE_ENUM type, const char *, bool, int)
{
    return acf_get_variable_default_value(type);
}
