#pragma once
// A folder of files kept with a state (an exported block's metadata, say).
//
// Over a folder (set_fio_path) the model's contents are the folders and
// files below it, read when the model is written; links below the folder are
// neither followed nor kept. A model read back from the store holds the
// entries it was stored with (get_entries) and writes them out below a
// folder again with write_to_folder.
//
// Stored form: "directory 1 <count>\n", then per entry "<kind> <path
// length> <content length>\n<path><content>\n": kind "d" for a folder (no
// content) or "f" for a file, the path relative with "/" between its names,
// each folder before what it holds. An older stored form (any other bytes)
// is kept as it was and written back unchanged.
#include <string>
#include <vector>

#include "modelstore/modelstore.h"

class FIO_PATH;

class KDB_DIRECTORY_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "directory";

    KDB_DIRECTORY_MODEL() = default;
    ~KDB_DIRECTORY_MODEL() override;
    KDB_DIRECTORY_MODEL(const KDB_DIRECTORY_MODEL &) = delete;
    KDB_DIRECTORY_MODEL &operator=(const KDB_DIRECTORY_MODEL &) = delete;

    struct ENTRY
    {
        std::string path; // relative, "/" between names
        bool folder = false;
        std::string contents;
        bool operator==(const ENTRY &) const = default;
    };

    std::string get_type() const override { return s_model_type_string; }
    // False when the model is over a folder that cannot be read.
    bool write_bytes(std::string &out) const override;
    // False, changing nothing, for a stored form whose entries are malformed,
    // name a path twice or name one outside the folder (absolute, empty, "."
    // or ".." names).
    bool read_bytes(const std::string &in) override;

    // The model stands for the folder from now on (its held entries go).
    void set_fio_path(const FIO_PATH &folder);
    // The folder the model is over; empty when it is over none.
    const std::string &get_folder() const { return m_folder; }
    // The folder that holds the model's files: the folder it is over, else
    // a folder of its own under the system temporary folder into which its
    // entries are written at the first call (removed with the model). Empty
    // when the entries cannot be written.
    FIO_PATH get_fio_path() const;

    // The entries: what the folder holds now for a model over a folder,
    // otherwise those read or added. Empty for a folder that cannot be read.
    std::vector<ENTRY> get_entries() const;
    // Adds an entry (a model over a folder leaves its folder first); false,
    // adding nothing, for a path a stored form could not hold or held already.
    bool add_entry(const ENTRY &entry);
    // The bytes of an older stored form; empty otherwise.
    const std::string &get_older_form() const { return m_older_form; }

    // Writes the entries below the folder (made when missing), folders first.
    // Nothing is written through a link: an entry whose path meets one is
    // refused. False when any entry could not be written.
    bool write_to_folder(const FIO_PATH &folder) const;

private:
    bool read_folder(std::vector<ENTRY> &out) const;

    std::string m_folder;
    std::vector<ENTRY> m_entries;
    std::string m_older_form;
    mutable std::string m_own_folder;
};

// Same entries and the same older form (the folder a model is over is where
// its entries come from, not part of what it holds).
bool kdb_directory_models_equal(const KDB_DIRECTORY_MODEL &a, const KDB_DIRECTORY_MODEL &b);

class KDB_DIRECTORY_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<KDB_DIRECTORY_MODEL>
{
public:
    static constexpr const char *s_model_type_string = KDB_DIRECTORY_MODEL::s_model_type_string;
};
