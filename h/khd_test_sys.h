#pragma once
// Device families that the design test fixtures run on: one fixed test part
// of each family, with the family's lower-case word.
#include <iosfwd>
#include <string>
#include <vector>

#include "korvane_export.h"
#include "modelstore/modelstore.h"
#include "partcatalog/partcatalog.h"

class KHD_API KHD_TEST
{
public:
    struct FAMILY_INFO
    {
        DEV_FAMILY_ENUM family;
        std::string family_word;
        DEV_PART_ENUM part;
    };

    // The rows in their fixed order, built when the library is loaded.
    static const std::vector<FAMILY_INFO> &get_families();

    // One revision of a test project: its name and settings-file text.
    struct REVISION_INFO
    {
        std::string revision;
        std::string ksf_text;
    };

    // Files and projects. Names are taken as given, relative to the current
    // folder.
    // Writes a new file; false when anything is at the path already (a
    // dangling link too) or the write fails.
    static bool create_file(const std::string &path, const std::string &text);
    // Every line followed by "\n"; empty when the file cannot be read.
    static std::string read_file(const std::string &path);
    static bool create_kpf(const std::string &project, const std::vector<REVISION_INFO> &revisions);
    static bool create_ksf(const std::string &revision, const std::string &text);
    static bool create_project_and_revision_files(const std::string &project,
                                                  const std::vector<REVISION_INFO> &revisions);
    static bool remove_project_and_revision_files(const std::string &project,
                                                  const std::vector<REVISION_INFO> &revisions);
    // Removes a folder of the current folder with its contents; a name with
    // a path separator, a wildcard, "..", "." or nothing is an internal error.
    static void delete_directory(const std::string &name);
    static std::string get_full_project_path(const std::string &path);
    static void open_project(const std::string &name);
    static bool open_project_and_revision(const std::string &project, const std::string &revision);
    static void close_project();
    static bool close_project_and_revision();
    // Stream comparison: without white space, and character for character.
    static bool verify_stream(std::istream &in, std::string expected);
    static bool verify_streambuf(std::istream &in, const std::string &expected);

    // Device families of the build.
    static bool build_includes_family(DEV_FAMILY_ENUM family);
    static DEV_FAMILY_ENUM find_included_family();
    static int find_included_device();

    // A block path of the compiler's own vendor at the synthesized snapshot.
    static KDB_PATH create_path(const std::string &library, const std::string &name);

private:
    static const std::vector<FAMILY_INFO> families;
};
