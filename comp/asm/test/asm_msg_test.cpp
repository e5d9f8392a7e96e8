// The message catalogue: every factory builds its message with the listed id,
// kind, severity and exact text; the ids are registered with their kinds'
// post types; suppressed warnings and infos come back as null messages.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "asm_msg.h"
#include "kvtest.h"

namespace
{
// One expected message. The test reads these fields as the whole truth about a factory, so a
// change to a message's number, kind or wording has to be made here as well.
struct CATALOGUE_ROW
{
    // Held as a function so that the factory runs inside the test and not while the table is
    // built. The message is then made under the suppression settings and the cleared record of
    // that moment. It comes back as a raw pointer which the caller must own.
    std::function<MSG_POST *()> make;
    // The same number is checked in three places: in the message, in the registration and in
    // brackets in the posted line.
    uint32_t id;
    // One of 'E', 'W' and 'I', from which the test derives both the expected type and the
    // beginning of the posted line.
    char kind;
    // The test reads -1 as 0, so rows with -1 and 0 pass or fail alike. The difference only
    // records whether the level was given or left to the class.
    int severity; // -1: the class default
    const char *name;
    // The text after the placeholders are filled. It is compared exactly, so trailing spaces and
    // double spaces inside the strings count and must not be tidied away.
    const char *text;
};

// Arguments: strings "s<n>" and integers 11 * n, n the placeholder number, so
// that a value in the wrong place shows.
const std::vector<CATALOGUE_ROW> &catalogue()
{
    static const std::vector<CATALOGUE_ROW> s_rows = {
    {[] { return asm_msg_WASM_ASM_ADVANCE_INFO("s1"); }, 18636, 'W', 1, "WASM_ASM_ADVANCE_INFO",
         "Compilation Report contains advance information. Specifications for device s1 are "
         "subject to change. Contact Tavrin for information on availability. No programming file "
         "will be generated."},
    {[] { return asm_msg_EASM_ASM_ASSIGNMENTS_FILE_ERROR("s1", 22, "s3", 44); }, 115013, 'E', 0, "EASM_ASM_ASSIGNMENTS_FILE_ERROR",
         "Assembler Options File \"s1\", line 22, column 44: s3"},
    {[] { return asm_msg_EASM_ASM_BENCHMARK_COMPILE(); }, 115018, 'E', -1, "EASM_ASM_BENCHMARK_COMPILE",
         "Design was synthesized in a benchmarking mode. No programming file will be generated."},
    {[] { return asm_msg_EASM_ASM_CVP_INVALID_ERROR("s1"); }, 22140, 'E', -1, "EASM_ASM_CVP_INVALID_ERROR",
         "Invalid CVP Error: s1"},
    {[] { return asm_msg_EASM_ASM_ENABLE_PR_POF_ID_IS_REQUIRED_FOR_AUTHENTICATION(); }, 20393, 'E', -1, "EASM_ASM_ENABLE_PR_POF_ID_IS_REQUIRED_FOR_AUTHENTICATION",
         "The design has enabled authentication. It must also have ENABLE_PR_POF_ID option ON."},
    {[] { return asm_msg_EASM_ASM_ENCRYPTION_NOT_SUPPORTED(); }, 20459, 'E', -1, "EASM_ASM_ENCRYPTION_NOT_SUPPORTED",
         "The bitstream encryption is not supported on current device"},
    {[] { return asm_msg_EASM_ASM_E_INVALID_MULTI_AUTHORITY_PR_ENCRYPT(); }, 22381, 'E', -1, "EASM_ASM_E_INVALID_MULTI_AUTHORITY_PR_ENCRYPT",
         "Multi authority must not be enabled with Partial Reconfiguration encryption enabled."},
    {[] { return asm_msg_EASM_ASM_E_UNSUPPORTED_PCIE(); }, 22426, 'E', -1, "EASM_ASM_E_UNSUPPORTED_PCIE",
         "Only PCIe X16 can be used when CVP is enabled in Mirell-Tile Arbel Streaming Tavrin "
         "FPGA IP for PCI Express."},
    {[] { return asm_msg_WASM_ASM_MISSING_PRPOF_ID("s1"); }, 20318, 'W', 1, "WASM_ASM_MISSING_PRPOF_ID",
         "Missing PR POF ID for partition s1"},
    {[] { return asm_msg_EASM_ASM_OPTION2_ANTI_TAMPER_SELF_KILL_IP("s1"); }, 22433, 'E', -1, "EASM_ASM_OPTION2_ANTI_TAMPER_SELF_KILL_IP",
         "To use anti-tamper device self-kill for s1, anti-tamper IP must be present in the "
         "design. "},
    {[] { return asm_msg_EASM_ASM_OPTION2_ANTI_TAMPER_WITHOUT_AUTHENTICATION(); }, 22510, 'E', -1, "EASM_ASM_OPTION2_ANTI_TAMPER_WITHOUT_AUTHENTICATION",
         "This design has enabled anti-tamper. You must also enable authentication by specifying "
         "a valid KKY file."},
    {[] { return asm_msg_EASM_ASM_OPTION2_ATTESTATION_WITHOUT_AUTHENTICATION(); }, 22511, 'E', -1, "EASM_ASM_OPTION2_ATTESTATION_WITHOUT_AUTHENTICATION",
         "This design has enabled attestation commands. You must also enable authentication by "
         "specifying a valid KKY file."},
    {[] { return asm_msg_WASM_ASM_OPTION2_CVP_ENABLE(); }, 22268, 'W', -1, "WASM_ASM_OPTION2_CVP_ENABLE",
         "Configuration via Protocol (CvP) will not be enabled due to incorrect CvP-related KSF "
         "settings."},
    {[] { return asm_msg_WASM_ASM_OPTION2_DESIGN_CVP_ENABLE(); }, 22361, 'W', -1, "WASM_ASM_OPTION2_DESIGN_CVP_ENABLE",
         "The CVP mode in the Device and Pin Options dialog box was enabled using the INI "
         "variable enable_design_cvp."},
    {[] { return asm_msg_EASM_ASM_OPTION2_DESIGN_CVP_ENABLE_AS_ONLY(); }, 22369, 'E', -1, "EASM_ASM_OPTION2_DESIGN_CVP_ENABLE_AS_ONLY",
         "The CVP mode in Device and Pins Options dialog box was enabled using ksf assignment, "
         "but configuration scheme AXST X8 is unsupported."},
    {[] { return asm_msg_EASM_ASM_OPTION2_DESIGN_CVP_ENABLE_UNSUPPORTED_SCHEME(); }, 22371, 'E', -1, "EASM_ASM_OPTION2_DESIGN_CVP_ENABLE_UNSUPPORTED_SCHEME",
         "The CVP mode in Device and Pins Options dialog box has been enabled using ini variable "
         "enable_design_cvp, but configuration scheme used is unsupported."},
    {[] { return asm_msg_IASM_ASM_OPTION2_DESIGN_IS_CVP_READY(); }, 20835, 'I', -1, "IASM_ASM_OPTION2_DESIGN_IS_CVP_READY",
         "Design is ready for CvP."},
    {[] { return asm_msg_EASM_ASM_OPTION2_DESIGN_NOT_CVP_CAPABLE(); }, 20834, 'E', -1, "EASM_ASM_OPTION2_DESIGN_NOT_CVP_CAPABLE",
         "When you enable the CvP setting, you must make sure design is CvP capable."},
    {[] { return asm_msg_EASM_ASM_OPTION2_ENCRYPTION_KEY_SEL(); }, 22209, 'E', -1, "EASM_ASM_OPTION2_ENCRYPTION_KEY_SEL",
         "Encryption key storage location is not consistent across all revisions."},
    {[] { return asm_msg_EASM_ASM_OPTION2_ENCRYPTION_WITHOUT_AUTHENTICATION(); }, 20589, 'E', -1, "EASM_ASM_OPTION2_ENCRYPTION_WITHOUT_AUTHENTICATION",
         "This design has enabled programming bitstream encryption. You must also enable "
         "authentication by specifying a valid KKY file"},
    {[] { return asm_msg_EASM_ASM_OPTION2_INVALID_CVP_ATTRIBUTES_COMBINATION_VALUE(); }, 22124, 'E', -1, "EASM_ASM_OPTION2_INVALID_CVP_ATTRIBUTES_COMBINATION_VALUE",
         "CVP must not be enabled on a non CVP supported tile slot."},
    {[] { return asm_msg_EASM_ASM_OPTION2_INVALID_DISABLE_ENCRYPTION_KEY_IN_BBRAM(); }, 20815, 'E', -1, "EASM_ASM_OPTION2_INVALID_DISABLE_ENCRYPTION_KEY_IN_BBRAM",
         "When you disable Battery Backup RAM for encryption key storage, you must specify the "
         "eFuses or PUF option for the Encryption Key Select."},
    {[] { return asm_msg_EASM_ASM_OPTION2_INVALID_DISABLE_ENCRYPTION_KEY_IN_EFUSES(); }, 20814, 'E', -1, "EASM_ASM_OPTION2_INVALID_DISABLE_ENCRYPTION_KEY_IN_EFUSES",
         "When you disable eFuses for encryption storage, you must specify Battery Backup RAM or "
         "PUF option for the Encryption Key Select."},
    {[] { return asm_msg_EASM_ASM_OPTION2_INVALID_DISABLE_HPS_DEBUG(); }, 20813, 'E', -1, "EASM_ASM_OPTION2_INVALID_DISABLE_HPS_DEBUG",
         "To disable HPS debug, you must disable the HPS debug access port (DAP)."},
    {[] { return asm_msg_EASM_ASM_OPTION2_INVALID_DISABLE_PUF_WRAPPED_ENCRYPTION_KEY(); }, 20975, 'E', -1, "EASM_ASM_OPTION2_INVALID_DISABLE_PUF_WRAPPED_ENCRYPTION_KEY",
         "When you disable PUF wrapped encryption key, you must specify the Battery Backup RAM or "
         "eFuses option for the Encryption Key Select."},
    {[] { return asm_msg_EASM_ASM_OPTION2_INVALID_FORCE_ENCRYPTION_KEY_UPDATE(); }, 20818, 'E', -1, "EASM_ASM_OPTION2_INVALID_FORCE_ENCRYPTION_KEY_UPDATE",
         "When you force encryption key update, you must specify the Encryption Update Ratio."},
    {[] { return asm_msg_EASM_ASM_OPTION2_INVALID_FORCE_SDM_CLOCK_TO_INT_OSC(); }, 20812, 'E', -1, "EASM_ASM_OPTION2_INVALID_FORCE_SDM_CLOCK_TO_INT_OSC",
         "To force an SDM clock to the Internal Oscillator, you must specify the Internal "
         "Oscillator as configuration clock source"},
    {[] { return asm_msg_WASM_ASM_OPTION2_INVALID_PAGE_COMMAND_PAYLOAD_VALUE(11); }, 21836, 'W', -1, "WASM_ASM_OPTION2_INVALID_PAGE_COMMAND_PAYLOAD_VALUE",
         "PAGE command payload value 11 is out of range 0 - 255."},
    {[] { return asm_msg_EASM_ASM_OPTION2_INVALID_TAMPER_BOUND_VALUE(11, 22); }, 21737, 'E', -1, "EASM_ASM_OPTION2_INVALID_TAMPER_BOUND_VALUE",
         "Temperature upper bound value 11 must not be lower than lower bound value 22."},
    {[] { return asm_msg_EASM_ASM_OPTION2_INVALID_TAMPER_VALUE(11, "s2"); }, 20840, 'E', -1, "EASM_ASM_OPTION2_INVALID_TAMPER_VALUE",
         "An illegal value 11 is specified for s2 tamper detection."},
    {[] { return asm_msg_WASM_ASM_OPTION2_INVALID_VOUT_READING_ERR_MARGIN(11); }, 20961, 'W', -1, "WASM_ASM_OPTION2_INVALID_VOUT_READING_ERR_MARGIN",
         "The value 11 specified in the PWRMGT_ADV_VOUT_READING_ERR_MARGIN assignment. The "
         "recommended value range is between 0 and 8"},
    {[] { return asm_msg_EASM_ASM_OPTION2_MISSING_KKY_FILE("s1"); }, 20588, 'E', -1, "EASM_ASM_OPTION2_MISSING_KKY_FILE",
         "The specified file \"s1\" for programming bitstream authentication cannot be located."},
    {[] { return asm_msg_EASM_ASM_OPTION2_OSC_CLK_1_AND_ANTI_TAMPER_NOT_ALLOWED(); }, 22432, 'E', -1, "EASM_ASM_OPTION2_OSC_CLK_1_AND_ANTI_TAMPER_NOT_ALLOWED",
         "Cannot enable anti tamper detection if clock source OSC_CLK_1 is used and run "
         "configuration from internal oscillator is not enabled. "},
    {[] { return asm_msg_EASM_ASM_OPTION2_OSC_CLK_1_AND_FREQ_DETECT_NOT_ALLOWED(); }, 21654, 'E', -1, "EASM_ASM_OPTION2_OSC_CLK_1_AND_FREQ_DETECT_NOT_ALLOWED",
         "Cannot enable frequency tamper detection if OSC_CLK_1 is used as the configuration CPU "
         "clock source. "},
    {[] { return asm_msg_WASM_ASM_OPTION2_RESTRICTED_KSF("s1"); }, 22185, 'W', -1, "WASM_ASM_OPTION2_RESTRICTED_KSF",
         "The assignment s1 should not be modified. Remove the assignment from the KSF file. "},
    {[] { return asm_msg_EASM_ASM_OPTION_SECU_ANTI_TAMPER_SELF_KILL("s1", "s2"); }, 22513, 'E', -1, "EASM_ASM_OPTION_SECU_ANTI_TAMPER_SELF_KILL",
         "To use anti-tamper device self-kill for s1, s2 tamper detection must be enabled."},
    {[] { return asm_msg_WASM_ASM_OPTION_SECU_ANTI_TAMPER_SETTINGS_OVERRIDE(); }, 22509, 'W', -1, "WASM_ASM_OPTION_SECU_ANTI_TAMPER_SETTINGS_OVERRIDE",
         "Anti-tamper response is disabled. KSF settings related to anti-tamper will be disabled "
         "in the SOF."},
    {[] { return asm_msg_EASM_ASM_OPTION_SECU_VOLTAGE_TAMPER_TRIGGER_RANGE(); }, 22539, 'E', -1, "EASM_ASM_OPTION_SECU_VOLTAGE_TAMPER_TRIGGER_RANGE",
         "Voltage tamper detection trigger is outside of the required 15% -100% range."},
    {[] { return asm_msg_WASM_ASM_PGM_FILE_GEN_NOT_SUPPORTED("s1"); }, 20536, 'W', -1, "WASM_ASM_PGM_FILE_GEN_NOT_SUPPORTED",
         "Programming file generation feature has been removed from the compilation flow and the "
         "corresponding legacy settings in the Tavrin Korvane Setting File (.ksf) have been "
         "ignored: s1. Use Image File Builder or Image Converter tool to generate a programming "
         "file."},
    {[] { return asm_msg_WASM_ASM_PR_ADVANCE_INFO("s1"); }, 19088, 'W', 1, "WASM_ASM_PR_ADVANCE_INFO",
         "Compilation Report contains advance information. Specifications for device s1 are "
         "subject to change. Contact Tavrin for information on availability. No partial "
         "reconfiguration programming files will be generated."},
    {[] { return asm_msg_EASM_ASM_PR_MISSING_BASE_MSF_ASSIGNMENT("s1"); }, 18542, 'E', -1, "EASM_ASM_PR_MISSING_BASE_MSF_ASSIGNMENT",
         "The base revision MSF file must be specified for preserved partial reconfiguration "
         "partition s1"},
    {[] { return asm_msg_EASM_ASM_PR_MISSING_BASE_SOF_ASSIGNMENT("s1"); }, 18543, 'E', -1, "EASM_ASM_PR_MISSING_BASE_SOF_ASSIGNMENT",
         "The base revision SOF file must be specified for preserved logic s1 in partial "
         "reconfiguration design"},
    {[] { return asm_msg_WASM_ASM_PR_POF_ID_DISABLED(); }, 21985, 'W', -1, "WASM_ASM_PR_POF_ID_DISABLED",
         "ENABLE_PR_POF_ID is set to 'OFF'. Bitstream verification will be disabled."},
    {[] { return asm_msg_WASM_ASM_PR_RBF_NOT_GENERATED_WITH_ENCRYPTION(); }, 22085, 'W', -1, "WASM_ASM_PR_RBF_NOT_GENERATED_WITH_ENCRYPTION",
         "Skipped partial reconfiguration raw binary file (.rbf) generation due to partial "
         "reconfiguration bitstream encryption is enabled."},
    {[] { return asm_msg_WASM_ASM_PR_RBF_NOT_GENERATED_WITH_KKY(); }, 22083, 'W', -1, "WASM_ASM_PR_RBF_NOT_GENERATED_WITH_KKY",
         "Skipped partial reconfiguration raw binary file (.rbf) generation due to Korvane key "
         "file is specified."},
    {[] { return asm_msg_WASM_ASM_PR_SKIP_BASE_CHECK("s1"); }, 18573, 'W', 1, "WASM_ASM_PR_SKIP_BASE_CHECK",
         "Partial reconfiguration region verification will be skipped for s1 partition by user "
         "request"},
    {[] { return asm_msg_IASM_ASM_PR_SMSF_IS_REQUIRED_FOR_BITSREAM_GENERATION(); }, 20376, 'I', -1, "IASM_ASM_PR_SMSF_IS_REQUIRED_FOR_BITSREAM_GENERATION",
         "This design has enabled bitstream verification. To generate programming file from "
         "partially-masked SRAM Object (.pmsf) file for a PR region use the Korvane Programmer, "
         "and include the region verification (.smsf) file from base compile."},
    {[] { return asm_msg_IASM_ASM_REPORT_HASH("s1", "s2"); }, 20553, 'I', -1, "IASM_ASM_REPORT_HASH",
         "Using s1 Hash s2"},
    {[] { return asm_msg_EASM_ASM_SDM_IO_DUPLICATE_USAGE_ERROR(11, "s2", "s3"); }, 19989, 'E', -1, "EASM_ASM_SDM_IO_DUPLICATE_USAGE_ERROR",
         "SDM_IO 11 has conflicting assignments of s2 and s3"},
    {[] { return asm_msg_EASM_ASM_SDM_IO_ILLEGAL_VALUE_ERROR("s1", 22); }, 22207, 'E', -1, "EASM_ASM_SDM_IO_ILLEGAL_VALUE_ERROR",
         "The configuration pin assignment s1 has invalid value 22."},
    {[] { return asm_msg_WASM_ASM_SEU_MISSING_ERROR_DETECTION_ENABLE_FOR_FAULT_INJECTION(); }, 19762, 'W', -1, "WASM_ASM_SEU_MISSING_ERROR_DETECTION_ENABLE_FOR_FAULT_INJECTION",
         "The SEU fault injection is allowed but SEU error detection is not enabled"},
    {[] { return asm_msg_WASM_ASM_SEU_MISSING_ERROR_DETECTION_ENABLE_FOR_SCRUBBING(); }, 19763, 'W', -1, "WASM_ASM_SEU_MISSING_ERROR_DETECTION_ENABLE_FOR_SCRUBBING",
         "The SEU internal scrubbing is enabled but SEU error detection is not enabled"},
    {[] { return asm_msg_EASM_ASM_SEU_MISSING_ERROR_DETECTION_ENABLE_FOR_STATUS(); }, 19761, 'E', -1, "EASM_ASM_SEU_MISSING_ERROR_DETECTION_ENABLE_FOR_STATUS",
         "The SEU_ERROR output status is monitored but SEU error detection is not enabled"},
    {[] { return asm_msg_WASM_ASM_SIGNED_WITH_HPS_DAP(); }, 20444, 'W', 1, "WASM_ASM_SIGNED_WITH_HPS_DAP",
         "This design is signed, and the HPS Debug Access Port (DAP) has been enabled. No "
         "integrity claim could be made with HPS DAP enabled. After usage, this generated "
         "bitstream should be properly disposed and preferably, its signing key should be "
         "cancelled to guarantee no open access for the silicon. The options to enable HPS DAP "
         "will have different behavior in future releases."},
    {[] { return asm_msg_EASM_ASM_UNSUPPORTED_CLOCK_SOURCE("s1", "s2"); }, 22288, 'E', -1, "EASM_ASM_UNSUPPORTED_CLOCK_SOURCE",
         "The clock source s1 is not supported for this device s2."},
    {[] { return asm_msg_EASM_ASM_UNSUPPORTED_CONFIGURATION_SCHEME("s1", "s2"); }, 22258, 'E', -1, "EASM_ASM_UNSUPPORTED_CONFIGURATION_SCHEME",
         "The configuration scheme s1 is not supported for this device s2."},
    {[] { return asm_msg_WASM_ASM_VID_INCOMPLETE_PWMGT_SETTING(); }, 19238, 'W', 1, "WASM_ASM_VID_INCOMPLETE_PWMGT_SETTING",
         "Incomplete power management settings for a VID device. As a result, the tool may not "
         "generate device bitstream."},
    {[] { return asm_msg_WASM_ASM_VID_MISSING_PWMGT_SETTING("s1"); }, 19239, 'W', 1, "WASM_ASM_VID_MISSING_PWMGT_SETTING",
         "Missing required setting \"s1\""},
    {[] { return asm_msg_WASM_ASM_W_UNSUPPORTED_CONFIGURATION_SCHEME("s1"); }, 22302, 'W', -1, "WASM_ASM_W_UNSUPPORTED_CONFIGURATION_SCHEME",
         "The configuration scheme is not set, it will be set to s1 for this device. "},
    {[] { return asm_msg_EASM_ASM_CANNOT_WRITE_FILE("s1", "s2"); }, 115041, 'E', -1, "EASM_ASM_CANNOT_WRITE_FILE",
         "Cannot write the file \"s1\": s2"},
    {[] { return asm_msg_EASM_ASM_CANNOT_READ_FILE("s1", "s2"); }, 115042, 'E', -1, "EASM_ASM_CANNOT_READ_FILE",
         "Cannot read the file \"s1\": s2"},
    {[] { return asm_msg_EASM_ASM_REVISION_NAME_NOT_FILE_NAME("s1"); }, 115043, 'E', -1, "EASM_ASM_REVISION_NAME_NOT_FILE_NAME",
         "The name \"s1\" cannot name the output files of the revision: it is empty, \".\" or \"..\", or holds "
         "a path separator. No programming file will be generated."},
    {[] { return asm_msg_EASM_ASM_SOF_NOT_REPROCESSED("s1", "s2"); }, 115044, 'E', -1, "EASM_ASM_SOF_NOT_REPROCESSED",
         "Cannot reprocess the SRAM Object File \"s1\": s2"},
    {[] { return asm_msg_EASM_ASM_OPTION2_CANNOT_READ_KKY_FILE("s1", "s2"); }, 115045, 'E', -1, "EASM_ASM_OPTION2_CANNOT_READ_KKY_FILE",
         "The specified file \"s1\" for programming bitstream authentication cannot be read: s2"},
    {[] { return asm_msg_WASM_DBH_EMBEDDED_FILE_ERROR("s1"); }, 12914, 'W', -1, "WASM_DBH_EMBEDDED_FILE_ERROR",
         "The file, s1, is not embedded into sof file as expected.  Some tools, such as Inspector "
         "Shell, may not function fully."},
    };
    // The reference stays valid until the program ends, because the table is static. Callers can
    // keep references to rows without copying them.
    return s_rows;
}

// Turns the table's letter into the type used by the message classes. Whatever is neither 'E' nor
// 'W' counts as an info, so a mistyped letter is not reported here; it shows as a type mismatch
// for that row, unless the message really is an info.
MSG_POST_TYPE post_type_of(char kind)
{
    return kind == 'E' ? MSG_POST_TYPE_ERROR : kind == 'W' ? MSG_POST_TYPE_WARNING : MSG_POST_TYPE_INFO;
}

// For each row the test makes the message, checks its properties, looks up the registration of its
// number separately, then posts it and compares the record. The separate lookup matters because a
// message could carry the right type while its number is registered with another.
TEST(AsmMsgCatalogue, EveryFactoryBuildsItsMessageAndTheIdIsRegistered)
{
    // The fixed count catches a row that was dropped by accident, which the loop alone would pass
    // over in silence. Adding or removing a row means changing this number too.
    ASSERT_EQ(catalogue().size(), 65u);
    for (const CATALOGUE_ROW &row : catalogue())
    {
        // All rows share the same checks, so a failure would not tell which message it concerns
        // without the name.
        SCOPED_TRACE(row.name);
        // The record is compared as a whole further down, so it must hold nothing from the
        // previous row.
        msg_clear_recorded();
        // The pointer owns the message to the end of the round. Posting does not take it over,
        // since the message is still released here afterwards.
        std::unique_ptr<MSG_POST> msg(row.make());
        // This holds only while the number is not suppressed in the message index, so a test that
        // suppresses numbers has to undo it before this one can run after it in the same process.
        EXPECT_FALSE(msg->is_null());
        EXPECT_EQ(msg->get_id(), row.id);
        EXPECT_EQ(msg->get_type(), post_type_of(row.kind));
        // A row with -1 expects level 0 and a row with 1 expects level 1, as in 22268 against
        // 18636.
        EXPECT_EQ(msg->get_severity_level(), row.severity < 0 ? 0 : row.severity);
        EXPECT_EQ(msg->get_name(), row.name);
        EXPECT_EQ(msg->get_text(), row.text);
        // Asks by number alone, without the message. This is the check that fails when a factory
        // works but its number was registered with the wrong kind.
        EXPECT_EQ(msg_registered_post_type(row.id), post_type_of(row.kind));
        // True means that the message went out; a null message answers false, as the next test
        // shows.
        EXPECT_TRUE(msg->post());
        // Comparing with a list of one line shows that the message was posted exactly once. The
        // line joins type, number and text: the row for 22140 gives "Error (22140): Invalid CVP
        // Error: s1".
        EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{msg_format_line(post_type_of(row.kind), row.id, row.text)});
    }
    // The last row's message would otherwise stay in the record for whichever test runs next.
    msg_clear_recorded();
}

