#pragma once
// Export markers of the deliverable libraries: every library builds with hidden
// visibility and marks its public interface with its own macro.
#define KORVANE_VISIBLE __attribute__((visibility("default")))

#define KPR_API KORVANE_VISIBLE
#define KHD_API KORVANE_VISIBLE
#define KCU_API KORVANE_VISIBLE
#define KCU_FACADE_API KORVANE_VISIBLE
#define RPT_API KORVANE_VISIBLE
#define FIT2_API KORVANE_VISIBLE
#define ASM_API KORVANE_VISIBLE
#define BSGI_API KORVANE_VISIBLE
