#pragma once

#include "pod/transport/PodSession.h"
#include <QtCore/QStringList>
#include <qcoro/qcorotask.h>

// Completes the application's folder in the pod: folders, key material, access lists and the
// permission log, one request at a time. What was created stays when a step fails, and the next
// login offers the set-up for the rest.
namespace PodSetup {

// In update mode the key files must be there and the key must verify; otherwise key material is
// created only when the encryption key file is definitely absent (404).
QCoro::Task<> initPod(PodSessionPtr session, QString securityKey, QStringList missingFolderUrls, QStringList missingFileUrls, bool updateMode);

} // namespace PodSetup
