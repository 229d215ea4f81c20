#pragma once

#include <QtCore/QTimer>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

// Resumes after the time has passed, the event loop running meanwhile.
inline QCoro::Task<> pause(int msecs)
{
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(msecs);
    co_await timer;
}
