#pragma once
// Clock regions of a die's placement grid: rectangles of locations that share
// one set of clocks, by region type (type 3: row-clock regions). Both corners
// are included.
#include <vector>

#include "templatekit/ktl_bbox.h"

enum DYGR_CLOCK_REGION_TYPE : int
{
    DYGR_CLOCK_REGION_TYPE_ROW_CLOCK = 3,
};

class DYGR_CLOCK_REGION
{
public:
    DYGR_CLOCK_REGION(int type, const KTL::POINT &lower_left, const KTL::POINT &upper_right)
        : m_type(type), m_lower_left(lower_left), m_upper_right(upper_right)
    {
    }
    int get_type() const { return m_type; }
    const KTL::POINT &get_lower_left_corner() const { return m_lower_left; }
    const KTL::POINT &get_upper_right_corner() const { return m_upper_right; }
    bool contains(int x, int y) const
    {
        return x >= m_lower_left.x && x <= m_upper_right.x && y >= m_lower_left.y && y <= m_upper_right.y;
    }

private:
    int m_type;
    KTL::POINT m_lower_left;
    KTL::POINT m_upper_right;
};

class DYGR_CLOCK_REGION_INFO
{
public:
    enum REGION_TYPES : int
    {
        REGION_TYPE_GLOBAL = 1,
        REGION_TYPE_SECTOR = 2,
        REGION_TYPE_ROW = DYGR_CLOCK_REGION_TYPE_ROW_CLOCK,
    };

    // Regions keep their insertion order within a type.
    void add_clock_region(const DYGR_CLOCK_REGION &region);
    // The regions of that type, in insertion order.
    std::vector<const DYGR_CLOCK_REGION *> get_clock_region_list(int type) const;
    void clear() { m_regions.clear(); }

private:
    std::vector<DYGR_CLOCK_REGION> m_regions;
};
