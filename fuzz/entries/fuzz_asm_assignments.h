#pragma once
// Assembler assignments files: the bytes as the top file, loaded for a run and
// asked for its netlist description. A load ends initialised (a merged
// section, no parser report) or not, and then answers the default
// description; an initialised one also applies its bit settings to a
// fixed-size bit field, and every forced bit lands inside it. An internal
// error caught under the trap is the clear-error path of a file the reader
// refuses.
//
// The run takes the run's folder as its current folder (includes and debug
// texts are named from there), and the files it would touch by name are
// pinned first: every debug text goes to one file there, every tokens file
// is a small one written there.
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "asm_options.h"
#include "bitfieldmodel/bitfieldmodel.h"
#include "bitgroups/bitgroups.h"
#include "fuzz_support.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"

namespace kvfuzz_asm
{
inline void pin_attribute(const ASM_OPTIONS &options, const char *tag, const std::string &value)
{
    const std::u16string name = u"filename";
    const std::u16string wide(value.begin(), value.end());
    XERCES_CPP_NAMESPACE::DOMNodeList *list = ASM_OPTIONS::get_elements_by_tag_name(tag, options.get_dom_element());
    for (XMLSize_t i = 0; i < list->getLength(); ++i)
        ASM_OPTIONS::to_element(list->item(i))->setAttribute(name.c_str(), wide.c_str());
}

inline void apply_bit_settings(ASM_OPTIONS &options, const std::filesystem::path &folder)
{
    kvfuzz::write_file(folder / "bits.tok", "T1 3:5\nT2 7\nT3 1 2\n$A T1 T2\n");
    pin_attribute(options, "token_file", (folder / "bits.tok").string());
    pin_attribute(options, "debug_mode", "debug.txt");
    std::unique_ptr<DEV_DEVICE> device = DEV_DEVICE::create(DEV_PART_SRN110F1517C2);
    ASMDB_DIE die(DEV_PART_SRN110F1517C2);
    ASM_BITFIELD bitfield(std::make_unique<PGMIO_BITFIELD>(256, 8, 8, 8));
    std::vector<DB_BIT_SETTING> settings;
    options.apply_bit_settings(settings, &bitfield, device.get(), &die, die.get_dirt(), nullptr);
    // Only words that name no bit (both top bits set) may be passed over.
    size_t no_bit = 0;
    for (const DB_BIT_SETTING &s : settings)
        no_bit += (static_cast<uint32_t>(s.address) & 0xC0000000u) == 0xC0000000u ? 1 : 0;
    FUZZ_CHECK(bitfield.silent_set_bits(settings) == no_bit);
}
} // namespace kvfuzz_asm

inline int kvfuzz_asm_assignments(const uint8_t *data, size_t size)
{
    kvfuzz::TEMP_DIR dir;
    const std::filesystem::path top = dir.path() / "top.asm";
    kvfuzz::write_file(top, kvfuzz::bytes(data, size));
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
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
                kvfuzz_asm::apply_bit_settings(options, dir.path());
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
    std::filesystem::current_path(cwd);
    FUZZ_CHECK(dir.untouched_outside());
    msg_clear_recorded();
    return 0;
}
