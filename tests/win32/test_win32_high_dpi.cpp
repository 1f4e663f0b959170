// The window on screens scaled to 100, 125, 150 and 200 % (96, 120, 144 and
// 192 DPI). The platform reads the screen's DPI when a program starts (Wine
// from LogPixels in the user's "Control Panel\Desktop"): each scale runs this
// program again with that setting, the setting is put back once it has
// ended, and the second run measures its window. That run also writes which
// list cells it shows cut, for the first run to compare with its own at its
// DPI. A move to a screen of another scale is the platform's WM_DPICHANGED.

#include "application.h"
#include "codec_backend.h"
#include "fake_codec_backend.h"
#include "message_box.h"
#include "riff_builder.h"
#include "scan_cases.h"
#include "tform1.h"
#include "window_driver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// Set in the second run: the DPI it was started at, and the file for its cut cells.
constexpr const char* dpiVariable = "KINOTELL_TEST_DPI";
constexpr const char* cutCellsVariable = "KINOTELL_TEST_CUT_CELLS";

TApplication& Application()
{
    static char name[] = "test_win32_high_dpi";
    static char* argv[] = {name, nullptr};
    static TApplication application(1, argv);
    return application;
}

// Pixels at 96 DPI at the DPI given, rounded to the nearest.
int Scaled(int pixels, int dpi)
{
    return (pixels * dpi + 48) / 96;
}

// The window made and shown, with the scan cases listed and their boxes kept.
class ShownWindow {
public:
    // The application first: it binds the platform's boxes, which the test's replace.
    ShownWindow() : previousBox_((Application(), SetMessageBoxHandler([](const MessageBoxRequest&) {})))
    {
        form_ = std::make_unique<TForm1>();
        Form1 = form_.get();
        BringToFront(*form_);
    }
    ~ShownWindow()
    {
        form_.reset();
        Application().processEvents();
        SetMessageBoxHandler(previousBox_);
    }
    ShownWindow(const ShownWindow&) = delete;
    ShownWindow& operator=(const ShownWindow&) = delete;

    TForm1& form() { return *form_; }

    void scanTheCases()
    {
        for (const ScanCase& file : ScanCases())
            dir_.write(file.fileName, file.bytes);
        form_->SelectPaths({dir_.path().string()});
        Application().processEvents();
    }

    // The list's cells shown cut, as "row,column".
    std::set<std::string> cutCells() const
    {
        std::set<std::string> cut;
        for (int row = 0; row < form_->LV->count(); ++row)
            for (int column = 0; column < form_->LV->columnCount(); ++column)
                if (form_->LV->isCellCut(row, column))
                    cut.insert(std::to_string(row) + "," + std::to_string(column));
        return cut;
    }

private:
    FakeCodecBackend codecs_ = ScanCaseCodecs();
    ScopedCodecBackend use_{codecs_};
    MessageBoxHandler previousBox_;
    riff::TempDir dir_;
    std::unique_ptr<TForm1> form_;
};

struct Placed {
    const char* name;
    const TControl* control;
    ControlFrame at96;
};

