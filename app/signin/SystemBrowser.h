#pragma once

#include "pod/flows/BrowserHandOff.h"

// Sign-in pages open in the user's own browser, where their passwords and password managers are.
class SystemBrowser : public BrowserHandOff {
public:
    bool open(const QUrl &url) override;
};
