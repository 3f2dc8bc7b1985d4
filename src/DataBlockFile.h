#ifndef KVMEASSTUDIO_DATABLOCKFILE_H
#define KVMEASSTUDIO_DATABLOCKFILE_H

#include <QList>
#include <QSharedPointer>
#include <QString>

namespace KvMeasStudio {

class DataBlock;

// The raw data block file: for each sample index up to the shortest block
// (a missing block counts as empty), one little-endian IEEE 754 double per
// channel in list order; no header.
class DataBlockFile {
public:
    enum Result { Written, NoData, NotOpened, WriteFailed };

    static int frameCount(const QList<QSharedPointer<DataBlock> > &blocks);

    // Writes the file, truncating an existing one. Without a frame to write
    // (NoData) the file is not touched. A file that could not be written
    // completely is removed; *error (when given) then holds the file error.
    static Result write(const QString &fileName, const QList<QSharedPointer<DataBlock> > &blocks,
                        QString *error = nullptr);
};

} // namespace KvMeasStudio

#endif
