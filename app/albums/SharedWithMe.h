#pragma once

#include "library/SharedItemsSource.h"

#include <QtQml/qqmlregistration.h>

// Albums and items that other people share with the user.
class SharedWithMe : public SharedItemsSource {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the model set")
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    using SharedItemsSource::SharedItemsSource;

    [[nodiscard]] QList<MediaItem> sharedItems() const override { return m_items; }
    [[nodiscard]] const QString &error() const { return m_error; }
    Q_INVOKABLE bool isSharedOut(const QString &url) const { return m_sharedOut.contains(url); }

    QCoro::Task<> load(bool force) override;
    // Drops the signed-out user's data, so the next user never sees it.
    void forgetUser();

private:
    QList<MediaItem> m_items;
    QSet<QString> m_sharedOut;
    QString m_error;
};
