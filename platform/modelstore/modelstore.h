#pragma once
// Stand-in of the project database of typed models: block identifiers
// (KDB_VLNV), model paths (KDB_PATH), models with their headers, the state
// that owns a block's models at one snapshot (KDB_BASIC_STATE), model
// handlers, and the on-disk service (KDB_SERVICE) with its default slot.
//
// Paths. A KDB_PATH has seven components: vendor, library, name, version,
// snapshot, iteration and model. Its string form is "/" followed by the
// components joined by "/", trailing empty components left out
// ("/user/rev/top/1.0/final/1/names"); the empty path is "".
//
// Errors. Service operations answer false or null and leave an error code of
// the category "kdb" (KDB_ERRC) where the caller can read it.
#include <cstdint>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

class KDB_SERVICE;

// ---------------------------------------------------------------- errors
enum class KDB_ERRC : int
{
    OK = 0,
    INVALID_PATH = 1,       // a path component is empty where needed or not a plain name
    NOT_FOUND = 2,          // nothing stored at the path
    CORRUPT = 3,            // a stored file cannot be parsed
    IO_ERROR = 4,           // the file system refused a read or a write
    NO_SERVICE = 5,         // an operation needs a service and got none
    INCOMPATIBLE = 6,       // stored in a format version this store does not read
    BAD_FOLDER = 7,         // the database folder cannot be created or used
    READ_ONLY = 8,          // the stored state is marked read-only
    LOCKED = 9,             // the database's write lock could not be taken
};
const std::error_category &kdb_error_category();
std::error_code make_error_code(KDB_ERRC e);
template <>
struct std::is_error_code_enum<KDB_ERRC> : std::true_type
{
};

// A write of stored data that failed (a save, a copy, an export), as a
// message tells it: the file or folder that could not be written (empty when
// the failure names none) and the reason in words: the system's reason for
// the failed write, sync, rename or folder, or a refused link named with why.
// False while nothing failed.
struct KDB_WRITE_FAILURE
{
    std::error_code error;
    std::string file;
    std::string reason;
    explicit operator bool() const { return static_cast<bool>(error); }
    // The reason, else the error's message.
    std::string text() const { return reason.empty() ? error.message() : reason; }
    // The file, else the given folder (the state's, the export's).
    const std::string &file_or(const std::string &folder) const { return file.empty() ? folder : file; }
    // "<file>: <reason>", for a text that is not a posted message (a Tcl
    // error); a message gets both through khd_post_failed_write.
    std::string to_string(const std::string &folder) const { return file_or(folder) + ": " + text(); }
};
// The system's words for an errno, empty for 0: the reason a failure keeps.
std::string kdb_system_reason(int error);

// ---------------------------------------------------------------- VLNV
// Vendor, library, name and version of a block.
class KDB_VLNV
{
public:
    KDB_VLNV() = default;
    KDB_VLNV(std::string vendor_, std::string library_, std::string name_, std::string version_)
        : vendor(std::move(vendor_)), library(std::move(library_)), name(std::move(name_)), version(std::move(version_))
    {
    }
    const std::string &get_vendor() const { return vendor; }
    const std::string &get_library() const { return library; }
    const std::string &get_name() const { return name; }
    const std::string &get_version() const { return version; }
    // The four fields joined by "/".
    std::string to_string() const;
    bool operator==(const KDB_VLNV &) const = default;
    auto operator<=>(const KDB_VLNV &) const = default;

    std::string vendor;
    std::string library;
    std::string name;
    std::string version;
};

// ---------------------------------------------------------------- path
class KDB_PATH
{
public:
    enum NAMESPACE : int
    {
        VENDOR = 0,
        LIBRARY = 1,
        NAME = 2,
        VERSION = 3,
        SNAPSHOT = 4,
        ITERATION = 5,
        MODEL = 6,
        COMPONENT_COUNT = 7,
    };

    KDB_PATH() = default;
    explicit KDB_PATH(const KDB_VLNV &vlnv);
    // Parses the string form; one leading "/" is optional. Text beyond the
    // seventh component is kept in the model component.
    explicit KDB_PATH(const std::string &text);

