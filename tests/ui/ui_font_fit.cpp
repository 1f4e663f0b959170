// The window's font against its layout: the face the window gets for
// "MS Sans Serif", every code FFmpeg lists against the "Id" column, and the
// audio details line of common files against the details frame. Widths are
// computed with the window's own font (11 pixels, 8 points at 96 dpi).

#include "ffmpeg_codec_backend.h"
#include "riff_builder.h"
#include "ui_test_helpers.h"

#include <QFontInfo>
#include <QFrame>
#include <QTest>

namespace {

// 32400 + 3540 + 59 = 35999 seconds, the widest value that a single-digit hour can give the
// duration text.
const std::uint32_t longestDuration = 9 * 3600 + 59 * 60 + 59; // 9:59:59

// A file of that duration whose audio stream counts samples.
riff::Bytes AudioFile(const riff::WaveFormat& format)
{
    // With scale 1 and rate equal to the sampling rate, one unit of length is one sample, so
    // length / rate gives back the 35999 seconds.
    riff::StreamHeader audio = riff::audioHeader();
    audio.scale = 1;
    audio.rate = format.samplesPerSec;
    // At 48000 Hz this is 1,727,952,000, which fits in 32 bits; a rate above 119,307 Hz would
    // wrap.
    audio.length = format.samplesPerSec * longestDuration;
    return riff::aviFile({riff::videoStreamList(riff::videoHeader("XVID")), riff::audioStreamList(audio, format)});
}

} // namespace

class FontFitTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and each data row, so the backend is in place
    // before a test body builds its MainWindow.
    void init() { SetCodecBackend(&ffmpeg_); }

    // Runs after the test body has returned and its local form is destroyed, so no window of the
    // test is still using the backend when it is taken away.
    void cleanup()
    {
        SetCodecBackend(nullptr);
        VerifyNoWindowLeftShown();
    }

    void windowGetsAFaceWithTheMetricsOfMsSansSerif()
    {
        MainWindow form;
        QCOMPARE(Widget(&*form)->font().family(), QString("MS Sans Serif"));
        QCOMPARE(Widget(&*form)->font().pixelSize(), 11);
        // QFont::family() only repeats the name asked for; QFontInfo tells which face was matched,
        // so a substitute font shows up here and not in the checks above.
        const QString face = QFontInfo(Widget(&*form)->font()).family();
        qInfo("the window's face: %s", qPrintable(face));
        QCOMPARE(face, QString("MS Sans Serif"));
        // The labels come out within a few pixels of their stored sizes.
        const struct {
            TLabel* label;
            int storedWidth;
        } labels[] = {{form->Label1, 60}, {form->Label2, 63}, {form->vdInfo, 48}};
        for (const auto& l : labels) {
            const QLabel* label = Widget(l.label);
            const int width = label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(qAbs(width - l.storedWidth) <= 4, qPrintable(label->text() + ": " + QString::number(width)));
        }
    }

    void everyListedCodeFitsTheIdColumn()
    {
        MainWindow form;
        form->PC->setActivePage(form->PageVideo);
        TListView* list = form->LVvc;
        // An empty list would skip the loop and leave cut empty, so the test would pass without
        // measuring anything.
        QVERIFY(list->count() > 256);
        QStringList cut;
        int widest = 0;
        QString widestCode;
        // Cut codes are gathered instead of stopping at the first one, so a single run covers the
        // whole list. The widest code serves the log line only.
        for (int row = 0; row < list->count(); ++row) {
            const QString code = QString::fromStdString(list->cellText(row, 0));
            const int width = Widget(list)->fontMetrics().horizontalAdvance(code);
            if (width > widest)
                widest = width, widestCode = code;
            if (list->isCellCut(row, 0))
                cut << code;
        }
        qInfo("%d codes; widest %s, %d px of text in the %d-px column", list->count(), qPrintable(widestCode), widest,
              list->columnWidth(0));
        QCOMPARE(cut, QStringList());
    }

    void audioDetailsLineFitsTheFrame_data()
    {
        QTest::addColumn<int>("tag");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("bytesPerSecond");
        QTest::addColumn<int>("bits");
        // Compressed rows give bytes per second as kbit/s * 1000 / 8, so 320 becomes 40000, and 0
        // bits. PCM rows use rate * 2 channels * bytes per sample, so 24 bit at 48000 Hz is
        // 288000.
        for (const int rate : {44100, 48000}) {
            const QByteArray hz = ", " + QByteArray::number(rate) + " Hz";
            QTest::newRow("MP3 320 kbit/s" + hz) << 0x0055 << rate << 40000 << 0;
            QTest::newRow("MP3 128 kbit/s" + hz) << 0x0055 << rate << 16000 << 0;
            QTest::newRow("PCM 16 bit" + hz) << 0x0001 << rate << rate * 4 << 16;
            QTest::newRow("PCM 24 bit" + hz) << 0x0001 << rate << rate * 6 << 24;
            QTest::newRow("AC-3 640 kbit/s" + hz) << 0x2000 << rate << 80000 << 0;
            QTest::newRow("AC-3 448 kbit/s" + hz) << 0x2000 << rate << 56000 << 0;
        }
    }

    void audioDetailsLineFitsTheFrame()
    {
        QFETCH(int, tag);
        QFETCH(int, rate);
        QFETCH(int, bytesPerSecond);
        QFETCH(int, bits);
        riff::WaveFormat format;
        format.formatTag = static_cast<std::uint16_t>(tag);
        format.channels = 2;
        format.samplesPerSec = static_cast<std::uint32_t>(rate);
        format.avgBytesPerSec = static_cast<std::uint32_t>(bytesPerSecond);
        format.bitsPerSample = static_cast<std::uint16_t>(bits);
        // PCM frames hold both channels: 16 bits give 4 bytes, 24 bits give 6. Compressed formats
        // come with 0 bits and take 1, as the formula would give 0.
        format.blockAlign = static_cast<std::uint16_t>(bits ? 2 * bits / 8 : 1);
        riff::TempDir dir;
        const std::string movie = dir.write("movie.avi", AudioFile(format)).string();

        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, movie);
        QVERIFY(boxes.boxes.empty());
        form->LV->item(0)->setSelected(true);

        const QLabel* line = Widget(form->Label2);
        // Makes sure the long form of the line is what gets measured; a shorter text could fit and
        // prove nothing.
        QVERIFY2(line->text().contains(", supported), ") && line->text().endsWith(", 9:59:59"), qPrintable(line->text()));
        const int right = line->x() + line->fontMetrics().horizontalAdvance(line->text());
        const QFrame* frame = Widget(form->Bevel1);
        // The inner right edge of the frame, without its border. Comparing it with the end of the
        // text needs both widgets to have the same parent, since x() is relative to it.
        const int room = frame->x() + frame->width() - frame->frameWidth();
        qInfo("%d of %d px: %s", right - line->x(), room - line->x(), qPrintable(line->text()));
        QVERIFY(right <= room);
        QVERIFY(!form->Label2->isCut());
    }

private:
    FfmpegCodecBackend ffmpeg_;
};

QTEST_MAIN(FontFitTest)
#include "ui_font_fit.moc"
