// The name-obfuscation map file.
#include "khd_obf_file.h"

#include <atomic>
#include <filesystem>

#include "noticeboard/noticeboard.h"
#include "releaseinfo/releaseinfo.h"
#include "switchreader/switchreader.h"
#include "templatekit/templatekit.h"

namespace
{
// -1 until the switch is read.
std::atomic<int> s_switch{-1};

bool map_switch_on()
{
    int on = s_switch.load();
    if (on < 0)
    {
        on = cfg_is_on("mcp_dcp_dump_obfuscation_file", false) ? 1 : 0;
        s_switch.store(on);
    }
    return on == 1;
}
} // namespace

KHD_OBF_FILE::KHD_OBF_FILE(const std::string &folder, bool enabled)
    : m_path(FIO_PATH(folder) / "root_partition_obfmap.txt"), m_stream(std::make_unique<KTL_ZOFSTREAM>()),
      m_enabled(enabled)
{
}

KHD_OBF_FILE::~KHD_OBF_FILE() { m_stream->close(); }

void KHD_OBF_FILE::reset_switch_for_testing() { s_switch.store(-1); }

bool KHD_OBF_FILE::open()
{
    const bool on = map_switch_on();
    if (!m_enabled || !on)
        return false;
    // The map is never written through a link at its name.
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(m_path.std_path(), ec)))
        return false;
    if (!m_stream->open(m_path.fullpath(), KTL_ZMODE_OUTPUT | KTL_ZMODE_TRUNCATE, false, nullptr, 16, -1, false) ||
        !m_stream->is_open())
        return false;
    if (m_stream->good())
    {
        write_version_header();
        write_column_header();
    }
    return true;
}

void KHD_OBF_FILE::write_version_header()
{
    *m_stream << "#" << std::endl;
    *m_stream << "# " << ver_get_full_version(true) << std::endl;
    *m_stream << "#" << std::endl;
}

void KHD_OBF_FILE::write_column_header()
{
    *m_stream << "# [N|E], " << "Hierarchy Path, " << "From, " << "To" << std::endl;
    *m_stream << "#" << std::endl;
}

void KHD_OBF_FILE::write_entry(const std::string &hpath, const std::string &old_name, const std::string &new_name,
                               bool entity)
{
    const std::string &from = old_name.empty() ? std::string("BLANK") : old_name;
    if (!m_stream->good())
        MSG_INTERNAL_ERROR::report("Obfuscation File Dump Error\n", "KHD", __FILE__, __LINE__);
    *m_stream << (entity ? "E" : "N") << " , " << get_parent_hpath(hpath) << " , " << from << " , " << new_name
              << std::endl;
}

std::string KHD_OBF_FILE::get_parent_hpath(const std::string &hpath)
{
    const size_t bar = hpath.rfind('|');
    return bar == std::string::npos || bar == 0 ? std::string("|") : hpath.substr(0, bar);
}
