#pragma once

#include "pod/resources/PodTypes.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <utility>

// Where the application's data lives in a pod, and how paths become URLs and back.
//
// Paths are relative to the pod root, have no leading "/" and are kept in canonical form:
// every segment percent-decoded and re-encoded the way encodeURIComponent does (the form the
// Community Solid Server writes in its listings). Building a URL or a path refuses empty, "."
// and ".." segments and encoded "/" or "\" with InvalidPathException, so no spelling reaches
// a resource the canonical path does not name. Safe to call from any thread.

// Names the application folder: `name` when non-empty, else the canonical name. The name must be
// one plain URL segment (letters, digits and -._~!*'()), or InvalidPathException is thrown.
void setAppDirName(const QString &name = {});
// The application folder; the canonical name until setAppDirName is called.
[[nodiscard]] QString appDirName();
// The platform's application name, trimmed, in lower case, white space runs replaced by "_".
[[nodiscard]] QString canonicalAppName();

// The application folder and its folders, in set-up order.
[[nodiscard]] QStringList appFolderPaths();
// The files the set-up creates in each folder, by folder path, in set-up order.
[[nodiscard]] QList<std::pair<QString, QStringList>> defaultFolderFiles();

[[nodiscard]] QString getDataDirPath();
[[nodiscard]] QString getEncDirPath();
[[nodiscard]] QString getSharedDirPath();
[[nodiscard]] QString getEncKeyPath();
[[nodiscard]] QString getIndKeyPath();
[[nodiscard]] QString getPubKeyPath();
[[nodiscard]] QString getPubIndKeyPath();
[[nodiscard]] QString getAuthUserIndKeyPath();
[[nodiscard]] QString getSharedKeyFilePath();
[[nodiscard]] QString getPermLogFilePath();

// The path in canonical form; a trailing "/" is kept.
[[nodiscard]] QString canonicalPodPath(const QString &path);

// Origin, "/", first path segment of the WebID and "/". Throws PodError "WebID is null" for a
// text that is no http(s) URL and "Invalide WebID (…)" for fewer than two path segments.
[[nodiscard]] QString getPodRoot(const QString &webId);
[[nodiscard]] QString getFileUrl(const QString &path, const QString &webId);
// As getFileUrl, always ending in "/".
[[nodiscard]] QString getDirUrl(const QString &path, const QString &webId);
// An absoluteUrl path is returned unchanged; the others are anchored and passed to
// getFileUrl or getDirUrl.
[[nodiscard]] QString generateResourceUrlFromPath(PathType pathType, const QString &path, bool isFile,
                                                  const QString &webId);
// The canonical path after the pod name; a container's path ends in "/". The pod root gives "".
[[nodiscard]] QString extractResourcePathFromUrl(const QString &url, bool isFile = true);
// The owner's WebID: origin + "/" + first path segment + "/profile/card#me".
[[nodiscard]] QString generateWebIdFromResourceUrl(const QString &url);
// Backslashes become "/", then the data folder is put in front unless the path already lies in it.
[[nodiscard]] QString normalizeFilePath(const QString &path);
// The URL itself when it ends in ".acl", else its ".acl" (a container's with exactly one "/").
[[nodiscard]] QString getResAclFile(const QString &url, bool isFile = true);

// The well-known files, their ".acl" files and each folder's ".acl", as canonical paths.
[[nodiscard]] QStringList protectedFilePaths();
// Whether the URL names a protected file in any spelling (case too, for servers on
// case-insensitive disks). A URL that has no canonical path counts as protected.
[[nodiscard]] bool isFileProtected(const QString &url);
