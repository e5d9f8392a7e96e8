// The name-obfuscation map file.
#include "khd_obf_file.h"

#include <atomic>
#include <filesystem>

#include <cstring>

#include "khd_msg.h"
#include "noticeboard/noticeboard.h"
#include "pathkit/fio_stream.h"
#include "releaseinfo/releaseinfo.h"
#include "switchreader/switchreader.h"

namespace
{
// -1 until the switch is read.
std::atomic<int> s_switch{-1};

// Threads that arrive together before the first store may each read the setting; later calls use
// the stored value.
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

// Only the path and an unopened stream are set up here; the file system is first looked at in
// open.
KHD_OBF_FILE::KHD_OBF_FILE(const std::string &folder, bool enabled)
    : m_path(FIO_PATH(folder) / "root_partition_obfmap.txt"), m_stream(std::make_unique<FIO_REPLACING_OFSTREAM>()),
      m_enabled(enabled)
{
}

KHD_OBF_FILE::~KHD_OBF_FILE() { close(); }

bool KHD_OBF_FILE::close()
{
    if (!m_open)
        return true;
    // Cleared before the commit, so that after a failure neither a second close nor the destructor
    // commits or posts the error again.
    m_open = false;
    if (m_stream->commit())
        return true;
    khd_post_and_delete(new_EKHD_FAILED_TO_WRITE_FILE(m_path.fullpath(), m_stream->file().reason()));
    return false;
}

void KHD_OBF_FILE::reset_switch_for_testing() { s_switch.store(-1); }

// A call while the map is already open answers true and writes no second header.
bool KHD_OBF_FILE::open()
{
    const bool on = map_switch_on();
    if (!m_enabled || !on)
        return false;
    // The map is never written through a link at its name.
    std::error_code ec;
    if (std::filesystem::is_symlink(std::filesystem::symlink_status(m_path.std_path(), ec)))
        return false;
    if (m_open)
        return true;
    m_stream->open_replacing(m_path.fullpath());
    if (!m_stream->good())
        return false;
    m_open = true;
    write_version_header();
    write_column_header();
    return true;
}

void KHD_OBF_FILE::write_version_header()
{
    *m_stream << "#\n";
    *m_stream << "# " << ver_get_full_version(true) << "\n";
    *m_stream << "#\n";
}

void KHD_OBF_FILE::write_column_header()
{
    *m_stream << "# [N|E], " << "Hierarchy Path, " << "From, " << "To" << "\n";
    *m_stream << "#\n";
}

// With hpath "top|u1", old name "u1", new name "n7" and entity false the row is "N , top , u1 ,
// n7".
void KHD_OBF_FILE::write_entry(const std::string &hpath, const std::string &old_name, const std::string &new_name,
                               bool entity)
{
    // The conditional yields a temporary string, which this reference keeps alive until the method
    // ends.
    const std::string &from = old_name.empty() ? std::string("BLANK") : old_name;
    if (!m_open)
        MSG_INTERNAL_ERROR::report("Obfuscation File Dump Error\n", "KHD", __FILE__, __LINE__);
    // After a failed write the rest is not written; close tells of it.
    if (!m_stream->good())
        return;
    *m_stream << (entity ? "E" : "N") << " , " << get_parent_hpath(hpath) << " , " << from << " , " << new_name
              << '\n';
}

// "a|b|c" gives "a|b". Both "a", which has no bar, and "|a", whose only bar is at index 0, give
// "|".
std::string KHD_OBF_FILE::get_parent_hpath(const std::string &hpath)
{
    const size_t bar = hpath.rfind('|');
    return bar == std::string::npos || bar == 0 ? std::string("|") : hpath.substr(0, bar);
}
