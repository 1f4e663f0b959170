/*
 * Shows a TListView in a QTreeView without copying its rows: the model reads captions, sub-items
 * and pictures from the list whenever the view asks, and stores just the column headers. The peer
 * carries news both ways. Insertions, removals, moves, sorts and clears reach it as begin and end
 * calls that must bracket the change to the rows, since Qt tracks rows by number. Changes of
 * selection and focus in the view go back to the list through stateChangedByUser().
 */
#include "controls_qt.h"
#include "list_view_peer.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>
#include <set>

namespace {

// The rows as Qt's item views see them: one row per item, the caption in the
// first column and the sub-items in the next ones.
class ListViewModel : public QAbstractTableModel {
public:
    ListViewModel(TListView& list, QObject* parent) : QAbstractTableModel(parent), list_(list) {}

    // The list is flat: a valid parent is a cell, and a cell has no rows below it.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : list_.count(); }

    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : static_cast<int>(headers_.size());
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        const TListItem* item = list_.item(index.row());
        if (!item)
            return {};
        const int column = index.column();
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            if (column == 0)
                return QString::fromStdString(item->caption());
            // Column 1 shows sub-item 0. An item with two sub-items in a list of four columns
            // fills columns 1 and 2 and leaves column 3 blank.
            const auto sub = static_cast<std::size_t>(column - 1);
            if (sub < item->subItems().size())
                return QString::fromStdString(item->subItems()[sub]);
            return {};
        }
        if (role == Qt::DecorationRole && column == 0 && list_.smallImages()) {
            // An image index outside the image list gives a null pixmap, and the caption then
            // stands without a picture.
            const QPixmap picture = Picture(*list_.smallImages(), item->imageIndex());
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
        TListItem* item = list_.item(index.row());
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
        // The new column goes last, so the first and last inserted are both the old count: the
        // third header is announced as 2 to 2. The append stands between the two calls because
        // columnCount() reads headers_.
        beginInsertColumns({}, column, column);
        headers_.append(caption);
        endInsertColumns();
    }

    void rowChanged(int row)
    {
        // The whole row is repainted, not just the caption. Before a column exists the max gives 0
        // instead of -1.
        emit dataChanged(index(row, 0), index(row, std::max(0, columnCount() - 1)));
    }

    // The protected notifications, for the peer that reports the list's changes.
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
    // Read directly by rowCount() and data(), so the model must be gone before the list's items
    // are deleted.
    TListView& list_;
    QStringList headers_;
};

// Tooltips need the list, so they work from the peer's setList(&list) until its setList(nullptr);
// outside that span the event takes the tree's normal path.
class ListTree : public QTreeView {
public:
    explicit ListTree(QWidget* parent) : QTreeView(parent) {}

    void setList(TListView* list) { list_ = list; }

    bool cellIsCut(const QModelIndex& index) const
    {
        // The delegate's size hint is the width the cell wants for its content and margins. It is
        // compared with the column's width, not the part in view, so a cell scrolled half away is
        // not cut by that. A hint of 130 in a column of 120 is cut; one of 120 fits.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.rect = visualRect(index);
        return itemDelegateForIndex(index)->sizeHint(option, index).width() > header()->sectionSize(index.column());
    }

protected:
    bool viewportEvent(QEvent* event) override
    {
        if (event->type() != QEvent::ToolTip || !list_)
            return QTreeView::viewportEvent(event);
        // A cell shown cut shows its whole text on demand.
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        // The cell's rectangle goes with the text so that the tooltip vanishes once the mouse
        // leaves that cell.
        if (index.isValid() && list_->isCellCut(index.row(), index.column()))
            QToolTip::showText(help->globalPos(), QString::fromStdString(list_->cellText(index.row(), index.column())),
                               viewport(), visualRect(index));
        else
            QToolTip::hideText();
        return true;
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        // A click below the last row leaves no row selected.
        if (!indexAt(event->position().toPoint()).isValid())
            clearSelection();
        QTreeView::mousePressEvent(event);
    }

private:
    TListView* list_ = nullptr;
};

