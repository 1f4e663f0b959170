#pragma once
// A report-style list view with the behaviour the program's lists rely on:
// rows with a caption, appended sub-items, owned data and a small image; an
// insert event raised inside the add, before the new row has a caption; a
// change event for a row's text, image and state (selected, focused); and a
// list that keeps itself sorted by caption.
//
//     connect(list, &TListView::inserted, this, [](TListItem* item) { ... });
//     TListItem* item = list->addItem();  // `inserted` has run already
//     item->setCaption("C.AVI");          // `changed` (ctText), then re-sorted
//
// Texts are UTF-8. Everything runs on the user-interface thread; events are
// delivered synchronously from inside the call that causes them.

#include "block_sequence.h"

#include <QObject>
#include <QPixmap>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

class TListView;
class ListViewModel;

// A list of same-sized small pictures, each with its transparent mask.
class TImageList : public QObject {
    Q_OBJECT
public:
    TImageList(int width, int height, QObject* parent = nullptr);

    int width() const { return width_; }
    int height() const { return height_; }
    int count() const { return static_cast<int>(pictures_.size()); }
    void add(const QPixmap& picture);
    // A null pixmap when index is out of range.
    QPixmap picture(int index) const;

private:
    int width_;
    int height_;
    std::vector<QPixmap> pictures_;
};

enum class TSortType {
    stNone, // rows stay where they are added
    stText, // re-sorted whenever a row's caption is set
    stBoth, // re-sorted whenever a row's caption or data is set
};

enum class TItemChange { ctText, ctImage, ctState };

class TListItem {
public:
    TListItem(const TListItem&) = delete;
    TListItem& operator=(const TListItem&) = delete;
    ~TListItem();

    TListView* listView() const { return owner_; }
    int index() const;

    const std::string& caption() const { return caption_; }
    // Raises `changed` (ctText) and re-sorts a sorted list.
    void setCaption(std::string text);

    const std::vector<std::string>& subItems() const { return subItems_; }
    // The next cell to the right: the first call fills the second column.
    void appendSubItem(std::string text);

    // The row owns its data and releases it when the row is deleted (or when
    // other data replaces it). Setting data re-sorts a list sorted by stBoth.
    void* data() const { return data_.get(); }
    template <class T, class Deleter>
    void setData(std::unique_ptr<T, Deleter> owned) { setOwnedData(std::shared_ptr<void>(std::move(owned))); }
    void setOwnedData(std::shared_ptr<void> data);

    // An index into the list's small images; -1 for none. Raises `changed`
    // (ctImage) without re-sorting.
    int imageIndex() const { return imageIndex_; }
    void setImageIndex(int index);

    bool isSelected() const;
    void setSelected(bool selected);

private:
    friend class TListView;
    friend class ListViewModel;
    explicit TListItem(TListView* owner) : owner_(owner) {}

    TListView* owner_;
    // Where the row was last seen: moves and deletions do not renumber the
    // rows they shift, so index() checks it and renumbers only when stale.
    mutable int index_ = -1;
    std::string caption_;
    std::string captionKey_; // its collation key: a sorted list compares these
    std::vector<std::string> subItems_;
    std::shared_ptr<void> data_;
    int imageIndex_ = -1;
};

class TListView : public QTreeView {
    Q_OBJECT
public:
    explicit TListView(QWidget* parent = nullptr);
    ~TListView() override;

    void addColumn(const QString& caption, int width);
    int columnCount() const;

    // Whether the column headers act as buttons. A click on a header never
    // changes the order of the rows.
    void setColumnClick(bool clickable);
    bool columnClick() const;

    // Switching to stText or stBoth sorts the rows at once.
    void setSortType(TSortType type);
    TSortType sortType() const { return sortType_; }

    void setSmallImages(const TImageList* images);
    const TImageList* smallImages() const { return smallImages_; }

    // Appends a row with an empty caption and raises `inserted` for it before
    // returning; the list sorts it only when its caption (or data) is set.
    TListItem* addItem();
    int count() const { return static_cast<int>(items_.size()); }
    // Null when index is out of range.
    TListItem* item(int index) const;
    // Removes a row and releases its data. A selected row is first
    // deselected, which raises `changed` (ctState) while it is still listed.
    void deleteItem(int index);
    // Removes every row, as deleteItem does.
    void clear();

    // The selected row, or null.
    TListItem* selected() const;

    // Opens the in-place editor on the row's caption. Confirming a new text
    // sets the caption, as setCaption does. F2 and a second click on the
    // selected row open it too, from any column.
    void editCaption(TListItem* item);

    // Whether the cell's text needs more room than its column gives, so that
    // it is shown cut; such a cell shows its whole text as a tooltip.
    bool isCellCut(int row, int column) const;
    QString cellText(int row, int column) const;

signals:
    void inserted(TListItem* item);
    void changed(TListItem* item, TItemChange change);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    friend class TListItem;
    friend class ListViewModel;

    void rowChanged(TListItem* item, TItemChange change, bool resort);
    void resort(TListItem* item);
    void moveRow(int from, int to);
    void sortAll();
    static bool captionLess(const TListItem* a, const TListItem* b);
    int indexOf(const TListItem* item) const;
    void renumber(int first, int last) const;
    void selectionChangedBy(const QItemSelection& selected, const QItemSelection& deselected);
    void focusMovedBy(const QModelIndex& current, const QModelIndex& previous);

    ListViewModel* model_;
    BlockSequence<TListItem*> items_; // owned: deleted with their row
    TSortType sortType_ = TSortType::stNone;
    const TImageList* smallImages_ = nullptr;
    // While sorted, every row but `unplaced_` (added and not yet given a
    // caption) stands in order, so a re-sort only has to move one row.
    bool ordered_ = true;
    TListItem* unplaced_ = nullptr;
};
