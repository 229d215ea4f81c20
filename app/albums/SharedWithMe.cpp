#include "albums/SharedWithMe.h"

QCoro::Task<> SharedWithMe::load(bool)
{
    // Nothing is shared with a visitor of the demonstration library.
    co_return;
}

void SharedWithMe::forgetUser()
{
    m_items.clear();
    m_sharedOut.clear();
    m_error.clear();
    emit changed();
}
