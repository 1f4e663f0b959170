// The list view on the platform's own list control, as a virtual list: the
// control keeps only the number of rows and their state (selected, focused)
// by position, and asks for each cell's text and picture when it paints it.
// While a selection runs, the control is told the rows' number once per
// repaint of the busy window and once at its end, not once per row: each
// telling costs the control a few milliseconds, a scan of thousands of rows
// would spend most of its time there.

#include "controls_win32.h"
#include "list_view.h"
#include "list_view_peer.h"
#include "pictures_win32.h"

#include <algorithm>

namespace {

class Win32ListViewPeer final : public ListViewPeer, public win32::ShownLater {
public:
    Win32ListViewPeer(TListView& list, HWND window) : list_(list), window_(window), dpi_(win32::DpiOf(window)) {}
    ~Win32ListViewPeer() override { win32::ForgetShowLater(*this); }

    void addColumn(const std::string& caption, int width) override
    {
        std::wstring text = win32::Widen(caption);
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT;
        column.fmt = LVCFMT_LEFT;
        column.cx = win32::Scaled(width, dpi_);
        column.pszText = text.data();
        SendMessageW(window_, LVM_INSERTCOLUMNW, static_cast<WPARAM>(list_.columnCount() - 1), reinterpret_cast<LPARAM>(&column));
    }

    void setColumnClick(bool clickable) override
    {
        const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
        SetWindowLongPtrW(window_, GWL_STYLE, clickable ? style & ~LVS_NOSORTHEADER : style | LVS_NOSORTHEADER);
        // The header made with the list does not follow the list's style.
        HWND header = ListView_GetHeader(window_);
        const LONG_PTR headerStyle = GetWindowLongPtrW(header, GWL_STYLE);
        SetWindowLongPtrW(header, GWL_STYLE, clickable ? headerStyle | HDS_BUTTONS : headerStyle & ~HDS_BUTTONS);
    }

    void setSmallImages(const TImageList* images) override
    {
        if (images && images->native().dpi != dpi_)
            win32::ScaleImageLists(dpi_);
        ListView_SetImageList(window_, images ? images->native().list : nullptr, LVSIL_SMALL);
    }

    // At another DPI: a column at its stored width gets the stored width at
    // the new DPI, one the user widened or narrowed keeps its share; the rows'
    // height is taken again from the pictures' new size.
    void dpiChanged(int dpi)
    {
        for (int column = 0; column < list_.columnCount(); ++column) {
            const int stored = list_.columnWidth(column);
            const int shown = ListView_GetColumnWidth(window_, column);
            ListView_SetColumnWidth(window_, column,
                                    shown == win32::Scaled(stored, dpi_) ? win32::Scaled(stored, dpi)
                                                                         : MulDiv(shown, dpi, dpi_));
        }
        dpi_ = dpi;
        ListView_SetImageList(window_, ListView_GetImageList(window_, LVSIL_SMALL), LVSIL_SMALL);
    }

    void beginInsert(int) override { beginChange(-1); }
    void endInsert() override { endChange(); }
    void beginRemove(int row) override { beginChange(row); }
    void endRemove() override { endChange(); }
    void beginMove(int, int) override { beginChange(-1); }
    void endMove() override { endChange(); }
    void beginReorder() override { beginChange(-1); }
    void endReorder() override { endChange(); }
    void beginClear() override
    {
        beginChange(-1);
        keptSelected_ = keptFocused_ = nullptr;
    }
    void endClear() override { endChange(); }

    // Waiting changes repaint the whole list once they are shown.
    void rowChanged(int row) override
    {
        if (!waiting_)
            ListView_RedrawItems(window_, row, row);
    }

    int selectedRow() const override
    {
        if (waiting_)
            return keptSelected_ ? keptSelected_->index() : -1;
        return ListView_GetNextItem(window_, -1, LVNI_SELECTED);
    }

