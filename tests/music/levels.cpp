/*
 * Reads the 16-bit PCM from a WAV file and reduces it to one value per window: an RMS level or a
 * count of sign changes. It then scores one such curve against another, either by correlation or
 * by the relative absolute distance between them. The curve functions take interleaved stereo, two
 * samples per frame, and drop a trailing partial window. Two renders are therefore compared window
 * for window, but only over the windows both have.
 */
#include "levels.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

std::vector<int16_t> wavSamples(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Walk the chunks to "data"; the players here all write plain 16-bit stereo PCM.
    size_t at = 12;
    while (at + 8 <= b.size()) {
        // The top byte is widened to uint32_t first so that shifting it by 24 cannot overflow int.
        const uint32_t size = b[at + 4] | b[at + 5] << 8 | b[at + 6] << 16 | uint32_t(b[at + 7]) << 24;
        if (std::equal(b.begin() + long(at), b.begin() + long(at) + 4, "data")) {
            // The size is clipped to the bytes actually present, so a cut file yields what it
            // holds. Halving it counts 16-bit samples and drops an odd last byte.
            const size_t n = std::min<size_t>(size, b.size() - at - 8) / 2;
            std::vector<int16_t> s(n);
            for (size_t i = 0; i < n; ++i)
                s[i] = static_cast<int16_t>(b[at + 8 + 2 * i] | b[at + 9 + 2 * i] << 8);
            return s;
        }
        // Chunks are padded to an even length: a chunk of size 5 advances at by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return {};
}

std::vector<double> rmsLevels(const std::vector<int16_t>& pcm, int windowFrames)
{
    std::vector<double> levels;
    // Two samples per frame: 441 frames make a window of 882 samples, with both channels pooled
    // into one RMS.
    const size_t window = size_t(windowFrames) * 2;
    for (size_t i = 0; i + window <= pcm.size(); i += window) {
        double sum = 0;
        for (size_t k = i; k < i + window; ++k)
            sum += double(pcm[k]) * pcm[k];
        levels.push_back(std::sqrt(sum / double(window)));
    }
    return levels;
}

std::vector<double> crossingRates(const std::vector<int16_t>& pcm, int windowFrames)
{
    std::vector<double> rates;
    const size_t frames = pcm.size() / 2;
    const size_t window = size_t(windowFrames);
    // previous carries across windows, so a sign change at a window boundary is counted in the
    // later window.
    int previous = 0;
    for (size_t i = 0; i + window <= frames; i += window) {
        int crossings = 0;
        for (size_t k = i; k < i + window; ++k) {
            const int sum = pcm[2 * k] + pcm[2 * k + 1];
            // A sign change; zero counts as neither sign, so silence crosses nothing.
            crossings += (sum > 0 && previous < 0) || (sum < 0 && previous > 0);
            if (sum != 0)
                previous = sum;
        }
        rates.push_back(crossings);
    }
    return rates;
}

double levelAgreement(const std::vector<double>& a, const std::vector<double>& b)
{
    const size_t n = std::min(a.size(), b.size());
    if (n == 0)
        return 0.0;
    double ma = 0, mb = 0;
    for (size_t i = 0; i < n; ++i) {
        ma += a[i];
        mb += b[i];
    }
    ma /= double(n);
    mb /= double(n);
    double ab = 0, aa = 0, bb = 0;
    for (size_t i = 0; i < n; ++i) {
        ab += (a[i] - ma) * (b[i] - mb);
        aa += (a[i] - ma) * (a[i] - ma);
        bb += (b[i] - mb) * (b[i] - mb);
    }
    // A flat curve has zero variance and no defined correlation: two flat curves score 1, and one
    // flat curve scores 0.
    if (aa == 0 && bb == 0)
        return 1.0;
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 0.0;
}

double curveDistance(const std::vector<double>& ours, const std::vector<double>& reference)
{
    const size_t n = std::min(ours.size(), reference.size());
    double off = 0, total = 0;
    for (size_t i = 0; i < n; ++i) {
        off += std::fabs(ours[i] - reference[i]);
        total += std::fabs(reference[i]);
    }
    // The reference is silent here: the score is 0 if ours is silent too, and 1 otherwise.
    if (total == 0)
        return off == 0 ? 0.0 : 1.0;
    return off / total;
}
