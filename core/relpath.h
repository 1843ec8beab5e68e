// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The paths of the user directory and the current memo may be kept relative to the folder of
// the executable, so that the program and its memos can move together.

#include <QString>

namespace qn
{

// The target written relative to the folder base (which ends with "/"). The common leading
// folder elements are dropped, compared without regard to case; then one "../" for each
// remaining element of the base, each remaining folder element of the target with "/", and
// the target's last element. A target that is not absolute while the base is, or the other
// way round, has no common root and is returned unchanged.
QString relativeToBase(const QString& base, const QString& target);

// A stored path made absolute against dir, with "." and ".." resolved. An empty path stays
// empty.
QString absoluteAgainst(const QString& dir, const QString& path);

} // namespace qn
