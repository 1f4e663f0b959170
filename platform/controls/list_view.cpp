#include "list_view.h"

#include "collation.h"
#include "list_view_peer.h"

#include <algorithm>
#include <memory>

// ---------------------------------------------------------------------------
// TListItem

TListItem::~TListItem() = default;

int TListItem::index() const
{
    return owner_->indexOf(this);
}

void TListItem::setCaption(std::string text)
{
    caption_ = std::move(text);
    captionKey_ = CollationKey(caption_);
    owner_->rowChanged(this, TItemChange::ctText, owner_->sortType() != TSortType::stNone);
}

void TListItem::appendSubItem(std::string text)
{
    subItems_.push_back(std::move(text));
    owner_->peer_->rowChanged(index());
}

void TListItem::setOwnedData(std::shared_ptr<void> data)
{
    data_ = std::move(data);
    if (owner_->sortType() == TSortType::stBoth)
        owner_->resort(this);
}

void TListItem::setImageIndex(int index)
{
    imageIndex_ = index;
    owner_->rowChanged(this, TItemChange::ctImage, false);
}

bool TListItem::isSelected() const
{
    return owner_->peer_->selectedRow() == index();
}

// The backend reports the change of state: the row that loses the selection
// (or the focus) before the row that gains it.
void TListItem::setSelected(bool selected)
{
    owner_->peer_->setSelected(index(), selected);
}

// ---------------------------------------------------------------------------
// TListView

// The order of lstrcmpA, from the keys made once per caption where the
// platform gives keys: a row put in place among many is compared some
// twenty times.
bool TListView::captionLess(const TListItem* a, const TListItem* b)
{
    if (const int byKey = a->captionKey_.compare(b->captionKey_); byKey != 0)
        return byKey < 0;
    return lstrcmpA(a->caption().c_str(), b->caption().c_str()) < 0;
}

void TListView::addColumn(const std::string& caption, int width)
{
    columnWidths_.push_back(width);
    peer_->addColumn(caption, width);
}

int TListView::columnWidth(int column) const
{
    return columnWidths_.at(static_cast<std::size_t>(column));
}

void TListView::setColumnClick(bool clickable)
{
    columnClick_ = clickable;
    peer_->setColumnClick(clickable);
}

void TListView::setSortType(TSortType type)
{
    sortType_ = type;
    if (type == TSortType::stNone)
        ordered_ = false;
    else
        sortAll();
}

void TListView::setSmallImages(const TImageList* images)
{
    smallImages_ = images;
    peer_->setSmallImages(images);
}

TListItem* TListView::addItem()
{
    auto owned = std::unique_ptr<TListItem>(new TListItem(this));
    TListItem* item = owned.get();
    const int row = count();
    item->index_ = row;
    peer_->beginInsert(row);
    items_.push_back(item);
    owned.release(); // the list owns it now
    peer_->endInsert();
    if (sortType_ != TSortType::stNone) {
        if (unplaced_)
            ordered_ = false;
        unplaced_ = item;
    }
    if (OnInsert)
        OnInsert(this, item);
    return item;
}

TListItem* TListView::item(int index) const
{
    if (index < 0 || index >= count())
        return nullptr;
    return items_[static_cast<std::size_t>(index)];
}

void TListView::deleteItem(int index)
{
    TListItem* doomed = item(index);
    if (!doomed)
        return;
    if (doomed->isSelected())
        doomed->setSelected(false);
    const int row = indexOf(doomed);
    peer_->beginRemove(row);
    std::unique_ptr<TListItem> owned(items_[static_cast<std::size_t>(row)]);
    items_.erase(static_cast<std::size_t>(row));
    if (unplaced_ == doomed)
        unplaced_ = nullptr;
    peer_->endRemove();
    owned.reset(); // the row is gone: now its data goes
}

void TListView::clear()
{
    if (TListItem* current = selected())
        current->setSelected(false);
    peer_->beginClear();
    std::vector<std::unique_ptr<TListItem>> doomed;
    doomed.reserve(items_.size());
    for (TListItem* row : items_.Flattened())
        doomed.emplace_back(row);
    items_.clear();
    unplaced_ = nullptr;
    ordered_ = true;
    peer_->endClear();
    doomed.clear();
}

TListItem* TListView::selected() const
{
    return item(peer_->selectedRow());
}

void TListView::editCaption(TListItem* item)
{
    if (item && item->listView() == this)
        peer_->editCaption(indexOf(item));
}

std::string TListView::cellText(int row, int column) const
{
    const TListItem* cell = item(row);
    if (!cell || column < 0)
        return {};
    if (column == 0)
        return cell->caption();
    const auto sub = static_cast<std::size_t>(column - 1);
    return sub < cell->subItems().size() ? cell->subItems()[sub] : std::string();
}

bool TListView::isCellCut(int row, int column) const
{
    if (!item(row) || column < 0 || column >= columnCount())
        return false;
    return peer_->isCellCut(row, column);
}

void TListView::stateChangedByUser(TListItem* item)
{
    if (item && OnChange)
        OnChange(this, item, TItemChange::ctState);
}

void TListView::rowChanged(TListItem* item, TItemChange change, bool resortAfter)
{
    peer_->rowChanged(indexOf(item));
    if (OnChange)
        OnChange(this, item, change);
    if (resortAfter)
        resort(item);
}

// Puts one row back in its place among rows that are in order. Rows that
// compare equal keep their order; a moved row goes after those it equals.
void TListView::resort(TListItem* item)
{
    if (sortType_ == TSortType::stNone)
        return;
    if (!ordered_ || (unplaced_ && unplaced_ != item)) {
        sortAll();
        return;
    }
    unplaced_ = nullptr;

    const int from = indexOf(item);
    const int last = count() - 1;
    const bool afterPrevious = from == 0 || !captionLess(item, items_[static_cast<std::size_t>(from - 1)]);
    const bool beforeNext = from == last || !captionLess(items_[static_cast<std::size_t>(from + 1)], item);
    if (afterPrevious && beforeNext)
        return;

    // Binary search over the other rows, as if the row were already taken out.
    int low = 0;
    int high = last;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const int at = middle < from ? middle : middle + 1;
        if (captionLess(item, items_[static_cast<std::size_t>(at)]))
            high = middle;
        else
            low = middle + 1;
    }
    moveRow(from, low);
}

// The rows between are shifted by one: the rows are kept in blocks, so
// that only the pointers of the blocks at each end move.
void TListView::moveRow(int from, int to)
{
    if (from == to)
        return;
    peer_->beginMove(from, to);
    TListItem* moving = items_[static_cast<std::size_t>(from)];
    items_.erase(static_cast<std::size_t>(from));
    items_.insert(static_cast<std::size_t>(to), moving);
    moving->index_ = to;
    peer_->endMove();
}

void TListView::sortAll()
{
    unplaced_ = nullptr;
    ordered_ = true;
    peer_->beginReorder();
    std::vector<TListItem*> rows = items_.Flattened();
    std::stable_sort(rows.begin(), rows.end(), captionLess);
    items_.Assign(rows);
    renumber(0, count() - 1);
    peer_->endReorder();
}

int TListView::indexOf(const TListItem* item) const
{
    const int hint = item->index_;
    if (hint >= 0 && hint < count() && items_[static_cast<std::size_t>(hint)] == item)
        return hint;
    renumber(0, count() - 1);
    return item->index_;
}

void TListView::renumber(int first, int last) const
{
    for (int i = first; i <= last; ++i)
        items_[static_cast<std::size_t>(i)]->index_ = i;
}
