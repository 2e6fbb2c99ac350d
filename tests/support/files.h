#pragma once
// Files the tests read: whole files as bytes, and the corpus of real files in tests/corpus/.
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <vector>

// The whole file; a file that cannot be read is a test failure that names it (and an empty
// result).
std::vector<uint8_t> readFile(const std::filesystem::path& path);

// tests/corpus/<folder>, e.g. "xm/songs" or "gif/real".
std::filesystem::path corpusDir(const char* folder);

// The files in tests/corpus/<folder> with one of the extensions (".xm", ...), sorted by name.
// A missing or unreadable folder, or one without such files, is a test failure that names it.
std::vector<std::filesystem::path> corpusFiles(const char* folder, std::initializer_list<const char*> extensions);
