/*
 * Announces changed only when the value differs, once it is already stored.
 */
#include "core/SignInState.h"

SignInState &SignInState::instance()
{
    static SignInState state;
    return state;
}

void SignInState::setSignedIn(bool signedIn)
{
    if (m_signedIn == signedIn)
        return;
    m_signedIn = signedIn;
    emit changed();
}