    const std::string &get(NAMESPACE which) const { return m_parts[which]; }
    void set(NAMESPACE which, std::string value) { m_parts[which] = std::move(value); }

    KDB_VLNV get_vlnv() const { return KDB_VLNV(m_parts[VENDOR], m_parts[LIBRARY], m_parts[NAME], m_parts[VERSION]); }
    void set_vlnv(const KDB_VLNV &vlnv);
    const std::string &get_snapshot() const { return m_parts[SNAPSHOT]; }
    void set_snapshot(std::string s) { m_parts[SNAPSHOT] = std::move(s); }
    const std::string &get_iteration() const { return m_parts[ITERATION]; }
    void set_iteration(std::string s) { m_parts[ITERATION] = std::move(s); }
    const std::string &get_model_name() const { return m_parts[MODEL]; }
    void set_model_name(std::string s) { m_parts[MODEL] = std::move(s); }

    // Vendor through iteration all set: the path names one stored state.
    bool is_path_complete() const;
    bool empty() const;
    std::string to_string() const;

    bool operator==(const KDB_PATH &) const = default;
    auto operator<=>(const KDB_PATH &) const = default;

private:
    std::string m_parts[COMPONENT_COUNT];
};
std::ostream &operator<<(std::ostream &os, const KDB_PATH &path);

// ---------------------------------------------------------------- models
// What the store records about a model besides its contents.
class KDB_MODEL_HEADER
{
public:
    const std::string &get_type() const { return m_type; }
    void set_type(std::string t) { m_type = std::move(t); }
    const KDB_PATH &get_path() const { return m_path; }
    void set_path(const KDB_PATH &p) { m_path = p; }
    // Trait: 0 plain, 1 included by reference, 2 always writeable, 3 temporary.
    int get_trait() const { return m_trait; }
    void set_trait(int t) { m_trait = t; }
    // Stored in the backward-compatible (version-compatible) format.
    bool get_bak() const { return m_bak; }
    void set_bak(bool b) { m_bak = b; }

private:
    std::string m_type;
    KDB_PATH m_path;
    int m_trait = 0;
    bool m_bak = false;
};

// What a loader hands down to the models a read of its makes: a model type
// that takes part finds its own kind of context (dynamic_cast); the others
// ignore it. Null where the loader hands down nothing.
class KDB_READ_CONTEXT
{
public:
    virtual ~KDB_READ_CONTEXT();
};

// A typed model. Each model type names itself with a static
// s_model_type_string and answers it from get_type.
class KDB_MODEL
{
public:
    KDB_MODEL() = default;
    KDB_MODEL(const KDB_MODEL &) = delete;
    KDB_MODEL &operator=(const KDB_MODEL &) = delete;
    virtual ~KDB_MODEL();

    virtual std::string get_type() const = 0;
    // The name a state files the model under when its path names none.
    virtual std::string get_default_name() const { return get_type(); }
    // Contents as bytes, and back. The store writes and reads stored models
    // through these; a type that does not override them is not stored.
    virtual bool write_bytes(std::string &out) const { return false; }
    virtual bool read_bytes(const std::string &in) { return false; }
    // The same from bytes held elsewhere, with the loader's context (may be
    // null): a type that can read them in place, or that takes a context,
    // overrides it; the default copies them for read_bytes.
    virtual bool read_bytes_view(std::string_view in, KDB_READ_CONTEXT *context)
    {
        return read_bytes(std::string(in));
    }

    // The model's name: its path's model component, else its default name.
    std::string get_name() const;
    const KDB_PATH &get_path() const { return m_header.get_path(); }
    void set_path(const KDB_PATH &path) { m_header.set_path(path); }
    bool is_read_only() const { return m_read_only; }
    void set_read_only(bool ro) { m_read_only = ro; }
    KDB_MODEL_HEADER &get_header() { return m_header; }
    const KDB_MODEL_HEADER &get_header() const { return m_header; }

private:
    KDB_MODEL_HEADER m_header;
    bool m_read_only = false;
};

