#pragma once
// The loader's view of the module source: the callbacks set with setModuleSource, wrapped.
#include <cstdint>

struct ModuleStream;
ModuleStream* openStream(uint32_t name);
void closeStream(ModuleStream* stream);
uint32_t readStream(void* buffer, uint32_t count, ModuleStream* stream);
void seekStream(ModuleStream* stream, int32_t offset, int32_t origin);
int32_t tellStream(ModuleStream* stream);
bool moduleSourceReady();
