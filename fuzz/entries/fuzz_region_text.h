#pragma once
// Placebound region texts: the bytes split at the first NUL byte into the
// region an imported partition carries and the settings file's region for
// the same target, read as box lists and compared. A text that is no box
// list answers no boxes; the comparison posts at most one warning, and none
// for identical texts.
#include <string>
#include <vector>

#include "areamanager/lregion_util.h"
#include "fuzz_support.h"
#include "instancetree/instancetree.h"
#include "khd_check_design_sys.h"
#include "noticeboard/noticeboard.h"
#include "settingsbook/settingsbook.h"

inline int kvfuzz_region_text(const uint8_t *data, size_t size)
{
    const std::string all = kvfuzz::bytes(data, size);
    const size_t nul = all.find('\0');
    const std::string imported_text = all.substr(0, nul);
    const std::string current_text = nul == std::string::npos ? std::string() : all.substr(nul + 1);

    for (const std::string &text : {imported_text, current_text})
    {
        std::vector<KTL::BBOX> boxes = {KTL::BBOX(1, 1, 0, 0)};
        const bool ok = LREGION::UTIL::get_bboxes(text, boxes);
        FUZZ_CHECK(ok || boxes.empty());
        for (const KTL::BBOX &box : boxes)
            FUZZ_CHECK(box.get_min_x() <= box.get_max_x() && box.get_min_y() <= box.get_max_y());
    }

    std::unique_ptr<HDB_NAMESPACE> ns = HDB_NAMESPACE::create("", "top");
    HDB_INSTANCE_NAME *u = ns->create_instance_name_from_path("top|u", ns->get_root(), true);
    FUZZ_CHECK(u != nullptr);
    u->set_string_option(ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION, imported_text);
    const HDB_OPTION *imported = HDB_OPTION::get_option(*u, ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION);
    FUZZ_CHECK(imported != nullptr);
    const ACF_ASSIGNMENT current(ACF_VARIABLE_TYPE_PLACEBOUND_PLACE_REGION, current_text, "top|u", false, 1);
    msg_clear_recorded();
    KHD_CHECK_DESIGN::warn_on_imported_pr_region_mismatch(*imported, current, "top|u");
    FUZZ_CHECK(msg_recorded().size() <= 1);
    FUZZ_CHECK(imported_text != current_text || msg_recorded().empty());
    for (const MSG_RECORD &r : msg_recorded())
        FUZZ_CHECK(r.id == 20746 && r.type == MSG_POST_TYPE_WARNING);
    msg_clear_recorded();
    return 0;
}
