#pragma once

#include "core/QuelvioError.h"

#include <QtCore/QString>
#include <QtCore/QUrl>
#include <qcoro/qcorotask.h>

// Failures of account registration; the message is what the user reads.
QUELVIO_ERROR_CLASS(CssAccountException, QuelvioError)
// The server has no usable account API (not a Community Solid Server, or an older one).
QUELVIO_ERROR_CLASS(CssAccountApiNotSupportedException, CssAccountException)
QUELVIO_ERROR_CLASS(CssEmailAlreadyRegisteredException, CssAccountException)

// The scheme-prefixed form of a server text ("pods.example" → https://pods.example), as the
// sign-in screens read what the user typed.
[[nodiscard]] QUrl serverUrlFromText(const QString &serverText);

// Creates an account with a password login and, unless podName is empty, a pod, through the
// Community Solid Server's account API. Returns the new pod's URL, or an empty string when no pod
// was asked for. Nothing is cleaned up when a later step fails.
[[nodiscard]] QCoro::Task<QString> createCssAccount(QString email, QString password, QString podName,
                                                   QString serverUrl);
