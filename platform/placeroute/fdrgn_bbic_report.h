#pragma once
// The stage driver's block-based report scope: while one is held over a
// design, report code reads the block-based results the driver keeps for it.
class KHD_DESIGN;

class FDRGN_BBIC_REPORT
{
public:
    explicit FDRGN_BBIC_REPORT(const KHD_DESIGN *design);
    ~FDRGN_BBIC_REPORT();
    FDRGN_BBIC_REPORT(const FDRGN_BBIC_REPORT &) = delete;
    FDRGN_BBIC_REPORT &operator=(const FDRGN_BBIC_REPORT &) = delete;
    const KHD_DESIGN *get_design() const { return m_design; }

    // How many scopes the calling thread holds (nested scopes count each).
    static int get_depth();

private:
    const KHD_DESIGN *m_design;
};
