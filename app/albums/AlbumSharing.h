#pragma once

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

// Which albums the user shares, and with whom.
class AlbumSharing : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the model set")
public:
    using QObject::QObject;

    // The demonstration library shares nothing.
    QCoro::Task<> load() { co_return; }

signals:
    void changed();
};
