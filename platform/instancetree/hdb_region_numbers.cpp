/*
 * Keeps one process-wide table from instance pointer to region number, read and written under a
 * single mutex. A missing entry reads as -1 and storing -1 erases the entry, so the table holds
 * just the instances that have a number. The keys are bare addresses: the name space destructor
 * hands its instances to hdb_forget_region_numbers, without which a later instance at a reused
 * address would inherit an old number.
 */
#include "instancetree/hdb_region_numbers.h"

#include <mutex>
#include <unordered_map>
#include <vector>

#include "instancetree/instancetree.h"

namespace
{
struct REGION_NUMBERS
{
    std::mutex mutex;
    std::unordered_map<const HDB_INSTANCE_NAME *, int> by_instance;
};
REGION_NUMBERS &region_numbers()
{
    static REGION_NUMBERS numbers;
    return numbers;
}
} // namespace

int hdb_get_region_number(const HDB_INSTANCE_NAME *iname)
{
    REGION_NUMBERS &n = region_numbers();
    std::lock_guard<std::mutex> lock(n.mutex);
    const auto it = n.by_instance.find(iname);
    return it == n.by_instance.end() ? -1 : it->second;
}

void hdb_set_region_number(const HDB_INSTANCE_NAME *iname, int number)
{
    if (iname == nullptr)
        return;
    REGION_NUMBERS &n = region_numbers();
    std::lock_guard<std::mutex> lock(n.mutex);
    if (number == -1)
        n.by_instance.erase(iname);
    else
        n.by_instance[iname] = number;
}

// Called by a name space going away for its instances.
void hdb_forget_region_numbers(const std::vector<const HDB_INSTANCE_NAME *> &instances)
{
    REGION_NUMBERS &n = region_numbers();
    std::lock_guard<std::mutex> lock(n.mutex);
    if (n.by_instance.empty())
        return;
    for (const HDB_INSTANCE_NAME *iname : instances)
        n.by_instance.erase(iname);
}
