// The QXV sentences on text and bytes: checksums against hand-computed digits, field extraction, reply and
// transducer-sentence decoding, and the sampling of a run driven through its handlers.

#include "plugins/QVNShaft_QXV/QVNShaft_QXV_Protocol.h"
#include "tests/plugins/qxv/QxvTestLink.h"

#include <gtest/gtest.h>

namespace qxv {
namespace {

using test::MemoryLink;
using test::RowLog;

TEST(QxvText, ChecksumsMatchHandComputedDigits) {
    // "MRX,LQT1": 77+82+88+44+76+81+84+49 = 581 = 0x245 -> "45"; "MRX,LQT0" one less -> "44".
    EXPECT_EQ(SumChecksum("MRX,LQT1"), "45");
    EXPECT_EQ(SumChecksum("MRX,LQT0"), "44");
    EXPECT_EQ(SumChecksum(""), "00");
    // XOR of "IIXDR,G,95.3,R,001" is 0x7B, the digits the unit sends with that sentence.
    EXPECT_EQ(NMEAChecksum("IIXDR,G,95.3,R,001"), "7B");
    EXPECT_EQ(requestSentence(1), QByteArray("$MRX,LQT1*45\r\n"));
    EXPECT_EQ(requestSentence(0), QByteArray("$MRX,LQT0*44\r\n"));
}

TEST(QxvText, ExtractNMEAFieldCutsAtTheFirstSeparatorInOrder) {
    struct Case {
        QString text, field, rest;
    } cases[] = {
        {"IIXDR,G,1", "IIXDR", "G,1"}, {"001*7B\r\n", "001", "7B\r\n"},
        {"a*b,c", "a*b", "c"}, // a comma anywhere wins over an earlier "*"
        {"7B\r\n", "7B", "\n"},        {"7B\n", "7B", ""},
        {"last", "last", ""},          {"", "", ""},
    };
    for (const Case& c : cases) {
        QString text = c.text;
        EXPECT_EQ(ExtractNMEAField(text), c.field) << c.text.toStdString();
        EXPECT_EQ(text, c.rest) << c.text.toStdString();
    }
    EXPECT_EQ(StripCRLF("$A*00\r\nx\r\n"), "$A*00x\r\n");
}

QByteArray reply(const QString& body, bool lower = false) {
    QString sum = SumChecksum(body);
    if (lower)
        sum = sum.toLower();
    return ('$' + body + '*' + sum + "\r\n").toLatin1();
}

TEST(QxvText, RepliesAreAcceptedOnlyWithPrefixChecksumAndSixFields) {
    const QByteArray request = requestSentence(1);
    const std::optional<ShaftValues> good = decodeReply(request, reply("MRX,LQT1,A,812.5,96.4,8201.5,0"));
    ASSERT_TRUE(good);
    EXPECT_DOUBLE_EQ(good->speed, 96.4);
    EXPECT_DOUBLE_EQ(good->power, 8201.5);
    // Checksum digits are a number: lower-case ones still match.
    EXPECT_TRUE(decodeReply(request, reply("MRX,LQT1,A,812.5,96.4,8201.5,0", true)));

    const QByteArray rejected[] = {
        reply("MRX,LQT0,A,812.5,96.4,8201.5,0"),              // another system
        QByteArray("$MRX,LQT1,A,812.5,96.4,8201.5,0*00\r\n"), // wrong digits
        QByteArray("$MRX,LQT1,A,812.5,96.4,8201.5,0\r\n"),    // no checksum
        reply("MRX,LQT1,A,812.5,96.4,8201.5"),                // field 6 is the last field
        reply("MRX,LQT1,A,812.5,96.4,8201x5,0"),              // power is not a number
        reply("MRX,LQT1,A,812.5,,8201.5,0"),                  // no speed
        QByteArray("$MRX"),
    };
    for (const QByteArray& packet : rejected)
        EXPECT_FALSE(decodeReply(request, packet)) << packet.constData();
}

QString nmea(const QString& body, bool lower = false) {
    QString sum = NMEAChecksum(body);
    return '$' + body + '*' + (lower ? sum.toLower() : sum) + "\r\n";
}

TEST(QxvText, TransducerSentencesDecodeEveryQuadruplet) {
    NmeaReading r = decodeNmea("$IIXDR,G,95.3,R,001*7B\r\n");
    EXPECT_EQ(r.outcome, NmeaReading::Ok);
    EXPECT_EQ(r.speeds, QList<double>{95.3});
    EXPECT_TRUE(r.powers.isEmpty());
    EXPECT_EQ(r.message(), "ok");

    r = decodeNmea(nmea("IIXDR,G,96.0,R,001,G,8150,K,003,G,12.5,N,002", true));
    EXPECT_EQ(r.outcome, NmeaReading::Ok);
    EXPECT_EQ(r.speeds, QList<double>{96.0});
    EXPECT_EQ(r.powers, QList<double>{8150});

    struct Case {
        QString sentence;
        NmeaReading::Outcome outcome;
        QString message;
    } cases[] = {
        {"$IIXDR,G,95.3,R,001*7C\r\n", NmeaReading::WrongChecksum,
         "String from QXV decoded in Extract001 has wrong checksum."},
        {nmea("IIXDR,G,9x5,R,003"), NmeaReading::Corrupt,
         "String from QXV decoded in Extract003 is corrupt."},
        {nmea("IIXDR,G,95.3,R"), NmeaReading::Corrupt, "String from QXV decoded in ExtractR is corrupt."},
        {nmea("GPGGA,1,2"), NmeaReading::InvalidCommand,
         "String from QXV could not be decoded, invalid command: GPGGA"},
        {nmea("IIXDR,C,20,C,004"), NmeaReading::InvalidCommand,
         "String from QXV could not be decoded, invalid command: IIXDR"},
        {nmea("IIXDR,G,1.5,R,009"), NmeaReading::Ok, "ok"},
    };
    for (const Case& c : cases) {
        r = decodeNmea(c.sentence);
        EXPECT_EQ(r.outcome, c.outcome) << c.sentence.toStdString();
        EXPECT_EQ(r.message(), c.message) << c.sentence.toStdString();
        EXPECT_TRUE(r.speeds.isEmpty() && r.powers.isEmpty()) << c.sentence.toStdString();
    }
}

TEST(QxvSampler, RequestModeResendsFourTimesThenLogsTheSilentInterval) {
    MemoryLink link;
    RowLog rows;
    QXVSampler sampler(link, rows, false, 1);
    QStringList power;
    sampler.setView({{}, [&](const QString& t) { power << t; }, {}});
    sampler.start();
    EXPECT_TRUE(link.written.isEmpty()); // the first request waits one interval

    sampler.Timer_MeasureIntervalTimer();
    for (int i = 0; i < 4; ++i)
        sampler.Timer_SerialTimeOutTimer();
    ASSERT_EQ(link.written.size(), 4);
    for (const QByteArray& sent : link.written)
        EXPECT_EQ(sent, "$MRX,LQT1*45\r\n");
    EXPECT_EQ(power, QStringList({"N/A ", "N/A ", "N/A "}));
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_EQ(rows.rows[0].unit, "QXVCom");
    EXPECT_TRUE(rows.rows[0].message.contains("did not answer 4 requests"));

    // The next interval asks again; its answer counts.
    sampler.Timer_MeasureIntervalTimer();
    sampler.feed(reply("MRX,LQT1,A,800,95.5,8000.4,0"));
    EXPECT_EQ(link.written.size(), 5);
    EXPECT_EQ(sampler.totals().count, 1);
    EXPECT_EQ(power.last(), "8000 ");
}

TEST(QxvSampler, RequestModeAveragesAcceptedRepliesAndAsksAgainAfterAGarbledOne) {
    MemoryLink link;
    RowLog rows;
    QXVSampler sampler(link, rows, false, 1);
    sampler.start();
    sampler.Timer_MeasureIntervalTimer();
    sampler.feed(QByteArray("$MRX,LQT1,A,800,95,8000,0*00\r\n")); // bad checksum
    EXPECT_EQ(link.written.size(), 2);
    ASSERT_EQ(rows.rows.size(), 1);
    EXPECT_TRUE(rows.rows[0].message.contains("not accepted"));
    // Noise before the good reply is dropped by the framing.
    sampler.feed("\x07\xff noise" + reply("MRX,LQT1,A,800,96,8100,0"));
    sampler.Timer_MeasureIntervalTimer();
    sampler.feed(reply("MRX,LQT1,A,800,98,8300,0", true));
    EXPECT_EQ(sampler.totals().count, 2);
    EXPECT_DOUBLE_EQ(sampler.means().power, 8200);
    EXPECT_DOUBLE_EQ(sampler.means().speed, 97);
    EXPECT_EQ(rows.rows.size(), 1);
}

// Every sentence is decoded as it comes; each tick counts the newest speed and the newest power that came
// since the tick before, so a unit that sends both back to back, faster than the tick, gives both.
TEST(QxvSampler, NmeaModeCountsTheNewestOfEachKindAtEachTickAndAveragesEachOnItsOwn) {
    MemoryLink link;
    RowLog rows;
    QXVSampler sampler(link, rows, true, 1);
    sampler.start();
    const QStringList ticks[] = {
        // An older speed is replaced by the newer one of a sentence that carries both.
        {"IIXDR,G,145,R,001", "IIXDR,G,95,R,001,G,8000,K,003"},
        // Speed, then power right after it, as the unit sends them.
        {"IIXDR,G,104.5,R,001", "IIXDR,G,8200.0,W,003"},
        // The other order.
        {"IIXDR,G,8300,K,003", "IIXDR,G,99,R,001"},
        // Only a speed came: no power is counted for this tick.
        {"IIXDR,G,97,R,001"},
        // Nothing came: nothing is counted and no row is written.
        {},
    };
    for (const QStringList& sentences : ticks) {
        for (const QString& body : sentences)
            sampler.feed(nmea(body).toLatin1());
        sampler.Timer_MeasureIntervalTimer();
    }
    EXPECT_TRUE(link.written.isEmpty());
    EXPECT_EQ(sampler.totals().speedCount, 4);
    EXPECT_EQ(sampler.totals().powerCount, 3);
    EXPECT_DOUBLE_EQ(sampler.means().speed, (95 + 104.5 + 99 + 97) / 4.0);
    EXPECT_DOUBLE_EQ(sampler.means().power, (8000 + 8200 + 8300) / 3.0);
    ASSERT_EQ(rows.rows.size(), 4);
    for (const test::Row& row : rows.rows) {
        EXPECT_EQ(row.routine, "ReadDataFromQXV");
        EXPECT_EQ(row.message, "ok");
        EXPECT_EQ(row.criticality, 0);
    }
}

// A tick's row names what was wrong with its sentences (each fault once); the good ones still count.
TEST(QxvSampler, NmeaTickRowsNameTheFaultsOfTheSentencesSinceTheTickBefore) {
    MemoryLink link;
    RowLog rows;
    QXVSampler sampler(link, rows, true, 1);
    sampler.start();
    sampler.feed("$IIXDR,G,95.3,R,001*7C\r\n"); // wrong digits
    sampler.feed(nmea("IIXDR,G,8150,K,003").toLatin1());
    sampler.feed("$IIXDR,G,95.3,R,001*7C\r\n");
    sampler.feed(nmea("IIXDR,G,9x5,R,001").toLatin1());
    sampler.Timer_MeasureIntervalTimer();
    EXPECT_EQ(rows.messages(), QStringList({"String from QXV decoded in Extract001 has wrong checksum.",
                                            "String from QXV decoded in Extract001 is corrupt."}));
    EXPECT_EQ(sampler.totals().powerCount, 1);
    EXPECT_EQ(sampler.totals().speedCount, 0);
    // Noise without end writes at most a few rows a tick.
    for (int i = 0; i < 50; ++i)
        sampler.feed(nmea(QStringLiteral("GPGGA%1,1").arg(i)).toLatin1());
    sampler.Timer_MeasureIntervalTimer();
    EXPECT_EQ(rows.rows.size(), 2 + 3);
}

// A run in NMEA mode that ends without one kind of sentence says so in a row; its mean is 0. Request mode
// writes no such row (its time-outs have rows of their own).
TEST(QxvSampler, ARunThatEndsWithoutOneKindSaysSoInARow) {
    struct Case {
        const char* name;
        bool autoMode;
        QStringList sentences;
        double power, speed;
        QString row; // the row finish() writes; empty: none
    } cases[] = {
        {"both", true, {"IIXDR,G,104.5,R,001", "IIXDR,G,8200.0,W,003"}, 8200, 104.5, {}},
        {"speed only",
         true,
         {"IIXDR,G,104.5,R,001"},
         0,
         104.5,
         "The QXV unit sent no shaft power (sentences named \"003\") during the run: 0 is stored for what "
         "it did not send. Check the cable and that the unit sends both transducer sentences in NMEA mode."},
        {"power only", true, {"IIXDR,G,8200.0,W,003"}, 8200, 0, "no shaft speed (sentences named \"001\")"},
        {"nothing", true, {}, 0, 0, "no shaft speed (sentences named \"001\") and no shaft power"},
        {"request mode", false, {}, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryLink link;
        RowLog rows;
        QXVSampler sampler(link, rows, c.autoMode, 1);
        sampler.start();
        for (const QString& body : c.sentences)
            sampler.feed(nmea(body).toLatin1());
        if (c.autoMode)
            sampler.Timer_MeasureIntervalTimer();
        rows.rows.clear();
        const ShaftValues means = sampler.finish();
        EXPECT_FALSE(sampler.running());
        EXPECT_DOUBLE_EQ(means.power, c.power);
        EXPECT_DOUBLE_EQ(means.speed, c.speed);
        if (c.row.isEmpty()) {
            EXPECT_TRUE(rows.rows.isEmpty()) << rows.messages().join('\n').toStdString();
            continue;
        }
        ASSERT_EQ(rows.rows.size(), 1);
        EXPECT_EQ(rows.rows[0].routine, "SP_StopMeasure");
        EXPECT_EQ(rows.rows[0].criticality, 3);
        EXPECT_TRUE(rows.rows[0].message.contains(c.row)) << rows.rows[0].message.toStdString();
    }
}

TEST(QxvSampler, ALostLineStopsTheRunWithARowAndKeepsOnlyEarlierSamples) {
    for (bool autoMode : {false, true}) {
        MemoryLink link;
        RowLog rows;
        QXVSampler sampler(link, rows, autoMode, 1);
        sampler.start();
        if (autoMode) {
            sampler.feed("$IIXDR,G,95.3,R,001*7B\r\n");
        } else {
            sampler.Timer_MeasureIntervalTimer();
            sampler.feed(reply("MRX,LQT1,A,800,95.3,8000,0"));
        }
        sampler.Timer_MeasureIntervalTimer();
        link.hangUp();
        sampler.Timer_MeasureIntervalTimer();
        sampler.feed(reply("MRX,LQT1,A,800,0,0,0"));
        EXPECT_TRUE(sampler.lineLost());
        EXPECT_FALSE(sampler.running());
        EXPECT_DOUBLE_EQ(sampler.means().speed, 95.3);
        EXPECT_TRUE(rows.messages().last().contains("was lost")) << rows.messages().join('\n').toStdString();
    }
}

} // namespace
} // namespace qxv
