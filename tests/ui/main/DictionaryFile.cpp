/*
 * Writes small Jet databases whose one table, astro, holds the given rows in order; both makers
 * share one routine and differ in the file version and in whether the caller may choose the
 * password.
 */
#include "DictionaryFile.h"

#include "jet/Database.h"

namespace testing {
namespace {

// Keeps a missing value missing instead of turning it into an empty string, so a null field and an
// empty one stay different in the file. Text is passed on as UTF-8.
std::optional<std::string> text(const std::optional<QString>& value)
{
    if (!value)
        return std::nullopt;
    return value->toStdString();
}

QString makeFile(const QString& path, const QList<Entry>& rows, const QString& password, jet::Version version)
{
    jet::TableSpec astro;
    astro.name = "astro";
    astro.columns = {{"Key", jet::ColumnType::Text, 255},
                     {"Link", jet::ColumnType::Text, 255},
                     {"Names", jet::ColumnType::Text, 50}};
    astro.rows.reserve(static_cast<std::size_t>(rows.size()));
    for (const Entry& e : rows)
        astro.rows.push_back({text(e.Key), text(e.Link), text(e.Names)});
    const jet::Result<void> made =
        jet::createDatabase(path.toStdString(), version, password.toStdString(), {astro});
    return made ? QString() : QString::fromStdString(made.error().message);
}

} // namespace

QString makeDictionaryFile(const QString& path, const QList<Entry>& rows, const QString& password)
{
    return makeFile(path, rows, password, jet::Version::Jet4);
}

QString makeJet3DictionaryFile(const QString& path, const QList<Entry>& rows)
{
    return makeFile(path, rows, kDictionaryPassword, jet::Version::Jet3);
}

QList<Entry> entriesFor(const QStringList& keys)
{
    QList<Entry> entries;
    // Names is left out and takes its default from Entry. Repeated keys give repeated rows.
    for (const QString& key : keys)
        entries.append({key, QStringLiteral("https://dict.test/") + key});
    return entries;
}

} // namespace testing
