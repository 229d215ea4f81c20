/*
 * Lets a test answer folder listings with a function of its own, behind the LibrarySource
 * interface. The factory returns only that interface, in shared ownership.
 */
#pragma once

#include "library/LibrarySource.h"
#include "library/LibraryWalk.h"

#include <memory>

// A library whose folders list what the test's lister says.
class ScriptedLibrary : public LibrarySource {
public:
    ScriptedLibrary(QString root, FolderLister list, QString owner) : m_root(std::move(root)), m_list(std::move(list)), m_owner(std::move(owner)) {}

    QString rootPath() const override { return m_root; }
    QString owner() const override { return m_owner; }
    QCoro::Task<QList<MediaItem>> listFolder(QString path, QList<MediaKind>) override
    {
        // The requested media kinds are ignored, so the lister's items come back unfiltered. An
        // exception from the lister's task passes on to whoever awaits this one.
        QCoro::Task<QList<MediaItem>> listing = m_list(path);
        co_return co_await listing;
    }

private:
    QString m_root;
    FolderLister m_list;
    QString m_owner;
};

inline std::shared_ptr<LibrarySource> scriptedLibrary(QString root, FolderLister list,
                                                      QString owner = QStringLiteral("http://localhost:3000/alice/profile/card#me"))
{
    return std::make_shared<ScriptedLibrary>(std::move(root), std::move(list), std::move(owner));
}
