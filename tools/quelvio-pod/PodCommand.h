#pragma once

#include <QtCore/QStringList>
#include <qcoro/qcorotask.h>

// One run of quelvio-pod: signs in, runs the command, and gives the exit code. Output goes to
// standard output; failures to standard error as the error's text form.
QCoro::Task<int> runPodCommand(QStringList arguments);