    // Goes through the control as a click would: the change is reported as
    // the user's are, the row that loses it first.
    void setSelected(int row, bool selected) override
    {
        showChanges();
        if (selected) {
            ListView_SetItemState(window_, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            ListView_EnsureVisible(window_, row, FALSE);
        } else {
            ListView_SetItemState(window_, row, 0, LVIS_SELECTED);
        }
    }

    // Opening the editor may take the selection away and give it back: only
    // what differs once it is open is reported.
    void editCaption(int row) override
    {
        showChanges();
        ++changing_;
        SetFocus(window_);
        ListView_EditLabel(window_, row);
        --changing_;
        reportStateChanges();
    }

    bool isCellCut(int row, int column) const override
    {
        // Showing the waiting changes changes nothing the list keeps.
        const_cast<Win32ListViewPeer*>(this)->showChanges();
        const std::wstring text = win32::Widen(list_.cellText(row, column));
        const int textWidth = static_cast<int>(
            SendMessageW(window_, LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str())));
        RECT cell{};
        cell.top = column;
        cell.left = LVIR_LABEL;
        SendMessageW(window_, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&cell));
        return textWidth + 2 * textMargin > cell.right - cell.left;
    }

    // The control's notifications to its parent.
    bool notify(NMHDR& header, LRESULT& result)
    {
        switch (header.code) {
        case LVN_GETDISPINFOW:
            cellFor(reinterpret_cast<NMLVDISPINFOW&>(header).item);
            return true;
        case LVN_ITEMCHANGED:
        case LVN_ODSTATECHANGED:
            if (changing_ == 0)
                reportStateChanges();
            return true;
        case LVN_KEYDOWN:
            if (reinterpret_cast<const NMLVKEYDOWN&>(header).wVKey == VK_F2) {
                const int row = ListView_GetNextItem(window_, -1, LVNI_FOCUSED);
                if (row >= 0)
                    editCaption(row);
            }
            return true;
        case LVN_BEGINLABELEDITW:
            result = FALSE;
            return true;
        case LVN_ENDLABELEDITW: {
            const LVITEMW& edited = reinterpret_cast<const NMLVDISPINFOW&>(header).item;
            if (edited.pszText)
                if (TListItem* row = list_.item(edited.iItem))
                    row->setCaption(win32::Narrow(edited.pszText));
            result = FALSE; // the caption is set already
            return true;
        }
        }
        return false;
    }

private:
    // Room the control leaves either side of a cell's text.
    static constexpr int textMargin = 6;

    void cellFor(LVITEMW& cell) const
    {
        if ((cell.mask & LVIF_TEXT) && cell.pszText && cell.cchTextMax > 0) {
            const std::wstring text = win32::Widen(list_.cellText(cell.iItem, cell.iSubItem));
            lstrcpynW(cell.pszText, text.c_str(), cell.cchTextMax);
        }
        if (cell.mask & LVIF_IMAGE) {
            const TListItem* row = list_.item(cell.iItem);
            cell.iImage = row && cell.iSubItem == 0 ? row->imageIndex() : -1;
        }
    }

    // The rows may move or go: the selected and focused rows are followed
    // by their TListItem, and found again once the control is told. No
    // event is raised. While changes wait, the control still has the rows
    // it was last told of: the rows followed are those noted then.
    void beginChange(int removedRow)
    {
        if (changing_++ > 0)
            return;
        if (waiting_) {
            if (keptSelected_ && keptSelected_->index() == removedRow)
                keptSelected_ = nullptr;
            if (keptFocused_ && keptFocused_->index() == removedRow)
                keptFocused_ = nullptr;
            return;
        }
        oldSelected_ = ListView_GetNextItem(window_, -1, LVNI_SELECTED);
        oldFocused_ = ListView_GetNextItem(window_, -1, LVNI_FOCUSED);
        keptSelected_ = oldSelected_ == removedRow ? nullptr : list_.item(oldSelected_);
        keptFocused_ = oldFocused_ == removedRow ? nullptr : list_.item(oldFocused_);
    }

