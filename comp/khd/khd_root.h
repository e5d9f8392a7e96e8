#pragma once
// The design root's implementation and the notification targets that follow
// the suite's project life cycle.
#include <map>
#include <string>

#include "eventhooks/eventhooks.h"
#include "eventqueue/eventqueue.h"
#include "khd_root_sys.h"
#include "korvane_export.h"

class KHD_ROOT_IMPL final : public KHD_ROOT
{
public:
    KHD_ROOT_IMPL() = default;
    // Destroys every design still registered, smallest name first. The
    // service stays with the model store.
    ~KHD_ROOT_IMPL();

    bool debug_initialize(const std::string &revision_name, const std::string &path) override;
    bool debug_initialize() override;
    bool initialize(const std::string &path, const std::string &project, const std::string &revision,
                    const std::string &family) override;
    bool initialize(const CMP_FACADE &facade) override;
    const std::string &get_revision_name() override;
    void reset() override;
    KDB_SERVICE *get_kdb_service() override { return m_kdb; }
    bool is_initialized() override;
    bool has_design(const std::string &name) override;
    KHD_DESIGN *create_design(const std::string &name) override;
    KHD_DESIGN &get_design(const std::string &name) override;
    void destroy_design(const std::string &name) override;

    // What the project-open notifications call: the two notifications of one
    // project open make one attempt between them; the next open (after the
    // close that resets the root) or an explicit initialize tries again.
    bool initialize_on_project_open();

private:
    bool open_project(const std::string &path, const std::string &project, const std::string &revision,
                      const std::string &family);
    // False, with the error posted, when the command line names more than
    // one database folder.
    bool kdb_folder_override(std::string &kdb_override);
    bool set_up_revision(const std::string &revision_name, const std::string &revision_path,
                         const std::string &kdb_override);
    bool start_service(const std::string &kdb_folder, const std::string &revision_name);

    KDB_SERVICE *m_kdb = nullptr;
    std::map<std::string, KHD_DESIGN *> m_designs;
    std::string m_revision_name;
    std::string m_revision_path;
    bool m_initialized = false;
    bool m_debug_initialized = false;
    // The last attempt posted an error; is_initialized does not repeat it.
    bool m_failed = false;
    // A project-open notification has made its attempt since the last reset.
    bool m_open_handled = false;
};

// Initialises the root when a project is opened and resets it when the
// project is closed.
class KHD_NTF_HANDLER : public NTF_NOTIFY_TARGET
{
public:
    ~KHD_NTF_HANDLER() override = default;
    int on_project_open();
    int on_project_close();

    // Filled at load, before the target is constructed.
    static void fill_notify_map();

protected:
    const NTF_NOTIFY_MAP *get_notify_map() const override;

private:
    static const NTF_NOTIFY_MAP *get_base_map();
    static NTF_NOTIFY_ENTRY s_notify_entries[3];
    static const NTF_NOTIFY_MAP s_notify_map;
};

// The same through the notification queue.
class KHD_API KHD_NTFQ_NOTIFY_TARGET : public NTFQ_NOTIFY_TARGET
{
public:
    KHD_NTFQ_NOTIFY_TARGET() = default;
    ~KHD_NTFQ_NOTIFY_TARGET() override = default;

    // data points at a block whose second 64-bit word must be set.
    virtual bool ntfq_msg_notify_project_open(uint64_t data, bool flag);
    virtual bool ntfq_msg_post_notify_project_close(uint64_t data, bool flag);

    static void fill_notify_map();

protected:
    const NTFQ_NOTIFY_MAP *get_notify_map() const override;
    static const NTFQ_NOTIFY_MAP *get_base_notify_map();
    static const NTFQ_NOTIFY_MAP m_notify_map;

private:
    static NTFQ_NOTIFY_ENTRY m_notify_map_entries[3];
};

// Removes the model store's own temporary files (older than max_age_seconds)
// inside a database folder; nothing else and nothing outside the folder.
KHD_API int khd_remove_temp_files(const std::string &folder, int max_age_seconds);
