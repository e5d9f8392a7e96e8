#pragma once
// Typed model access of KHD_STATE. Include where a model type's definition is
// at hand; it pulls in the model store.
#include "khd_state_sys.h"
#include "modelstore/modelstore.h"
#include "noticeboard/noticeboard.h"

template <class T>
std::string KHD_STATE::default_model_name()
{
    return T::s_model_type_string;
}

template <class T>
T *KHD_STATE::get_model(const std::string &name) const
{
    const std::string model_name = name.empty() ? default_model_name<T>() : name;
    KDB_MODEL *model = get_kdb_state()->get_model(model_name, false);
    if (model == nullptr)
    {
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Model '%s' does not exist", model_name.c_str());
    }
    // The checked cast, not the type string alone: a model whose handler was
    // not registered at load is held opaque under the same type string.
    T *typed = kdb_model_cast_to<T>(model);
    if (typed == nullptr)
    {
        MSG_INTERNAL_ERROR::report_varg("KHD", __FILE__, __LINE__, "Model '%s' does not have type '%s'",
                                        model_name.c_str(), std::string(T::s_model_type_string).c_str());
    }
    return typed;
}

template <class T>
bool KHD_STATE::has_model(const std::string &name) const
{
    const std::string model_name = name.empty() ? default_model_name<T>() : name;
    const KDB_MODEL *model = get_kdb_state()->get_model(model_name, false);
    return kdb_model_cast_to<T>(model) != nullptr;
}
