/*
 * Lists the trait definitions of the process-wide table as tab-separated text. The dump takes
 * pointers from the table, orders them by owner type name and then by trait name, and prints the
 * rows the filter lets through.
 */
#include <algorithm>
#include <ostream>

#include "propertytables/propertytables.h"

namespace DTRAIT
{
// The pointers are borrowed from the table's unique_ptrs, so they dangle once reset() has run.
std::vector<const DEFINITION *> TRAIT_TABLE::get_definitions() const
{
    std::vector<const DEFINITION *> out;
    for (const auto &[key, definition] : m_definitions)
        out.push_back(definition.get());
    return out;
}

void GLOBAL_TRAIT_TABLE_ACCESSOR::debug_dump(std::ostream &out, const std::string &filter)
{
    std::vector<const DEFINITION *> definitions = get().get_definitions();
    // By the owner's type name, not its type_info order, so dumps compare
    // across runs.
    std::stable_sort(definitions.begin(), definitions.end(), [](const DEFINITION *a, const DEFINITION *b) {
        const std::string ta = a->get_owner_type().name();
        const std::string tb = b->get_owner_type().name();
        return ta != tb ? ta < tb : a->get_name().get_name() < b->get_name().get_name();
    });
    for (const DEFINITION *d : definitions)
    {
        const DCL_TRAIT_NAME &name = d->get_name();
        // The match is a case-sensitive substring test: "zet" keeps "zeta" and drops "alpha".
        if (!filter.empty() && name.get_name().find(filter) == std::string::npos)
            continue;
        out << d->get_owner_type().name() << '\t' << name.get_name() << '\t' << name.get_group() << '\t'
            << name.get_category() << '\t' << static_cast<int>(d->get_type()) << '\n';
    }
}
} // namespace DTRAIT
