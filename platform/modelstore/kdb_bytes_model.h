#pragma once
// Models whose contents the store keeps as plain bytes, for the model types of
// the outside libraries whose contents nothing here interprets. Each type is
// named by its type string:
//   using FOO_MODEL = KDB_BYTES_MODEL<"foo">;
//   class FOO_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"foo"> {};
#include <algorithm>
#include <cstddef>
#include <string>

#include "modelstore/kdb_directory_model.h"
#include "modelstore/modelstore.h"

// A type string as a template argument.
template <std::size_t N>
struct KDB_TYPE_NAME
{
    constexpr KDB_TYPE_NAME(const char (&s)[N]) { std::copy_n(s, N, text); }
    char text[N];
};

template <KDB_TYPE_NAME NAME>
class KDB_BYTES_MODEL : public KDB_BYTES_CONTENT
{
public:
    static constexpr const char *s_model_type_string = NAME.text;

    std::string get_type() const override { return s_model_type_string; }
};

template <KDB_TYPE_NAME NAME>
class KDB_BYTES_MODEL_HANDLER : public KDB_SIMPLE_MODEL_HANDLER<KDB_BYTES_MODEL<NAME>>
{
public:
    static constexpr const char *s_model_type_string = NAME.text;
};

// A model type of the store itself: an IP block's description. (The folder
// of files kept with a state is KDB_DIRECTORY_MODEL, kdb_directory_model.h.)
using KDB_IP_MODEL = KDB_BYTES_MODEL<"ip">;
class KDB_IP_MODEL_HANDLER : public KDB_BYTES_MODEL_HANDLER<"ip">
{
};
