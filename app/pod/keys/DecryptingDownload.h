#pragma once

#include "pod/keys/EncryptedFileDecoder.h"
#include "pod/transport/PodSession.h"
#include "pod/transport/ResponseSink.h"

#include <QtCore/QString>
#include <memory>
#include <optional>

class QIODevice;

// The answer to a GET of a stored file, written to a sink as what the file holds: decrypted with
// the key the file's header names, looked up while the download waits. A retry after an answer
// cut short goes on where the sink stands, if the file is still the same one.
class DecryptingDownload final : public ResponseSink {
public:
    DecryptingDownload(PodSessionPtr session, QString fileUrl, QIODevice *sink);
    ~DecryptingDownload() override;

    void begin() override;
    QCoro::Task<> write(QByteArray data) override;
    QCoro::Task<> finish() override;

private:
    // The header of this attempt's file; throws when the file is another than the sink has part of.
    void takeHeader();

    PodSessionPtr m_session;
    QString m_url;
    QIODevice *m_sink;
    std::unique_ptr<EncryptedFileDecoder> m_decoder;
    std::optional<KeyFiles::EncryptedFile> m_header;
    std::optional<QByteArray> m_key;
};
