// Applying the bit settings of a generated assignments file (one override
// element with one address_1d per bit) to a bit field, timed against
// parsing the same file with the XML parser alone, validated against the
// same schema: the parse the settings object cannot avoid.
//
//   asm_bits_bench [settings]
// Prints the first and a repeated run of each and their ratio.
#include "bench_clock.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include "asm_options.h"
#include "bitgroups/bitgroups.h"
#include "noticeboard/noticeboard.h"
#include "partcatalog/dev_device.h"
#include "runtimeinfo/gen_module_path.h"

namespace
{
namespace X = XERCES_CPP_NAMESPACE;

// Addresses run from 0 to settings - 1 with no duplicates and values alternate, so 3 settings give
// bits 0, 1, 2 the values 0, 1, 0. One element per setting is what lets main compare the counts.
void write_assignments(const std::string &file, long settings)
{
    std::ofstream out(file, std::ios::binary);
    out << "<assembler_assignments>\n<asm_assignments>\n<bit_settings action='override'>\n<cram>\n";
    for (long i = 0; i < settings; ++i)
        out << "<address_1d addr='" << i << "' value='" << (i % 2) << "' desc='bit " << i << "'/>\n";
    out << "</cram>\n</bit_settings>\n</asm_assignments>\n</assembler_assignments>\n";
}

// Times the whole path from loading the file to setting the bits, and answers the total seconds.
// The count is the number of settings collected in out, not the number of bits that changed.
double apply(const std::string &file, long settings, size_t &count)
{
    const CLOCK::time_point start = CLOCK::now();
    ASM_OPTIONS options;
    options.load(FIO_PATH(file), "", "SRN110F1517C2", "");
    // Splits the printed times: creating the device, the die and the bit field falls into the "bit
    // settings" part.
    const double loaded = seconds_since(start);
    std::unique_ptr<DEV_DEVICE> device = DEV_DEVICE::create(DEV_PART_SRN110F1517C2);
    ASMDB_DIE die(DEV_PART_SRN110F1517C2);
    // The + 1 makes eight times this size exceed the number of settings even when the division
    // truncates: 200000 gives 25001, and 12 gives 2.
    ASM_BITFIELD bitfield(std::make_unique<PGMIO_BITFIELD>(static_cast<size_t>(settings / 8 + 1), 8, 8, 8));
    std::vector<DB_BIT_SETTING> out;
    options.apply_bit_settings(out, &bitfield, device.get(), &die, die.get_dirt(), nullptr);
    bitfield.silent_set_bits(out);
    const double seconds = seconds_since(start);
    std::printf("  load %.4f s, bit settings %.4f s\n", loaded, seconds - loaded);
    count = out.size();
    return seconds;
}

// The same parse the settings object runs: schema validation on, the
// schema beside the library.
double parse_only(const std::string &file, size_t &count)
{
    // The clock starts ahead of Initialize and is read after Terminate, so the library's set-up
    // and shutdown count towards the baseline.
    const CLOCK::time_point start = CLOCK::now();
    X::XMLPlatformUtils::Initialize();
    {
        // The inner scope destroys the parser, and with it the document it owns, before Terminate;
        // Xerces objects must not outlive the library's shutdown.
        X::XercesDOMParser parser;
        parser.setValidationScheme(X::XercesDOMParser::Val_Always);
        parser.setDoNamespaces(true);
        parser.setDoSchema(true);
        parser.setValidationSchemaFullChecking(true);
        // The generated file names no schema and uses no namespace, so the parser has to be told
        // the location here.
        parser.setExternalNoNamespaceSchemaLocation((gen_get_module_path() + "assembler_asgn.xsd").c_str());
        parser.parse(file.c_str());
        XMLCh *tag = X::XMLString::transcode("address_1d");
        // Without a document the count is 0, which main reports as a mismatch when settings were
        // expected.
        count = parser.getDocument() ? parser.getDocument()->getElementsByTagName(tag)->getLength() : 0;
        X::XMLString::release(&tag);
    }
    X::XMLPlatformUtils::Terminate();
    return seconds_since(start);
}
} // namespace

int main(int argc, char **argv)
{
    const long settings = argc > 1 ? std::atol(argv[1]) : 200000;
    // The process id keeps runs going on at the same time out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("asm_bits_bench." + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "bits.asm").string();
    write_assignments(file, settings);

    size_t applied = 0;
    size_t parsed = 0;
    // Baseline and apply alternate, so each gets a first and a repeated time on the same file.
    const double baseline_first = parse_only(file, parsed);
    const double apply_first = apply(file, settings, applied);
    const double baseline_again = parse_only(file, parsed);
    const double apply_again = apply(file, settings, applied);
    std::filesystem::remove_all(folder);
    msg_clear_recorded();
    // The times are comparable only if both sides handled every generated element, so any
    // difference ends the run before a ratio is printed.
    if (applied != parsed || parsed != static_cast<size_t>(settings))
    {
        std::fprintf(stderr, "applied %zu settings, parsed %zu elements, expected %ld\n", applied, parsed, settings);
        return 1;
    }
    std::printf("settings %ld\n", settings);
    std::printf("loaded and applied: first %.4f s, again %.4f s\n", apply_first, apply_again);
    std::printf("parsed and validated alone: first %.4f s, again %.4f s\n", baseline_first, baseline_again);
    std::printf("ratio %.2f (first %.2f)\n", apply_again / baseline_again, apply_first / baseline_first);
    return 0;
}
