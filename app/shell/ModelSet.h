#pragma once

#include "pod/transport/PodSession.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtQml/QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <map>
#include <memory>

class ViewPrefs;
class Favourites;
class Albums;
class SharedWithMe;
class AlbumSharing;
class MediaIndex;
class People;
class PodMediaService;

Q_MOC_INCLUDE("shell/ViewPrefs.h")
Q_MOC_INCLUDE("albums/Favourites.h")
Q_MOC_INCLUDE("albums/Albums.h")
Q_MOC_INCLUDE("albums/SharedWithMe.h")
Q_MOC_INCLUDE("albums/AlbumSharing.h")
Q_MOC_INCLUDE("library/MediaIndex.h")
Q_MOC_INCLUDE("people/People.h")

// The seven long-lived models every screen shares, and the signed-in user's storage they read.
// Each model is created the first time a screen reads it and lives as long as the set; the
// storage comes with each sign-in and goes at sign-out.
class ModelSet : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(ViewPrefs *viewPrefs READ viewPrefs CONSTANT)
    Q_PROPERTY(Favourites *favourites READ favourites CONSTANT)
    Q_PROPERTY(Albums *albums READ albums CONSTANT)
    Q_PROPERTY(SharedWithMe *sharedWithMe READ sharedWithMe CONSTANT)
    Q_PROPERTY(AlbumSharing *albumSharing READ albumSharing CONSTANT)
    Q_PROPERTY(MediaIndex *mediaIndex READ mediaIndex CONSTANT)
    Q_PROPERTY(People *people READ people CONSTANT)
public:
    explicit ModelSet(QObject *parent = nullptr);
    ~ModelSet() override;

    [[nodiscard]] ViewPrefs *viewPrefs();
    [[nodiscard]] Favourites *favourites();
    [[nodiscard]] Albums *albums();
    [[nodiscard]] SharedWithMe *sharedWithMe();
    [[nodiscard]] AlbumSharing *albumSharing();
    [[nodiscard]] MediaIndex *mediaIndex();
    [[nodiscard]] People *people();

    // The signed-in user's media storage; null while nobody is signed in.
    [[nodiscard]] const std::shared_ptr<PodMediaService> &storage() const { return m_storage; }
    // Installs the storage of the session (null: nobody is signed in) into the models.
    void installSession(const PodSessionPtr &session);

    void classBegin() override {}
    // Follows the sign-ins of the engine's login from here on.
    void componentComplete() override;

    // Started once the frame has drawn, so loading never delays the first picture.
    Q_INVOKABLE void loadFrameModels();

    // Model names in the order they were registered, and those created so far.
    [[nodiscard]] QStringList registered() const;
    [[nodiscard]] QStringList created() const { return m_created; }
    // What the models hold of a user, dropped when nobody is signed in any more.
    void forgetUserData();

private:
    void settleMoves(const std::shared_ptr<PodMediaService> &storage);

    // The registration order: the constructor adds the models in exactly this order.
    enum Slot : size_t {
        ViewPrefsSlot,
        FavouritesSlot,
        AlbumsSlot,
        SharedWithMeSlot,
        AlbumSharingSlot,
        MediaIndexSlot,
        PeopleSlot,
    };

    struct Registration {
        QString name;
        std::function<QObject *()> create;
        QObject *instance = nullptr;
    };

    template <typename T> void add(const QString &name, std::function<T *()> create);
    template <typename T> T *get(Slot slot);

    std::vector<Registration> m_registrations;
    QStringList m_created;
    std::shared_ptr<PodMediaService> m_storage;
};
