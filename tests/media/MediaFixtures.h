#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

// A picture of tests/fixtures/media/, made by tools/make-test-media.sh and committed.
inline QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(QUELVIO_MEDIA_FIXTURES "/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}
