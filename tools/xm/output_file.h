#pragma once
// An output file that appears whole or not at all. A file name is written under a temporary
// name beside it and renamed over it at the end; a failure or a signal removes the temporary
// file and leaves whatever was under the name untouched. Standard output ("-"), devices,
// pipes and the names under /dev and /proc are written in place: there is nothing to rename.
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

struct OutputFile {
    std::string name;      // as given
    std::string finalPath; // where a renamed file ends up (a link's target)
    std::string tempPath;  // empty when written in place
    std::FILE* file = nullptr;
    bool isStdout = false;
    long startOffset = -1;          // where an in-place regular file was when we began, else -1
    std::string error;              // the first failure, with the system's reason
    std::unique_ptr<char[]> buffer; // the stream's buffer while it is open
};

// Whether the output named (or standard output for "-") is the same file as path: the same
// device and inode, whatever the names.
bool sameFile(const std::string& path, const std::string& output);

// False with error set when it cannot be opened.
bool openOutputFile(const std::string& name, OutputFile& out);
// False, with error set, from the first write that fails on.
bool writeOutput(OutputFile& out, const void* data, size_t size);
// Writes data again at the start of a file written under a temporary name (a header whose
// sizes are known only at the end); false, with error set, when that fails.
bool rewriteStart(OutputFile& out, const void* data, size_t size);
// Flushes, closes and puts the file under its name; false with error set when any of it fails
// (then nothing is left under a temporary name).
bool finishOutput(OutputFile& out);
// Closes and removes what was written (an in-place regular file is cut back to where it was).
void abandonOutput(OutputFile& out);
