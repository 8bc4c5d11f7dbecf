#pragma once
#include "codec/TextRun.h"

#include <QByteArray>
#include <optional>

// The editor's own clipboard format: runs with their colours, so that copying a token within
// the program keeps its meaning. Data from elsewhere that does not read cleanly gives nothing.
namespace RunsMime {
QByteArray encode(const RunList& runs);
std::optional<RunList> decode(const QByteArray& data);
} // namespace RunsMime
