#pragma once

namespace jet {

// Marks the upper halves of the processor's vector registers as unused (vzeroupper) where the
// processor has them. Library code that runs 256-bit instructions and returns without doing so
// (Qt's string hash is one) leaves them in use, and then every SSE instruction of a later scan
// waits on them: a million-row walk takes twice as long. Called once before each long scan.
void settleVectorState();

} // namespace jet