// A begin call must come before the list alters its rows and the end call after, because the
// model's row count is the list's own and changes at that moment.
class QtListViewPeer : public ListViewPeer {
public:
    QtListViewPeer(TListView& list, ListTree* view) : list_(list), view_(view), model_(new ListViewModel(list, view))
    {
        view_->setModel(model_);
        view_->setRootIsDecorated(false);
        view_->setItemsExpandable(false);
        view_->setUniformRowHeights(true);
        view_->setAllColumnsShowFocus(true);
        view_->setSelectionBehavior(QAbstractItemView::SelectRows);
        view_->setSelectionMode(QAbstractItemView::SingleSelection);
        view_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
        view_->setSortingEnabled(false);
        QHeaderView* header = view_->header();
        header->setStretchLastSection(false);
        header->setHighlightSections(false);
        header->setSectionsMovable(false);
        header->setSortIndicatorShown(false);
        // setModel() gives the view a new selection model, so it is fetched after that call. With
        // model_ as their context the connections end when the model is deleted, and neither
        // lambda can then run on a destroyed peer.
        QItemSelectionModel* selection = view_->selectionModel();
        QObject::connect(selection, &QItemSelectionModel::selectionChanged, model_,
                         [this](const QItemSelection& selected, const QItemSelection& deselected) {
                             selectionChangedBy(selected, deselected);
                         });
        QObject::connect(selection, &QItemSelectionModel::currentRowChanged, model_,
                         [this](const QModelIndex& current, const QModelIndex& previous) {
                             focusMovedBy(current, previous);
                         });
        view_->setList(&list);
    }

    ~QtListViewPeer() override
    {
        // The view lets go of the model before the rows go.
        view_->setList(nullptr);
        view_->setModel(nullptr);
        // As the view's child the model would otherwise live until the widget goes, still
        // referring to the list. Deleting it here also takes it off the view's children, so it is
        // not deleted twice.
        delete model_;
    }

    void addColumn(const std::string& caption, int width) override
    {
        model_->addHeader(QString::fromStdString(caption));
        // The header has a section for the column only once addHeader() has announced it, so the
        // width is set afterwards.
        view_->header()->resizeSection(model_->columnCount() - 1, width);
    }

    void setColumnClick(bool clickable) override { view_->header()->setSectionsClickable(clickable); }

    void setSmallImages(const TImageList* images) override
    {
        // The pictures themselves are read by data() while painting; the view just learns their
        // size here. Null leaves the previous size in place.
        if (images)
            view_->setIconSize(QSize(images->width(), images->height()));
        view_->viewport()->update();
    }

    void beginInsert(int row) override { model_->beginInsertRows({}, row, row); }
    void endInsert() override { model_->endInsertRows(); }
    void beginRemove(int row) override { model_->beginRemoveRows({}, row, row); }
    void endRemove() override { model_->endRemoveRows(); }
    void beginMove(int from, int to) override
    {
        // Qt takes the row to insert before, counted while the moved row is still in its old
        // place. Moving row 1 to row 3 passes 4; moving row 3 to row 1 passes 1. The two rows must
        // differ: Qt refuses a move onto itself, and endMove() would have nothing to finish.
        model_->beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    }
    void endMove() override { model_->endMoveRows(); }

    void beginReorder() override
    {
        // The signal goes first: on it the selection model turns its selection into persistent
        // indexes, which the list taken next must include. The item behind each index is
        // remembered, since row numbers lose their meaning in the sort.
        emit model_->layoutAboutToBeChanged();
        persistent_ = model_->persistentIndexList();
        persistentRows_.clear();
        persistentRows_.reserve(static_cast<std::size_t>(persistent_.size()));
        for (const QModelIndex& index : persistent_)
            persistentRows_.push_back(list_.item(index.row()));
    }

