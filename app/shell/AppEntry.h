#pragma once

#include <QtCore/qglobal.h>

class QQmlApplicationEngine;

// The one symbol the host resolves in data/app.so. Loads the root onto the host's engine and
// shows the window; returns false when start-up failed.
extern "C" Q_DECL_EXPORT bool quelvioAppStart(QQmlApplicationEngine *engine);
