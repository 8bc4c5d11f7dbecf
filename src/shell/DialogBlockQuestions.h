#pragma once
#include "block/BlockCommands.h"

class QWidget;

// The block commands' questions as the window asks them: message boxes through the dialog seam.
class DialogBlockQuestions : public BlockQuestions {
public:
    explicit DialogBlockQuestions(QWidget* parent) : m_parent(parent) {}

    void badTicketNumber(int lowest, int highest) override;
    void cannotCompile(const QString& error) override;
    bool replaceMalformedBlock() override;
    void noEndMarker() override;
    bool overwriteTicket(int number) override;
    void tooBig(int neededDigits, int freeDigits) override;
    bool changeDamagedBlock(const QString& damage) override;

private:
    QWidget* m_parent;
};
