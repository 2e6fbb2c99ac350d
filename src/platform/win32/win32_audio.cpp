// Platform: Windows, the sound device through waveOut.
// The caller's whole ring is one WAVEHDR marked as the start and end of a loop that repeats
// 0xFFFFFFFF times, so the device plays it endlessly from one write; the play position is
// waveOutGetPosition in bytes. A position query that fails repeats the last position: no
// progress, so the ring waits, where 0 would read as a jump of nearly 4 GB.
// Depends on: winmm.
#include "platform/platform.h"
#include "platform/win32/win32_failure.h"

#include <windows.h>
#include <mmsystem.h>

namespace {
HWAVEOUT device = nullptr;
WAVEHDR header{};
bool headerPrepared = false;
uint32_t lastPosition = 0; // the last position the device reported for the current ring

void releaseHeader()
{
    if (!headerPrepared)
        return;
    waveOutUnprepareHeader(device, &header, sizeof header);
    header.dwFlags &= ~static_cast<DWORD>(WHDR_PREPARED);
    headerPrepared = false;
}
}

bool platformAudioOpen(uint32_t rate)
{
    platformAudioClose();
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = rate;
    format.nAvgBytesPerSec = rate * 4;
    format.nBlockAlign = 4;
    format.wBitsPerSample = 16;
    format.cbSize = 0;
    // waveOut answers with its own result, not the thread's last error: the error box's code
    // is then 0, and waveOut's words for the result are its reason.
    SetLastError(0);
    const MMRESULT result = waveOutOpen(&device, WAVE_MAPPER, &format, 0, 0, CALLBACK_NULL);
    if (result != MMSYSERR_NOERROR) {
        device = nullptr;
        char text[MAXERRORLENGTH] = "";
        waveOutGetErrorTextA(result, text, sizeof text);
        win32RecordFailure(text);
        SetLastError(0);
        return false;
    }
    return true;
}

void platformAudioPlayLoop(const void* ring, uint32_t bytes)
{
    if (!device)
        return;
    // A ring handed over earlier is still looping: silence it and take it back first.
    if (headerPrepared) {
        waveOutReset(device);
        releaseHeader();
    }
    lastPosition = 0;
    header = WAVEHDR{};
    header.lpData = static_cast<LPSTR>(const_cast<void*>(ring));
    header.dwBufferLength = bytes;
    header.dwBytesRecorded = 0;
    header.dwUser = 0;
    header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    header.dwLoops = 0xFFFFFFFF;
    if (waveOutPrepareHeader(device, &header, sizeof header) != MMSYSERR_NOERROR)
        return;
    headerPrepared = true;
    waveOutWrite(device, &header, sizeof header);
}

uint32_t platformAudioPosition()
{
    if (!device)
        return 0;
    MMTIME time{};
    time.wType = TIME_BYTES;
    if (waveOutGetPosition(device, &time, sizeof time) != MMSYSERR_NOERROR)
        return lastPosition;
    // A driver without byte positions answers in the nearest format it has.
    if (time.wType == TIME_SAMPLES)
        lastPosition = time.u.sample * 4;
    else if (time.wType == TIME_BYTES)
        lastPosition = time.u.cb;
    return lastPosition;
}

void platformAudioReset()
{
    if (!device)
        return;
    waveOutReset(device);
    releaseHeader();
    lastPosition = 0;
}

void platformAudioClose()
{
    if (!device)
        return;
    platformAudioReset();
    waveOutClose(device);
    device = nullptr;
}
