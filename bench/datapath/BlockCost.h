#ifndef BLOCKCOST_H
#define BLOCKCOST_H

#include <QSharedPointer>
#include <vector>

namespace KvMeasStudio {
class ChannelInfo;
}

// What one core spends on blocks of given lengths, measured in CPU time of
// the calling thread, so that other load on the machine counts less.
namespace BlockCost {

// Samples per CPU second through the bare minimum of a spectrum: a window,
// the real FFT of the analysis's own FFT context and the power of each bin,
// over one block of each length in turn. Per length: a warm-up, then the
// fastest of several timed rounds.
double fftCeiling(const std::vector<int> &lengths);

// CPU seconds per block of n samples of the channel through every enabled
// block plug-in of the registry, as the processing thread runs them. Call
// it while no run is in progress (FFTW's planner is not thread-safe).
double analysisCost(int n, const QSharedPointer<KvMeasStudio::ChannelInfo> &ch, double dt);

// The length nearest to n whose only prime factors are 2, 3 and 5.
int smoothNeighbour(int n);

} // namespace BlockCost

#endif
