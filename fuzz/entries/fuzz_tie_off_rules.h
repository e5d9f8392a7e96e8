#pragma once
// Tie-off rule files: any bytes either parse into rules or stop at the
// parse error that names the file; what parsed prints back as text that
// parses into the same rules. Nothing ends the process.
#include <sstream>
#include <string>

#include "bsgi_tie_off.h"
#include "fuzz_support.h"
#include "noticeboard/noticeboard.h"
#include "switchreader/switchreader.h"

inline std::string kvfuzz_tie_off_rules_parse(const std::string &text, bool &parsed, std::string &error)
{
    // Built-in mode reads no folder and needs no device.
    cfg_set_on("bsgi_use_dvl_tie_off_manager");
    BSGI_TIE_OFF_MANAGER manager;
    cfg_clear_value("bsgi_use_dvl_tie_off_manager");
    std::istringstream in(text);
    parsed = false;
    {
        MSG_INTERNAL_ERROR_TRAP trap;
        try
        {
            manager.parse_tie_off_rules_file(in, "fuzz.pb.txt");
            parsed = true;
        }
        catch (const MSG_INTERNAL_ERROR_EXCEPTION &e)
        {
            error = e.expression;
        }
    }
    return parsed ? manager.rules_to_text() : std::string();
}

inline int kvfuzz_tie_off_rules(const uint8_t *data, size_t size)
{
    bool parsed = false;
    std::string error;
    const std::string rules = kvfuzz_tie_off_rules_parse(kvfuzz::bytes(data, size), parsed, error);
    if (!parsed)
        FUZZ_CHECK(error == "Failed to parse the tie_off_rules file fuzz.pb.txt!");
    else
    {
        bool reparsed = false;
        std::string again_error;
        FUZZ_CHECK(kvfuzz_tie_off_rules_parse(rules, reparsed, again_error) == rules);
        FUZZ_CHECK(reparsed);
    }
    msg_clear_recorded();
    return 0;
}
