/*
 * Turns a line-based description into regions of a manager, and fills boxes of a die grid with
 * placement sites. Each line is split into blank-separated items, its boxes are gathered first,
 * and the region is created once its flag and parent are known. The map of ids grows line by line
 * and also resolves the parent names.
 */
#include "kvregions.h"

#include <sstream>
#include <vector>

#include <gtest/gtest.h>

namespace kvfixtures
{
namespace
{
// Reads "0,0,3,3;5,5,6,6" as two boxes. Empty text gives no boxes and still succeeds. After a
// failure the list may hold the boxes read so far, which the caller drops.
bool parse_boxes(const std::string &text, std::vector<KTL::BBOX> &boxes)
{
    std::istringstream in(text);
    for (std::string item; std::getline(in, item, ';');)
    {
        int v[4];
        char c1 = 0;
        char c2 = 0;
        char c3 = 0;
        std::istringstream b(item);
        if (!(b >> v[0] >> c1 >> v[1] >> c2 >> v[2] >> c3 >> v[3]) || c1 != ',' || c2 != ',' || c3 != ',')
        {
            return false;
        }
        boxes.emplace_back(v[0], v[1], v[2], v[3]);
    }
    return true;
}
} // namespace

std::map<std::string, int> build_region_forest(LREGION::MANAGER &manager, const std::string &description)
{
    std::map<std::string, int> ids;
    std::istringstream in(description);
    std::string line;
    int lineno = 0;
    while (std::getline(in, line))
    {
        ++lineno;
        std::istringstream ls(line.substr(0, line.find('#')));
        std::string name;
        if (!(ls >> name))
        {
            continue;
        }
        bool pr = false;
        int parent = 0;
        std::vector<std::pair<int, KTL::BBOX>> boxes;
        for (std::string token; ls >> token;)
        {
            const size_t eq = token.find('=');
            const std::string key = token.substr(0, eq);
            const std::string value = eq == std::string::npos ? std::string() : token.substr(eq + 1);
            std::vector<KTL::BBOX> parsed;
            if (token == "pr")
            {
                pr = true;
            }
            else if (key == "in" && ids.count(value) != 0)
            {
                // The map holds just the lines above this one, so a parent named before its own
                // line falls through to the bad-item failure.
                parent = ids[value];
            }
            else if ((key == "place" || key == "route" || key == "both") && parse_boxes(value, parsed))
            {
                for (const KTL::BBOX &box : parsed)
                {
                    // "both" passes this test and the next one, so each of its boxes is added once
                    // per polygon.
                    if (key != "route")
                    {
                        boxes.emplace_back(LREGION::POLYGON_TYPE_PLACE, box);
                    }
                    if (key != "place")
                    {
                        boxes.emplace_back(LREGION::POLYGON_TYPE_ROUTE, box);
                    }
                }
            }
            else
            {
                // The failure is not fatal: the item is skipped, and the region is still made from
                // the rest of its line.
                ADD_FAILURE() << "region line " << lineno << ": bad item " << token;
            }
        }
        LREGION::REGION *region = manager.create_region(name, pr, parent);
        for (const auto &[type, box] : boxes)
        {
            region->add_box(static_cast<LREGION::POLYGON_TYPE>(type), box);
        }
        ids[name] = region->get_id();
    }
    return ids;
}

void add_sites(DYGR_PLACE_INFO &place, int element_type, const KTL::BBOX &box)
{
    // Both loops include the upper corner: the box 0,0,1,2 gives 2 columns of 3 rows, so 6 sites.
    for (int x = box.get_min_x(); x <= box.get_max_x(); ++x)
    {
        for (int y = box.get_min_y(); y <= box.get_max_y(); ++y)
        {
            place.add_location(element_type, x, y);
        }
    }
}
} // namespace kvfixtures
