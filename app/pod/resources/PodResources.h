#pragma once

#include "pod/transport/PodSession.h"
#include "pod/resources/PodTypes.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <qcoro/qcorotask.h>

struct ContainerListing;

// Requests on single pod resources, signed as the signed-in user. Only a definite 404 means
// absent; every other refusal or failure is an error.
namespace PodResources {

QCoro::Task<QByteArray> getResource(PodSessionPtr session, QString url);
// Never throws for an unexpected status: that is `unknown`.
QCoro::Task<ResourceStatus> checkResourceStatus(PodSessionPtr session, QString url, bool isFile = true, bool useHead = false);
// PUT when replacing a file; otherwise POST with a slug to the parent container.
QCoro::Task<> createResource(PodSessionPtr session, QString url, QByteArray content = {}, ResourceContentType contentType = ResourceContentType::turtleText,
                             bool isFile = true, bool replaceIfExist = true);
// A 404 throws ResourceNotExistException.
QCoro::Task<> deleteResource(PodSessionPtr session, QString url, ResourceContentType contentType);
QCoro::Task<ContainerListing> getResourcesInContainer(PodSessionPtr session, QString url);
QCoro::Task<> updateFileByQuery(PodSessionPtr session, QString url, QString query);
QCoro::Task<QString> updateAclFileContent(PodSessionPtr session, QString url, QString turtle);
QCoro::Task<> createDir(PodSessionPtr session, QString url);
// Deletes the resource's ACL when there is one.
QCoro::Task<> deleteAclForResource(PodSessionPtr session, QString url);

} // namespace PodResources
