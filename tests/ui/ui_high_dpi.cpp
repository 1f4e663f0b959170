// The window at the screen's device pixel ratio, which CTest sets through
// QT_SCALE_FACTOR (1, 1.25, 1.5, 2): the text grows with the ratio, every text
// that fits at 96 dpi fits, the pictures have the ratio's device pixels, and
// the layout is the stored one in the window's units, so the ratio times it
// on the screen.

#include "ffmpeg_codec_backend.h"
#include "riff_builder.h"
#include "ui_test_helpers.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTest>
#include <QtMath>

namespace {

qreal Ratio()
{
    return qGuiApp->devicePixelRatio();
}

// The window's face at 96 dpi: Wine's "MS Sans Serif" bitmap, 11 pixels.
QFont BitmapFont()
{
    static const bool loaded = QFontDatabase::addApplicationFont("/usr/share/wine/fonts/ms_sans_serif.ttf") >= 0;
    Q_UNUSED(loaded);
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);
    return font;
}

// The rows of an image that hold a dark pixel, from the first to the last.
int InkHeight(const QImage& image)
{
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return first < 0 ? 0 : last - first + 1;
}

// The text drawn in font on white, at device pixel ratio 1.
QImage Rendered(const QString& text, const QFont& font)
{
    QImage image(200, 40, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 200, 40), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

// A file whose details lines are long: XviD video, MP3 audio, 9:59:59.
riff::Bytes LongFile()
{
    riff::WaveFormat format;
    format.formatTag = 0x0055;
    format.channels = 2;
    format.samplesPerSec = 48000;
    format.avgBytesPerSec = 40000;
    format.blockAlign = 1;
    riff::StreamHeader audio = riff::audioHeader();
    audio.scale = 1;
    audio.rate = format.samplesPerSec;
    audio.length = format.samplesPerSec * (9 * 3600 + 59 * 60 + 59);
    return riff::aviFile({riff::videoStreamList(riff::videoHeader("XVID")), riff::audioStreamList(audio, format)});
}

} // namespace

class HighDpiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qInfo("device pixel ratio %g", Ratio()); }

    void init() { SetCodecBackend(&ffmpeg_); }

    void cleanup()
    {
        SetCodecBackend(nullptr);
        VerifyNoWindowLeftShown();
    }

    // At 1 the bitmap face stays; elsewhere a face with outlines, whose text
    // is the 96-dpi text's height times the ratio.
    void textGrowsWithTheRatio()
    {
        MainWindow form;
        const QFont font = Widget(&*form)->font();
        QCOMPARE(font.pixelSize(), 11);
        const QString face = QFontInfo(font).family();
        qInfo("the window's face: %s", qPrintable(face));
        if (Ratio() == 1.0)
            QCOMPARE(face, QString("MS Sans Serif"));
        else
            QVERIFY2(face != "MS Sans Serif" && QFontDatabase::isScalable(face), qPrintable(face));

        QLabel* label = Widget(form->Label1);
        const int reference = InkHeight(Rendered(label->text(), BitmapFont()));
        const QImage shown = label->grab().toImage();
        QCOMPARE(shown.devicePixelRatio(), Ratio());
        const int height = InkHeight(shown);
        qInfo("\"%s\": %d device pixels high, %d at 96 dpi", qPrintable(label->text()), height, reference);
        QVERIFY(reference > 0);
        QVERIFY2(qAbs(height - reference * Ratio()) <= 1 + 0.15 * reference * Ratio(), qPrintable(QString::number(height)));
    }

    // Every label, cell, header, check box, button and tab that fits at
    // 96 dpi fits: a cut at this ratio must be a cut in the bitmap face too.
    void everyTextFitsWhereItFitsAt96Dpi()
    {
        riff::TempDir dir;
        const std::string movie = dir.write("a movie with a rather long name, 2002.avi", LongFile()).string();
        MainWindow form;
        BoxRecorder boxes;
        ScriptedOpenDialog dialog;
        PressSelect(*form, dialog, movie);
        QVERIFY(boxes.boxes.empty());
        form->LV->item(0)->setSelected(true);
        // The codec pages fill as they come to the front.
        form->PC->setActivePage(form->PageVideo);
        form->PC->setActivePage(form->PageAudio);
        form->PC->setActivePage(form->PageAVI);
        QVERIFY(form->LVvc->count() > 256 && form->LVac->count() > 0);
        Widget(&*form)->show();
        const QFontMetrics bitmap(BitmapFont());
        QStringList cut;

        for (TLabel* label : {form->Label1, form->Label2}) {
            const QLabel* shown = Widget(label);
            if (label->isCut() && shown->x() + bitmap.horizontalAdvance(shown->text()) <= shown->parentWidget()->width())
                cut << shown->text();
        }
        for (TListView* list : {form->LV, form->LVvc, form->LVac}) {
            QTreeView* view = Widget(list);
            const QFontMetrics metrics = view->fontMetrics();
            const QHeaderView* header = view->header();
            for (int column = 0; column < header->count(); ++column) {
                const QString title = header->model()->headerData(column, Qt::Horizontal).toString();
                if (metrics.horizontalAdvance(title) + 2 * 4 > header->sectionSize(column))
                    cut << title;
                for (int row = 0; row < list->count(); ++row) {
                    if (!list->isCellCut(row, column))
                        continue;
                    const QString text = QString::fromStdString(list->cellText(row, column));
                    const QModelIndex index = view->model()->index(row, column);
                    QStyleOptionViewItem option;
                    option.initFrom(view);
                    option.font = view->font();
                    option.decorationSize = view->iconSize();
                    const int margins = view->itemDelegateForIndex(index)->sizeHint(option, index).width()
                        - metrics.horizontalAdvance(text);
                    if (bitmap.horizontalAdvance(text) + margins <= header->sectionSize(column))
                        cut << text;
                }
            }
        }
        for (TCheckBox* box : {form->ChScanDir, form->ChScanRec})
            if (Widget(box)->sizeHint().width() > Widget(box)->width())
                cut << Widget(box)->text();
        for (TButton* button : {static_cast<TButton*>(form->BitBtn1), static_cast<TButton*>(form->BitBtn2),
                                form->Button1}) {
            const QPushButton* shown = Widget(button);
            const int needed = shown->fontMetrics().horizontalAdvance(shown->text().remove('&'))
                + (shown->icon().isNull() ? 0 : shown->iconSize().width() + 4);
            if (needed > shown->width() - 2 * 3)
                cut << shown->text();
        }
        const QTabBar* tabs = Widget(form->PC)->tabBar();
        for (int tab = 0; tab < tabs->count(); ++tab)
            if (tabs->fontMetrics().horizontalAdvance(tabs->tabText(tab)) > tabs->tabRect(tab).width())
                cut << tabs->tabText(tab);
        QCOMPARE(cut, QStringList());
        Widget(&*form)->hide();
    }

    // The list pictures and the button glyphs have 16 pixels times the ratio
    // on each side; so has the program icon the toolkit picks for 16 pixels.
    void picturesHaveTheRatiosDevicePixels()
    {
        MainWindow form;
        const int side = qCeil(16 * Ratio());
        QVERIFY(form->ImageList1->count() > 0);
        for (int index = 0; index < form->ImageList1->count(); ++index) {
            const QPixmap picture = Picture(*form->ImageList1, index);
            QCOMPARE(picture.size(), QSize(side, side));
            QCOMPARE(picture.devicePixelRatio(), Ratio());
        }
        for (TButton* button : {static_cast<TButton*>(form->BitBtn1), static_cast<TButton*>(form->BitBtn2)}) {
            const QPixmap glyph = Widget(button)->icon().pixmap(QSize(16, 16), Ratio());
            QCOMPARE(glyph.size(), QSize(side, side));
        }
    }

    // The stored geometry in the window's units, and the window's picture the
    // ratio times its size.
    void layoutIsTheStoredOneTimesTheRatio()
    {
        MainWindow form;
        QWidget* window = Widget(&*form);
        QCOMPARE(window->size(), QSize(593, 394));
        const struct {
            TControl* control;
            QRect stored; // in its page, the page control in the window
        } controls[] = {
            {form->PC, {8, 8, 577, 377}},         {form->Button1, {8, 8, 75, 25}},
            {form->BitBtn1, {360, 8, 75, 25}},    {form->BitBtn2, {472, 8, 75, 25}},
            {form->ChScanDir, {96, 8, 201, 17}},  {form->ChScanRec, {96, 24, 209, 17}},
            {form->LV, {8, 48, 553, 241}},        {form->Bevel1, {8, 296, 553, 49}},
        };
        for (const auto& c : controls)
            QCOMPARE(Widget(c.control)->geometry(), c.stored);
        const int widths[] = {260, 160, 120};
        for (int column = 0; column < 3; ++column)
            QCOMPARE(form->LV->columnWidth(column), widths[column]);

        const QImage shown = window->grab().toImage();
        QVERIFY(qAbs(shown.width() - 593 * Ratio()) <= 1);
        QVERIFY(qAbs(shown.height() - 394 * Ratio()) <= 1);
    }

private:
    FfmpegCodecBackend ffmpeg_;
};

QTEST_MAIN(HighDpiTest)
#include "ui_high_dpi.moc"
