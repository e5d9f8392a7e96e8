#pragma once
// The metadata writer of an exported partition or design: a folder of
// files that goes into the exported state as a directory model, so that it
// travels inside the export archive.
//
// The folder (the staging root) is "<state folder>/.temp/<model name>"
// (KHD_METADATA_STATE::MODEL_NAME) and holds:
// - "_korvane": tool metadata, one IP-XACT component document per requested
//   option, named after it ("project_information.xml": version, date,
//   revision, device and the like; "resource_utilization.xml": the
//   partition's resource-usage table from the compilation report);
// - "_user": the files and folders that the user's metadata configuration
//   file names, copied in.
// Each sub-folder is emptied at the start of a call; the staging folders
// stay on disk afterwards.
//
// User metadata configuration file, read line by line: text from the first
// "#" on is a comment; blanks, tabs, form feeds, vertical tabs and returns
// separate tokens; "'" and '"' quote (either closes either, an unclosed
// quote runs to the end of the line; no escapes); a line names a source, or
// a source and a destination folder inside "_user" (a relative folder token
// ending in "..."). Sources may be absolute. Copies never land outside
// "_user".
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "khd_enum_sys.h"
#include "korvane_export.h"
#include "sourcemodels/khd_metadata_state.h"

class ACF_MANAGER;
class KDB_IP_XACT_COMPONENT;
class KDB_IP_XACT_PARAMETER;
class KDB_SERVICE;
class KHD_PARTITION;
class MSG_POST;
class RDB_TABLE_OBJECT;

using KHD_KORVANE_METADATA = KHD_ENUM_IMPL<KHD_METADATA_STATE::KORVANE_METADATA_BASE>;

class KHD_API KHD_METADATA_WRITER
{
public:
    using USER_METADATA_PAIRS = std::vector<std::pair<std::string, std::string>>;

    KHD_METADATA_WRITER();
    ~KHD_METADATA_WRITER();
    KHD_METADATA_WRITER(const KHD_METADATA_WRITER &) = delete;
    KHD_METADATA_WRITER &operator=(const KHD_METADATA_WRITER &) = delete;

    // The state the caller fills before export_metadata: the tool-metadata
    // options and the user configuration file.
    KHD_METADATA_STATE &get_state() { return m_state; }
    const KHD_METADATA_STATE &get_state() const { return m_state; }

    // Writes the metadata of the partition's current state into its staging
    // root and, when at least one file is there, adds the directory model
    // over it to the state (a model not added is released). The flags are
    // the export's version-compatible, exclude-PR-sub-blocks (for the SDC
    // file list) and include-entity-SDC settings. Each step that fails or
    // meets user problems posts WKHD_METADATA_EXPORT_FAILURE ("Korvane" or
    // "User") with those problems as sub-messages. True when both the tool
    // and the user step succeeded.
    bool export_metadata(KDB_SERVICE &service, const KHD_PARTITION &partition, KHD_METADATA_STATE::EXPORT_FLOW flow,
                         bool version_compatible, bool exclude_pr_subblocks, bool include_entity_sdc);

private:
    // Tool metadata.
    bool export_korvane_metadata(MSG_POST &post, const FIO_PATH &folder, const KHD_PARTITION &partition,
                                 KHD_METADATA_STATE::EXPORT_FLOW flow, bool version_compatible,
                                 bool exclude_pr_subblocks, bool include_entity_sdc);
    bool write_korvane_metadata(const FIO_PATH &folder, KHD_KORVANE_METADATA option,
                                KDB_IP_XACT_COMPONENT &component);
    bool source_project_information(KDB_IP_XACT_COMPONENT &component, std::chrono::system_clock::time_point time,
                                    KHD_SNAPSHOT snapshot, const KHD_PARTITION &partition,
                                    KHD_METADATA_STATE::EXPORT_FLOW flow, bool version_compatible,
                                    bool exclude_pr_subblocks, bool include_entity_sdc);
    std::optional<std::string> source_revision_type(ACF_MANAGER *manager);

    // Resource utilization (khd_metadata_writer_resources.cpp).
    bool source_resource_utilization(MSG_POST &post, KDB_IP_XACT_COMPONENT &component, KHD_SNAPSHOT snapshot,
                                     const KHD_PARTITION &partition);
    std::optional<std::string> derive_resource_utilization_report_path(MSG_POST &post, KHD_SNAPSHOT snapshot,
                                                                       const KHD_PARTITION &partition);
    std::optional<unsigned> derive_resource_utilization_report_column(MSG_POST &post, const RDB_TABLE_OBJECT &table,
                                                                      KHD_SNAPSHOT snapshot,
                                                                      const KHD_PARTITION &partition);
    std::vector<KDB_IP_XACT_PARAMETER *> parse_resource_utilization_report_table(const RDB_TABLE_OBJECT &table,
                                                                                 unsigned column);

    // User metadata (khd_metadata_writer_user.cpp).
    bool export_user_metadata(MSG_POST &post, const FIO_PATH &folder);
    bool check_user_metadata(MSG_POST &post);
    std::optional<USER_METADATA_PAIRS> tokenize_user_metadata(MSG_POST &post);
    std::optional<KHD_METADATA_STATE::FILE_TYPE> parse_user_metadata_type(MSG_POST &post, const std::string &token);
    std::optional<FIO_PATH> parse_user_metadata_path(MSG_POST &post, const std::string &token);
    bool source_user_metadata(MSG_POST &post, const USER_METADATA_PAIRS &pairs, const FIO_PATH &folder);

    KHD_METADATA_STATE m_state;
};
