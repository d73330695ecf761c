#include "jet/VectorState.h"

namespace jet {

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

__attribute__((target("avx"))) void zeroUpper()
{
    __builtin_ia32_vzeroupper();
}

} // namespace

void settleVectorState()
{
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        zeroUpper();
}
#else
void settleVectorState() {}
#endif

} // namespace jet
