#pragma once
// Texts of the values of an enumeration: each enumeration's owner gives its
// translator by specialising ktl_get_translator for the enumeration type.
#include <string>
#include <utility>
#include <vector>

class KTL_TRANSLATOR
{
public:
    explicit KTL_TRANSLATOR(std::vector<std::pair<int, std::string>> texts) : m_texts(std::move(texts)) {}
    // The value's text; "" for a value the enumeration does not name.
    const std::string &get_string(int value) const;

private:
    std::vector<std::pair<int, std::string>> m_texts;
};

template <class E> const KTL_TRANSLATOR &ktl_get_translator();
