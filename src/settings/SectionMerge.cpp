/*
 * Merges a section three ways. The user's edited list is the base. For each key another program
 * changed since the read and the user left alone, the current file's value replaces the user's
 * entry, removes it or is appended. A key both sides changed keeps the user's value and is listed
 * in overridden. Keys are gathered from all four lists without regard to case, and each list is
 * judged by its first entry for that key.
 */
#include "settings/SectionMerge.h"

#include <optional>

namespace {

using Entries = ProfileFile::Entries;

bool sameKey(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<QString> valueOf(const Entries &entries, const QString &key)
{
    for (const auto &[name, value] : entries) {
        if (sameKey(name, key))
            return value;
    }
    return std::nullopt;
}

} // namespace

MergedSection mergeSection(const Entries &shown, const Entries &edited, const Entries &read, const Entries &current)
{
    MergedSection merged{edited, {}};
    // A section unchanged since the read has nothing from another program to bring in, so edited
    // is returned as it stands.
    if (current == read)
        return merged;
    QStringList keys;
    // The order of this key list sets the order in which keys found only in current are appended
    // after the user's entries.
    for (const Entries *list : {&edited, &current, &shown, &read}) {
        for (const auto &entry : *list) {
            if (!keys.contains(entry.first, Qt::CaseInsensitive))
                keys.append(entry.first);
        }
    }
    for (const QString &key : keys) {
        const std::optional<QString> mine = valueOf(edited, key);
        const std::optional<QString> theirs = valueOf(current, key);
        const bool userChanged = valueOf(shown, key) != mine;
        const bool otherChanged = valueOf(read, key) != theirs;
        // Nothing to take when the other program left the key alone, or when both sides ended at
        // the same value or both removed it.
        if (!otherChanged || mine == theirs)
            continue;
        if (userChanged) {
            merged.overridden.append(key);
            continue;
        }
        Entries &entries = merged.entries;
        if (!theirs) {
            entries.removeIf([&](const auto &entry) { return sameKey(entry.first, key); });
            continue;
        }
        bool present = false;
        for (auto &entry : entries) {
            // Every entry of a repeated key takes the new value, not only the first.
            if (sameKey(entry.first, key)) {
                entry.second = *theirs;
                present = true;
            }
        }
        if (!present)
            entries.append({key, *theirs});
    }
    return merged;
}
