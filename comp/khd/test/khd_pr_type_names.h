#pragma once
// Partition type texts that the PR rule tests assign.
inline constexpr const char *PR = "PARTIAL_RECONFIGURATION_PARTITION";
inline constexpr const char *COTS = "ROOT_PARTITION_REUSE";
