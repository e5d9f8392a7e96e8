#pragma once
// An IP-XACT component document: the bytes as the document text. What reads
// back writes out as a document that reads back the same, and writing that
// again gives the same text.
#include <string>

#include "fuzz_support.h"
#include "modelstore/kdb_ip_xact.h"

inline int kvfuzz_ip_xact_document(const uint8_t *data, size_t size)
{
    KDB_IP_XACT_DESCRIPTION read;
    if (!kdb_read_ip_xact_text(kvfuzz::bytes(data, size), read))
        return 0;
    KDB_IP_XACT_COMPONENT component(read.vlnv);
    for (const auto &[name, value] : read.parameters)
        component.add_parameter(new KDB_IP_XACT_PARAMETER(name, value));
    const std::string first = kdb_ip_xact_document(component);
    KDB_IP_XACT_DESCRIPTION back;
    std::string error;
    FUZZ_CHECK(kdb_read_ip_xact_text(first, back, &error));
    FUZZ_CHECK(back.parameters == read.parameters);
    KDB_IP_XACT_COMPONENT again(back.vlnv);
    for (const auto &[name, value] : back.parameters)
        again.add_parameter(new KDB_IP_XACT_PARAMETER(name, value));
    FUZZ_CHECK(kdb_ip_xact_document(again) == first);
    return 0;
}
