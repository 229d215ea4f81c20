#pragma once

#include "browser/MediaBrowserState.h"
#include "media/preview/MediaInfo.h"
#include "media/preview/MediaPreview.h"

#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

// How the browser opens the preview and the information dialog (Parts 10.2, 6.5): the item and
// its sequence come from the browser's state, the dialogs get them whole.
class PreviewLinks : public QObject {
    Q_OBJECT
    QML_ELEMENT
public:
    using QObject::QObject;

    // A file of the page opens with the view's sorted files as its sequence; gives its URL, or
    // an empty text when the entry is no file.
    Q_INVOKABLE QString openPage(MediaBrowserState *state, MediaPreview *preview, int pageIndex) const;
    // The URL of the page's file at `pageIndex` when it is known to give no picture (damaged, cut
    // short, too large): such a file opens its information instead of the preview. Else empty.
    Q_INVOKABLE QString withoutPictureAt(MediaBrowserState *state, int pageIndex) const;
    // The memory's items are the sequence, opened on its first.
    Q_INVOKABLE QString openMemory(MediaBrowserState *state, MediaPreview *preview, int memory) const;
    // The item at `url` in the state's list, in the view's sorted files.
    Q_INVOKABLE QString openUrl(MediaBrowserState *state, MediaPreview *preview, const QString &url) const;
    // The item the keyboard is on (else the first selected file).
    Q_INVOKABLE QString focusedUrl(MediaBrowserState *state) const;
    Q_INVOKABLE bool showInfo(MediaBrowserState *state, MediaInfo *info, const QString &url) const;
};
