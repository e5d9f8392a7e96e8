/*
 * Finds source files and renders a whole name space as one JSON object for inspection. The dump
 * gathers options, sections, the chip's device, source files and instances in turn, and one helper
 * writes the options of the name space, its sections and its instances, so the three have the same
 * shape.
 */
#include <nlohmann/json.hpp>

#include "instancetree/instancetree.h"

namespace
{
nlohmann::json options_json(const HDB_OPTION_INTERFACE &carrier)
{
    // Starting from an explicit array makes a carrier without options come out as [] and not as
    // null.
    nlohmann::json out = nlohmann::json::array();
    for (const HDB_OPTION *option : carrier.get_all_options())
    {
        nlohmann::json o;
        o["id"] = option->get_id();
        o["name"] = option->get_name();
        o["value"] = option->get_string_value();
        out.push_back(std::move(o));
    }
    return out;
}
} // namespace

const HDB_SOURCE_FILE *HDB_NAMESPACE::find_source_file(const std::string &unmodified_filename,
                                                       const std::string &library) const
{
    // Both texts must match exactly, and the first match wins. The answer points into the name
    // space's own list, so it is valid only while that entry stays in place.
    for (const HDB_SOURCE_FILE &file : m_source_files)
        if (file.get_unmodified_filename() == unmodified_filename && file.get_library_name() == library)
            return &file;
    return nullptr;
}

nlohmann::json HDB_NAMESPACE::debug_dump() const
{
    nlohmann::json out;
    out["name"] = get_name();
    out["options"] = options_json(*this);
    nlohmann::json sections = nlohmann::json::array();
    for (const auto &section : m_sections)
    {
        nlohmann::json s;
        s["type"] = section->get_type();
        s["name"] = section->get_name();
        s["options"] = options_json(*section);
        sections.push_back(std::move(s));
    }
    out["sections"] = std::move(sections);
    HDB_CHIP *chip = get_chip();
    // A name space may have no chip, or a chip without a device; both are written as null, and the
    // order of the tests keeps the device from being read through a null chip.
    out["chip"] = chip != nullptr && chip->get_device() != nullptr ? nlohmann::json(chip->get_device()->get_name())
                                                                   : nlohmann::json(nullptr);
    nlohmann::json files = nlohmann::json::array();
    for (const HDB_SOURCE_FILE &file : m_source_files)
        files.push_back({{"type", file.get_type()}, {"name", file.get_unmodified_filename()}, {"library", file.get_library_name()}});
    out["source_files"] = std::move(files);
    nlohmann::json instances = nlohmann::json::array();
    for (const HDB_INSTANCE_NAME *iname : get_instances())
        instances.push_back({{"path", iname->get_short_hpath()}, {"options", options_json(*iname)}});
    out["instances"] = std::move(instances);
    return out;
}
