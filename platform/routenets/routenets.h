#pragma once
// Stand-in of the routing networks: the routing model of a partition (itself
// a model of the model store) with its dangling wires and tile usage.
#include <cstdint>
#include <string>
#include <vector>

#include "modelstore/modelstore.h"

class CDB_ROUTING_MODEL : public KDB_MODEL
{
public:
    static constexpr const char *s_model_type_string = "routing";

    std::string get_type() const override { return s_model_type_string; }
    bool write_bytes(std::string &out) const override;
    bool read_bytes(const std::string &in) override;

    std::vector<int32_t> &get_dangling_wires() { return m_dangling_wires; }
    const std::vector<int32_t> &get_dangling_wires() const { return m_dangling_wires; }
    std::vector<bool> &get_tile_usage() { return m_tile_usage; }
    const std::vector<bool> &get_tile_usage() const { return m_tile_usage; }

private:
    std::vector<int32_t> m_dangling_wires;
    std::vector<bool> m_tile_usage;
};

class CDB_ROUTING_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<CDB_ROUTING_MODEL>
{
};
