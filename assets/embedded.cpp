#include "embedded.h"

#include <cstring>

const EmbeddedAsset* embeddedAsset(const char* name)
{
    for (const EmbeddedAsset* a = embeddedAssetTable; a->name; ++a)
        if (std::strcmp(a->name, name) == 0)
            return a;
    return nullptr;
}
