/*
 * Sorts read failures into those that wait for the keys and those shown as an error, and resets
 * the shared state at sign-out.
 */
#include "albums/PodBackedModel.h"

#include "albums/FailureText.h"
#include "core/Detach.h"
#include "core/Log.h"
#include "storage/PodKeys.h"
#include "storage/PodMediaService.h"
#include "storage/StorageErrors.h"

void PodBackedModel::readFailed(std::exception_ptr failure, const Storage &storage, const char *what)
{
    try {
        std::rethrow_exception(failure);
    } catch (const SecurityKeyNeeded &) {
        // One wait is enough, however many reads fail meanwhile.
        if (m_waitingForKeys || !storage)
            return;
        m_waitingForKeys = true;
        const quint64 user = m_user;
        detach(storage->keys().unlocked(), this, "waiting for the keys to read a model", [this, storage, user] {
            // Cleared before load(), so that a read failing again for want of keys can wait again.
            m_waitingForKeys = false;
            if (m_user == user && m_storage == storage)
                load();
        });
    } catch (...) {
        m_error = failureText(failure);
        QUELVIO_LOG << "could not read the " << what << ": " << m_error;
    }
}

void PodBackedModel::forgetUserState()
{
    // Emits nothing; the derived model announces the change after clearing its own data.
    ++m_user;
    m_error.clear();
    m_loaded = false;
    m_demo = false;
    m_waitingForKeys = false;
}
