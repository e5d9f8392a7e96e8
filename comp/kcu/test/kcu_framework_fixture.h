#pragma once
// A tool frame for executable 39 without the preload, on a temporary
// folder that is the working folder for the test. Messages, switches, the
// command-line store, the processor request, the default message report's
// file and the working folder are restored at scope end.
#include <filesystem>
#include <string>
#include <vector>

#include "chipstate/chipstate.h"
#include "instancetree/hdb_name_mgr.h"
#include "kcu_framework.h"
#include "cpupool/cpupool.h"
#include "kcu_thread_resource_manager.h"
#include "khd_cli.h"
#include "khd_root_sys.h"
#include "kvtest.h"
#include "partloader/partloader.h"
#include "programshell/programshell.h"
#include "runtimeinfo/runtimeinfo.h"
#include "switchreader/switchreader.h"
#include "workspacectl/workspacectl.h"

class KCU_TEST_FRAME final : public KCU_FRAMEWORK
{
public:
    KCU_TEST_FRAME() : KCU_FRAMEWORK(FSTR_EXECUTABLE_FIT, true) {}
    bool check_arguments() override { return true; }
    bool create_facade() override { return KCU_FRAMEWORK::create_facade(); }
    bool open_project() override { return true; }
    bool execute() override { return true; }
    bool write_reports() override { return true; }
    bool close_project() override { return true; }
    bool release_databases() override { return KCU_FRAMEWORK::release_databases(); }
};

struct KCU_FRAME_FIXTURE
{
    KCU_FRAME_FIXTURE() : cwd(std::filesystem::current_path())
    {
        reset();
        std::filesystem::current_path(dir.path());
    }
    ~KCU_FRAME_FIXTURE()
    {
        if (auto project = PJC_PROJECT::get_current_project())
            project->close();
        KHD_ROOT::get().reset();
        if (HDB_NAME_MGR::is_initialized())
            HDB_NAME_MGR::uninit();
        DMGR_UTILITY::destroy_device();
        std::filesystem::current_path(cwd);
        reset();
    }
    static void reset()
    {
        msg_clear_recorded();
        cfg_clear_all_values();
        KHD_CLI_IMPL::instance().clear();
        KCU_THREAD_RESOURCE_MANAGER::reset();
        PUT_PROCESSOR_MANAGER::shutdown();
        msg_get_default_report()->set_file("");
        kexe_set_ipc_mode(false);
        kexe_set_ipc_json_mode(false);
        kexe_clear_ini_vars();
    }
    // Parses the command line with the three shared tables.
    bool parse(std::vector<const char *> args)
    {
        frame.add_option_table(kcu_get_common_options());
        frame.add_option_table(kcu_get_ksf_options());
        frame.add_option_table(kcu_get_multithread_options());
        args.insert(args.begin(), "tool");
        return frame.parse_command_line(static_cast<int>(args.size()), args.data());
    }
    // The machine's answers that reports show (date, host, operating
    // system, memory), pinned; gen_unpin_all_for_test releases them.
    static void pin_report_machine()
    {
        gen_pin_for_test(GEN_PIN_CURRENT_TIME_SECONDS, "1000000");
        gen_pin_for_test(GEN_PIN_DATE_AND_TIME, "Sun Dec 13 12:00:00 2026");
        gen_pin_for_test(GEN_PIN_HOST_NAME, "buildhost");
        gen_pin_for_test(GEN_PIN_OS_NAME, "Linux");
        gen_pin_for_test(GEN_PIN_OS_VERSION, "6.1");
        gen_pin_for_test(GEN_PIN_HW_NAME, "x86_64");
        gen_pin_for_test(GEN_PIN_PEAK_VIRTUAL_MEMORY, "104857600");
    }
    // The "KCU" debug lines printed since the fixture began.
    static std::vector<std::string> debug_lines() { return kvtest::debug_lines("KCU"); }
    static bool has_debug_line(const std::string &line) { return kvtest::has_debug_line("KCU", line); }

    std::filesystem::path cwd;
    kvtest::TEMP_DIR dir;
    KCU_TEST_FRAME frame;
};
