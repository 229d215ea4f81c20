#pragma once

#include <QtCore/QUrl>

// Opens the provider's sign-in page where the user can answer it: the system browser in the
// application, a scripted client in tests.
class BrowserHandOff {
public:
    virtual ~BrowserHandOff() = default;
    // False when no browser could be started.
    virtual bool open(const QUrl &url) = 0;
};