// A model whose contents are kept as bytes and written back unchanged.
class KDB_BYTES_CONTENT : public KDB_MODEL
{
public:
    bool write_bytes(std::string &out) const override
    {
        out = m_bytes;
        return true;
    }
    bool read_bytes(const std::string &in) override
    {
        m_bytes = in;
        return true;
    }
    const std::string &get_bytes() const { return m_bytes; }
    void set_bytes(std::string bytes) { m_bytes = std::move(bytes); }

private:
    std::string m_bytes;
};

// A stored model whose type no handler reads: its bytes are kept as they were
// and written back unchanged.
class KDB_OPAQUE_MODEL : public KDB_BYTES_CONTENT
{
public:
    explicit KDB_OPAQUE_MODEL(std::string type) : m_type(std::move(type)) {}
    std::string get_type() const override { return m_type; }

private:
    std::string m_type;
};

// Checked cast by type string: null when the model is null, of another type,
// or held as opaque bytes (a stored type whose handler the service lacked).
// Code that compares type strings and casts itself must make sure the
// type's handler is registered before loading.
template <typename T>
T *kdb_model_cast_to(KDB_MODEL *model)
{
    return model != nullptr && model->get_type() == T::s_model_type_string ? dynamic_cast<T *>(model) : nullptr;
}
template <typename T>
const T *kdb_model_cast_to(const KDB_MODEL *model)
{
    return model != nullptr && model->get_type() == T::s_model_type_string ? dynamic_cast<const T *>(model) : nullptr;
}

// ---------------------------------------------------------------- handlers
// A file the store hands to a handler: the full path of one model file.
class KDB_FILE
{
public:
    explicit KDB_FILE(std::string full_path) : m_full_path(std::move(full_path)) {}
    // The file of a store path below a database folder: the path's
    // components in order below the folder, empty ones dropped. The model
    // component names the file; the others name its folder.
    KDB_FILE(const std::string &folder, const KDB_PATH &path);
    const std::string &get_full_path() const { return m_full_path; }
    // The folder that holds the file, without a trailing separator.
    std::string get_directory() const;
    bool exists() const;

private:
    std::string m_full_path;
    bool m_has_model = true;
};

// Makes, reads and writes the models of one type.
class KDB_MODEL_HANDLER
{
public:
    virtual ~KDB_MODEL_HANDLER();
    virtual std::string name_of_handled_type() const = 0;
    virtual std::string get_type_extension() const { return "model"; }
    virtual KDB_MODEL *create_new_model(const KDB_PATH &path) = 0;
    // Default forms go through the model's read_bytes and write_bytes.
    virtual KDB_MODEL *read_model_from_file(const KDB_PATH &path, const KDB_FILE &file);
    // The model from the whole contents of its file, which the store has
    // read (and checked) already; a handler that reads its files its own way
    // is given the file too. The default reads the form read_model_from_file
    // reads, without reading the file again, and hands the model the
    // loader's context (may be null).
    virtual KDB_MODEL *read_model_from_bytes(const KDB_PATH &path, const KDB_FILE &file, std::string_view bytes,
                                             KDB_READ_CONTEXT *context);
    virtual bool write_model_to_file(KDB_MODEL *model, const KDB_FILE &file, bool flag);
    virtual bool has_bak_support() const { return false; }
    virtual std::string get_bak_suffix() const { return ""; }
    virtual bool adopt_existing_file(const KDB_PATH &path, const KDB_FILE &file) { return false; }
};

// A handler for a model type T with a default constructor.
template <typename T>
class KDB_SIMPLE_MODEL_HANDLER : public KDB_MODEL_HANDLER
{
public:
    std::string name_of_handled_type() const override { return T::s_model_type_string; }
    KDB_MODEL *create_new_model(const KDB_PATH &path) override
    {
        T *m = new T();
        m->set_path(path);
        return m;
    }
};

// ---------------------------------------------------------------- states
// The models of one block at one snapshot.
class KDB_STATE
{
public:
    virtual ~KDB_STATE();

