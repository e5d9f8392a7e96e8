#pragma once
// An exported block's IP-XACT description as a model of its state: the
// component's identifier and its parameters by name.
#include <map>
#include <memory>
#include <string>

#include "modelstore/modelstore.h"

class KDB_IP_XACT_DESCRIPTION
{
public:
    KDB_VLNV vlnv;
    std::map<std::string, std::string> parameters;
};

// Owns its description. Stored form: "ipxact <vendor>/<library>/<name>/
// <version>\n" then "<name length> <value length>\n<name><value>\n" per
// parameter.
class KDB_IP_XACT_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "ip_xact";
    // A null description stands for an empty one.
    explicit KDB_IP_XACT_MODEL(KDB_IP_XACT_DESCRIPTION *description = nullptr);

    std::string get_type() const override { return s_model_type_string; }
    std::string get_default_name() const override { return "meta"; }
    bool write_bytes(std::string &out) const override;
    bool read_bytes(const std::string &in) override;

    KDB_IP_XACT_DESCRIPTION &get_description() { return *m_description; }
    const KDB_IP_XACT_DESCRIPTION &get_description() const { return *m_description; }

private:
    std::unique_ptr<KDB_IP_XACT_DESCRIPTION> m_description;
};

class KDB_IP_XACT_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<KDB_IP_XACT_MODEL>
{
};
