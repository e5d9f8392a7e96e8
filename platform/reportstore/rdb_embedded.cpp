/*
 * Files a report object in a folder unless its name is taken, and settles who disposes of a
 * refused one.
 */
#include "reportstore/rdb_embedded.h"

RDB_EMBEDDED_OBJECT::~RDB_EMBEDDED_OBJECT() = default;

bool rdb_check_and_add_object_to_folder(RDB_FOLDER_OBJECT *folder, RDB_OBJECT *object, bool delete_if_refused)
{
    if (object == nullptr)
        return false;
    const bool added = folder != nullptr && !rdb_object_exists_in_folder(folder, object) &&
                       folder->add_object_to_list(object);
    // An object with a parent is still held by a folder, so it is kept.
    if (!added && delete_if_refused && object->get_parent() == nullptr)
        delete object;
    return added;
}
