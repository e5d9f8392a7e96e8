#pragma once
// Per-tile power settings of a chip (high speed or low power), with the tiles
// some partition uses, the tiles whose setting may no longer change and an
// optional setting forced on every tile.
#include <cstdint>
#include <vector>

enum CDB_PWR_TILE_SETTING_ENUM : int32_t
{
    CDB_PWR_TILE_SETTING_MAX_SETTING = 0, // high speed
    CDB_PWR_TILE_SETTING_MIN_SETTING = 1, // low power
};

class CDB_PWR_TILE_SETTING_INFO
{
public:
    explicit CDB_PWR_TILE_SETTING_INFO(int num_tiles = 0);

    int get_num_tiles() const { return static_cast<int>(m_tile_settings.size()); }
    int get_num_pwr_setting_tiles() const { return get_num_tiles(); }
    // Every tile has a setting: a forced one, or no tile's own is -1.
    bool are_all_tiles_valid() const;
    static bool is_valid_setting(int32_t setting) { return setting == 0 || setting == 1; }

    // The tile's own setting (the forced one does not show here).
    int32_t get_setting(int tile) const { return m_tile_settings.at(tile); }
    const std::vector<int32_t> &get_settings() const { return m_tile_settings; }
    // With a forced setting nothing changes; changing a constrained tile to
    // another setting is an internal error.
    void set_setting(int tile, int32_t setting);

    bool is_used(int tile) const { return m_used.at(tile); }
    void set_used(int tile, bool used = true) { m_used.at(tile) = used; }
    bool is_constrained(int tile) const { return m_constrained.at(tile); }
    void set_constrained(int tile, bool constrained = true) { m_constrained.at(tile) = constrained; }

    // -1 when none.
    int32_t get_forced_setting() const { return m_forced; }
    void set_forced_setting(int32_t setting) { m_forced = setting; }

private:
    std::vector<int32_t> m_tile_settings;
    std::vector<bool> m_used;
    std::vector<bool> m_constrained;
    int32_t m_forced = -1;
};
