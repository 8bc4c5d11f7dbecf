#pragma once
#include "codec/DescriptionFiles.h"
#include "codec/TokenSink.h"

// Replaces the sink's whole text with the rendering of the ticket whose start word has the
// number, from the block image. Each rendering starts with no carriage return pending.
void RenderTicket(const QString& blockImage, int ticketNumber, const CodeDescriptionFiles& codes,
                  TokenSink& sink);

// The same, into a run list.
RunList RenderTicketRuns(const QString& blockImage, int ticketNumber, const CodeDescriptionFiles& codes);
// The ticket whose start word is at the position (as FindTicketStart gives it), without looking
// for it again: for callers that render many tickets of one image.
RunList RenderTicketRunsAt(const QString& blockImage, int startPosition, const CodeDescriptionFiles& codes);

// Position of the first ticket start word with the number, scanning every word position of
// the image as rendering does; 0 when there is none.
int FindTicketStart(const QString& blockImage, int ticketNumber);
