#pragma once
// A report-style list view with the behaviour the program's lists rely on:
// rows with a caption, appended sub-items, owned data and a small image; an
// insert event raised inside the add, before the new row has a caption; a
// change event for a row's text, image and state (selected, focused); and a
// list that keeps itself sorted by caption.
//
//     list->OnInsert = [](TListView*, TListItem* item) { ... };
//     TListItem* item = list->addItem();  // OnInsert has run already
//     item->setCaption("C.AVI");          // OnChange (ctText), then re-sorted
//
// The rows, their order and the events are kept here, the same on every
// system; the backend (ListViewPeer) shows them. One row at most is
// selected; a click anywhere in a row selects it; F2 and a second click on
// the selected row edit its caption in place.

#include "block_sequence.h"
#include "control.h"
#include "key_store.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TImageList;
class TListView;
class ListViewPeer;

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
    // Raises OnChange (ctText) and re-sorts a sorted list.
    void setCaption(std::string text);
    // The same, with the text's CollationKey (collation.h) made beforehand,
    // on another thread, say.
    void setCaption(std::string text, std::string_view collationKey);

    const std::vector<std::string>& subItems() const { return subItems_; }
    // The next cell to the right: the first call fills the second column.
    void appendSubItem(std::string text);

    // The row owns its data and releases it when the row is deleted (or when
    // other data replaces it). Setting data re-sorts a list sorted by stBoth.
    void* data() const { return data_.get(); }
    template <class T, class Deleter>
    void setData(std::unique_ptr<T, Deleter> owned) { setOwnedData(std::shared_ptr<void>(std::move(owned))); }
    void setOwnedData(std::shared_ptr<void> data);

    // An index into the list's small images; -1 for none. Raises OnChange
    // (ctImage) without re-sorting.
    int imageIndex() const { return imageIndex_; }
    void setImageIndex(int index);

    bool isSelected() const;
    void setSelected(bool selected);

private:
    friend class TListView;
    explicit TListItem(TListView* owner) : owner_(owner) {}

    TListView* owner_;
    // Where the row was last seen: moves and deletions do not renumber the
    // rows they shift, so index() checks it and renumbers only when stale.
    mutable int index_ = -1;
    std::string caption_;
    std::vector<std::string> subItems_;
    std::shared_ptr<void> data_;
    int imageIndex_ = -1;
};

class TListView : public TControl {
public:
    TListView(TWinControl& parent, int left, int top, int width, int height);
    ~TListView() override;

    // Raised inside addItem, before the new row has a caption.
    std::function<void(TListView* sender, TListItem* item)> OnInsert;
    // A row's caption, image or state (selected, focused) changed.
    std::function<void(TListView* sender, TListItem* item, TItemChange change)> OnChange;

    void addColumn(const std::string& caption, int width);
    int columnCount() const { return static_cast<int>(columnWidths_.size()); }
    int columnWidth(int column) const;

    // Whether the column headers act as buttons. A click on a header never
    // changes the order of the rows.
    void setColumnClick(bool clickable);
    bool columnClick() const { return columnClick_; }

    // Switching to stText or stBoth sorts the rows at once.
    void setSortType(TSortType type);
    TSortType sortType() const { return sortType_; }

    void setSmallImages(const TImageList* images);
    const TImageList* smallImages() const { return smallImages_; }

    // Appends a row with an empty caption and raises OnInsert for it before
    // returning; the list sorts it only when its caption (or data) is set.
    TListItem* addItem();
    int count() const { return static_cast<int>(rows_.size()); }
    // Null when index is out of range.
    TListItem* item(int index) const;
    // Removes a row and releases its data. A selected row is first
    // deselected, which raises OnChange (ctState) while it is still listed.
    void deleteItem(int index);
    // Removes every row, as deleteItem does, and scrolls back to the top.
    void clear();

    // The selected row, or null.
    TListItem* selected() const;

    // Opens the in-place editor on the row's caption. Confirming a new text
    // sets the caption, as setCaption does.
    void editCaption(TListItem* item);

    // The text of a cell: the caption in column 0, the sub-items after it.
    std::string cellText(int row, int column) const;
    // Whether the cell's text needs more room than its column gives, so that
    // it is shown cut; such a cell shows its whole text as a tooltip.
    bool isCellCut(int row, int column) const;

    // For the backend: the rows' state changed by the user (a click, a key),
    // raising OnChange (ctState) for the row.
    void stateChangedByUser(TListItem* item);
    ListViewPeer& peer() const { return *peer_; }

private:
    friend class TListItem;

    void rowChanged(TListItem* item, TItemChange change, bool resort);
    void resort(TListItem* item);
    void moveRow(int from, int to);
    void sortAll();
    // A row as the list keeps it in order: the key beside the row, so that
    // putting a row in place reads the keys it passes and not the rows.
    struct Row {
        TListItem* item = nullptr;
        std::string_view key; // the caption's collation key, in keys_
    };
    static bool captionLess(const Row& a, const Row& b);
    void setKey(TListItem* item, std::string_view key);
    void releaseKey(const Row& row);
    int indexOf(const TListItem* item) const;
    void renumber(int first, int last) const;

    std::unique_ptr<ListViewPeer> peer_;
    std::vector<int> columnWidths_;
    bool columnClick_ = true;
    BlockSequence<Row> rows_; // the items owned: deleted with their row
    KeyStore keys_;
    TSortType sortType_ = TSortType::stNone;
    const TImageList* smallImages_ = nullptr;
    // While sorted, every row but `unplaced_` (added and not yet given a
    // caption) stands in order, so a re-sort only has to move one row.
    bool ordered_ = true;
    TListItem* unplaced_ = nullptr;
};
