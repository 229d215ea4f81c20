#pragma once

#include <QtCore/QObject>

// Whether a user is signed in, for the models that switch between the pod and the
// demonstration library. The session sets it; everything else only reads it.
class SignInState : public QObject {
    Q_OBJECT
public:
    static SignInState &instance();

    [[nodiscard]] bool isSignedIn() const { return m_signedIn; }
    void setSignedIn(bool signedIn);

signals:
    void changed();

private:
    bool m_signedIn = false;
};
