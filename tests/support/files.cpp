// Files the tests read: a whole file as bytes, and the corpus folders of real files
// (tests/corpus/<folder>), their files by extension, sorted. A file that cannot be read, a
// missing folder or an empty one is a test failure that names it, never an exception.
#include "support/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

std::vector<uint8_t> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path.string();
        return {};
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

fs::path corpusDir(const char* folder) { return fs::path(QV_SOURCE_DIR) / "tests" / "corpus" / folder; }

std::vector<fs::path> corpusFiles(const char* folder, std::initializer_list<const char*> extensions)
{
    const fs::path dir = corpusDir(folder);
    std::vector<fs::path> files;
    std::error_code error;
    fs::directory_iterator it(dir, error);
    // The non-throwing iterator: a missing folder is reported by name, not thrown from a loop.
    for (; !error && it != fs::directory_iterator(); it.increment(error)) {
        const fs::path& path = it->path();
        for (const char* extension : extensions)
            if (path.extension() == extension)
                files.push_back(path);
    }
    if (error)
        ADD_FAILURE() << "cannot list the corpus folder " << dir.string() << ": " << error.message();
    else if (files.empty())
        ADD_FAILURE() << "no test files in the corpus folder " << dir.string();
    std::sort(files.begin(), files.end());
    return files;
}
