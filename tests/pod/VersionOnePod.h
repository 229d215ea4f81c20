#pragma once

// A pod as an older installation left it: key files of version 1 (keys derived by plain digests,
// no salt) and one file with its own key.

#include "PodTestServer.h"
#include "pod/crypto/Crypto.h"
#include "pod/keys/KeyFiles.h"
#include "pod/resources/PodPaths.h"
#include "pod/resources/PodResources.h"

namespace VersionOnePod {

struct Contents {
    QByteArray fileKey;
    QString filePath = QStringLiteral("quelvio/data/old.ttl");
    QString privateKey = QStringLiteral("-----BEGIN PRIVATE KEY-----\nold\n");
};

// Writes the version 1 key files; `others` goes into the individual keys as a later version's statements.
inline Contents create(const PodSessionPtr &session, const QString &securityKey, const TripleMap &others = {})
{
    Contents contents;
    const QString webId = session->webId();
    const QByteArray master = Crypto::sha256(securityKey.toUtf8()).toHex().left(32);
    const QByteArray iv = Crypto::randomBytes(16);
    const QString encUrl = getFileUrl(getEncKeyPath(), webId);
    const KeyFiles::EncryptionKeyFile keys{QString::fromLatin1(Crypto::sha224(securityKey.toUtf8()).toHex().left(32)),
                                           QString::fromLatin1(iv.toBase64()),
                                           QString::fromLatin1(Crypto::aesCbcEncrypt(master, iv, contents.privateKey.toUtf8()).toBase64()),
                                           {}, 1};
    QuelvioTest::runTask(PodResources::createResource(session, encUrl, KeyFiles::writeEncryptionKeyFile(keys, encUrl).toUtf8()));
    contents.fileKey = Crypto::randomBytes(32);
    const QByteArray keyIv = Crypto::randomBytes(16);
    const QString indUrl = getFileUrl(getIndKeyPath(), webId);
    KeyFiles::IndividualKeyTable table;
    table[getFileUrl(contents.filePath, webId)] = {contents.filePath,
                                                   QString::fromLatin1(Crypto::aesCtrEncrypt(master, keyIv, contents.fileKey.toBase64()).toBase64()),
                                                   QString::fromLatin1(keyIv.toBase64()), {}};
    QuelvioTest::runTask(PodResources::createResource(session, indUrl, KeyFiles::writeIndividualKeyFile(table, indUrl, others).toUtf8()));
    return contents;
}

} // namespace VersionOnePod
