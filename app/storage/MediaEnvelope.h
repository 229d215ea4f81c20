#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <optional>

// The plaintext of a stored photo or video: a one-line JSON header naming the file, a line feed,
// then the file's bytes in Base64. An older form holds the Base64 alone.
namespace MediaEnvelope {

struct Contents {
    QByteArray bytes;
    std::optional<QString> name;
};

[[nodiscard]] QByteArray encode(const QString &name, const QByteArray &bytes);
// Throws MediaEnvelopeException when the text is not an envelope.
[[nodiscard]] Contents decode(QByteArrayView text);

} // namespace MediaEnvelope
