#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>

// The record kept beside the key files while a document is rewritten: the stored bytes it held
// before, and the digest and length of what is being written. With it, a write cut off on the way
// (a server that keeps part of a body) can be told from a whole one and undone.
namespace RewriteRecord {

struct Record {
    QString documentPath;              // pod-relative
    std::optional<QByteArray> former;  // none: the document did not exist
    QByteArray newDigest;              // SHA-256 of what is written
    qint64 newLength = 0;
    QString writer;                    // tells the writer its own record from another's
};

// "quelvio/encryption/rewrites/": one record per document at a time, under a name drawn from the
// document's path, so two installations never rewrite one document at once.
[[nodiscard]] QString folderPath();
[[nodiscard]] QString pathFor(const QString &documentPath);

[[nodiscard]] Record describe(const QString &documentPath, const std::optional<QByteArray> &former, const QByteArray &written);
[[nodiscard]] QString write(const Record &record, const QString &recordUrl);
// None when the record is damaged: cut off while it was written, so the document was not touched.
[[nodiscard]] std::optional<Record> read(const QString &turtle, const QString &recordUrl);

// What a stored document is, judged against the record of its rewrite.
enum class Outcome {
    written,   // the new version, whole
    untouched, // the former version (or still absent)
    damaged,   // part of the new or of the former version: put the former back
    replaced,  // another version, whole: someone wrote it since
};
// `stored`: the document's bytes, none when it does not exist. The writer itself passes what it
// sent, which tells its own cut-off body exactly from a shorter version written by someone else;
// without it, anything shorter than the new version counts as cut off.
[[nodiscard]] Outcome judge(const Record &record, const std::optional<QByteArray> &stored, const std::optional<QByteArray> &sent = std::nullopt);

} // namespace RewriteRecord
