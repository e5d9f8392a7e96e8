#pragma once
// The one implementation of KHD_PARTITION. The design constructs partitions,
// links them into its tree with the static link operations below, and
// destroys them; the partition owns its states.
#include <map>
#include <optional>
#include <string>

#include "khd_partition_sys.h"
#include "modelstore/modelstore.h"

class KHD_API KHD_PARTITION_IMPL : public KHD_PARTITION
{
public:
    // Clears the links and adds the DEFAULT state.
    explicit KHD_PARTITION_IMPL(int id);
    KHD_PARTITION_IMPL(int id, HDB_INSTANCE_NAME *iname, const KDB_VLNV &vlnv);
    // Destroys the states; the links are left alone (the design unlinks first).
    ~KHD_PARTITION_IMPL() override;
    KHD_PARTITION_IMPL(const KHD_PARTITION_IMPL &) = delete;
    KHD_PARTITION_IMPL &operator=(const KHD_PARTITION_IMPL &) = delete;

    HDB_INSTANCE_NAME *get_instance_name() override;
    const HDB_INSTANCE_NAME *get_instance_name() const override;
    std::string get_hpath() const override;
    std::string get_partition_name() const override;
    std::string get_short_hpath() const override;
    const KDB_VLNV &get_vlnv() const override;
    void set_vlnv(const KDB_VLNV &vlnv) override;
    KHD_STATE *add_state(STATE_ENUM state_type) override;
    void set_current_state(STATE_OPT state_type) override;
    STATE_OPT get_current_state() const override;
    bool remove_state(STATE_ENUM state_type) override;
    bool load_state(const std::string &ss_name, KDB_SERVICE *kdb_service, bool *out) override;
    bool has_state(STATE_ENUM state_type) const override;
    size_t get_state_count() const override;
    KHD_STATE *get_state(STATE_OPT state_type) override;
    const KHD_STATE *get_state(STATE_OPT state_type) const override;
    int get_id() const override;
    KHD_PARTITION *get_parent() override;
    const KHD_PARTITION *get_parent() const override;
    KHD_PARTITION *get_next_sibling() override;
    const KHD_PARTITION *get_next_sibling() const override;
    KHD_PARTITION *get_prev_sibling() override;
    const KHD_PARTITION *get_prev_sibling() const override;
    KHD_PARTITION *get_first_child() override;
    const KHD_PARTITION *get_first_child() const override;
    KHD_PARTITION *get_last_child() override;
    const KHD_PARTITION *get_last_child() const override;
    bool is_root_recompilable_partition() const override;
    bool is_hidden_partition() const override;
    bool is_root_partition_reuse() const override;
    bool has_recompilable_descendant() const override;
    void set_instance_name(HDB_INSTANCE_NAME *iname) override;
    bool is_special_partition() const override;

    // The implementation's own links, for the design.
    KHD_PARTITION_IMPL *get_parent_impl() const { return m_parent; }
    KHD_PARTITION_IMPL *get_first_child_impl() const { return m_first_child; }
    KHD_PARTITION_IMPL *get_next_sibling_impl() const { return m_next_sibling; }

    // Appends child as the last child of parent, unlinking it from an earlier
    // parent first.
    static void append_child(KHD_PARTITION_IMPL *parent, KHD_PARTITION_IMPL *child);
    // Takes child out of parent's child list; its parent and sibling links
    // become null.
    static void unlink_child(KHD_PARTITION_IMPL *parent, KHD_PARTITION_IMPL *child);
    // Moves every child of from, in order, after the children of to.
    static void move_all_children(KHD_PARTITION_IMPL *from, KHD_PARTITION_IMPL *to);

private:
    const KHD_STATE *find_state(STATE_OPT state_type) const;

    KHD_PARTITION_IMPL *m_parent = nullptr;
    KHD_PARTITION_IMPL *m_next_sibling = nullptr;
    KHD_PARTITION_IMPL *m_prev_sibling = nullptr;
    KHD_PARTITION_IMPL *m_first_child = nullptr;
    KHD_PARTITION_IMPL *m_last_child = nullptr;
    std::map<STATE_ENUM, KHD_STATE *> m_states;
    KDB_VLNV m_vlnv;
    int m_id;
    HDB_INSTANCE_NAME *m_instance_name = nullptr;
    STATE_OPT m_current_state;
};
