#ifndef KVMEASSTUDIO_CHUNKBUFFERS_H
#define KVMEASSTUDIO_CHUNKBUFFERS_H

#include <QVector>
#include <vector>

namespace KvMeasStudio {

// The vectors a thread hands on with its chunks or blocks (samples,
// spectra), taken back for reuse once every block and thread that shared
// them has let go: a fresh vector of that size is zero-filled, and its pages
// faulted in, for every chunk otherwise. Used by one thread.
class ChunkBuffers {
public:
    // A vector of n values, detached (writing does not copy); its content is
    // left from an earlier chunk when it is reused.
    QVector<double> take(int n);
    // Hands v on and keeps sharing it, to see when it comes free.
    void lend(const QVector<double> &v);

private:
    // Bounds what the buffers hold while the blocks shared them are
    // still kept elsewhere.
    static const size_t max_buffers = 16;
    std::vector<QVector<double> > m_lent;
};

} // namespace KvMeasStudio

#endif
