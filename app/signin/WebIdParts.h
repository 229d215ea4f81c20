#pragma once

#include <QtCore/QString>

#include <optional>

// The pod's host and the user's folder name that a WebID such as
// "https://pods.example/alice/profile/card#me" begins with.
struct WebIdParts {
    QString podHost;
    QString userName;

    // None unless the WebID is an http(s) address whose first path segment is followed by "/".
    [[nodiscard]] static std::optional<WebIdParts> parse(const QString &webId);
};
