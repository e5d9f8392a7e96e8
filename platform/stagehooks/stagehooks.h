#pragma once
// Stand-in of the fitter's stage objects: one shared object per stage with
// plan, place, route and finalize, initialised when the stage is entered and
// finalised with the stage's success when it is committed. Each records what
// happened to it, in order ("initialize", "finalize 1", "hints 0").
#include <string>
#include <vector>

namespace FITTER::FFV
{
class STAGE_BASE
{
public:
    explicit STAGE_BASE(const char *name) : m_name(name) {}
    STAGE_BASE(const STAGE_BASE &) = delete;
    STAGE_BASE &operator=(const STAGE_BASE &) = delete;
    virtual ~STAGE_BASE() = default;

    void initialize();
    void finalize(bool success);
    bool is_initialized() const;
    const char *name() const { return m_name; }
    std::vector<std::string> events() const;
    void clear_events();

protected:
    void record(const std::string &event);

private:
    const char *m_name;
    bool m_initialized = false;
    std::vector<std::string> m_events;
};

class PLAN_PERIPH_PLACE_STAGE final : public STAGE_BASE
{
public:
    static PLAN_PERIPH_PLACE_STAGE &get_instance();
    // Hints for the core placer after periphery planning.
    void collect_post_periph_plan_hints(bool periphery_placed);

private:
    PLAN_PERIPH_PLACE_STAGE() : STAGE_BASE("plan") {}
};

class PLACE_STAGE final : public STAGE_BASE
{
public:
    static PLACE_STAGE &get_instance();

private:
    PLACE_STAGE() : STAGE_BASE("place") {}
};

class ROUTE_STAGE final : public STAGE_BASE
{
public:
    static ROUTE_STAGE &get_instance();

private:
    ROUTE_STAGE() : STAGE_BASE("route") {}
};

class FINALIZE_STAGE final : public STAGE_BASE
{
public:
    static FINALIZE_STAGE &get_instance();

private:
    FINALIZE_STAGE() : STAGE_BASE("finalize") {}
};

// Clears the events and state of every stage object (tests).
void reset_stage_objects_for_test();
} // namespace FITTER::FFV
