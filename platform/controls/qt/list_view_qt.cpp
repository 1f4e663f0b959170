#include "list_view.h"

#include "collation.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <set>

// ---------------------------------------------------------------------------
// TImageList

TImageList::TImageList(int width, int height, QObject* parent)
    : QObject(parent), width_(width), height_(height)
{
}

void TImageList::add(const QPixmap& picture)
{
    pictures_.push_back(picture);
}

QPixmap TImageList::picture(int index) const
{
    if (index < 0 || index >= count())
        return {};
    return pictures_[static_cast<std::size_t>(index)];
}

// ---------------------------------------------------------------------------
// The rows as Qt's item views see them: one row per item, the caption in the
// first column and the sub-items in the next ones.

class ListViewModel : public QAbstractTableModel {
public:
    explicit ListViewModel(TListView* view) : QAbstractTableModel(view), view_(view) {}

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : view_->count();
    }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(headers_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const TListItem* item = view_->item(index.row());
        if (!item)
            return {};
        const int column = index.column();
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            if (column == 0)
                return QString::fromStdString(item->caption());
            const auto sub = static_cast<std::size_t>(column - 1);
            if (sub < item->subItems().size())
                return QString::fromStdString(item->subItems()[sub]);
            return {};
        }
        if (role == Qt::DecorationRole && column == 0 && view_->smallImages()) {
            const QPixmap picture = view_->smallImages()->picture(item->imageIndex());
            if (!picture.isNull())
                return picture;
        }
        return {};
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < headers_.size())
            return headers_[section];
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
        if (index.column() == 0)
            result |= Qt::ItemIsEditable;
        return result;
    }

    // A confirmed in-place edit of the first column.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        TListItem* item = view_->item(index.row());
        if (!item || index.column() != 0 || role != Qt::EditRole)
            return false;
        // Compared as shown: an edit confirmed unchanged keeps a caption whose
        // bytes are not UTF-8 (a file name from another code page) as it is.
        const QString text = value.toString();
        if (text != QString::fromStdString(item->caption()))
            item->setCaption(text.toStdString());
        return true;
    }

    // Whatever cell of a row is asked to edit, the caption is edited: F2 and a
    // second click on the selected row work from any column.
    QModelIndex buddy(const QModelIndex& index) const override
    {
        return index.isValid() ? this->index(index.row(), 0) : index;
    }

    void addHeader(const QString& caption)
    {
        const int column = static_cast<int>(headers_.size());
        beginInsertColumns({}, column, column);
        headers_.append(caption);
        endInsertColumns();
    }

    void rowChanged(int row)
    {
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    }

    // The protected notifications, for the view that owns the rows.
    using QAbstractTableModel::beginInsertRows;
    using QAbstractTableModel::endInsertRows;
    using QAbstractTableModel::beginRemoveRows;
    using QAbstractTableModel::endRemoveRows;
    using QAbstractTableModel::beginMoveRows;
    using QAbstractTableModel::endMoveRows;
    using QAbstractTableModel::beginResetModel;
    using QAbstractTableModel::endResetModel;
    using QAbstractTableModel::persistentIndexList;
    using QAbstractTableModel::changePersistentIndexList;

private:
    TListView* view_;
    QStringList headers_;
};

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
    owner_->model_->rowChanged(index());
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
    return owner_->selectionModel()->isSelected(owner_->model_->index(index(), 0));
}

void TListItem::setSelected(bool selected)
{
    const QModelIndex row = owner_->model_->index(index(), 0);
    if (selected)
        owner_->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        owner_->selectionModel()->select(row, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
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

TListView::TListView(QWidget* parent) : QTreeView(parent), model_(new ListViewModel(this))
{
    setModel(model_);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setSortingEnabled(false);
    header()->setStretchLastSection(false);
    header()->setHighlightSections(false);
    header()->setSectionsMovable(false);
    header()->setSortIndicatorShown(false);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &TListView::selectionChangedBy);
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, &TListView::focusMovedBy);
}

TListView::~TListView()
{
    // Rows go before the model they are shown through.
    setModel(nullptr);
    for (TListItem* row : items_.Flattened())
        delete row;
    items_.clear();
}

void TListView::addColumn(const QString& caption, int width)
{
    model_->addHeader(caption);
    header()->resizeSection(model_->columnCount() - 1, width);
}

int TListView::columnCount() const
{
    return model_->columnCount();
}

void TListView::setColumnClick(bool clickable)
{
    header()->setSectionsClickable(clickable);
}

bool TListView::columnClick() const
{
    return header()->sectionsClickable();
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
    if (images)
        setIconSize(QSize(images->width(), images->height()));
    viewport()->update();
}

