/*
 * Feeds a request body to Qt from front to back, out of a byte array or a source device, with
 * m_sent counting what has gone. m_size caps the total, and a source that fails or ends early
 * leaves its reason in failure().
 */
#include "pod/transport/UploadBody.h"

#include <cstring>

// m_size is read from the member, not the moved-from parameter, so m_bytes must stay declared
// before it.
UploadBody::UploadBody(QByteArray bytes) : m_bytes(std::move(bytes)), m_size(m_bytes.size())
{
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

UploadBody::UploadBody(std::unique_ptr<QIODevice> source, qint64 size) : m_source(std::move(source)), m_size(size)
{
    // A source that waits for its data tells Qt, through this device, when some has come.
    connect(m_source.get(), &QIODevice::readyRead, this, &QIODevice::readyRead);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

UploadBody::~UploadBody() = default;

qint64 UploadBody::bytesAvailable() const
{
    return (m_source ? m_source->bytesAvailable() : m_size - m_sent) + QIODevice::bytesAvailable();
}

qint64 UploadBody::fail(const QString &why)
{
    // The first reason is kept; later failures report it again.
    if (m_failure.isEmpty())
        m_failure = why;
    setErrorString(m_failure);
    return -1;
}

qint64 UploadBody::readData(char *data, qint64 maxSize)
{
    // With 10 of 12 bytes sent, a request for 8 is cut to 2, and the next call returns -1 for the
    // end.
    const qint64 wanted = std::min(maxSize, m_size - m_sent);
    if (wanted <= 0)
        return m_sent == m_size ? -1 : 0;
    if (!m_source) {
        std::memcpy(data, m_bytes.constData() + m_sent, size_t(wanted));
        m_sent += wanted;
        return wanted;
    }
    if (!m_source->isOpen() && !m_source->open(QIODevice::ReadOnly))
        return fail(m_source->errorString());
    const qint64 read = m_source->read(data, wanted);
    // Zero bytes from a sequential source only means waiting for readyRead; from a file at its
    // end, the promised size was not met.
    if (read < 0 || (read == 0 && m_source->atEnd() && !m_source->isSequential()))
        return fail(QStringLiteral("the data ended after %1 of %2 bytes (%3)").arg(m_sent).arg(m_size).arg(m_source->errorString()));
    m_sent += read;
    return read;
}
