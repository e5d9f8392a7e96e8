#pragma once
// Stand-in of the source model library: a partition's constraint files and
// source files as models in the project database.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "modelstore/kdb_bytes_model.h"

using KHD_SDC_DATABASE_MODEL = KDB_BYTES_MODEL<"sdc_database">;
class KHD_SDC_DATABASE_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"sdc_database">
{
};

// Copies of source files kept in the project database, each under a stored
// name: the file's own name, made unique within the model with "_<n>"
// before its extension. The stored form holds the names and contents.
class KHD_SOURCE_DATABASE_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "source_database";
    // The model of the transceiver reconfiguration-settings files.
    static constexpr const char *s_hssi_dynamic_reconfig_model_name = "hssi_dynamic_reconfig";

    std::string get_type() const override { return s_model_type_string; }
    bool write_bytes(std::string &out) const override;
    bool read_bytes(const std::string &in) override;

    // Copies the file at the full path into the model and answers the stored
    // name; the same path added again answers its first name. Empty when the
    // file cannot be read.
    std::optional<std::string> add_file(const std::string &full_path);
    // The stored names in the order added.
    std::vector<std::string> get_file_names() const;
    // The contents stored under the name, or null.
    const std::string *get_file_contents(const std::string &stored_name) const;
    // The full path a stored name was added from (empty after a read).
    std::string get_source_path(const std::string &stored_name) const;

private:
    struct ENTRY
    {
        std::string name;
        std::string source;
        std::string contents;
    };
    const ENTRY *find(const std::string &stored_name) const;
    std::vector<ENTRY> m_files;
};

class KHD_SOURCE_DATABASE_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<KHD_SOURCE_DATABASE_MODEL>
{
};