// The window's layout at the DPI given: every stored position and size, the
// font and the list's columns scaled in proportion, the pictures drawn at
// the scaled size, and every text with the room it needs.
void ExpectLayoutAt(TForm1& form, int dpi)
{
    SCOPED_TRACE("at " + std::to_string(dpi) + " DPI, in " + ShownFace(*form.LV));
    const FormGeometry window = Geometry(form);
    EXPECT_EQ(window.clientWidth, Scaled(593, dpi));
    EXPECT_EQ(window.clientHeight, Scaled(394, dpi));

    const std::vector<Placed> placed{
        {"PC", form.PC, {8, 8, 577, 377}},           {"Bevel1", form.Bevel1, {8, 296, 553, 49}},
        {"BitBtn1", form.BitBtn1, {360, 8, 75, 25}}, {"BitBtn2", form.BitBtn2, {472, 8, 75, 25}},
        {"ChScanDir", form.ChScanDir, {96, 8, 201, 17}}, {"ChScanRec", form.ChScanRec, {96, 24, 209, 17}},
        {"Button1", form.Button1, {8, 8, 75, 25}},   {"LV", form.LV, {8, 48, 553, 241}},
        {"LVvc", form.LVvc, {8, 8, 553, 289}},       {"LVac", form.LVac, {8, 8, 529, 337}},
        {"Bevel2", form.Bevel2, {8, 304, 529, 41}},
    };
    for (const Placed& control : placed) {
        const ControlFrame shown = Frame(*control.control);
        EXPECT_EQ(shown.left, Scaled(control.at96.left, dpi)) << control.name;
        EXPECT_EQ(shown.top, Scaled(control.at96.top, dpi)) << control.name;
        EXPECT_EQ(shown.width, Scaled(control.at96.width, dpi)) << control.name;
        EXPECT_EQ(shown.height, Scaled(control.at96.height, dpi)) << control.name;
        EXPECT_EQ(Font(*control.control).height, -Scaled(11, dpi)) << control.name;
        // The bitmap face at 96 DPI, its outline twin elsewhere.
        EXPECT_EQ(Font(*control.control).face, dpi == 96 ? "MS Sans Serif" : "Microsoft Sans Serif") << control.name;
    }
    // The text itself grows in proportion: 13 pixels high at 96 DPI.
    EXPECT_NEAR(TextHeight(*form.LV), Scaled(13, dpi), Scaled(13, dpi) / 8 + 1);

    // Labels take the width of their text (the details lines are empty
    // once a scan has run).
    for (const TLabel* label : {form.Label1, form.Label2, form.vdInfo}) {
        const ControlFrame shown = Frame(*label);
        EXPECT_EQ(shown.width, TextWidth(*label, label->caption())) << label->caption();
        EXPECT_EQ(shown.height, Scaled(13, dpi)) << label->caption();
        EXPECT_FALSE(label->isCut()) << label->caption();
    }
    EXPECT_GT(Frame(*form.vdInfo).width, Scaled(40, dpi));
    const ControlFrame label = Frame(*form.Label2);
    EXPECT_EQ(label.left, Scaled(16, dpi));
    EXPECT_EQ(label.top, Scaled(328, dpi));

    // Buttons and check boxes: their picture or box and their text fit.
    for (const Placed& control : placed) {
        if (control.control != form.BitBtn1 && control.control != form.BitBtn2 &&
            control.control != form.ChScanDir && control.control != form.ChScanRec &&
            control.control != form.Button1)
            continue;
        const Room needed = NeededRoom(*control.control);
        const ControlFrame shown = Frame(*control.control);
        EXPECT_LE(needed.width, shown.width) << control.name;
        EXPECT_LE(needed.height, shown.height) << control.name;
    }
    const char* tabs[] = {"Multimedia Files", "VFW video codecs", "VFW audio codecs"};
    for (int tab = 0; tab < 3; ++tab) {
        const ControlFrame strip = TabFrame(*form.PC, tab);
        EXPECT_LT(TextWidth(*form.PC, tabs[tab]), strip.width) << tabs[tab];
        EXPECT_GE(Frame(*form.PageAVI).top, strip.top + strip.height) << tabs[tab];
    }

    for (const TListView* list : {form.LV, form.LVvc, form.LVac})
        for (int column = 0; column < list->columnCount(); ++column)
            EXPECT_EQ(ShownColumnWidth(*list, column), Scaled(list->columnWidth(column), dpi)) << column;

    EXPECT_EQ(PictureSize(*form.LV), Scaled(16, dpi));
    EXPECT_EQ(PictureSize(*form.BitBtn1), Scaled(16, dpi));
    EXPECT_EQ(PictureSize(*form.BitBtn2), Scaled(16, dpi));
}

