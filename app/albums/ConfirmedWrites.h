#pragma once

#include "storage/EncryptedJsonFile.h"

#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class PodMediaService;

// Writes and removals of a model's documents that say what the pod really holds: when a request
// fails after the server may have acted on it (its answer lost, or late past its time-out), the
// document is read back and that decides whether the change happened.
namespace ConfirmedWrites {

// What a change makes of the stored text (none: no document yet); none when the text already
// holds the change.
using Edit = std::function<std::optional<QString>(const std::optional<QString> &stored)>;

// Applies the change to what is stored now and writes the result if the document is still at the
// version read; when another installation wrote in between, reads again and applies it again.
// Gives the text the document holds afterwards.
QCoro::Task<std::optional<QString>> update(EncryptedJsonFile file, std::shared_ptr<PodMediaService> storage, Edit edit);
// Makes the document hold exactly the text.
QCoro::Task<> write(EncryptedJsonFile file, std::shared_ptr<PodMediaService> storage, QString text);
QCoro::Task<> remove(EncryptedJsonFile file, std::shared_ptr<PodMediaService> storage);

} // namespace ConfirmedWrites
