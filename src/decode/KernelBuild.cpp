#include "decode/KernelBuild.h"

#include <array>

namespace quorle::detail {

namespace {

bool canRunBmi2Build() {
#if QUORLE_X86_KERNELS
    __builtin_cpu_init();
    return __builtin_cpu_supports("bmi") && __builtin_cpu_supports("bmi2") &&
           __builtin_cpu_supports("movbe");
#else
    return false;
#endif
}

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
