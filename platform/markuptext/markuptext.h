#pragma once
// Stand-in of the suite's markup-text helpers: conversion of names to UTF-8.
#include <cstddef>

// Converts length bytes of text to UTF-8 into out (capacity bytes, no
// terminator written). Text that is valid UTF-8 is copied; otherwise each
// byte is taken as Latin-1 (so 2 * length bytes always suffice). False,
// with *out_length 0, when the result does not fit the capacity.
bool xml_encode_to_utf8(const char *text, size_t length, char *out, size_t capacity, size_t *out_length);
