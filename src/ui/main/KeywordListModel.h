#pragma once

#include "dictionary/KeyList.h"

#include <QAbstractListModel>
#include <QStringList>

namespace mainwindow {

// The keyword list's entries: one text per entry, in the order appended, duplicates kept. One
// column, headed "Keywords". The entries are held as one block of text (dictionary::KeyList), so
// a full dictionary costs two allocations, not one per key.
class KeywordListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    void clear();
    void append(dictionary::KeyList&& entries);
    int count() const { return static_cast<int>(m_entries.size()); }
    QString entry(int row) const { return m_entries.text(static_cast<std::size_t>(row)); }
    // Every entry as a text of its own, for tests and small lists.
    QStringList entries() const;

private:
    dictionary::KeyList m_entries;
};

} // namespace mainwindow
