#pragma once
// An axis-aligned box of grid locations given by its two corners, both
// included. A box whose maximum is below its minimum in either coordinate
// holds no location.

namespace KTL
{
struct POINT
{
    int x = 0;
    int y = 0;
    bool operator==(const POINT &) const = default;
};

class BBOX
{
public:
    BBOX() = default;
    BBOX(int x_min, int y_min, int x_max, int y_max) : m_min{x_min, y_min}, m_max{x_max, y_max} {}
    const POINT &get_min() const { return m_min; }
    const POINT &get_max() const { return m_max; }
    int get_min_x() const { return m_min.x; }
    int get_min_y() const { return m_min.y; }
    int get_max_x() const { return m_max.x; }
    int get_max_y() const { return m_max.y; }
    bool is_empty() const { return m_max.x < m_min.x || m_max.y < m_min.y; }
    bool contains(int x, int y) const { return x >= m_min.x && x <= m_max.x && y >= m_min.y && y <= m_max.y; }
    bool operator==(const BBOX &) const = default;

private:
    POINT m_min;
    POINT m_max;
};
} // namespace KTL
