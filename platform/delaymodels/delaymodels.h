#pragma once
// Stand-in of the timing-model library: whether the loaded timing models may
// be unloaded (the fitter allows it once its last stage is committed).
class FDI_TIMING_MODEL
{
public:
    // Allows the models of the device (0: the current one) and model set
    // (-1: all) to be unloaded; the calls are counted.
    static void fdi_allow_timing_model_unload(int device, int model_set, int model, bool keep_cache, bool now);
    static bool is_unload_allowed();
    static int allow_unload_count();
    // Back to "not allowed" (a new run, tests).
    static void reset();
};
