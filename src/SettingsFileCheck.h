#ifndef KVMEASSTUDIO_SETTINGSFILECHECK_H
#define KVMEASSTUDIO_SETTINGSFILECHECK_H

#include <QCoreApplication>
#include <QString>

namespace KvMeasStudio {

// Decides whether a settings file (a configuration file, or the application
// settings store) may be handed to QSettings at all. Qt's INI reader decodes
// "@Variant(...)" and "@DateTime(...)" values through QDataStream, which
// allocates whatever sizes the text claims; the application never writes
// such values, so a file holding one is refused before Qt reads it, and so
// is a file too large to read in bounded time.
//
//     const SettingsFileCheck check(fileName);
//     if (!check.accepted())
//         ... report check.reason(), leave everything as it is ...
class SettingsFileCheck {
    Q_DECLARE_TR_FUNCTIONS(KvMeasStudio::SettingsFileCheck)
public:
    static constexpr qint64 maxFileSize = 16 * 1024 * 1024;
    // Key and value of one entry, continuation lines included.
    static constexpr int maxEntryLength = 64 * 1024;

    explicit SettingsFileCheck(const QString &fileName);

    bool accepted() const { return m_reason.isEmpty(); }
    // Why the file is refused, translated; empty when it is accepted.
    QString reason() const { return m_reason; }

private:
    QString checkText(const QByteArray &text) const;

    QString m_reason;
};

} // namespace KvMeasStudio

#endif
