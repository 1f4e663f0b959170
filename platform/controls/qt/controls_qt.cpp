#include "controls_qt.h"

#include "file_drop.h"
#include "focus_style.h"
#include "pictures_qt.h"

#include <QAbstractScrollArea>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QIcon>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

QPointer<QWidget> mainForm;

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

std::unique_ptr<TControl::Native> Own(QWidget* widget)
{
    return std::make_unique<TControl::Native>(TControl::Native{widget});
}

QWidget* WidgetOf(TWinControl& parent)
{
    return parent.native().widget;
}

template <class Widget>
Widget* Place(Widget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(left, top, width, height);
    return widget;
}

// Wine's free re-creation of "MS Sans Serif" (Debian's fonts-wine) has the
// original's metrics, so the layout's texts keep their stored sizes; font
// configuration does not list it, so it is loaded by its path.
constexpr const char* freeMsSansSerif = "/usr/share/wine/fonts/ms_sans_serif.ttf";

// "MS Sans Serif": the machine's own where it has one, else Wine's face, else
// a face with Arial's metrics, within a few pixels of the stored sizes
// (DejaVu Sans, the usual default, runs 15 % wider and cuts the details lines).
QStringList BitmapFaces()
{
    const QString family = QStringLiteral("MS Sans Serif");
    static const bool loaded = QFontDatabase::hasFamily(family)
        || QFontDatabase::addApplicationFont(QString::fromUtf8(freeMsSansSerif)) >= 0;
    if (!loaded && QFont::substitutes(family).isEmpty())
        QFont::insertSubstitutions(family, {QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    return {family};
}

// The "MS Sans Serif" faces are bitmaps with an 11-pixel strike: on a screen
// that scales, its glyphs would stay small and spread over scaled advances.
// There the window takes a face with outlines, FreeSans at 11 pixels, whose
// advances come closest to the bitmap's over the window's texts (2 % wider on
// average, 5 % at most; Liberation Sans 4 % and 8 %, DejaVu Sans 15 %).
QStringList OutlineFaces()
{
    return {QStringLiteral("FreeSans"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")};
}

QFont WindowFont()
{
    const bool scaled = qGuiApp && qGuiApp->devicePixelRatio() != 1.0;
    QFont font;
    font.setFamilies(scaled ? OutlineFaces() : BitmapFaces());
    font.setPixelSize(11);
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    return font;
}

} // namespace

QWidget* MainFormWidget()
{
    return mainForm;
}

// ---------------------------------------------------------------------------
// TControl, TWinControl

TControl::TControl(TWinControl* parent, std::unique_ptr<Native> native) : native_(std::move(native)), parent_(parent)
{
    if (!parent)
        return;
    parent->children_.push_back(this);
    // A form's controls draw the keyboard focus as the form does.
    QWidget* parentWidget = parent->native().widget;
    if (parentWidget->testAttribute(Qt::WA_SetStyle))
        UseClassicFocus(native_->widget);
}

TControl::~TControl()
{
    if (parent_) {
        auto& siblings = parent_->children_;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    delete native_->widget;
}

void TControl::setFocus()
{
    native_->widget->setFocus();
}

bool TControl::focused() const
{
    return native_->widget->hasFocus();
}

TWinControl::~TWinControl()
{
    while (!children_.empty())
        delete children_.back(); // takes itself off the list
}

void SetTabOrder(std::initializer_list<TControl*> controls)
{
    const TControl* previous = nullptr;
    for (const TControl* control : controls) {
        if (previous)
            QWidget::setTabOrder(previous->native().widget, control->native().widget);
        previous = control;
    }
}

// ---------------------------------------------------------------------------
// TForm

namespace {

QWidget* NewForm(const std::string& caption, int left, int top, int clientWidth, int clientHeight)
{
    auto* form = new QWidget;
    form->setWindowTitle(FromUtf8(caption));
    form->setFont(WindowFont());
    form->move(left, top);
    form->setFixedSize(clientWidth, clientHeight);
    UseClassicFocus(form);
    return form;
}

} // namespace

TForm::TForm(const std::string& caption, int left, int top, int clientWidth, int clientHeight)
    : TWinControl(nullptr, Own(NewForm(caption, left, top, clientWidth, clientHeight)))
{
    if (!mainForm)
        mainForm = native_->widget;
}

TForm::~TForm() = default;

void TForm::show()
{
    native_->widget->show();
}

void TForm::close()
{
    native_->widget->close();
}

bool TForm::isVisible() const
{
    return native_->widget->isVisible();
}

void TForm::post(std::function<void()> task)
{
    QMetaObject::invokeMethod(native_->widget, std::move(task), Qt::QueuedConnection);
}

// A list takes drops on its rows and its header alike.
void TForm::acceptFileDrops(TControl& target, std::function<void(const std::vector<std::string>& paths)> onDrop,
                            std::function<bool()> taking)
{
    QWidget* widget = target.native().widget;
    AcceptFileDrops(widget, onDrop, taking);
    if (auto* area = qobject_cast<QAbstractScrollArea*>(widget))
        AcceptFileDrops(area->viewport(), onDrop, taking);
}

// ---------------------------------------------------------------------------
// TPageControl, TTabSheet

TPageControl::TPageControl(TWinControl& parent, int left, int top, int width, int height)
    : TWinControl(&parent, Own(Place(NewPageControl(WidgetOf(parent)), left, top, width, height)))
{
    QObject::connect(Widget(this), &QTabWidget::currentChanged, Widget(this), [this] {
        if (OnChange)
            OnChange();
    });
}

TPageControl::~TPageControl()
{
    // The pages' removal is no change of page.
    QObject::disconnect(Widget(this), &QTabWidget::currentChanged, nullptr, nullptr);
    // Each page takes itself off pages_, which is gone once this body ends.
    while (!pages_.empty())
        delete pages_.back();
}

TTabSheet* TPageControl::activePage() const
{
    const QWidget* current = Widget(this)->currentWidget();
    for (TTabSheet* page : pages_)
        if (page->native().widget == current)
            return page;
    return nullptr;
}

void TPageControl::setActivePage(TTabSheet* page)
{
    if (page && &page->pageControl() == this)
        Widget(this)->setCurrentWidget(page->native().widget);
}

int TPageControl::pageCount() const
{
    return static_cast<int>(pages_.size());
}

TTabSheet* TPageControl::page(int index) const
{
    if (index < 0 || index >= pageCount())
        return nullptr;
    return pages_[static_cast<std::size_t>(index)];
}

TTabSheet::TTabSheet(TPageControl& pageControl, const std::string& caption)
    : TWinControl(&pageControl, Own(new QWidget)), pageControl_(&pageControl), caption_(caption)
{
    pageControl.pages_.push_back(this);
    Widget(&pageControl)->addTab(native_->widget, FromUtf8(caption));
}

TTabSheet::~TTabSheet()
{
    auto& pages = pageControl_->pages_;
    pages.erase(std::remove(pages.begin(), pages.end(), this), pages.end());
}

// ---------------------------------------------------------------------------
// TButton, TBitBtn, TCheckBox, TBevel

namespace {

QPushButton* NewButton(QWidget* parent, const std::string& caption, QPixmap picture)
{
    auto* button = picture.isNull() ? new QPushButton(FromUtf8(caption), parent)
                                    : new QPushButton(QIcon(picture), FromUtf8(caption), parent);
    // Enter presses the focused button, as Space does.
    button->setAutoDefault(true);
    return button;
}

} // namespace

TButton::TButton(TWinControl& parent, const std::string& caption, int left, int top, int width, int height)
    : TButton(parent, caption, Picture::None, left, top, width, height)
{
}

TButton::TButton(TWinControl& parent, const std::string& caption, Picture picture, int left, int top, int width,
                 int height)
    : TControl(&parent, Own(Place(NewButton(WidgetOf(parent), caption,
                                            picture == Picture::Help    ? HelpButtonPicture()
                                            : picture == Picture::Close ? CloseButtonPicture()
                                                                        : QPixmap()),
                                  left, top, width, height))),
      caption_(caption)
{
    QObject::connect(Widget(this), &QPushButton::clicked, Widget(this), [this] {
        if (OnClick)
            OnClick();
    });
}

TButton::~TButton() = default;

void TButton::click()
{
    Widget(this)->click();
}

TCheckBox::TCheckBox(TWinControl& parent, const std::string& caption, int left, int top, int width, int height)
    : TControl(&parent, Own(Place(new QCheckBox(FromUtf8(caption), WidgetOf(parent)), left, top, width, height))),
      caption_(caption)
{
}

TCheckBox::~TCheckBox() = default;

bool TCheckBox::isChecked() const
{
    return Widget(this)->isChecked();
}

void TCheckBox::setChecked(bool checked)
{
    Widget(this)->setChecked(checked);
}

namespace {

QFrame* NewBevel(QWidget* parent)
{
    auto* bevel = new QFrame(parent);
    bevel->setFrameStyle(QFrame::Box | QFrame::Sunken);
    bevel->setFocusPolicy(Qt::NoFocus);
    return bevel;
}

} // namespace

TBevel::TBevel(TWinControl& parent, int left, int top, int width, int height)
    : TControl(&parent, Own(Place(NewBevel(WidgetOf(parent)), left, top, width, height)))
{
}

TBevel::~TBevel() = default;

// ---------------------------------------------------------------------------
// TImageList

TImageList::TImageList(int width, int height) : width_(width), height_(height), native_(std::make_unique<Native>())
{
}

TImageList::~TImageList() = default;

int TImageList::count() const
{
    return static_cast<int>(native_->pictures.size());
}

QPixmap Picture(const TImageList& images, int index)
{
    if (index < 0 || index >= images.count())
        return {};
    return images.native().pictures[static_cast<std::size_t>(index)];
}
