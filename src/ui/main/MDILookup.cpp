// The keyword panel: the box, the list, the three search modes, Display and double-click.
#include "common/Configured.h"
#include "common/Text.h"
#include "dictionary/DictionaryTable.h"
#include "links/WebSearch.h"
#include "ui/browser/PaneState.h"
#include "ui/main/KeywordListModel.h"
#include "ui/main/MDI.h"
#include "ui/main/Messages.h"

#include <QItemSelectionModel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTreeView>

namespace mainwindow {

using common::TrimBlanks;
using dictionary::DictionaryTable;
using dictionary::ExactTerm;
using dictionary::WildCardPattern;

namespace {

void webSearch(const QString& term)
{
    links::WebSearch().Query(term, common::configured(&config::Configuration::HomeSiteAddress));
}

} // namespace

MDI::SearchMode MDI::searchMode() const
{
    if (m_optGoogle->isChecked())
        return SearchMode::Google;
    if (m_optWildCard->isChecked())
        return SearchMode::WildCard;
    return SearchMode::Exact;
}

std::optional<QString> MDI::selectedEntryText() const
{
    const QModelIndexList rows = m_lstKeys->selectionModel()->selectedRows();
    if (rows.isEmpty() || rows.first().row() >= m_keywords->count())
        return std::nullopt;
    return m_keywords->entry(rows.first().row());
}

void MDI::copySelectionIntoBox()
{
    // Assigning the text raises txtKey_Change; a blank entry therefore resets the list.
    if (std::optional<QString> text = selectedEntryText())
        m_txtKey->setText(*text);
}

void MDI::txtKey_Change()
{
    if (!TrimBlanks(m_txtKey->text()).isEmpty())
        return;
    m_keywords->clear();
    FillKeywordList();
}

void MDI::lstKeys_Click()
{
    copySelectionIntoBox();
}

void MDI::optExact_Click()
{
    m_txtKey->setFocus();
}
void MDI::optWildCard_Click()
{
    m_txtKey->setFocus();
}
void MDI::optGoogle_Click()
{
    m_txtKey->setFocus();
}

// Replaces the list with the keys that match the box text in a dictionary mode. Exact mode clears
// the list only when the table has rows (or cannot be read at all), as the Search button does;
// clearWithoutRows clears it in every case, as Enter does. WildCard mode always clears it and
// parks its pattern in PendingAddress. Returns with the list holding the matches in row order.
void MDI::searchDictionary(SearchMode mode, bool clearWithoutRows)
{
    const QString boxText = m_txtKey->text();
    DictionaryTable table = DictionaryTable::open();
    dictionary::KeyList matches;
    if (mode == SearchMode::WildCard) {
        m_keywords->clear();
        browser::PendingAddress = WildCardPattern(boxText);
        table.collectKeys(dictionary::KeyTest::WildCard, browser::PendingAddress, matches);
    } else {
        if (clearWithoutRows || table.failed() || table.hasRows())
            m_keywords->clear();
        table.collectKeys(dictionary::KeyTest::Exact, ExactTerm(boxText), matches);
    }
    m_keywords->append(std::move(matches));
}

// The first row, in query order, whose Key lower-cased equals term (already lower-cased): its
// Link replaces PendingAddress. A row without a Link leaves the term in place.
void MDI::lookUpLink(DictionaryTable& table, const QString& term)
{
    if (std::optional<QString> address = table.firstMatch(term).link)
        browser::PendingAddress = *address;
}

bool MDI::reportedNotFound()
{
    // Not found means an empty list, whatever the last walk matched.
    if (m_keywords->count() != 0)
        return false;
    message(kNotFoundMessage);
    m_txtKey->setFocus();
    return true;
}

void MDI::showPendingDefinition()
{
    if (reportedNotFound())
        return;
    // A pane created by this request consumes PendingAddress in its load step; the request then
    // carries the emptied value.
    browser::frmMain& target = pane();
    target.navigate(browser::PendingAddress);
    showPane();
}

void MDI::cmdSearch_Click()
{
    if (ExactTerm(m_txtKey->text()).isEmpty()) {
        message(kEmptyBoxMessage);
        m_txtKey->setFocus();
        return;
    }
    const SearchMode mode = searchMode();
    if (mode == SearchMode::Google) {
        webSearch(m_txtKey->text());
        return;
    }
    searchDictionary(mode, false);
    if (reportedNotFound())
        return;
    // The typed text itself, not a Link; the pane is not brought forward.
    browser::frmMain& target = pane();
    target.navigate(TrimBlanks(m_txtKey->text()));
}

void MDI::txtKey_KeyPress(int keyAscii)
{
    if (keyAscii != 13)
        return;
    const SearchMode mode = searchMode();
    if (mode == SearchMode::Google) {
        webSearch(m_txtKey->text());
        return;
    }
    if (m_txtKey->text().isEmpty()) {
        m_keywords->clear();
        FillKeywordList();
        message(kEmptyBoxMessage);
        m_txtKey->setFocus();
        return;
    }
    searchDictionary(mode, true);
    if (reportedNotFound())
        return;
    showPane();
}

void MDI::cmdDisplay_Click()
{
    if (searchMode() == SearchMode::Google) {
        webSearch(m_txtKey->text());
        return;
    }
    DictionaryTable table = DictionaryTable::open();
    if (m_txtKey->text().isEmpty()) {
        m_keywords->clear();
        FillKeywordList();
        message(kEmptyBoxMessage);
        m_txtKey->setFocus();
        return;
    }
    copySelectionIntoBox();
    browser::PendingAddress = ExactTerm(m_txtKey->text());
    lookUpLink(table, browser::PendingAddress);
    showPendingDefinition();
}

void MDI::lstKeys_DblClick()
{
    DictionaryTable table = DictionaryTable::open();
    copySelectionIntoBox();
    browser::PendingAddress = TrimBlanks(m_txtKey->text());
    lookUpLink(table, browser::PendingAddress.toLower());
    showPendingDefinition();
}

} // namespace mainwindow
