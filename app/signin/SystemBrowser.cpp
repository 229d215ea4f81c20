/*
 * Passes an address to the desktop's URL handler and returns its answer.
 */
#include "signin/SystemBrowser.h"

#include <QtGui/QDesktopServices>

bool SystemBrowser::open(const QUrl &url)
{
    return QDesktopServices::openUrl(url);
}
