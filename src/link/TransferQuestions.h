#pragma once

// What a transfer session asks before it takes the line. The window asks with message boxes;
// quillet-cli answers from its arguments (the user started the verb, so the printer is ready).
class TransferQuestions {
public:
    virtual ~TransferQuestions() = default;
    // The printer must be in ticket buffer capture (parameter 78); false cancels the download.
    virtual bool startCapture() = 0;
    // Before an upload opens the line; false cancels it (in the window, the list it replaces
    // and a changed ticket are at stake).
    virtual bool startUpload() = 0;
};