    // The model filed under the name, or null. When the state holds none and
    // it is bound to a service (after a load or a save), the model stored at
    // the state's path is read into the state. With create set, a model
    // neither held nor stored is made by the handler of the type of that name.
    virtual KDB_MODEL *get_model(const std::string &name, bool create = false) = 0;
    virtual const KDB_MODEL *get_model(const std::string &name, bool create = false) const = 0;
    virtual bool has_model(const std::string &name) const = 0;
    // Files the model under its name (KDB_MODEL::get_name) and owns it; a model
    // already filed under that name is deleted first.
    virtual void put_model(KDB_MODEL *model) = 0;
    virtual std::vector<KDB_MODEL *> get_models() const = 0;
    // Takes every model whose name or type equals the filter out of the state
    // and gives up ownership of it (the caller deletes it or puts it back).
    // Answers whether any model was taken out.
    virtual bool clear_models_by_filter(const std::string &filter) = 0;

    virtual const KDB_PATH &get_path() const = 0;
    virtual void set_path(const KDB_PATH &path) = 0;
};

class KDB_BASIC_STATE : public KDB_STATE
{
public:
    KDB_BASIC_STATE();
    ~KDB_BASIC_STATE() override;
    KDB_BASIC_STATE(const KDB_BASIC_STATE &) = delete;
    KDB_BASIC_STATE &operator=(const KDB_BASIC_STATE &) = delete;

    KDB_MODEL *get_model(const std::string &name, bool create = false) override;
    const KDB_MODEL *get_model(const std::string &name, bool create = false) const override;
    bool has_model(const std::string &name) const override;
    void put_model(KDB_MODEL *model) override;
    // Files the model under an explicit name.
    void put_model(KDB_MODEL *model, const std::string &name);
    std::vector<KDB_MODEL *> get_models() const override;
    std::vector<std::string> get_model_names() const;
    bool clear_models_by_filter(const std::string &filter) override;
    // Takes one model out and hands it to the caller; null when none.
    std::unique_ptr<KDB_MODEL> remove_model(const std::string &name);
    // Deletes every model (unless the snapshot owns them) and the bindings.
    void clear();

    const KDB_PATH &get_path() const override { return m_path; }
    void set_path(const KDB_PATH &path) override { m_path = path; }
    // Whether the state keeps the constraint files that came with its
    // snapshot (stored with the state's header).
    bool get_sdc_preserved() const { return m_sdc_preserved; }
    void set_sdc_preserved(bool on) { m_sdc_preserved = on; }
    const KDB_PATH &get_predecessor() const { return m_predecessor; }
    void set_predecessor(const KDB_PATH &p) { m_predecessor = p; }

    // Loads the state stored at the path (completed by the caller): every
    // stored model whose type has a handler is read; others are kept as
    // opaque models. The models held before are replaced. Answers false, and
    // leaves the state as it was, when nothing usable is stored; then
    // *incompatible (when given) tells that the stored state was refused for
    // its format version, and get_last_error gives the reason.
    bool load(KDB_SERVICE *service, const KDB_PATH &path, bool read_models = true, bool *incompatible = nullptr);
    // Saves every model and the state's header at the path (which must be
    // complete); a listing of what was written goes to the stream when given.
    bool save(KDB_SERVICE *service, const KDB_PATH &path, std::ostream *listing = nullptr);
    const std::error_code &get_last_error() const { return m_last_error; }
    // The stored file whose read or write failed last (a model file that is
    // damaged or unreadable, a file or folder a save could not write); empty
    // when the last error names none.
    const std::string &get_last_error_file() const { return m_last_error_file; }
    // The last error in words for a message: the reason kept with it (the
    // system's reason for a failed write, sync, rename or folder of a save, or
    // a refused link on the way to the state's folder, named, and why),
    // otherwise the error's message.
    std::string get_last_error_text() const
    {
        return m_last_error_reason.empty() ? m_last_error.message() : m_last_error_reason;
    }
    // The last error with its file and reason, for the message of a failed
    // save or export.
    KDB_WRITE_FAILURE get_write_failure() const { return {m_last_error, m_last_error_file, m_last_error_reason}; }
    void set_last_error(std::error_code ec, std::string file = std::string(), std::string reason = std::string())
    {
        m_last_error = ec;
        m_last_error_file = std::move(file);
        m_last_error_reason = std::move(reason);
    }
    // Writes the models the state holds as one partition database file (see
    // kdb_container.h) at the folder followed by the target path's string
    // form; the service's handlers make the models' stored forms. The
    // target's vendor through iteration must be set (its model is ignored).
    // With version_compatible the stored state and its models are marked
    // compatible and handlers that have a compatible extension use it. The
    // state keeps its path and binding. False, with get_last_error, when the
    // file was not written (an earlier file there stays as it was).
    bool export_models(KDB_SERVICE *service, const KDB_PATH &target, const std::string &folder,
                       bool version_compatible);

