#include "DataBlockFile.h"

#include "DataBlock.h"

#include <QFile>
#include <QFileInfo>
#include <QVector>
#include <QtEndian>
#include <algorithm>
#include <cstring>

namespace KvMeasStudio {

namespace {
// Frames are written in pieces of about this many bytes, so that a long
// block never needs a second copy of the whole file in memory.
const int chunkBytes = 1 << 20;
} // namespace

int DataBlockFile::frameCount(const QList<QSharedPointer<DataBlock> > &blocks)
{
    if (blocks.isEmpty())
        return 0;
    int frames = -1;
    for (const QSharedPointer<DataBlock> &block : blocks) {
        const int len = block ? block->values().size() : 0;
        frames = frames < 0 ? len : std::min(frames, len);
    }
    return frames;
}

DataBlockFile::Result DataBlockFile::write(const QString &fileName, const QList<QSharedPointer<DataBlock> > &blocks,
                                           QString *error)
{
    // An empty file would only replace what is there with nothing.
    const int frames = frameCount(blocks);
    if (frames == 0)
        return NoData;

    QFile file(fileName);
    // Unbuffered: a failed write shows at the call that failed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
        if (error)
            *error = file.errorString();
        return NotOpened;
    }

    QVector<QVector<double> > values;
    values.reserve(blocks.size());
    for (const QSharedPointer<DataBlock> &block : blocks)
        values.append(block ? block->values() : QVector<double>());

    const int frameBytes = int(sizeof(double)) * std::max(1, values.size());
    const int framesPerChunk = std::max(1, chunkBytes / frameBytes);
    QByteArray chunk;
    bool ok = true;
    for (int first = 0; ok && first < frames; first += framesPerChunk) {
        const int end = std::min(frames, first + framesPerChunk);
        chunk.resize((end - first) * int(sizeof(double)) * values.size());
        uchar *out = reinterpret_cast<uchar *>(chunk.data());
        for (int f = first; f < end; ++f) {
            for (const QVector<double> &ch : qAsConst(values)) {
                quint64 bits;
                const double v = ch.at(f);
                std::memcpy(&bits, &v, sizeof bits);
                qToLittleEndian(bits, out);
                out += sizeof bits;
            }
        }
        ok = file.write(chunk) == chunk.size();
    }
    ok = ok && file.flush();
    if (ok) {
        file.close();
        ok = file.error() == QFileDevice::NoError;
    }
    if (ok)
        return Written;

    if (error)
        *error = file.errorString();
    file.close();
    // Only a plain file goes; a device, or a link and what it leads to, stays.
    const QFileInfo info(fileName);
    if (info.isFile() && !info.isSymLink())
        QFile::remove(fileName);
    return WriteFailed;
}

} // namespace KvMeasStudio