int DpiAsked()
{
    const char* dpi = std::getenv(dpiVariable);
    return dpi ? std::atoi(dpi) : 0;
}

class WindowAtDpi : public testing::TestWithParam<int> {};

TEST_P(WindowAtDpi, scalesInProportionWithNothingCut)
{
    // The cells cut here, at this program's DPI (96 on a fresh prefix).
    std::set<std::string> cutHere;
    {
        ShownWindow window;
        window.scanTheCases();
        ASSERT_GT(window.form().LV->count(), 3);
        cutHere = window.cutCells();
    }
    const riff::TempDir dir;
    const std::string cutFile = (dir.path() / "cut.txt").string();
    int code = -1;
    {
        const ScopedScreenDpi scale(GetParam());
        code = RunThisProgramAgain("MeasuredWindow.*",
                        {{dpiVariable, std::to_string(GetParam())}, {cutCellsVariable, cutFile}});
    }
    ASSERT_EQ(code, 0) << "the run at " << GetParam() << " DPI failed: its output is above";
    std::ifstream cut(cutFile);
    if (!cut && !UnderWine())
        GTEST_SKIP() << "this system's DPI is not set for each program";
    ASSERT_TRUE(cut) << "the run at " << GetParam() << " DPI skipped its measures: its output is above";
    for (std::string cell; std::getline(cut, cell);)
        EXPECT_TRUE(cutHere.count(cell)) << "cell " << cell << " is cut only at " << GetParam() << " DPI";
}

INSTANTIATE_TEST_SUITE_P(Scales, WindowAtDpi, testing::Values(96, 120, 144, 192));

// The run that measures, at the DPI it was started at: a test of that run
// only, so that the first run neither lists nor skips it.
class MeasuredWindow : public testing::Test {
public:
    void TestBody() override
    {
        const int dpi = DpiAsked();
        // Windows reads the setting at the user's next logon, Wine at each start.
        if (ScreenDpi() != dpi && !UnderWine())
            GTEST_SKIP() << "this system's DPI is not set for each program";
        ASSERT_EQ(ScreenDpi(), dpi);
        ShownWindow window;
        const FormGeometry frame = Geometry(window.form());
        EXPECT_EQ(frame.left, Scaled(211, dpi));
        EXPECT_EQ(frame.top, Scaled(114, dpi));
        ExpectLayoutAt(window.form(), dpi);
        window.scanTheCases();
        EXPECT_GT(window.form().LV->count(), 3);
        EXPECT_EQ(PictureSize(*window.form().LV), Scaled(16, dpi));
        std::ofstream cut(std::getenv(cutCellsVariable));
        for (const std::string& cell : window.cutCells())
            cut << cell << '\n';
    }
};

[[maybe_unused]] const bool measuring = DpiAsked() != 0 && (testing::RegisterTest("MeasuredWindow", "atTheDpiAsked", nullptr, nullptr,
                                                                  __FILE__, __LINE__,
                                                                  []() -> testing::Test* { return new MeasuredWindow; }),
                                           true);

// Moved to a screen of another scale and back: the controls follow each
// time, and a column the user widened keeps its share.
TEST(MovedWindow, followsEachScreensScale)
{
    ShownWindow window;
    TForm1& form = window.form();
    const int start = ScreenDpi();
    window.scanTheCases();
    SetShownColumnWidth(*form.LV, 1, Scaled(200, start));
    int at = start;
    for (const int dpi : {192, 144, start}) {
        MoveToScreenOfDpi(form, at, dpi);
        Application().processEvents();
        at = dpi;
    }
    EXPECT_EQ(ShownColumnWidth(*form.LV, 1), Scaled(200, start));
    SetShownColumnWidth(*form.LV, 1, Scaled(160, start));
    ExpectLayoutAt(form, start);

    MoveToScreenOfDpi(form, start, 2 * start);
    Application().processEvents();
    ExpectLayoutAt(form, 2 * start);
}

} // namespace
