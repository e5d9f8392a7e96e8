// Panels that point at content kept elsewhere (the stage's messages) or that
// the report utility builds (the DSP block tables).
#include <cctype>
#include <cstdio>

#include "cmp_facade.h"
#include "flownames/flownames.h"
#include "pathkit/pathkit.h"
#include "rpt_collector.h"

namespace
{
constexpr int s_messages_embedded_type = 5;
constexpr const char *s_stage_suffix = " Stage";

// "Fitter Place" -> "fitter_place": blanks become "_", the first character
// and every character after a blank are lowered.
std::string file_stem(const std::string &stage)
{
    std::string stem = stage;
    for (size_t i = 0; i < stem.size(); ++i)
    {
        if (i == 0 || stage[i - 1] == ' ')
            stem[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(stem[i])));
        if (stage[i] == ' ')
            stem[i] = '_';
    }
    return stem;
}

} // namespace

RDB_EMBEDDED_OBJECT *RPT_COLLECTOR::collect_messages(RDB_FOLDER_OBJECT *folder)
{
    std::string stage;
    if (folder != nullptr)
    {
        stage = folder->get_name();
        const size_t at = stage.rfind(s_stage_suffix);
        if (stage.size() >= 6 && at != std::string::npos)
            stage.erase(at);
    }
    const std::string title = folder != nullptr ? stage + " " + RDB_MESSAGES_STR : std::string(RDB_MESSAGES_STR);
    RDB_EMBEDDED_OBJECT *object = new RDB_EMBEDDED_OBJECT(title, s_messages_embedded_type);
    const std::string stem = file_stem(stage);
    const std::string message_ext = FIO_EXTENSION_TYPE_INFO::get_extension_string(FIO_EXTENSION_TYPE_TOOL_SUMMARY);

    // "<revision>.<app>[.<stem>].header<ext>" names the header file,
    // "<revision>.<app>[.<stem>]<ext>" the message file; both relative to the
    // current folder, where the message library writes them. The app and
    // stage go after the whole revision name.
    std::string tail = fstr_get_short_app_name(FSTR_EXECUTABLE_FIT);
    if (!stem.empty())
        tail += "." + stem;
    const std::string base = fio_revision_file_name(m_facade->get_revision_name(), tail);
    if (!fio_is_plain_file_name(base))
    {
        // A revision or stage name must not lead the viewer out of the
        // project folder: the object then names no message file.
        rpt_debug_printf(2, "Messages of stage '%s' are not linked: unsafe file name", stage.c_str());
        return object;
    }
    object->set_info_str(FIO_PATH(base + ".header" + message_ext).fullpath());
    object->add_message_file(FIO_PATH(base + message_ext).fullpath());
    return object;
}

RDB_OBJECT *RPT_COLLECTOR::collect_dsp_block_summary()
{
    char section[32];
    std::snprintf(section, sizeof section, "%s", "Fitter");
    CUT_RPT_UTILITY utility(m_facade);
    return utility.collect_dsp_block_summary(section, false);
}

RDB_OBJECT *RPT_COLLECTOR::collect_dsp_block_detail()
{
    CUT_RPT_UTILITY utility(m_facade);
    return utility.collect_dsp_block_detail();
}

RDB_OBJECT *RPT_COLLECTOR::collect_fp_dsp_block_detail()
{
    CUT_RPT_UTILITY utility(m_facade);
    return utility.collect_fp_dsp_block_detail();
}

RDB_OBJECT *RPT_COLLECTOR::collect_lummemphy_summary() { return nullptr; }
