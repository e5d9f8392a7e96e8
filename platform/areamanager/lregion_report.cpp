// The region constraints table of the fitter report.
#include "areamanager/areamanager.h"
#include "instancetree/instancetree.h"
#include "reportstore/rdb_table.h"

namespace
{
// Boxes are joined with "; ", and an empty list gives "--". A box from (1, 2) to (3, 4) reads
// "X1_Y2 X3_Y4".
std::string boxes_text(const std::vector<KTL::BBOX> &boxes)
{
    std::string text;
    for (const KTL::BBOX &box : boxes)
    {
        if (!text.empty())
            text += "; ";
        text += "X" + std::to_string(box.get_min_x()) + "_Y" + std::to_string(box.get_min_y()) + " X" +
                std::to_string(box.get_max_x()) + "_Y" + std::to_string(box.get_max_y());
    }
    return text.empty() ? "--" : text;
}

const char *yes_no(bool on) { return on ? "Yes" : "No"; }
} // namespace

int LREGION::MANAGER::num_regions() const
{
    // The listing includes the root, so a manager with no other region gives 1 - 1 = 0.
    return static_cast<int>(regions().size()) - 1;
}

RDB_OBJECT *LREGION::report_regions(const std::string &table_name)
{
    const MANAGER &manager = MANAGER::get();
    // Tested before the table is created, so that no table holding just a heading is left behind.
    if (manager.num_regions() <= 0)
        return nullptr;
    RDB_TABLE_OBJECT *table = rdb_create_table(table_name);
    // The heading is the first row; its eight cells must stay in the same order as those of the
    // region rows below.
    table->add_row(
        rdb_create_row({RDB_NAME, "Parent", "Reserved", "Soft", "PR", "Members", "Place Region", "Route Region"}));
    for (const REGION *region : manager.regions())
    {
        if (region->get_id() == manager.get_root_region_id())
            continue;
        // get_region accepts the -1 of a missing parent and returns null, which the row shows as
        // an empty cell. A region directly below the root shows the root's name.
        const REGION *parent = manager.get_region(manager.get_parent_id(region->get_id()));
        std::string members;
        // The parentheses are needed: + binds tighter than ?:, so without them the path would be
        // joined to the separator alone and the first member would add nothing.
        for (const HDB_INSTANCE_NAME *iname : region->get_members())
            members += (members.empty() ? "" : ", ") + iname->get_short_hpath();
        table->add_row(rdb_create_row({region->get_name(), parent != nullptr ? parent->get_name() : "",
                                       yes_no(region->is_reserved()), yes_no(region->is_soft()),
                                       yes_no(region->is_pr_region()), members.empty() ? "--" : members,
                                       boxes_text(region->get_polygon(POLYGON_TYPE_PLACE)),
                                       boxes_text(region->get_polygon(POLYGON_TYPE_ROUTE))}));
    }
    return table;
}
