#pragma once
#include "block/BlockWire.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// What the printer makes of a captured download: ":", 8006 hexadecimal digits, then "FF"
// 181 times, with a check word that matches the data.
struct DownloadCheck {
    bool ok = false;
    QString image;        // the block image, when its form was right
    QStringList findings; // one line per thing found, good or bad
};

inline constexpr int CapturedStreamLength = BlockWire::ImageLength + BlockWire::TrailerLength;

DownloadCheck CheckDownload(const QByteArray& stream);
// The image followed by "FF" 181 times: what the printer sends in ticket-buffer transmission.
QByteArray TransmissionStream(const QString& image);
