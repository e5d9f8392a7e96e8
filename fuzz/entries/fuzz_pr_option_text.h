#pragma once
// Option texts of partial-reconfiguration regions: the bytes split at the
// first NUL byte into the programming-file value text (option 1174) of a
// region below the top and the design hash text (option 1175) of a region
// inside it, read through
// KPR::UTILS. Texts the readers refuse answer the "none" value after a
// posted error, never an internal error.
#include <memory>
#include <string>

#include "fuzz_support.h"
#include "instancetree/instancetree.h"
#include "kpr_utils.h"
#include "noticeboard/noticeboard.h"

inline int kvfuzz_pr_option_text(const uint8_t *data, size_t size)
{
    const std::string all = kvfuzz::bytes(data, size);
    const size_t nul = all.find('\0');
    const std::string pof = all.substr(0, nul);
    const std::string hash = nul == std::string::npos ? std::string() : all.substr(nul + 1);

    // "top|a" holds the value, "top|a|b" inside it the hash and asks.
    std::unique_ptr<HDB_NAMESPACE> top = HDB_NAMESPACE::create("root", "top");
    HDB_INSTANCE_NAME *design = top->find_instance("top");
    FUZZ_CHECK(design != nullptr);
    HDB_INSTANCE_NAME *region = design->get_namespace()->create_child_namespace(design, "a")->get_root();
    region->set_bool_option(1821, true, HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    region->set_string_option(1174, pof, HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    HDB_INSTANCE_NAME *inner = region->get_namespace()->create_child_namespace(region, "b")->get_root();
    inner->set_bool_option(1821, true, HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    if (!hash.empty())
        inner->set_string_option(1175, hash, HDB_ASSIGNMENT_ORIGIN::SETTINGS_FILE);
    const HDB_NAMESPACE &ns = *inner->get_namespace();

    // A refused text is said so; an accepted value is the text's number.
    size_t posted = msg_recorded().size();
    const uint32_t value = KPR::UTILS::get_pr_pof_value(ns);
    if (msg_recorded().size() == posted)
    {
        std::string digits = pof;
        if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X'))
            digits.erase(0, 2);
        FUZZ_CHECK(digits.size() == 8 && std::stoul(digits, nullptr, 16) == value);
    }
    else
        FUZZ_CHECK(value == 0xFFFFFFFFu);
    FUZZ_CHECK(KPR::UTILS::get_pr_pof_value_data(ns, false) == pof);
    posted = msg_recorded().size();
    const std::string bytes = KPR::UTILS::get_pr_pof_value_data(ns, true);
    FUZZ_CHECK(bytes.size() == (pof.empty() ? 0u : 32u) || (bytes.empty() && msg_recorded().size() > posted));
    posted = msg_recorded().size();
    const std::string design_hash = KPR::UTILS::get_design_hash(ns);
    FUZZ_CHECK(design_hash.size() == (hash.empty() ? 0u : 32u) ||
               (design_hash.empty() && msg_recorded().size() > posted));
    msg_clear_recorded();
    return 0;
}
