#pragma once
// The installed oneTBB is not built with the thread sanitizer, which cannot
// see the library hand work from one thread to another. Around a parallel
// run the caller releases before and acquires after, and each task body
// acquires when it starts and releases when it ends, all on one point: what
// one side wrote before a hand-over is then ordered before what the other
// side reads after it. The point is one process-wide variable, so a body
// reads nothing of its own record before it acquires. Accesses of two bodies
// running at the same time stay unordered, so races between them are still
// reported. Without the sanitizer these are empty.
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

#if defined(__SANITIZE_THREAD__)
inline char g_cpu_handover_point;
inline void cpu_handover_release() { __tsan_release(&g_cpu_handover_point); }
inline void cpu_handover_acquire() { __tsan_acquire(&g_cpu_handover_point); }
#else
inline void cpu_handover_release() {}
inline void cpu_handover_acquire() {}
#endif

// Runs body between an acquire and a release.
template <typename BODY>
class CPU_HANDED_OVER
{
public:
    explicit CPU_HANDED_OVER(BODY body) : m_body(std::move(body)) {}
    template <typename... ARGS>
    decltype(auto) operator()(ARGS &&...args) const
    {
        cpu_handover_acquire();
        struct RELEASE
        {
            ~RELEASE() { cpu_handover_release(); }
        } release;
        return m_body(std::forward<ARGS>(args)...);
    }

private:
    BODY m_body;
};

template <typename BODY>
CPU_HANDED_OVER<BODY> cpu_handed_over(BODY body)
{
    return CPU_HANDED_OVER<BODY>(std::move(body));
}
