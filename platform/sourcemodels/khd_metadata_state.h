#pragma once
// The metadata state of an exported partition or design: what its metadata
// writer is asked for (the tool-metadata options, the user's configuration
// file) and the fixed names and rules of the exported metadata.
//
// User metadata configuration files name path tokens, classified by three
// patterns (ECMAScript regular expressions, a match anywhere counts; the
// matches_* functions answer the same without a regular-expression engine,
// whose recursion a token of a megabyte would overflow):
// - a file: the token does not end in "/" or "...";
// - a folder: the token ends in "..."; its path is the token without them
//   ("lib/..." is the folder "lib/", "lib..." the folder "lib");
// - illegal: a "." or ".." name inside the path (the "..." of a folder
//   token is no such name).
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "pathkit/pathkit.h"

class KHD_METADATA_STATE
{
public:
    // The file and folder name of the metadata model in a stored state.
    static constexpr const char MODEL_NAME[] = "metadata";
    // Project facts used when the settings give none.
    static constexpr const char DEFAULT_REVISION_TYPE[] = "Standard";
    static constexpr const char DEFAULT_FAMILY_NAME[] = "Unknown";
    static constexpr const char DEFAULT_DEVICE_NAME[] = "Unknown";
    // The path-token patterns above.
    static constexpr const char USER_METADATA_FILE_RE[] = "^(?![\\s\\S]*(/|\\.\\.\\.)$)[\\s\\S]+$";
    static constexpr const char USER_METADATA_DIRECTORY_RE[] = "\\.\\.\\.$";
    static constexpr const char USER_METADATA_PATH_ILLEGAL_RE[] = "(^|/)\\.\\.?(/|$)";
    static bool matches_user_metadata_file(const std::string &token);
    static bool matches_user_metadata_directory(const std::string &token);
    static bool matches_user_metadata_path_illegal(const std::string &token);
    // Where a line naming only a source puts it: the user folder itself.
    static constexpr const char DEFAULT_USER_METADATA_DESTINATION[] = "...";

    // The tool-metadata options; each names the document written for it.
    struct KORVANE_METADATA_BASE
    {
        enum ENUM : int
        {
            PROJECT_INFORMATION,
            RESOURCE_UTILIZATION,
        };
        static constexpr const char *s_names[] = {"project_information", "resource_utilization"};
    };
    using KORVANE_METADATA = KORVANE_METADATA_BASE::ENUM;

    // Kinds of path token.
    enum FILE_TYPE : int
    {
        FILE = 0,
        DIRECTORY = 1,
    };

    // What is exported: 0 a whole design, 1 a partition.
    enum EXPORT_FLOW : int
    {
        DESIGN = 0,
        PARTITION = 1,
    };

    void add_korvane_metadata_option(KORVANE_METADATA option) { m_options.insert(option); }
    // In ascending value order.
    const std::set<KORVANE_METADATA> &get_korvane_metadata_options() const { return m_options; }

    void set_user_metadata_path(const FIO_PATH &path) { m_user_metadata_path = path; }
    const std::optional<FIO_PATH> &get_user_metadata_path() const { return m_user_metadata_path; }

private:
    std::set<KORVANE_METADATA> m_options;
    std::optional<FIO_PATH> m_user_metadata_path;
};

class KHD_METADATA_EXPERT
{
public:
    // The options named by the texts (their names in any letter case), in
    // the texts' order; a text naming no option is left out.
    static std::vector<KHD_METADATA_STATE::KORVANE_METADATA>
    parse_korvane_metadata_options(const std::vector<std::string> &names);
};
