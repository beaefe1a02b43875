/*
 * Turns one tick of spectrum magnitudes into bar and peak-marker heights that rise at once and
 * sink slowly.
 */
#include "bar_levels.h"

#include <algorithm>
#include <cmath>

int BarLevels::levelOf(float magnitude, int height)
{
    // Scaled by 500 and capped at the height: a magnitude of 0.1 gives 50, or 40 in a picture 40
    // pixels high.
    const double scaled = std::fabs(double(magnitude)) * 500.0;
    if (!(scaled < height)) // also catches NaN and infinities
        return height;
    return static_cast<int>(scaled);
}

void BarLevels::update(const std::array<float, 512>& magnitudes, int height)
{
    for (int band = 0; band < kBands; ++band) {
        const int level = band < int(magnitudes.size()) ? levelOf(magnitudes[band], height) : 0;
        // A lower level lets the marker sink by one and the bar by three: from 10, they go to 9
        // and 7.
        peaks[band] = level < peaks[band] ? peaks[band] - 1 : level;
        falls[band] = level < falls[band] ? falls[band] - 3 : level;
        peaks[band] = std::max(peaks[band], 0);
        falls[band] = std::max(falls[band], 0);
    }
}
