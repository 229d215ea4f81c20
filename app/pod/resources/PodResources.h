#pragma once

#include "pod/transport/PodSession.h"
#include "pod/resources/PodTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class QIODevice;
class ResponseSink;
struct ContainerListing;

// Requests on single pod resources, signed as the signed-in user. Only a definite 404 means
// absent; every other refusal or failure is an error.
namespace PodResources {

QCoro::Task<QByteArray> getResource(PodSessionPtr session, QString url);
// The same, with the body handed to the sink as it arrives (the sink must outlive the task).
QCoro::Task<> getResource(PodSessionPtr session, QString url, ResponseSink *sink);
// Never throws for an unexpected status: that is `unknown`.
QCoro::Task<ResourceStatus> checkResourceStatus(PodSessionPtr session, QString url, bool isFile = true, bool useHead = false);
// PUT when replacing a file; otherwise POST with a slug to the parent container.
QCoro::Task<> createResource(PodSessionPtr session, QString url, QByteArray content = {}, ResourceContentType contentType = ResourceContentType::turtleText,
                             bool isFile = true, bool replaceIfExist = true);
// PUT of a file too large for memory: each attempt sends a fresh device from the source, which
// must give exactly `size` bytes.
QCoro::Task<> putResource(PodSessionPtr session, QString url, std::function<std::unique_ptr<QIODevice>()> source, qint64 size,
                          ResourceContentType contentType);
// The same for a file that must not exist yet: the server itself refuses to put it over one that
// is there (If-None-Match), whoever stored that. False when it refused.
QCoro::Task<bool> putNewResource(PodSessionPtr session, QString url, std::function<std::unique_ptr<QIODevice>()> source, qint64 size,
                                 ResourceContentType contentType);
// The first `length` bytes of a file and its whole size; none when it is absent.
struct ResourceStart {
    QByteArray bytes;
    // -1 when the file is shorter than `length` (and `bytes` then empty).
    qint64 size = 0;
};
QCoro::Task<std::optional<ResourceStart>> getResourceStart(PodSessionPtr session, QString url, qint64 length);
// A 404 throws ResourceNotExistException.
QCoro::Task<> deleteResource(PodSessionPtr session, QString url, ResourceContentType contentType);
QCoro::Task<ContainerListing> getResourcesInContainer(PodSessionPtr session, QString url);
QCoro::Task<> updateFileByQuery(PodSessionPtr session, QString url, QString query);
QCoro::Task<QString> updateAclFileContent(PodSessionPtr session, QString url, QString turtle);
QCoro::Task<> createDir(PodSessionPtr session, QString url);
// Deletes the resource's ACL when there is one.
QCoro::Task<> deleteAclForResource(PodSessionPtr session, QString url);

} // namespace PodResources
