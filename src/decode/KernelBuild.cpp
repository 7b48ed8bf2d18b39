/*
 * Asks the processor once for MOVBE, BMI and BMI2, and derives from that answer both the chosen
 * build and the list of runnable ones.
 */
#include "decode/KernelBuild.h"

#include <array>

#if QUORLE_X86_KERNELS
#include <cpuid.h>
#endif

namespace quorle::detail {

namespace {

bool canRunBmi2Build() {
#if QUORLE_X86_KERNELS
    // Fills the data __builtin_cpu_supports reads, which may not be set yet during static
    // initialization.
    __builtin_cpu_init();
    // MOVBE from CPUID itself: not every compiler's __builtin_cpu_supports
    // knows it.
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    const bool movbe = __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (ecx & bit_MOVBE) != 0;
    return movbe && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2");
#else
    return false;
#endif
}

// PORTABLE must stay first: without BMI2 the returned span is cut to one entry.
constexpr std::array<KernelBuild, 2> ALL_BUILDS = {KernelBuild::PORTABLE, KernelBuild::BMI2};

}  // namespace

KernelBuild processorKernelBuild() {
    static const KernelBuild chosen = canRunBmi2Build() ? KernelBuild::BMI2 : KernelBuild::PORTABLE;
    return chosen;
}

std::span<const KernelBuild> runnableKernelBuilds() {
    const size_t count = processorKernelBuild() == KernelBuild::BMI2 ? 2 : 1;
    return std::span<const KernelBuild>(ALL_BUILDS).first(count);
}

}  // namespace quorle::detail
