#include "ui/main/KeywordListModel.h"

namespace mainwindow {

int KeywordListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : count();
}

QVariant KeywordListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count() || index.column() != 0)
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return entry(index.row());
    return {};
}

QVariant KeywordListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return QStringLiteral("Keywords");
    return {};
}

QStringList KeywordListModel::entries() const
{
    QStringList result;
    result.reserve(count());
    for (int row = 0; row < count(); ++row)
        result.append(entry(row));
    return result;
}

void KeywordListModel::clear()
{
    if (m_entries.empty())
        return;
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

void KeywordListModel::append(dictionary::KeyList&& entries)
{
    if (entries.empty())
        return;
    // One insertion for the whole batch, so a full dictionary lists at once.
    const int first = count();
    beginInsertRows({}, first, first + static_cast<int>(entries.size()) - 1);
    m_entries.append(std::move(entries));
    endInsertRows();
}

} // namespace mainwindow
