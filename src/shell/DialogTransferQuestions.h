#pragma once
#include "link/TransferQuestions.h"

class LinkHost;

// The transfer session's questions as the window asks them: message boxes through the dialog
// seam, about the block and the ticket of the main window.
class DialogTransferQuestions : public TransferQuestions {
public:
    explicit DialogTransferQuestions(LinkHost& host) : m_host(host) {}

    bool startCapture() override;
    bool startUpload() override;

private:
    LinkHost& m_host;
};
