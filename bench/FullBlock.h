#pragma once
// Blocks for the benchmarks: the given number of tickets (200 on), newest first, of the same
// mix at every count: two tickets in five hold one letter, the rest are empty, so a block of
// 800 tickets (every number from 200 to 999) takes 1920 of the ticket area's 1995 words and
// one of 200 a quarter of that. Another variant gives every ticket with a letter another one.
#include "block/BlockImage.h"
#include "codec/CodeWords.h"

#include <QString>

#include <algorithm>

inline QString BenchBlockImage(int tickets, int variant = 0)
{
    QString data;
    for (int i = 0; i < tickets; ++i) {
        data += WordHex(0x0800 + 200 + i);
        if (i % 5 < 2)
            data += WordHex('A' + (i + variant) % 26);
        data += BlockWire::TicketEndWord;
    }
    data += BlockWire::EndMarkerWord + WordHex(200) + WordHex(201) + BlockWire::NoTicketWord +
            BlockWire::NoTicketWord;
    return SealBlockImage(data);
}

// The number of tickets BenchBlockImage(tickets, 0) and (tickets, 1) differ in.
inline int BenchBlockChangedTickets(int tickets)
{
    return tickets / 5 * 2 + std::min(tickets % 5, 2);
}
