// The song generator's maths: sine, cosine, exp and tanh written out (a reduced range and a
// series) instead of the C library's, and a small random generator, so that the song's
// samples are the same bytes on every machine and C library. Precise far beyond 8-bit
// samples; not meant for anything else.
#include <cmath>

#include "song.h"

namespace songgen {

double qsin(double x)
{
    // Reduce to [-pi, pi], then to [-pi/2, pi/2] by symmetry; a degree-13 Taylor series is then
    // far more precise than the 8-bit samples need.
    const double twoPi = 2.0 * kPi;
    x -= twoPi * std::floor(x / twoPi + 0.5);
    if (x > kPi / 2)
        x = kPi - x;
    if (x < -kPi / 2)
        x = -kPi - x;
    const double x2 = x * x;
    double term = x, sum = x;
    for (int n = 1; n <= 6; ++n) {
        term *= -x2 / ((2.0 * n) * (2.0 * n + 1.0));
        sum += term;
    }
    return sum;
}

double qcos(double x) { return qsin(x + kPi / 2); }

double qexp2(double x)
{
    if (x < -60)
        return 0.0;
    const double whole = std::floor(x);
    const double frac = (x - whole) * 0.69314718055994530942; // in [0, ln 2)
    double term = 1.0, sum = 1.0;
    for (int n = 1; n <= 14; ++n) {
        term *= frac / n;
        sum += term;
    }
    return std::ldexp(sum, static_cast<int>(whole));
}

double qexp(double x) { return qexp2(x * 1.44269504088896340736); }

double qtanh(double x)
{
    if (x > 20)
        return 1.0;
    if (x < -20)
        return -1.0;
    const double e = qexp(2.0 * x);
    return (e - 1.0) / (e + 1.0);
}

uint32_t Rng::next()
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

double Rng::bipolar() { return static_cast<double>(next()) / 2147483648.0 - 1.0; }

} // namespace songgen
