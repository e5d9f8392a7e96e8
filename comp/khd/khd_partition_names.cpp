// Partition naming rules of the database facade: a user partition's name is
// an identifier within the project database's block-name limit, and the root
// partition is called "root_partition".
#include <string>

#include "khd_database.h"
#include "khd_msg.h"
#include "khd_partition_sys.h"
#include "khd_root_sys.h"
#include "instancetree/instancetree.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"
#include "switchreader/switchreader.h"

namespace
{
constexpr int PARTITION_OPTION = 1810;

bool post_finding(MSG_POST *msg, bool as_warning)
{
    if (as_warning)
        msg->set_type(MSG_POST_TYPE_WARNING);
    khd_post_and_delete(msg, nullptr);
    return false;
}

bool is_ascii_letter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A letter, then letters, digits and underscores. A plain loop: the name
// may come from an archive or an import's target, of any length.
bool is_identifier(const std::string &name)
{
    if (name.empty() || !is_ascii_letter(name[0]))
        return false;
    for (const char c : name)
    {
        if (!is_ascii_letter(c) && !(c >= '0' && c <= '9') && c != '_')
            return false;
    }
    return true;
}
} // namespace

bool KHD_DATABASE_UTILS::valid_partition_name(const std::string &name, bool as_warning)
{
    bool result = true;
    if (cfg_is_on("khd_enable_partition_name_length_check", true))
    {
        // The limit is the project database's: without an open project
        // there is none to apply, and the pattern rule still holds.
        if (KDB_SERVICE *kdb = KHD_ROOT::get().get_kdb_service())
        {
            const int max_length = kdb->get_max_block_name_length();
            if (static_cast<long long>(name.size()) > max_length)
                result = post_finding(new_EKHD_PARTITION_NAME_TOO_LONG(name, max_length), as_warning);
        }
    }
    if (!is_identifier(name))
        result = post_finding(new_EKHD_ILLEGAL_PARTITION_NAME(name), as_warning);
    return result;
}

bool KHD_DATABASE_UTILS::valid_partition_name(const KHD_PARTITION *partition, bool as_warning)
{
    MSG_ASSERT("KHD", partition != nullptr);
    if (partition->get_parent() != nullptr)
        return valid_partition_name(partition->get_partition_name(), as_warning);
    const HDB_OPTION *assignment = HDB_OPTION::get_option(partition->get_instance_name(), PARTITION_OPTION, true, 4);
    if (assignment != nullptr)
        return valid_root_partition_name(assignment->get_string_value(), as_warning) &&
               valid_root_partition_name(partition->get_partition_name(), as_warning);
    return valid_root_partition_name(partition->get_partition_name(), as_warning);
}

bool KHD_DATABASE_UTILS::valid_root_partition_name(const std::string &name, bool as_warning)
{
    if (name == "root_partition")
        return true;
    return post_finding(new_EKHD_ILLEGAL_ROOT_PARTITION_NAME(), as_warning);
}
