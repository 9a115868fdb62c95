/*
 * Declares the Windows process starter; the three start methods report how the launch went, while
 * runAndWait blocks until the child exits.
 */
#pragma once

#include "ports/process.h"

namespace vdh::win {

class Win32ProcessStarter final : public ProcessStarter {
 public:
  StartResult start(const ProcessStart& p) override;
  StartResult startGame(const std::string& exe, const std::string& workDir) override;
  StartResult startElevated(const std::string& exe, const std::string& workDir) override;
  int runAndWait(const ProcessStart& p) override;
};

}  // namespace vdh::win
