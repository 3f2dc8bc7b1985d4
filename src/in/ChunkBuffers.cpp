#include "ChunkBuffers.h"

#include <atomic>

namespace KvMeasStudio {

QVector<double> ChunkBuffers::take(int n)
{
    // The latest freed first: the likeliest to be still in a cache.
    for (auto it = m_lent.rbegin(); it != m_lent.rend(); ++it) {
        if (!it->isDetached())
            continue;
        // The last other user's reads of the samples come before our writes.
        std::atomic_thread_fence(std::memory_order_acquire);
        QVector<double> v = std::move(*it);
        m_lent.erase(std::next(it).base());
        if (v.capacity() >= n) {
            v.resize(n);
            return v;
        }
        break;
    }
    return QVector<double>(n);
}

void ChunkBuffers::lend(const QVector<double> &v)
{
    if (v.capacity() == 0)
        return;
    if (m_lent.size() >= max_buffers)
        m_lent.erase(m_lent.begin());
    m_lent.push_back(v);
}

} // namespace KvMeasStudio
