// Finds an embedded file by its name in assets/: a walk over the table the build generates
// (cmake/EmbedScript.cmake), which ends with a null name. Needs nothing but that table;
// a name that was not embedded gives null, and the caller says what is missing.
#include "embedded.h"

#include <cstring>

const EmbeddedAsset* embeddedAsset(const char* name)
{
    for (const EmbeddedAsset* a = embeddedAssetTable; a->name; ++a)
        if (std::strcmp(a->name, name) == 0)
            return a;
    return nullptr;
}
