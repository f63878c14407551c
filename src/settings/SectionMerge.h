#pragma once

#include "platform/ProfileFile.h"

#include <QStringList>

// What a save of a list the user edited writes when another program saved the
// same section of Tolm.ini since the list was read.
struct MergedSection
{
    ProfileFile::Entries entries;
    // The keys both changed, each its own way: the user's change was kept.
    QStringList overridden;
};

// The rule: every key the user added, changed or removed is saved as the user
// left it; every other key another program added, changed or removed since
// the read is saved as that program left it, its new keys after the user's.
// A key both changed keeps the user's change and is named in overridden.
// While the section is as it was read, the user's list is saved whole, as is.
//
// shown is the list as the dialog showed it, edited as the user left it;
// read is the section as the file held it when the list was read, current as
// it holds it now. Keys match without regard to case, the first of a repeated
// key counting.
MergedSection mergeSection(const ProfileFile::Entries &shown, const ProfileFile::Entries &edited,
                           const ProfileFile::Entries &read, const ProfileFile::Entries &current);
