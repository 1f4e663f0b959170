#pragma once
// The Qt widgets behind the controls: what the Qt backend keeps for each,
// and typed access for the Qt window's tests.

#include "application.h"
#include "bevel.h"
#include "busy_window.h"
#include "button.h"
#include "check_box.h"
#include "control.h"
#include "form.h"
#include "image_list.h"
#include "label.h"
#include "list_view.h"
#include "page_control.h"

#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeView>
#include <QWidget>

#include <vector>

// The control's widget; deleted with the control. A page control's is a
// QTabWidget, a list view's a QTreeView, a bevel's a QFrame.
struct TControl::Native {
    QWidget* widget;
};

struct TImageList::Native {
    std::vector<QPixmap> pictures;
};

inline QWidget* Widget(const TControl* control)
{
    return control->native().widget;
}
inline QTabWidget* Widget(const TPageControl* control)
{
    return static_cast<QTabWidget*>(control->native().widget);
}
inline QPushButton* Widget(const TButton* control)
{
    return static_cast<QPushButton*>(control->native().widget);
}
inline QCheckBox* Widget(const TCheckBox* control)
{
    return static_cast<QCheckBox*>(control->native().widget);
}
inline QLabel* Widget(const TLabel* control)
{
    return static_cast<QLabel*>(control->native().widget);
}
inline QFrame* Widget(const TBevel* control)
{
    return static_cast<QFrame*>(control->native().widget);
}
inline QTreeView* Widget(const TListView* control)
{
    return static_cast<QTreeView*>(control->native().widget);
}

// The picture at index; a null pixmap when index is out of range.
QPixmap Picture(const TImageList& images, int index);

// The first form still open: message boxes and the open dialog stand over it.
QWidget* MainFormWidget();
