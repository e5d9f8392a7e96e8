#pragma once
// Traits of devices and parts that the assembler's option records ask about,
// and changes of traits beyond the catalogue's tables (tests and device-data
// overrides), kept for the rest of the process until cleared.
#include "partcatalog/partcatalog.h"

enum : int
{
    // The device's active-serial interface runs at 166 MHz.
    DEV_DEVICE_TRAIT_AS_CLOCK_166MHZ = 58,
    // The device configures only through the 8-bit AXST scheme.
    DEV_DEVICE_TRAIT_AXST_X8_ONLY = 60,
    // The device has an active-serial reset pin.
    DEV_DEVICE_TRAIT_AS_RESET_PIN = 62,
    // The part takes its core voltage from a regulator (voltage
    // identification over the power-management bus). Not device trait 32,
    // which is partial-reconfiguration support.
    DEV_PART_TRAIT_VID = 32,
};

void dev_set_device_trait(DEV_DEVICE_ENUM device, int trait, bool on);
void dev_set_part_trait(DEV_PART_ENUM part, int trait, bool on);
// A family trait, for any family value (one the table lacks included).
void dev_set_family_trait(DEV_FAMILY_ENUM family, int trait, bool on);
// Sets a part's family variant (DEV_PART_MANAGER::get_family_variant_of);
// cleared with the trait changes.
void dev_set_family_variant(DEV_PART_ENUM part, int variant);
// Restores the tables' traits.
void dev_clear_trait_changes();
