// The builds of the lanes' kernel, and which one this processor runs. The
// kernel shifts its bit windows by a length read from the table at every
// lookup; BMI2's shifts take their count from any register and leave their
// source as it was, where the older variable shift needs the count in CL
// and costs three micro-ops on some Intel cores. The BMI2 build (which also
// loads its windows with MOVBE) runs only where the processor reports both;
// the portable one runs on any processor.
#pragma once

#include <span>

#include "decode/X86Kernels.h"

namespace quorle::detail {

enum class KernelBuild { PORTABLE, BMI2 };

// The build this processor runs: decided at the first call, from what the
// processor reports, and the same ever after.
KernelBuild processorKernelBuild();

// Every build this processor can run, the portable one first.
std::span<const KernelBuild> runnableKernelBuilds();

}  // namespace quorle::detail
