#pragma once
// A tool executable's frame object, for tests and demos: a tool frame for the
// executable (the fitter, application "Fitter", short name "fit"; the
// assembler, "Assembler", "asm") without the preload, whose facade creation
// and database release are the framework's own and whose other steps
// succeed. Header-only: the includer links the tool framework. One frame
// exists per process while it lives.
#include "kcu_framework.h"
#include "flownames/flownames.h"

template <FSTR_EXECUTABLE_ENUM EXE> class KV_TOOL_FRAME final : public KCU_FRAMEWORK
{
public:
    KV_TOOL_FRAME() : KCU_FRAMEWORK(EXE, true) {}
    bool check_arguments() override { return true; }
    bool create_facade() override { return KCU_FRAMEWORK::create_facade(); }
    bool open_project() override { return true; }
    bool execute() override { return true; }
    bool write_reports() override { return true; }
    bool close_project() override { return true; }
    // The release ends with the framework's and answers true.
    bool release_databases() override
    {
        KCU_FRAMEWORK::release_databases();
        return true;
    }
};

using KV_FITTER_FRAME = KV_TOOL_FRAME<FSTR_EXECUTABLE_FIT>;
using KV_ASSEMBLER_FRAME = KV_TOOL_FRAME<FSTR_EXECUTABLE_ASM>;
