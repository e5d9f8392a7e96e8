#pragma once
// Stand-in of the source model library: a partition's constraint files and
// source files as models in the project database.
#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "lockkit/lockkit.h"
#include "modelstore/kdb_bytes_model.h"

// A partition's constraint files: the text of each file under its absolute
// path, in the order added. Readers and writers hold the model's mutex for
// every access (the model itself takes no lock). Stored form: "sdc_files
// <n>\n", then per file "<path length> <text length>\n<path><text>\n"; a
// stored path is absolute and held once.
class KHD_SDC_DATABASE_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "sdc_database";
    // While set, the model's stored form leaves its files out: an export
    // that does not carry entity-bound SDC files sets it around the write.
    static std::atomic<bool> s_hide_files_for_exporting;

    std::string get_type() const override { return s_model_type_string; }
    std::string get_default_name() const override { return s_model_type_string; }
    bool write_bytes(std::string &out) const override;
    bool read_bytes(const std::string &in) override;

    THR_MUTEX &get_mutex() const { return m_mutex; }

    // The largest constraint file read.
    static constexpr uint64_t MAX_FILE_BYTES = uint64_t(64) << 20;
    // Reads the regular file at the absolute path into the model (a file
    // held already is read again); false for a relative path, a folder, a
    // device or pipe (refused without waiting), a file larger than
    // MAX_FILE_BYTES or a failed read, which leave the model as it was, with
    // *error (when given) naming the file and saying why.
    bool add_file(const std::string &path, std::string *error = nullptr);
    bool file_exists(const std::string &path) const;
    // The text held under the path; empty when none.
    std::string get_file_contents(const std::string &path) const;
    std::vector<std::string> get_sdc_filepaths() const;
    // The held path that a file name as a settings assignment wrote it
    // stands for: an absolute name normalised, a relative one matched
    // against the ends of the held paths; none when the model holds no
    // such file.
    std::optional<std::string> convert_path_to_contextual_absolute_path(const std::string &name) const;
    // Empties the model; the flag is the suite's and changes nothing here.
    void reset_model(bool all);
    // The components of a path, without empty ones ("/a//b/" gives a, b).
    static std::vector<std::string> split_path(const std::string &path);

private:
    std::vector<std::pair<std::string, std::string>> m_files;
    mutable THR_MUTEX m_mutex;
};

class KHD_SDC_DATABASE_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<KHD_SDC_DATABASE_MODEL>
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

    // The largest source file copied in.
    static constexpr uint64_t MAX_FILE_BYTES = uint64_t(64) << 20;
    // Copies the file at the full path into the model and answers the stored
    // name; the same path added again answers its first name. Empty when the
    // file cannot be read (missing, not a regular file, larger than
    // MAX_FILE_BYTES), with *error (when given) naming the file and saying
    // why.
    std::optional<std::string> add_file(const std::string &full_path, std::string *error = nullptr);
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