    KDB_SERVICE *get_service() const { return m_service; }
    void set_service(KDB_SERVICE *service) { m_service = service; }

    // Header flags stored with the state.
    bool get_internal() const { return m_internal; }
    void set_internal(bool b) { m_internal = b; }
    // 0: the stage that wrote the state completed.
    int get_validity() const { return m_validity; }
    void set_validity(int v) { m_validity = v; }
    // Loaded from the version-compatible format.
    bool get_compatible() const { return m_compatible; }
    void set_compatible(bool b) { m_compatible = b; }
    bool get_imported() const { return m_imported; }
    void set_imported(bool b) { m_imported = b; }
    // A later snapshot may stand in for an earlier one when this is set.
    bool get_reuse() const { return m_reuse; }
    void set_reuse(bool b) { m_reuse = b; }
    // The block was emptied (its contents removed) at this snapshot.
    bool get_emptied() const { return m_emptied; }
    void set_emptied(bool b) { m_emptied = b; }
    bool models_are_owned_by_snapshot() const { return m_owned_by_snapshot; }
    void set_models_are_owned_by_snapshot(bool b) { m_owned_by_snapshot = b; }

private:
    bool m_sdc_preserved = false;
    friend class KDB_SERVICE;
    struct ENTRY
    {
        std::string name;
        KDB_MODEL *model;
    };
    std::vector<ENTRY>::iterator find_entry(const std::string &name);
    std::vector<ENTRY>::const_iterator find_entry(const std::string &name) const;
    KDB_MODEL *fetch_stored(const std::string &name, bool create) const;

    // Models in the order they were put; owned unless the snapshot owns them.
    mutable std::vector<ENTRY> m_models;
    KDB_PATH m_path;
    KDB_PATH m_predecessor;
    KDB_SERVICE *m_service = nullptr;
    std::error_code m_last_error;
    std::string m_last_error_file;
    std::string m_last_error_reason;
    bool m_internal = false;
    int m_validity = 0;
    bool m_compatible = false;
    bool m_imported = false;
    bool m_reuse = false;
    bool m_emptied = false;
    bool m_owned_by_snapshot = false;
};

// ---------------------------------------------------------------- service
// The project database in one folder. States are stored one folder per
// block, snapshot and iteration:
//   <folder>/<vendor>/<library>/<name>/<version>/<snapshot>/<iteration>/
// holding "state.hdr" (the state's header and its model list, with each model
// file's size and CRC-32) and one file "<generation>.<model>.<extension>" per
// model. Every file is written to a temporary file in the same folder, synced
// and renamed; a save writes a new generation beside the old one and switches
// over with the rename of the header, so a kill or a crash at any point leaves
// the old state or the new one, whole. A load refuses a model file whose size
// or checksum differs from the header's (CORRUPT). Every save, model write
// and removal of a state holds the database's write lock (kdb_locks.h)
// for its work, so that two of one state at once take turns and a header
// never names files another save removed; one whose lock is refused fails
// (LOCKED, naming the lock file).
class KDB_SERVICE
{
public:
    KDB_SERVICE(std::string name, std::string folder, bool owner);
    ~KDB_SERVICE();
    KDB_SERVICE(const KDB_SERVICE &) = delete;
    KDB_SERVICE &operator=(const KDB_SERVICE &) = delete;

