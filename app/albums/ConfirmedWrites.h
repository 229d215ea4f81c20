#pragma once

#include "storage/EncryptedJsonFile.h"

#include <memory>
#include <qcoro/qcorotask.h>

class PodMediaService;

// Writes and removals of a model's documents that say what the pod really holds: when a request
// fails after the server may have acted on it (its answer lost, or late past its time-out), the
// document is read back and that decides whether the change happened.
namespace ConfirmedWrites {

QCoro::Task<> write(EncryptedJsonFile file, std::shared_ptr<PodMediaService> storage, QString text);
QCoro::Task<> remove(EncryptedJsonFile file, std::shared_ptr<PodMediaService> storage);

} // namespace ConfirmedWrites