// The index suppresses a warning, an info and an error: the first two come
// back as null messages that post nothing, the error is built and posts.
TEST(AsmMsgCatalogue, SuppressedWarningsAndInfosAreNullErrorsStillPost)
{
    // This is the index the factories consult, shared by the whole process. What is set on it
    // outlasts this test unless it is taken back.
    MSG_INDEX *index = MSG_INDEX::get_default_index();
    // One number of each kind: 19088 is a warning, 20553 an info and 22140 an error. They are
    // suppressed before the factories run, because whether a message is a null one is already
    // settled in the object that comes back.
    for (uint32_t id : {19088u, 20553u, 22140u})
        index->set_suppressed(id, true);
    // The final comparison covers the whole record, so it has to start empty.
    msg_clear_recorded();
    // A suppressed factory still returns an object and not a null pointer. Code that makes a
    // message and posts it at once therefore needs no check, and the object is owned and released
    // like any other.
    std::unique_ptr<MSG_POST> warning(asm_msg_WASM_ASM_PR_ADVANCE_INFO("part"));
    std::unique_ptr<MSG_POST> info(asm_msg_IASM_ASM_REPORT_HASH("CVP", "ab"));
    std::unique_ptr<MSG_POST> error(asm_msg_EASM_ASM_CVP_INVALID_ERROR("why"));
    // Warning and info must behave alike, so both go through the same checks. The loop only
    // borrows the pointers; the owners above keep them.
    for (MSG_POST *null_msg : {warning.get(), info.get()})
    {
        EXPECT_TRUE(null_msg->is_null());
        // A null message does not carry the number it was asked for: this is 0 and not 19088 or
        // 20553. Code that looks for a message by its number will not find a suppressed one.
        EXPECT_EQ(null_msg->get_id(), 0u);
        // The argument is dropped with the rest of the text, so "part" or "ab" cannot be read back
        // from it.
        EXPECT_EQ(null_msg->get_text(), "");
        // The call is allowed and has no effect; false tells the caller that nothing was posted.
        EXPECT_FALSE(null_msg->post());
    }
    // Suppression is set for this number as well, yet the error is built in full. An error cannot
    // be silenced through the index.
    EXPECT_FALSE(error->is_null());
    EXPECT_TRUE(error->post());
    // By now all three have been posted. A single line in the record shows that the two null
    // messages left nothing behind, which their return value alone would not prove.
    EXPECT_EQ(kvtest::posted_lines(), std::vector<std::string>{"Error (22140): Invalid CVP Error: why"});
    // Puts the shared index back. If 19088 or 20553 stayed suppressed, the catalogue test would
    // get null messages for them whenever it ran later. The checks above are non-fatal, so a
    // failed one does not jump over this step.
    for (uint32_t id : {19088u, 20553u, 22140u})
        index->set_suppressed(id, false);
    // Removes the error posted on purpose, so that it is not taken for a message of a later test.
    msg_clear_recorded();
}
} // namespace
