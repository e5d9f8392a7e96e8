#pragma once
// The processor-count texts of a tool run: the bytes split at NUL bytes give
// the user preference, the environment variable, the project's
// NUM_PARALLEL_PROCESSORS assignment and the INI value "kcu_num_procs", read
// by the thread resource manager on a pinned eight-thread machine. A refusal
// is the one error 20026; otherwise the pool gets 1 to 16 threads and at
// least one core, never more cores than threads.
#include <cstdlib>
#include <string>
#include <vector>

#include "cpupool/cpupool.h"
#include "fuzz_support.h"
#include "kcu_thread_resource_manager.h"
#include "noticeboard/noticeboard.h"
#include "runtimeinfo/runtimeinfo.h"
#include "settingsbook/settingsbook.h"
#include "switchreader/switchreader.h"

inline int kvfuzz_processor_count(const uint8_t *data, size_t size)
{
    const char *const env = "KORVANE_NUM_PARALLEL_PROCESSORS";
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size && words.size() <= 4; ++i)
    {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    words.resize(4);
    // Unset sources: an empty user preference or INI value reads as missing;
    // an empty environment variable or assignment is left unset.
    const bool with_env = !words[1].empty();
    const bool with_assignment = !words[2].empty();

    kvfuzz::TEMP_DIR dir;
    kvfuzz::write_file(dir / "top.ksf", "");
    ACF_MANAGER *acf = ACF_MANAGER::get_acf_manager();
    FUZZ_CHECK(acf->open_project(dir.path().string(), "top", "top") == ACF_MANAGER::LEGAL);
    if (with_assignment)
        FUZZ_CHECK(acf->set_global_assignment(ACF_VARIABLE_TYPE_NUM_PARALLEL_PROCESSORS, words[2]));
    GEN_MACHINE_INFO::set_cpu_counts_for_test(8, 4);
    cfg_set_user_ini_value(77, words[0]);
    if (with_env)
        setenv(env, words[1].c_str(), 1);
    cfg_set_value("kcu_num_procs", words[3]);
    KCU_THREAD_RESOURCE_MANAGER::reset();
    PUT_PROCESSOR_MANAGER::shutdown();
    msg_clear_recorded();

    const bool ok = KCU_THREAD_RESOURCE_MANAGER::initialize(nullptr, true);
    bool refused = false;
    for (const MSG_RECORD &m : msg_recorded())
        refused = refused || m.id == 20026;
    if (ok)
    {
        FUZZ_CHECK(!refused);
        const int threads = PUT_PROCESSOR_MANAGER::get_threads();
        const int cores = PUT_PROCESSOR_MANAGER::get_cores();
        FUZZ_CHECK(threads >= 1 && threads <= KCU_THREAD_RESOURCE_MANAGER::get_max_num_procs_supported());
        FUZZ_CHECK(cores >= 1 && cores <= threads);
    }
    else
    {
        FUZZ_CHECK(refused && msg_recorded().size() == 1);
        FUZZ_CHECK(!PUT_PROCESSOR_MANAGER::is_initialized());
    }

    acf->close_project();
    unsetenv(env);
    cfg_clear_value("kcu_num_procs");
    cfg_clear_user_ini_values();
    GEN_MACHINE_INFO::set_cpu_counts_for_test(0, 0);
    KCU_THREAD_RESOURCE_MANAGER::reset();
    PUT_PROCESSOR_MANAGER::shutdown();
    msg_clear_recorded();
    FUZZ_CHECK(dir.untouched_outside());
    return 0;
}
