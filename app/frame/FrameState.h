/*
 * Offers one section to QML as a property: restore fills it from the settings, select replaces it,
 * and changed announces either.
 */
#pragma once

#include "browser/LibrarySection.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The section the frame shows, remembered across starts.
class FrameState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(LibrarySection::Section section READ section WRITE select NOTIFY changed)
public:
    static constexpr const char *sectionKey = "quelvio.sectionIndex";

    explicit FrameState(QObject *parent = nullptr);

    [[nodiscard]] LibrarySection::Section section() const { return m_section; }
    void select(LibrarySection::Section section);
    QCoro::Task<> restore();

signals:
    void changed();

private:
    LibrarySection::Section m_section = LibrarySection::Library;
    // Set by every select, even one that changes nothing, so that a restore still waiting gives
    // way.
    bool m_chosen = false;
};
