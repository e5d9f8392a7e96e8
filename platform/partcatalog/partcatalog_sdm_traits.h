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
    // The part supports bitstream encryption (the AS trait).
    DEV_PART_TRAIT_ENCRYPTION = 48,
};

void dev_set_device_trait(DEV_DEVICE_ENUM device, int trait, bool on);
void dev_set_part_trait(DEV_PART_ENUM part, int trait, bool on);
// A family trait, for any family value (one the table lacks included).
void dev_set_family_trait(DEV_FAMILY_ENUM family, int trait, bool on);
// A part's family variant (a subfamily such as the parts with a hard
// processor system): 0 unless set; cleared with the trait changes.
int dev_get_family_variant_of(DEV_PART_ENUM part);
void dev_set_family_variant(DEV_PART_ENUM part, int variant);
// Restores the tables' traits.
void dev_clear_trait_changes();
