#pragma once

#include "pod/transport/PodSession.h"
#include "pod/keys/KeyFiles.h"
#include "pod/resources/PodTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QIODevice;

// Reading and writing Turtle files in the pod, encrypted with the file's (or its folder's)
// individual key unless asked otherwise.
namespace PodFiles {

struct WriteOptions {
    bool createAcl = true;
    bool encrypted = true;
    QString inheritKeyFrom; // a folder whose key the file uses; empty: the file's own key
    bool overwrite = false;
    PathType pathType = PathType::relativeToData;
};

QCoro::Task<> writePod(PodSessionPtr session, QString path, QString content, WriteOptions options = {});
QCoro::Task<QString> readPod(PodSessionPtr session, QString path, PathType pathType = PathType::relativeToData);

// Files too large to hold whole (media), written and read a piece at a time to the same stored
// bytes as writePod and readPod, with the same checks and keys.
// A fresh device for each attempt of the upload, giving the content from its first byte.
using ContentSource = std::function<std::unique_ptr<QIODevice>()>;
// The content is exactly `size` bytes; a device that gives fewer or more fails the write.
QCoro::Task<> writeStream(PodSessionPtr session, QString path, ContentSource source, qint64 size, WriteOptions options = {});
// What the file holds, written to the sink (which must outlive the task) as it arrives. After a
// failure the sink may hold part of it: throw that away.
QCoro::Task<> readStream(PodSessionPtr session, QString path, QIODevice *sink, PathType pathType = PathType::relativeToData);
// What stored bytes hold: decrypted when they are an encrypted file, else as they are.
QCoro::Task<QByteArray> openStored(PodSessionPtr session, QString url, QByteArray stored);

// The stored form of the bytes encrypted under the key with a fresh IV, for the file at the URL.
// Both work in place on buffers handed over with std::move: payloads run to megabytes.
[[nodiscard]] QByteArray sealFile(const QByteArray &key, QByteArray plaintext, const QString &url,
                                  const QString &inheritKeyFrom = {});
// The bytes an encrypted file holds; throws CryptoError when it is damaged.
[[nodiscard]] QByteArray openFile(const QByteArray &key, KeyFiles::EncryptedFile file);
// The key that decrypts the encrypted file at the URL: the individual key of the file, or of the
// folder named by its inheritKeyFrom (a pod-relative path), else a key shared with the user for it.
QCoro::Task<std::optional<QByteArray>> findFileKey(PodSessionPtr session, QString fileUrl, QString inheritKeyFrom = {});
// The key a file is written with, and whether this call gave the file its key.
struct FileKey {
    QByteArray key;
    bool madeNow = false;
};
// The file's own individual key, made and recorded when it has none yet.
QCoro::Task<FileKey> fileKeyForWrite(PodSessionPtr session, QString fileUrl);
// Removes the key of a file a failed write was to make, unless the server may hold the file as this
// write sent it (notThisWrites: the file there is known to be another write's).
QCoro::Task<> forgetUnusedKey(PodSessionPtr session, QString fileUrl, bool notThisWrites = false);
// An owner-only access list for the resource, unless it has one.
QCoro::Task<> writeOwnerAclIfMissing(PodSessionPtr session, QString resourceUrl, bool isFile);
// Makes sure the folder exists and has an individual key its files can inherit.
QCoro::Task<> setInheritKeyDir(PodSessionPtr session, QString containerUrl, bool createAcl = true);

} // namespace PodFiles
