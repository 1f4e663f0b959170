#pragma once
// What a backend does to show a TListView's rows: the list tells it every
// change of its rows, around the change (begin*) and after it (end*), and
// asks it for the state the user changes (selection, focus). A backend
// raises no event for a change of the rows the list makes (insert, text,
// image): the list raises them. Every change of state (selection, focus),
// the user's and setSelected's alike, the backend reports through
// TListView::stateChangedByUser: the row that loses it before the row that
// gains it.

#include <string>

class TImageList;
class TListView;

class ListViewPeer {
public:
    virtual ~ListViewPeer() = default;

    // A column appended; the list counts it (columnCount) before telling.
    virtual void addColumn(const std::string& caption, int width) = 0;
    virtual void setColumnClick(bool clickable) = 0;
    virtual void setSmallImages(const TImageList* images) = 0;

    // A row appended at `row`.
    virtual void beginInsert(int row) = 0;
    virtual void endInsert() = 0;
    virtual void beginRemove(int row) = 0;
    virtual void endRemove() = 0;
    // The row at `from` taken out and put back at `to` (counted without it).
    virtual void beginMove(int from, int to) = 0;
    virtual void endMove() = 0;
    // Every row may move: the backend keeps the selected and focused rows
    // (TListItem pointers stay valid) and finds them again at the end.
    virtual void beginReorder() = 0;
    virtual void endReorder() = 0;
    // Every row removed; scrolled back to the top.
    virtual void beginClear() = 0;
    virtual void endClear() = 0;
    // A row's caption, sub-items or image changed.
    virtual void rowChanged(int row) = 0;

    // Selection, one row at most; -1 for none.
    virtual int selectedRow() const = 0;
    // Selects the row, deselecting any other, or takes the selection from
    // it; the focus stays where it is.
    virtual void setSelected(int row, bool selected) = 0;

    virtual void editCaption(int row) = 0;
    virtual bool isCellCut(int row, int column) const = 0;
};
