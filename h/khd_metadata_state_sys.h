#pragma once
// The metadata state of a design's database: the one model that records
// what the design's snapshots hold. Only its model name is shared.
class KHD_METADATA_STATE
{
public:
    // The file and folder name of the metadata model in a stored state.
    static constexpr const char MODEL_NAME[] = "metadata";
};
