#pragma once
// The name-obfuscation map: every name change of one obfuscation pass as a
// plain text row, so that the owner of a design can turn the new names back.
// Written only when its owner enables it (the pass does for the root
// partition) and the INI switch "mcp_dcp_dump_obfuscation_file" is on;
// otherwise nothing is created or touched.
//
// The file "root_partition_obfmap.txt" in the folder given:
//   #
//   # <full version>
//   #
//   # [N|E], Hierarchy Path, From, To
//   #
//   <N|E> , <parent path> , <old name> , <new name>     (one row per change)
// N rows record instance names, E rows entity names; the parent path is the
// changed name's path up to its last "|" ("|" for a name at the top); an
// empty old name is written "BLANK".
#include <memory>
#include <string>

#include "korvane_export.h"
#include "pathkit/pathkit.h"

class FIO_REPLACING_OFSTREAM;

class KHD_API KHD_OBF_FILE
{
public:
    KHD_OBF_FILE(const std::string &folder, bool enabled);
    ~KHD_OBF_FILE();
    KHD_OBF_FILE(const KHD_OBF_FILE &) = delete;
    KHD_OBF_FILE &operator=(const KHD_OBF_FILE &) = delete;

    // Starts the map and writes its header: false, touching nothing, when
    // the map is not enabled, the switch is off, or the file cannot be
    // opened (a link at its name counts as such). The map is written beside
    // its name and replaces an older one only when closed whole.
    bool open();
    // Appends one row; only after open answered true. A stream that has
    // failed is the internal error "Obfuscation File Dump Error\n".
    void write_entry(const std::string &hpath, const std::string &old_name, const std::string &new_name,
                     bool entity);
    const FIO_PATH &get_path() const { return m_path; }
    // Puts the map in place; false, with the error 21905 naming the file
    // posted and an older map left as it was, when it was not written
    // whole. True when nothing was open. The destructor closes an open map.
    bool close();

    // The switch is read once per process; tests read it again after this.
    static void reset_switch_for_testing();

private:
    void write_version_header();
    void write_column_header();
    static std::string get_parent_hpath(const std::string &hpath);

    FIO_PATH m_path;
    std::unique_ptr<FIO_REPLACING_OFSTREAM> m_stream;
    bool m_open = false;
    bool m_enabled;
};
