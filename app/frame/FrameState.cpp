/*
 * Keeps the shown section and its stored copy in step: construction starts an asynchronous read,
 * while select changes the value, announces it and writes it back.
 */
#include "frame/FrameState.h"

#include "core/SettingsStore.h"

FrameState::FrameState(QObject *parent) : QObject(parent)
{
    restore();
}

void FrameState::select(LibrarySection::Section section)
{
    section = LibrarySection::fromStoredIndex(section);
    m_chosen = true;
    if (section == m_section)
        return;
    m_section = section;
    emit changed();
    writeSetting(QLatin1StringView(sectionKey), int(section));
}

QCoro::Task<> FrameState::restore()
{
    // The object may be destroyed during the wait, so self is tested before m_chosen is touched.
    QPointer<FrameState> self(this);
    const QStringList keys{QString::fromLatin1(sectionKey)};
    const QVariantMap stored = co_await readSettings(keys);
    // A choice made while the setting was read wins over the remembered one.
    if (!self || m_chosen)
        co_return;
    bool isNumber = false;
    const int index = stored.value(QLatin1StringView(sectionKey)).toInt(&isNumber);
    // A missing or non-numeric value falls back to Library.
    const LibrarySection::Section section = isNumber ? LibrarySection::fromStoredIndex(index) : LibrarySection::Library;
    if (section != m_section) {
        m_section = section;
        emit changed();
    }
}