    void endChange()
    {
        if (--changing_ > 0)
            return;
        waiting_ = true;
        if (win32::busyCount > 0)
            win32::ShowLater(*this);
        else
            showChanges();
    }

    // The control told the rows' number, the state put back on the rows
    // followed, and the list repainted: one telling for the changes waiting.
    void showChanges() override
    {
        if (!waiting_)
            return;
        waiting_ = false;
        ++changing_;
        const int rows = list_.count();
        ListView_SetItemCountEx(window_, rows, LVSICF_NOSCROLL);
        for (const int row : {oldSelected_, oldFocused_})
            if (row >= 0 && row < rows)
                ListView_SetItemState(window_, row, 0, LVIS_SELECTED | LVIS_FOCUSED);
        if (keptFocused_)
            ListView_SetItemState(window_, keptFocused_->index(), LVIS_FOCUSED, LVIS_FOCUSED);
        if (keptSelected_)
            ListView_SetItemState(window_, keptSelected_->index(), LVIS_SELECTED, LVIS_SELECTED);
        selected_ = keptSelected_;
        focused_ = keptFocused_;
        if (rows == 0)
            ListView_Scroll(window_, 0, -GetScrollPos(window_, SB_VERT));
        InvalidateRect(window_, nullptr, TRUE);
        --changing_;
    }

    // What the user changed, as events: each row that lost the selection or
    // the focus, then each row that gained it; a row once.
    void reportStateChanges()
    {
        TListItem* selected = list_.item(ListView_GetNextItem(window_, -1, LVNI_SELECTED));
        TListItem* focused = list_.item(ListView_GetNextItem(window_, -1, LVNI_FOCUSED));
        std::vector<TListItem*> changed;
        auto note = [&](TListItem* row) {
            if (row && std::find(changed.begin(), changed.end(), row) == changed.end())
                changed.push_back(row);
        };
        if (selected != selected_)
            note(selected_);
        if (focused != focused_)
            note(focused_);
        if (selected != selected_)
            note(selected);
        if (focused != focused_)
            note(focused);
        selected_ = selected;
        focused_ = focused;
        for (TListItem* row : changed)
            list_.stateChangedByUser(row);
    }

    TListView& list_;
    HWND window_;
    int dpi_; // that of the column widths shown
    int changing_ = 0;
    bool waiting_ = false; // changes the control has not been told of
    int oldSelected_ = -1;
    int oldFocused_ = -1;
    TListItem* keptSelected_ = nullptr;
    TListItem* keptFocused_ = nullptr;
    // The state last reported.
    TListItem* selected_ = nullptr;
    TListItem* focused_ = nullptr;
};

constexpr DWORD listStyle = LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_EDITLABELS | LVS_OWNERDATA |
                            LVS_SHAREIMAGELISTS | WS_TABSTOP;

} // namespace

TListView::TListView(TWinControl& parent, int left, int top, int width, int height)
    : TControl(&parent, win32::MakeChild(WC_LISTVIEWW, L"", listStyle, WS_EX_CLIENTEDGE, parent, left, top, width,
                                         height))
{
    HWND window = native_->hwnd;
    ListView_SetExtendedListViewStyle(window, LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
    auto peer = std::make_unique<Win32ListViewPeer>(*this, window);
    Win32ListViewPeer* notified = peer.get();
    peer_ = std::move(peer);
    native_->onNotify = [notified](UINT message, WPARAM, LPARAM lParam, LRESULT& result) {
        return message == WM_NOTIFY && notified->notify(*reinterpret_cast<NMHDR*>(lParam), result);
    };
    native_->place = [notified, place = std::move(native_->place)](int dpi) {
        place(dpi);
        notified->dpiChanged(dpi);
    };
}

TListView::~TListView()
{
    native_->onNotify = nullptr;
    for (const Row& row : rows_.Flattened())
        delete row.item;
}
