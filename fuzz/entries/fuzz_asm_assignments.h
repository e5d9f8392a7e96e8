#pragma once
// Assembler assignments files: the bytes as the top file, loaded for a run and
// asked for its netlist description. A load ends initialised (a merged
// section, no parser report) or not, and then answers the default
// description; an internal error caught under the trap is the clear-error
// path of a file the reader refuses.
#include <memory>
#include <string>

#include "asm_options.h"
#include "bitfieldmodel/bitfieldmodel.h"
#include "fuzz_support.h"
#include "noticeboard/noticeboard.h"

inline int kvfuzz_asm_assignments(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    const std::filesystem::path top = dir.path() / "top.asm";
    kvfuzz::write_file(top, kvfuzz::bytes(data, size));
    {
        MSG_INTERNAL_ERROR_TRAP trap;
        try
        {
            ASM_OPTIONS options;
            options.load(FIO_PATH(top.string()), "proj", "", "");
            std::unique_ptr<ASMCC_NETLIST_FAQ> faq(options.get_netlist_faq());
            FUZZ_CHECK(faq != nullptr);
            if (options.is_initialized())
            {
                FUZZ_CHECK(options.get_num_errors() == 0);
                FUZZ_CHECK(options.get_dom_element() != nullptr);
            }
            else
            {
                FUZZ_CHECK(faq->describe() == "source 2 prewired 1 processing ex [] transform ex [] parameters in []");
            }
        }
        catch (const MSG_INTERNAL_ERROR_EXCEPTION &)
        {
        }
    }
    msg_clear_recorded();
    return 0;
}
