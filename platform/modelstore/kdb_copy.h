#pragma once
// Copies of stored models between the states of two paths, as a new
// snapshot takes over what its predecessor kept.
#include "modelstore/modelstore.h"

enum KDB_COPY_MODE : int
{
    // One model: the one the source path's model component names.
    KDB_COPY_ONE_MODEL = 0,
    // The cached models: every model of the cached trait stored at the
    // source that the destination does not hold yet.
    KDB_COPY_CACHED_MODELS = 2,
};

// The header trait of a cached model (KDB_MODEL_HEADER::get_trait).
constexpr int KDB_CACHED_MODEL_TRAIT = 2;

// Copies from the state stored at the source path (completed with mode 5) to
// the destination (which must name a state: vendor through iteration). A
// destination state not stored yet is created (in mode 2 only when there is
// a cached model to copy). The copy goes model by model through the service.
// False when the source state or the named model is missing, the mode is
// unknown or a write is refused (a read-only destination, say).
bool kdb_copy_models(KDB_SERVICE &service, const KDB_PATH &from, const KDB_PATH &to, int mode);

// Whether the model described by the header is stored in the
// version-compatible format.
bool kdb_is_version_compatible(const KDB_MODEL_HEADER &header);
