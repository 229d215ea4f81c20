/*
 * Passes on the thumbnail cache's reason, or empty without one.
 */
#include "media/preview/UnreadablePictures.h"

#include "media/ThumbnailCache.h"

QString UnreadablePictures::reasonOf(const QString &url) const
{
    return ThumbnailCache::instance().unreadable(url).value_or(QString());
}
