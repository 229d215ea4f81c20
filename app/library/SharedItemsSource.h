#pragma once

#include "library/MediaItem.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <qcoro/qcorotask.h>

// What the index needs from the model of items other people share with the user; keeps the
// library free of the sharing code.
class SharedItemsSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] virtual QList<MediaItem> sharedItems() const = 0;
    virtual QCoro::Task<> load(bool force) = 0;

signals:
    void changed();
};
