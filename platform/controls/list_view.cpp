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
    const std::string key = CollationKey(text);
    setCaption(std::move(text), key);
}

void TListItem::setCaption(std::string text, std::string_view collationKey)
{
    caption_ = std::move(text);
    owner_->setKey(this, collationKey);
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
bool TListView::captionLess(const Row& a, const Row& b)
{
    if (const int byKey = a.key.compare(b.key); byKey != 0)
        return byKey < 0;
    return lstrcmpA(a.item->caption().c_str(), b.item->caption().c_str()) < 0;
}

void TListView::setKey(TListItem* item, std::string_view key)
{
    const auto at = static_cast<std::size_t>(indexOf(item));
    releaseKey(rows_[at]);
    rows_[at].key = keys_.Add(key);
}

// Once most of the store holds keys no row uses, the other rows' keys are
// copied to a new one.
void TListView::releaseKey(const Row& row)
{
    keys_.Release(row.key.size());
    if (!keys_.WantsCompacting())
        return;
    KeyStore kept;
    std::vector<Row> rows = rows_.Flattened();
    for (Row& each : rows)
        if (each.item != row.item)
            each.key = kept.Add(each.key);
    rows_.Assign(rows);
    keys_ = std::move(kept);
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
    rows_.push_back(Row{item, {}});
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
    return rows_[static_cast<std::size_t>(index)].item;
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
    std::unique_ptr<TListItem> owned(rows_[static_cast<std::size_t>(row)].item);
    releaseKey(rows_[static_cast<std::size_t>(row)]);
    rows_.erase(static_cast<std::size_t>(row));
    if (rows_.empty())
        keys_.Clear();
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
    doomed.reserve(rows_.size());
    for (const Row& row : rows_.Flattened())
        doomed.emplace_back(row.item);
    rows_.clear();
    keys_.Clear();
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
    const Row placed = rows_[static_cast<std::size_t>(from)];
    const bool afterPrevious = from == 0 || !captionLess(placed, rows_[static_cast<std::size_t>(from - 1)]);
    const bool beforeNext = from == last || !captionLess(rows_[static_cast<std::size_t>(from + 1)], placed);
    if (afterPrevious && beforeNext)
        return;

    // The first row it goes before, as if it were already taken out: where
    // the search reads the row itself, it reads what the row next to it
    // gives.
    const bool beforeItself =
        from < last ? captionLess(placed, rows_[static_cast<std::size_t>(from + 1)]) : !afterPrevious;
    const auto firstAfter = static_cast<int>(rows_.PartitionPoint(
        [&](const Row& row) { return row.item == item ? beforeItself : captionLess(placed, row); }));
    moveRow(from, firstAfter > from ? firstAfter - 1 : firstAfter);
}

// The rows between are shifted by one: the rows are kept in blocks, so
// that only the pointers of the blocks at each end move.
void TListView::moveRow(int from, int to)
{
    if (from == to)
        return;
    peer_->beginMove(from, to);
    const Row moving = rows_[static_cast<std::size_t>(from)];
    rows_.erase(static_cast<std::size_t>(from));
    rows_.insert(static_cast<std::size_t>(to), moving);
    moving.item->index_ = to;
    peer_->endMove();
}

void TListView::sortAll()
{
    unplaced_ = nullptr;
    ordered_ = true;
    peer_->beginReorder();
    std::vector<Row> rows = rows_.Flattened();
    std::stable_sort(rows.begin(), rows.end(), captionLess);
    rows_.Assign(rows);
    renumber(0, count() - 1);
    peer_->endReorder();
}

int TListView::indexOf(const TListItem* item) const
{
    const int hint = item->index_;
    if (hint >= 0 && hint < count() && rows_[static_cast<std::size_t>(hint)].item == item)
        return hint;
    renumber(0, count() - 1);
    return item->index_;
}

void TListView::renumber(int first, int last) const
{
    for (int i = first; i <= last; ++i)
        rows_[static_cast<std::size_t>(i)].item->index_ = i;
}
