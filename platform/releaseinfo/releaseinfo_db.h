#pragma once
// Which releases' project databases the running release reads. A version
// index counts releases: major * 100 + minor * 10 + update ("26.1.0" is
// 2610); the major-release offset of an index is its major number.
#include <string>

int ver_get_current_version_index_number();
int ver_get_version_offset_from_version_index(int version_index);
// The index of a "<major>.<minor>[.<update>...]" text; -1 when it is not one.
int ver_get_version_index_from_string(const std::string &version);
// Whether databases written by the release of that version text are read
// as they are: the same major and minor release as the running one.
bool ver_is_db_compatible(const std::string &version);
