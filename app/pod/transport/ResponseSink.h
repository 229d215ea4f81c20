#pragma once

#include <QtCore/QByteArray>
#include <qcoro/qcorotask.h>

// Takes a successful answer's body as it arrives, so a large one is never held whole. The client
// waits for each write before it reads on, so a sink that has to wait (for a key, say) holds the
// download back instead of piling it up. Any throw ends the request with that error.
class ResponseSink {
public:
    virtual ~ResponseSink() = default;
    // A 2xx answer begins. A second call means the attempt before was cut short and is being
    // retried: its body starts again from the first byte.
    virtual void begin() = 0;
    virtual QCoro::Task<> write(QByteArray data) = 0;
    // The whole answer has arrived.
    virtual QCoro::Task<> finish() = 0;
};
