/*
 * Hands a URL to the desktop; failure is logged, signalled and returned as false.
 */
#include "ui/Links.h"

#include "core/Log.h"

#include <QtGui/QDesktopServices>

bool Links::open(const QUrl &url)
{
    if (QDesktopServices::openUrl(url))
        return true;
    QUELVIO_WARN << "No browser could be opened for " << url.toString();
    emit unopened(url);
    return false;
}
