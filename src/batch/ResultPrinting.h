#pragma once
// The results of a batch quick test on standard output: as the window's
// table, or one line per result label (--tsv).

#include "app/Panels.h"

namespace kx::batch {

void PrintTriode(const QTTriodePanel& p, bool tsv);
void PrintPentode(const QTPentodePanel& p, bool tsv);

}  // namespace kx::batch
