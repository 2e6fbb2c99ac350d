// The few platform calls the music player makes, for the fuzz target: no device, no thread.
#include "platform/platform.h"

bool platformAudioOpen(uint32_t) { return false; }
void platformAudioPlayLoop(const void*, uint32_t) { }
uint32_t platformAudioPosition() { return 0; }
void platformAudioReset() { }
void platformAudioClose() { }
void platformSleep(uint32_t) { }
PlatformThread* platformStartThread(void (*)(void*), void*) { return nullptr; }
void platformJoinThread(PlatformThread*) { }
