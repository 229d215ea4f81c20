#pragma once

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <optional>

// One member of a container as its listing describes it.
struct ContainerEntry {
    // The member's segment as the server wrote it (percent-encoding kept), without a trailing "/".
    QString name;
    // The absolute URL the listing gives, resolved against the container.
    QString url;
    // dc:modified, else posix:mtime.
    std::optional<QDateTime> modified;
    // posix:size in bytes.
    std::optional<qint64> size;
};

struct ContainerListing {
    QList<ContainerEntry> files;
    QList<ContainerEntry> subDirs;

    [[nodiscard]] QStringList fileNames() const;
    [[nodiscard]] QStringList subDirNames() const;
};

// Reads the body of a container GET as Turtle against the container's URL. The members are the
// objects of the container's ldp:contains and every other subject typed ldp:Resource or
// ldp:Container, in the order the listing names them. A member is a container when it is typed
// ldp:Container (or ldp:BasicContainer) or its URL ends in "/". Only direct members count: an
// IRI outside the container, or whose segment hides "/", ".", "..", is left out with a log line,
// since later calls would send the user's credentials to it. Throws TurtleParseException naming
// the container when the body is not Turtle.
[[nodiscard]] ContainerListing parseContainerListing(const QString &body, const QString &containerUrl);
