#pragma once
// Stand-in of the version library's branch query: whether this build comes
// from a release branch. Development builds answer false; tests and the
// tools' start-up may set it.
bool ver_is_release_branch();
void ver_set_release_branch(bool on);