    void endReorder() override
    {
        QModelIndexList after;
        after.reserve(persistent_.size());
        for (qsizetype i = 0; i < persistent_.size(); ++i) {
            // An item that stood at row 5 and now reports index 0 gets row 0 in the same column,
            // so selection and focus follow it. Items must stay alive between the two calls. An
            // index that had no item becomes invalid.
            const TListItem* row = persistentRows_[static_cast<std::size_t>(i)];
            after.append(row ? model_->index(row->index(), persistent_[i].column()) : QModelIndex());
        }
        // The indexes are exchanged before layoutChanged, on which the selection model and the
        // view read them again.
        model_->changePersistentIndexList(persistent_, after);
        persistent_.clear();
        persistentRows_.clear();
        emit model_->layoutChanged();
    }

    // A reset drops the selection and the current row without their signals, so the list gets no
    // state reports for rows that are going.
    void beginClear() override { model_->beginResetModel(); }

    void endClear() override
    {
        model_->endResetModel();
        // Rows added next are shown from the first one.
        view_->verticalScrollBar()->setValue(0);
        view_->horizontalScrollBar()->setValue(0);
    }

    void rowChanged(int row) override { model_->rowChanged(row); }

    int selectedRow() const override
    {
        if (!view_->selectionModel()->hasSelection())
            return -1;
        // selectedRows() names rows selected across their full width, which row selection here
        // ensures. -1 stands for no selection.
        const QModelIndexList rows = view_->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }

    void setSelected(int row, bool selected) override
    {
        // This sets off selectionChanged as a click does, so the list gets its reports for changes
        // made by code too. The focused row stays where it is.
        const QModelIndex index = model_->index(row, 0);
        if (selected)
            view_->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            view_->selectionModel()->select(index, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }

    // This opens the editor and returns; a confirmed text arrives later in setData().
    void editCaption(int row) override { view_->edit(model_->index(row, 0)); }

    bool isCellCut(int row, int column) const override
    {
        const QModelIndex index = model_->index(row, column);
        return index.isValid() && view_->cellIsCut(index);
    }

private:
    // The focused row is a row's state too: the row that loses it and the row
    // that gains it are reported, in this order.
    void focusMovedBy(const QModelIndex& current, const QModelIndex& previous)
    {
        // Either index may be invalid, such as the previous one when no row had the focus before.
        for (const QModelIndex& index : {previous, current})
            if (index.isValid())
                list_.stateChangedByUser(list_.item(index.row()));
    }

    // Rows that lose the selection are reported before the row that gains it.
    void selectionChangedBy(const QItemSelection& selectedNow, const QItemSelection& deselectedNow)
    {
        // A selection lists cells: one selected row in a list of four columns comes as four
        // indexes. The set reduces them to one report per row, from the top down.
        const auto report = [this](const QItemSelection& selection) {
            std::set<int> rows;
            for (const QModelIndex& index : selection.indexes())
                rows.insert(index.row());
            for (const int row : rows)
                list_.stateChangedByUser(list_.item(row));
        };
        report(deselectedNow);
        report(selectedNow);
    }

    TListView& list_;
    // Deleted by TControl as the control's widget, so it must still exist when the peer's
    // destructor detaches the model.
    ListTree* view_;
    ListViewModel* model_;
    QModelIndexList persistent_;
    // Entry i is the item under persistent_[i]; both are filled in beginReorder() and emptied in
    // endReorder().
    std::vector<TListItem*> persistentRows_;
};

} // namespace

TListView::TListView(TWinControl& parent, int left, int top, int width, int height)
    : TControl(&parent, std::make_unique<Native>(Native{new ListTree(parent.native().widget)}))
{
    auto* view = static_cast<ListTree*>(native_->widget);
    // The peer is made in the body, when the list's own members exist, because attaching the model
    // can make the view ask for rows at once.
    peer_ = std::make_unique<QtListViewPeer>(*this, view);
    view->setGeometry(left, top, width, height);
}

TListView::~TListView()
{
    // The order matters: the peer detaches the view while the items are still whole, then the
    // items go, and the widget goes last, in TControl's destructor. With the items deleted first,
    // the view could still read them through the model.
    peer_.reset();
    for (const Row& row : rows_.Flattened())
        delete row.item;
    rows_.clear();
}
