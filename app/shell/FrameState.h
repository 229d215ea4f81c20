/*
 * Keeps a section index for QML, which writes it through select(), so a property assignment and a
 * direct call take the same path.
 */
#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// The section the frame shows, remembered across starts.
class FrameState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int section READ section WRITE select NOTIFY changed)
public:
    static constexpr const char *sectionKey = "quelvio.sectionIndex";

    explicit FrameState(QObject *parent = nullptr);

    [[nodiscard]] int section() const { return m_section; }
    void select(int section);
    QCoro::Task<> restore();

signals:
    void changed();

private:
    // Starts at 0, the index of LibrarySection::library.
    int m_section = 0;
    bool m_chosen = false;
};
