// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The editor component's work while the program is idle (wrapping a big memo's lines) taken
// several pieces at a time, so that the view is redrawn once for them. Part of the editor
// wrapper (edit/synedit.h).

namespace qn
{

// From now on, for every editor of the program; called again, it does nothing.
void batchIdleWork();

} // namespace qn
