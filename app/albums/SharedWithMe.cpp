#include "albums/SharedWithMe.h"

QCoro::Task<> SharedWithMe::load(bool)
{
    // Nothing is shared with a visitor of the demonstration library.
    co_return;
}
