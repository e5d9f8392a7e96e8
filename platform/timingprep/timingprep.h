#pragma once
// Stand-in of the suite's timing preparation: MPP_ROOT sets the operating
// conditions of the facade's device and loads its timing information. Tests
// can make the next starts fail or post an error while answering success.
#include <string>

class CMP_FACADE;
class CDB_CHIP_DB_ENTRY;

class MPP_ROOT
{
public:
    MPP_ROOT() = default;
    ~MPP_ROOT();
    MPP_ROOT(const MPP_ROOT &) = delete;
    MPP_ROOT &operator=(const MPP_ROOT &) = delete;

    // Sets the operating conditions from the facade (null: false). Posts
    // error 332000 "Timing preparation failed: <reason>" when a failure was
    // asked for.
    bool start(CMP_FACADE *facade, bool flag);
    bool is_started() const { return m_started; }

    // Test controls, for every later start until cleared: fail (posting the
    // error), or post the error and still answer true.
    static void set_next_start_fails(bool fail);
    static void set_next_start_posts_error(bool post);
    // Started and destroyed roots since the last reset.
    static int get_start_count();
    static int get_live_count();
    static void reset();

private:
    bool m_started = false;
};

// For a netlist that a timing preparation made already: the operating
// conditions and timing information are loaded again for the chip.
bool mpp_set_operating_conditions_and_load_timing_info(CMP_FACADE *facade, CDB_CHIP_DB_ENTRY *chip, bool flag);
int mpp_get_reload_count();
