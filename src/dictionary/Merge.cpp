#include "dictionary/Merge.h"

#include "dictionary/DictionaryTable.h"
#include "dictionary/LinkSet.h"
#include "dictionary/Store.h"
#include "jet/VectorState.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace dictionary {
namespace {

const QString kMarker = QStringLiteral("astro");
constexpr std::string_view kMarkerUtf8 = "astro";

MergeOutcome nothingToUpdate(const QString& reason, bool unreadable = true)
{
    MergeOutcome outcome;
    outcome.kind = MergeOutcome::Kind::NothingToUpdate;
    outcome.reason = reason;
    outcome.unreadable = unreadable;
    return outcome;
}

QString textOf(const jet::Error& error)
{
    return QString::fromStdString(error.message);
}

enum class Write { Commit, DryRun, Whole };

jet::Result<MergeOutcome> merge(const QString& updatePath, const QString& dictionaryPath, Write write)
{
    const bool dryRun = write == Write::DryRun;
    const DictionaryTable updateTable = DictionaryTable::open(updatePath);
    Recordset* const update = updateTable.recordset();
    if (!update)
        return nothingToUpdate(updateTable.error());
    if (update->EOF_()) {
        if (update->error().isEmpty())
            return nothingToUpdate(updatePath + QStringLiteral(": table astro has no rows"), false);
        return nothingToUpdate(update->error());
    }

    const int names = update->fieldIndex(QStringLiteral("Names"));
    const int keys = update->fieldIndex(QStringLiteral("Key"));
    const int updateLink = update->fieldIndex(QStringLiteral("Link"));
    const auto isDictionaryRow = [&] {
        return update->FieldUtf8(names) == std::optional<std::string_view>(kMarkerUtf8);
    };

    // The links the merge will look up: those of the update's rows up to where it stops, and the
    // empty text, which a row without a link looks up when no row before it has one. Keeping only
    // the local links among these spares holding every link of a large dictionary.
    // Each row's link number is kept, so that the pass that adds the rows, which meets the same
    // rows in the same order, asks the set about it without hashing the link again.
    LinkSet wanted;
    const std::uint32_t emptyLink = wanted.add({});
    std::vector<std::uint32_t> rowLinks;
    jet::settleVectorState();
    for (; !update->EOF_() && isDictionaryRow(); update->MoveNext()) {
        const std::optional<std::string_view> link = update->FieldUtf8(updateLink);
        rowLinks.push_back(link ? wanted.add(*link) : LinkSet::kNone);
    }

    MergeOutcome outcome;
    outcome.kind = MergeOutcome::Kind::Merged;
    const DictionaryTable localTable =
        DictionaryTable::open(dictionaryPath, dryRun ? Access::ReadOnly : Access::ReadWrite);
    Connection* const localConnection = localTable.connection();
    Recordset* const local = localTable.recordset();
    if (!local)
        return jet::Error{localTable.error().toStdString()};

    // One pass over the local links replaces the scan of every local row per update row. It marks
    // the wanted links the dictionary has; each added link is marked too, as the scan would find
    // the rows added earlier in this run. A null link is never marked: it matches nothing. Links
    // compare exactly, so their UTF-8 bytes do.
    const int localLink = local->fieldIndex(QStringLiteral("Link"));
    for (; !local->EOF_(); local->MoveNext()) {
        if (const std::optional<std::string_view> link = local->FieldUtf8(localLink))
            wanted.mark(*link);
    }
    if (!local->error().isEmpty())
        return jet::Error{local->error().toStdString()};
    // An update file that cannot be read to its end is one that cannot be read.
    if (!update->error().isEmpty())
        return nothingToUpdate(update->error());

    update->MoveFirst();
    std::uint32_t matchKey = emptyLink; // an update row without a link keeps the previous row's key
    for (std::size_t row = 0; !update->EOF_(); update->MoveNext(), ++row) {
        if (!isDictionaryRow()) {
            outcome.kind = MergeOutcome::Kind::WrongFile;
            break;
        }
        const std::optional<std::string_view> link = update->FieldUtf8(updateLink);
        if (update->EOF_())
            break; // a Link that cannot be read is no null; the check below reports it
        // Past the rows the first pass met, only when the file changed between the passes, the
        // link is looked up; one the set does not hold is never marked.
        if (link)
            matchKey = row < rowLinks.size() ? rowLinks[row] : wanted.numberOf(*link);
        if (matchKey != LinkSet::kNone && wanted.markedAt(matchKey)) {
            ++outcome.skipped;
            continue;
        }
        if (!dryRun) {
            std::optional<QString> linkText;
            if (link)
                linkText = QString::fromUtf8(link->data(), static_cast<qsizetype>(link->size()));
            const DictionaryRecord record{update->Field(keys), linkText, kMarker};
            if (update->EOF_())
                break; // nor is a Key that cannot be read
            if (const jet::Result<void> added = local->AddNew(record); !added) {
                if (outcome.failed++ == 0)
                    outcome.failure = textOf(added.error());
                continue;
            }
        } else {
            // A dry run reads the Key as the merge would, so that it meets the same errors.
            update->FieldUtf8(keys);
            if (update->EOF_())
                break;
        }
        if (link && matchKey != LinkSet::kNone)
            wanted.markAt(matchKey);
        ++outcome.added;
    }

    if (!update->error().isEmpty()) {
        // An update file that cannot be read to its end is one that cannot be read: keep nothing.
        localConnection->rollback();
        return nothingToUpdate(update->error());
    }
    if (write == Write::Whole && (outcome.kind == MergeOutcome::Kind::WrongFile || outcome.failed > 0)) {
        localConnection->rollback();
        outcome.added = 0;
        return outcome;
    }
    if (!dryRun && outcome.added > 0) {
        if (const jet::Result<void> committed = localConnection->commit(); !committed)
            return committed.error();
    }
    return outcome;
}

} // namespace

jet::Result<MergeOutcome> MergeUpdate(const QString& updatePath, const QString& dictionaryPath, bool dryRun)
{
    return merge(updatePath, dictionaryPath, dryRun ? Write::DryRun : Write::Commit);
}

jet::Result<MergeOutcome> MergeWholeUpdate(const QString& updatePath, const QString& dictionaryPath)
{
    return merge(updatePath, dictionaryPath, Write::Whole);
}

} // namespace dictionary