    const std::string &get_name() const { return m_name; }
    const std::string &get_folder() const { return m_folder; }
    // Whether the service was started as its folder's owner (and so cleared
    // stale temporary files of earlier runs).
    bool is_owner() const { return m_owner; }

    // The library that paths without one are completed with.
    void set_default_library(const std::string &library) { m_default_library = library; }
    const std::string &get_default_library() const { return m_default_library; }
    static constexpr const char *DEFAULT_VENDOR = "user";
    static constexpr const char *DEFAULT_VERSION = "1.0";
    // The vendor folder below the database folder that holds the revisions'
    // libraries.
    static const char *get_default_vendor_name() { return DEFAULT_VENDOR; }

    // The block identifier of a name: default vendor, default library, the
    // name, default version.
    KDB_VLNV get_vlnv(const std::string &name) const;
    KDB_PATH get_path(const std::string &name) const { return KDB_PATH(get_vlnv(name)); }

    // Completes a path. Mode 3 fills an empty vendor, library and version
    // with the defaults. Mode 5 does the same and, when the snapshot is set
    // and the iteration is not, takes the latest stored iteration of that
    // snapshot ("1" when none is stored).
    KDB_PATH complete_path(const KDB_PATH &path, int mode) const;
    // The iteration a new write of the path's snapshot gets: one above the
    // latest stored ("1" for the first).
    std::string get_next_iteration(const KDB_PATH &path) const;

    bool state_exists(const KDB_PATH &path) const;
    // Reads the stored header flags (not the models) into the state.
    bool read_state_header(KDB_BASIC_STATE &state, const KDB_PATH &path, std::error_code *ec = nullptr) const;
    // Headers of the models stored at the path, in stored order.
    std::vector<KDB_MODEL_HEADER> list_model_headers(const KDB_PATH &path) const;
    // Every stored state path at or below the path's filled components,
    // sorted. The database's own folders (an import's work folders, "_null",
    // see kdb_work_folders.h) are left out unless the path names them.
    std::vector<KDB_PATH> list_states(const KDB_PATH &path) const;
    bool model_exists(const KDB_PATH &model_path) const;
    // Reads one stored model; null with *ec set on failure.
    KDB_MODEL *read_model(const KDB_PATH &model_path, std::error_code *ec = nullptr) const;
    // Writes one model into the state stored at the model path (which must
    // exist), replacing a model of that name.
    // *failure (when given) tells a failed write with its file and reason.
    bool write_model(const KDB_MODEL &model, const KDB_PATH &model_path, std::error_code *ec = nullptr,
                     KDB_WRITE_FAILURE *failure = nullptr);
    bool delete_model(const KDB_PATH &model_path);
    // Removes the stored state at the path (complete) or, for a path without
    // iteration, every iteration of its snapshot.
    bool delete_state(const KDB_PATH &path);
    // A new model of a type through its handler; null without a handler.
    KDB_MODEL *create_model(const KDB_PATH &path, const std::string &type) const;

    // Handlers by type name; the service owns them. The dependency names are
    // kept for the record (no reading order depends on them here).
    void register_model_handler(std::unique_ptr<KDB_MODEL_HANDLER> handler,
                                const std::vector<std::string> &depends_on = {});
    bool model_type_has_registered_handler(const std::string &type) const;
    KDB_MODEL_HANDLER *get_handler(const std::string &type) const;
    std::vector<std::string> get_handler_dependencies(const std::string &type) const;
    // The handled types in the order their handlers were first registered.
    const std::vector<std::string> &get_registered_model_types() const { return m_handler_order; }

    // Block names longer than this cannot be stored.
    int get_max_block_name_length() const { return 128; }

    // The folder of a stored state.
    std::string state_folder(const KDB_PATH &path) const;

    // The highest stored iteration of the path's block and snapshot; -1 when
    // none is stored (kdb_predecessors.cpp).
    int get_latest_iteration(const KDB_PATH &path) const;
    // The state a stage of the path's block continues from: the latest
    // stored iteration of that snapshot; an empty path when none is stored.
    KDB_PATH get_predecessor(const KDB_PATH &path, const std::string &snapshot) const;