TListItem* TListView::addItem()
{
    auto owned = std::unique_ptr<TListItem>(new TListItem(this));
    TListItem* item = owned.get();
    const int row = count();
    item->index_ = row;
    model_->beginInsertRows({}, row, row);
    items_.push_back(item);
    owned.release(); // the list owns it now
    model_->endInsertRows();
    if (sortType_ != TSortType::stNone) {
        if (unplaced_)
            ordered_ = false;
        unplaced_ = item;
    }
    emit inserted(item);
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
    model_->beginRemoveRows({}, row, row);
    std::unique_ptr<TListItem> owned(items_[static_cast<std::size_t>(row)]);
    items_.erase(static_cast<std::size_t>(row));
    if (unplaced_ == doomed)
        unplaced_ = nullptr;
    model_->endRemoveRows();
    owned.reset(); // the row is gone: now its data goes
}

void TListView::clear()
{
    if (TListItem* current = selected())
        current->setSelected(false);
    model_->beginResetModel();
    std::vector<std::unique_ptr<TListItem>> doomed;
    doomed.reserve(items_.size());
    for (TListItem* row : items_.Flattened())
        doomed.emplace_back(row);
    items_.clear();
    unplaced_ = nullptr;
    ordered_ = true;
    model_->endResetModel();
    doomed.clear();
    // Rows added next are shown from the first one.
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
}

TListItem* TListView::selected() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : item(rows.first().row());
}

void TListView::editCaption(TListItem* item)
{
    if (item && item->listView() == this)
        edit(model_->index(indexOf(item), 0));
}

bool TListView::isCellCut(int row, int column) const
{
    const QModelIndex index = model_->index(row, column);
    if (!index.isValid())
        return false;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    return itemDelegateForIndex(index)->sizeHint(option, index).width() > header()->sectionSize(column);
}

QString TListView::cellText(int row, int column) const
{
    return model_->data(model_->index(row, column), Qt::DisplayRole).toString();
}

bool TListView::viewportEvent(QEvent* event)
{
    if (event->type() != QEvent::ToolTip)
        return QTreeView::viewportEvent(event);
    // A cell shown cut shows its whole text on demand.
    const auto* help = static_cast<QHelpEvent*>(event);
    const QModelIndex index = indexAt(help->pos());
    if (index.isValid() && isCellCut(index.row(), index.column()))
        QToolTip::showText(help->globalPos(), cellText(index.row(), index.column()), viewport(), visualRect(index));
    else
        QToolTip::hideText();
    return true;
}

void TListView::mousePressEvent(QMouseEvent* event)
{
    // A click below the last row leaves no row selected.
    if (!indexAt(event->position().toPoint()).isValid())
        clearSelection();
    QTreeView::mousePressEvent(event);
}

void TListView::rowChanged(TListItem* item, TItemChange change, bool resortAfter)
{
    model_->rowChanged(indexOf(item));
    emit changed(item, change);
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
    model_->beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    TListItem* moving = items_[static_cast<std::size_t>(from)];
    items_.erase(static_cast<std::size_t>(from));
    items_.insert(static_cast<std::size_t>(to), moving);
    moving->index_ = to;
    model_->endMoveRows();
}

void TListView::sortAll()
{
    unplaced_ = nullptr;
    ordered_ = true;
    emit model_->layoutAboutToBeChanged();
    const QModelIndexList before = model_->persistentIndexList();
    std::vector<TListItem*> rowsBefore;
    rowsBefore.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        rowsBefore.push_back(item(index.row()));

    std::vector<TListItem*> rows = items_.Flattened();
    std::stable_sort(rows.begin(), rows.end(), captionLess);
    items_.Assign(rows);
    renumber(0, count() - 1);

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const TListItem* row = rowsBefore[static_cast<std::size_t>(i)];
        after.append(row ? model_->index(row->index_, before[i].column()) : QModelIndex());
    }
    model_->changePersistentIndexList(before, after);
    emit model_->layoutChanged();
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

// The focused row is a row's state too: the row that loses it and the row
// that gains it are reported, in this order.
void TListView::focusMovedBy(const QModelIndex& current, const QModelIndex& previous)
{
    for (const QModelIndex& index : {previous, current})
        if (TListItem* changedItem = index.isValid() ? item(index.row()) : nullptr)
            emit changed(changedItem, TItemChange::ctState);
}

// Rows that lose the selection are reported before the row that gains it.
void TListView::selectionChangedBy(const QItemSelection& selectedNow, const QItemSelection& deselectedNow)
{
    const auto report = [this](const QItemSelection& selection) {
        std::set<int> rows;
        for (const QModelIndex& index : selection.indexes())
            rows.insert(index.row());
        for (const int row : rows)
            if (TListItem* changedItem = item(row))
                emit changed(changedItem, TItemChange::ctState);
    };
    report(deselectedNow);
    report(selectedNow);
}
