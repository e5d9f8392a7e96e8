#pragma once
// The tool frame's command line: an argument vector taken from the bytes
// (split at NUL bytes, the program name put first) parsed with the three
// shared option tables. Whatever the parse answers, the frame holds only
// what the words said, and the process-wide settings it touched are reset.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kcu_framework.h"
#include "kcu_thread_resource_manager.h"
#include "khd_cli.h"
#include "programshell/programshell.h"

namespace kvfuzz
{
class TOOL_FRAME final : public KCU_FRAMEWORK
{
public:
    TOOL_FRAME() : KCU_FRAMEWORK(FSTR_EXECUTABLE_FIT, true) {}
    bool check_arguments() override { return true; }
    bool create_facade() override { return false; }
    bool open_project() override { return true; }
    bool execute() override { return true; }
    bool write_reports() override { return true; }
    bool close_project() override { return true; }
    bool release_databases() override { return true; }
};
} // namespace kvfuzz

inline int kvfuzz_tool_options(const uint8_t *data, size_t size)
{
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size && words.size() <= 32; ++i)
    {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    std::vector<const char *> argv{"tool"};
    for (const std::string &w : words)
        argv.push_back(w.c_str());

    KCU_THREAD_RESOURCE_MANAGER::reset();
    {
        kvfuzz::TOOL_FRAME frame;
        frame.add_option_table(kcu_get_common_options());
        frame.add_option_table(kcu_get_ksf_options());
        frame.add_option_table(kcu_get_multithread_options());
        (void)frame.parse_command_line(static_cast<int>(argv.size()), argv.data());
        FUZZ_CHECK(KCU_FRAMEWORK::get_kcu_instance() == &frame);
        // The project, when one was named, is one of the words.
        const std::string &project = frame.get_project();
        if (!project.empty())
        {
            bool named = false;
            for (const std::string &w : words)
                named = named || w == project;
            FUZZ_CHECK(named);
        }
        FUZZ_CHECK(!frame.is_read_ksf() || !frame.get_read_ksf().empty());
        FUZZ_CHECK(!frame.is_write_ksf() || !frame.get_write_ksf().empty());
        // A processor count is the number some --parallel word wrote.
        const int processors = KCU_THREAD_RESOURCE_MANAGER::get_command_param_value();
        if (processors > 0)
        {
            bool written = false;
            for (size_t w = 0; w < words.size(); ++w)
            {
                const std::string &word = words[w];
                const char *number = word.rfind("--parallel=", 0) == 0 ? word.c_str() + 11
                                     : word == "--parallel" && w + 1 < words.size() ? words[w + 1].c_str()
                                                                                     : nullptr;
                written = written || (number != nullptr && std::strtoll(number, nullptr, 10) == processors);
            }
            FUZZ_CHECK(written);
        }
    }
    FUZZ_CHECK(KCU_FRAMEWORK::get_kcu_instance() == nullptr);
    KHD_CLI_IMPL::instance().clear();
    KCU_THREAD_RESOURCE_MANAGER::reset();
    kexe_clear_ini_vars();
    kexe_set_ipc_mode(false);
    kexe_set_ipc_json_mode(false);
    return 0;
}