    // Used by KDB_BASIC_STATE; sets the state's last error (and the file
    // it could not read) as well as ec.
    bool load_state(KDB_BASIC_STATE &state, const KDB_PATH &path, bool read_models, bool *incompatible,
                    std::error_code &ec);
    // Sets the state's last error (and the file or folder it could not
    // write) as well as ec.
    bool save_state(KDB_BASIC_STATE &state, const KDB_PATH &path, std::ostream *listing, std::error_code &ec);

    // Whether the state stored at the path (its model component ignored)
    // carries the read-only mark; saves, model writes and deletes of such a
    // state are refused with READ_ONLY until the mark is withdrawn.
    bool is_state_read_only(const KDB_PATH &path) const;

    // Test hook: the next write of a file fails after writing the given
    // number of bytes of its temporary file, as an interrupted save would.
    void fail_next_write_after(long bytes) { m_fail_after = bytes; }

private:
    bool read_header_file(const KDB_PATH &path, struct KDB_STORED_HEADER &out, std::error_code &ec) const;

    std::string m_name;
    std::string m_folder;
    bool m_owner;
    std::string m_default_library;
    std::map<std::string, std::unique_ptr<KDB_MODEL_HANDLER>> m_handlers;
    std::map<std::string, std::vector<std::string>> m_dependencies;
    std::vector<std::string> m_handler_order;
    long m_fail_after = -1;
};

// Starts a service on the folder (created when missing). The third argument
// tells the service that it may clean up stale temporary files of earlier
// runs. Null, with *ec set, when the folder cannot be used; *reason then
// names a refused link on its path and why (empty when none was the cause).
//
// Links: the database folder is made and walked as an output's folder is
// (fio_make_folder), and so is a state's folder at every save and above a
// removed state: a link on the way is followed only when the user running
// the step made it, or root made it where no one else could, so the store
// never writes or removes where another user's link leads.
std::unique_ptr<KDB_SERVICE> kdb_start_service(const std::string &name, const std::string &folder, bool owner,
                                               std::error_code *ec = nullptr, std::string *reason = nullptr);
// Installs the process's default service; the slot owns it and destroys the
// previous one. An empty pointer just destroys the previous one.
void kdb_set_default_service(std::unique_ptr<KDB_SERVICE> service);
KDB_SERVICE *kdb_get_default_service();

// The characters of a name that the store cannot take in a path component
// (a library, a revision), each once in order of appearance, a UTF-8
// sequence of several bytes as one whole character (a byte that starts none
// alone); "." for "." and ".."; empty when the name is usable. An empty name answers empty:
// the caller knows it names nothing.
std::string kdb_illegal_name_characters(const std::string &name);

// Removes the store's own stale temporary files below a database folder:
// regular files (not symlinks) named "<model file>.kdbtmp<pid>" in an
// iteration folder of the store's layout, where the model file is
// "state.hdr" or "<generation>.<model>.<extension>", whose last write is at
// least max_age_seconds old. Nothing else is touched. Answers the count.
int kdb_remove_stale_temp_files(const std::string &folder, int max_age_seconds);
// The name test of that rule: a file name and the name of its folder.
bool kdb_is_stale_temp_candidate(const std::string &file_name, const std::string &folder_name);
// The age a service that owns its folder clears at start.
constexpr int KDB_STALE_TEMP_AGE_SECONDS = 300;

// Test hook: every save counts its file-system steps (write, sync, rename of
// each file, sync of the folder, removal of an old file) from 1; when a step
// is set here (0: none) the process ends at once, without unwinding or
// clean-up, as it reaches that step: a kill in the middle of a save.
void kdb_set_save_kill_step(int step);
// The number of steps the last save of this process went through.
int kdb_get_last_save_step_count();
// Test hook: the nth state save from now (1: the next; 0: none) fails
// with IO_ERROR before it writes anything, as a full disk would.
void kdb_fail_state_save(int nth);
// The number of state saves this process attempted past the path checks.
int kdb_get_state_save_count();
